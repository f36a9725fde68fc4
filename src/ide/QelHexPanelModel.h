#pragma once
// The hex dump behind the hex panel widget: the layout in character cells,
// the bytes fetched from a provider with their ages, the colour fade from
// new to old data, the rows as coloured runs of text, and the keys, wheel
// and mouse drags that move the start address. No Qt here.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ide/QelConsoleModel.h"

namespace tarn {

enum TCurPos { cpUnk, cpAddr, cpData, cpText };

// Which instruction a panel's double-click on a byte leads to: the one that
// placed the byte, or the one that last read or last wrote it.
enum class TReaderDisplay { Byte, LastReader, LastWriter };

class QelHexPanelModel {
 public:
  struct Data {
    uint8_t Raw = 0;
    uint8_t Age = 0;  // 0 just written .. 255 old
    bool operator==(const Data&) const = default;
  };
  // Fills Length entries for the bytes from Addr on.
  using TDataProvider = std::function<void(uint32_t Addr, uint32_t Length, Data* pResults)>;

  // One run of characters drawn in one colour pair, at a character column.
  struct Run {
    int Column = 0;
    std::string Text;
    TAttr Attr;
  };

  QelHexPanelModel();

  std::function<void(char16_t Key)> OnKey;
  std::function<void()> OnChanged;  // repaint
  std::function<void()> OnRefit;    // the widget should lay out and refit the font
  TDataProvider DataProvider;

  uint32_t AddrDigits() const { return FAddrDigits; }
  uint32_t DataStartAddr() const { return FDataStartAddr; }
  uint32_t DataBytesPerLine() const { return FDataBytesPerLine; }
  uint32_t HexAddrMask() const { return FHexAddrMask; }
  bool bShowAddr() const { return FbShowAddr; }
  bool bShowText() const { return FbShowText; }
  int DataStride() const { return FDataStride; }
  void* DatapSource() const { return FDatapSource; }
  uint32_t DragStartAddr() const { return FDragStartAddr; }
  bool dragging() const { return FDragStartY >= 0; }

  void setDataStartAddr(uint32_t v);
  void setDataBytesPerLine(uint32_t v);
  void setAddrDigits(uint32_t v);
  void setbShowAddr(bool v);
  void setbShowText(bool v);
  void setDataStride(int v);
  void SetDatapSource(void* v);

  TColor ColAddrFore() const { return FAddrForeColor; }
  TColor ColAddrBack() const { return FAddrBackColor; }
  TColor ColDataFore() const { return FDataForeColor; }
  TColor ColDataBack() const { return FDataBackColor; }
  TColor ColNewDataFore() const { return FDataNewForeColor; }
  TColor ColNewDataBack() const { return FDataNewBackColor; }
  void setColAddrFore(TColor c);
  void setColAddrBack(TColor c);
  void setColDataFore(TColor c);
  void setColDataBack(TColor c);
  void setColNewDataFore(TColor c);
  void setColNewDataBack(TColor c);

  // The layout for a cell size and a control height in pixels.
  void Layout(int CW, int CH, int ControlHeight);
  int NumberOfChars() const { return FNumberOfChars; }
  int NumberOfLines() const { return FNumberOfLines; }
  int NumberOfBytes() const { return FNumberOfBytes; }
  int CW() const { return cw_; }
  int CH() const { return ch_; }
  bool laidOut() const { return laidOut_; }

  // Fetches the bytes from the provider and brings the shown characters and
  // colours up to date (the first step of every paint).
  void Refresh();
  bool bCurrDataValid() const { return FbCurrDataValid; }
  const std::vector<Data>& currData() const { return FCurrData; }
  TAttr attrOf(int byteIndex) const { return FCurrAttrs[byteIndex]; }
  const std::array<TAttr, 256>& LUA() const { return LUA_; }

  // The runs of one row, address first, then hex, then text.
  std::vector<Run> rowRuns(int row) const;

  // Keys: a key-down (hexDigit 0..15 for the keys 0-9, A-F, else -1), and the
  // codes of typed characters.
  void KeyDown(WidgetKey Key, int hexDigit);
  void LocalKeyPress(char16_t C);
  // A key press as the widget sees it: the key-down, then the typed
  // character of keys that type one.
  void KeyEvent(WidgetKey Key, int hexDigit, char16_t Text, bool HasText);
  uint32_t HexEntryAddr() const { return HexEntryAddr_; }

  // Wheel rotation in 1/8 degrees (120 a notch).
  void ProcessWheel(int WheelDelta);

  TCurPos ConvCharXYToCurType(int X, int Y) const;
  // Mouse in character cells; hadFocus false makes the click only focus.
  void MouseDown(int col, int row, bool hadFocus);
  void MouseMove(int col, int row);
  void EndDrag() { FDragStartY = -1; }
  uint32_t MouseAddr() const { return MouseAddr_; }
  // A double-click in character cells: the byte under it becomes the
  // selected one; false (nothing selected) outside the hex and text columns.
  bool DblClick(int col, int row);
  uint32_t SelectedAddr() const { return SelectedAddr_; }
  TReaderDisplay ReaderDisplay() const { return ReaderDisplay_; }
  void setReaderDisplay(TReaderDisplay v) { ReaderDisplay_ = v; }

 private:
  // Characters per byte and first column of the area under a column.
  struct Area {
    int charsPerByte = 0;
    int start = 0;
  };
  Area areaOf(int col) const;
  uint32_t addrAt(int col, int row) const;
  int addrColumns() const { return FbShowAddr ? static_cast<int>(FAddrDigits) + 1 : 0; }
  void BuildFadeTable();
  void changed();
  void refit();
  void sendKey(char16_t code);
  void moveBy(uint32_t delta);
  void convertByte(int i);

  void* FDatapSource = nullptr;
  int FDataStride = 1;
  int FDragStartX = 0, FDragStartY = -1, FDragXScale = 0, FDragYScale = 0;
  uint32_t FDragStartAddr = 0;
  int FNumberOfChars = 0, FNumberOfLines = 0, FNumberOfBytes = 0;
  int cw_ = 8, ch_ = 8;
  bool laidOut_ = false;
  uint32_t FAddrDigits = 4;
  uint32_t FDataStartAddr = 0;
  uint32_t FDataBytesPerLine = 16;
  uint32_t FHexAddrMask = 0xFFFF;
  bool FbShowAddr = false, FbShowText = false;
  TColor FAddrForeColor = 0x000000, FAddrBackColor = 0xFFFFFF;
  TColor FDataForeColor = 0x000080, FDataBackColor = 0xC0C0C0;
  TColor FDataNewForeColor = 0xFF0000, FDataNewBackColor = 0xC0C0C0;
  int FFadeStates = 255;
  std::array<TAttr, 256> LUA_{};
  bool FbCurrDataValid = false;
  std::vector<Data> FCurrData, FNewData;
  std::vector<char> FCurrHexChars, FCurrTextChars;
  std::vector<TAttr> FCurrAttrs;
  int FMouseDelta = 0;
  uint32_t HexEntryAddr_ = 0;
  uint32_t MouseAddr_ = 0;
  uint32_t SelectedAddr_ = 0;
  TReaderDisplay ReaderDisplay_ = TReaderDisplay::Byte;
};

// Two upper-case hexadecimal digits.
void appendHexByte(std::string& s, uint8_t b);

}  // namespace tarn
