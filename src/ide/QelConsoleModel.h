#pragma once
// The character-cell terminal behind the console widget: the cell grid, the
// caret, the current attribute, the four terminal styles with their control
// codes and escape sequences, and the VT52 hold-screen ring. No Qt here, so
// every byte sequence can be checked without a display.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/SystemColours.h"

namespace tarn {

// Colours as 0xRRGGBB, or a system colour (the painter resolves it).
inline constexpr TColor clBlack = 0x000000;

struct TAttr {
  TColor Fore = clBlack;
  TColor Back = clBtnFace;
  bool operator==(const TAttr&) const = default;
};

inline TAttr MakeAttr(TColor Fore, TColor Back) {
  return TAttr{Fore, Back};
}

struct TChar {
  char16_t Char = u' ';
  TAttr Attr;
  bool operator==(const TChar&) const = default;
};

enum TStyle { sNormal = 0, sADM3A = 1, sVT52 = 2, sVT100 = 3 };

// Keys the own widgets map before the typed character arrives.
enum class WidgetKey {
  Other,
  Backspace,
  PageUp,
  PageDown,
  End,
  Home,
  Left,
  Up,
  Right,
  Down,
  Insert,
  Delete,
  ScrollLock,
  Enter,
  F1,  // F1 .. F12 follow in order
  F12 = F1 + 11,
};

// The key codes the own widgets produce.
namespace keycode {
inline constexpr char16_t Up = 1, Down = 2, Left = 3, Right = 4, PageUp = 5, PageDown = 6,
                          Insert = 14, Delete = 15, Home = 22, End = 23, F1 = 128;
}

inline char16_t FunctionKeyCode(WidgetKey Key) {
  return static_cast<char16_t>(keycode::F1 + static_cast<int>(Key) -
                               static_cast<int>(WidgetKey::F1));
}

// The code of a navigation key (PageUp .. Delete) as the console's normal
// style and the hex panel send it; 0 for any other key.
inline char16_t NavigationKeyCode(WidgetKey Key) {
  switch (Key) {
    case WidgetKey::PageUp:
      return keycode::PageUp;
    case WidgetKey::PageDown:
      return keycode::PageDown;
    case WidgetKey::End:
      return keycode::End;
    case WidgetKey::Home:
      return keycode::Home;
    case WidgetKey::Left:
      return keycode::Left;
    case WidgetKey::Up:
      return keycode::Up;
    case WidgetKey::Right:
      return keycode::Right;
    case WidgetKey::Down:
      return keycode::Down;
    case WidgetKey::Insert:
      return keycode::Insert;
    case WidgetKey::Delete:
      return keycode::Delete;
    default:
      return 0;
  }
}

// Tries font sizes 1 .. 127 and gives the last one that fits, stopping after
// ten sizes in a row that do not; 0 when none fits.
int SearchFontSize(const std::function<bool(int Size)>& fits);

// A rectangle of cells, end exclusive.
struct CellRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class QelConsoleModel {
 public:
  QelConsoleModel();

  // Events of the owner, called only when assigned.
  std::function<void(char16_t Key)> OnKey;
  std::function<void(const std::string& Cmd)> OnCommand;
  // The cells in the rectangle changed and want painting.
  std::function<void(const CellRect&)> OnChanged;
  // The caret moved or its visibility changed.
  std::function<void()> OnCaret;

  // Grid size; re-creates and clears the grid when a value changes.
  int cWidth() const { return FcWidth; }
  int cHeight() const { return FcHeight; }
  void setcWidth(int Value);
  void setcHeight(int Value);

  TAttr cAttr() const { return FcAttr; }
  void setcAttr(TAttr Value);  // also clears the grid

  TColor clNormalForeground() const { return FclNormalForeground; }
  TColor clNormalBackground() const { return FclNormalBackground; }
  TColor clHighlightForeground() const { return FclHighlightForeground; }
  TColor clHighlightBackground() const { return FclHighlightBackground; }
  void setclNormalForeground(TColor c);
  void setclNormalBackground(TColor c);
  void setclHighlightForeground(TColor c) { FclHighlightForeground = c; }
  void setclHighlightBackground(TColor c) { FclHighlightBackground = c; }

  bool bCursorVisible() const { return FbCursorVisible; }
  void setbCursorVisible(bool Value);

  TStyle Style() const { return FStyle; }
  void setStyle(TStyle Value);

  bool bSupportEscapes = false;

  int CaretX() const { return FCaretX; }
  int CaretY() const { return FCaretY; }
  void setCaretX(int X) { GotoXY(X, FCaretY); }
  void setCaretY(int Y) { GotoXY(FCaretX, Y); }

  bool VT52GraphicsMode() const { return FbVT52_GraphicsMode; }
  int VT52HoldCount() const { return FbVT52_HoldCount; }
  int queuedCount() const { return (FQueuepIn - FQueuepOut + 256) % 256; }

  const TChar& cell(int X, int Y) const { return FLines[Y][X]; }

  void WriteString(int X, int Y, const std::u16string& S, TAttr A);
  void WriteChar(char16_t C);
  void Write(const std::u16string& S);
  void LocalKeyPress(char16_t C);
  std::string ReadScreenLine(int Y) const;
  void Clear();
  void GotoXY(int X, int Y);
  void WriteAtCursor(char16_t C);
  void MoveCursorUp();
  void MoveCursorDown();
  void MoveCursorLeft();
  void MoveCursorRight();
  void MoveCursorCRET();
  void MoveCursorHome();
  void MoveCursorBS();
  void MoveCursorDel();
  void MoveCursorIns();
  void MoveCursorPgUp() {}
  void MoveCursorPgDn() {}
  void ScrollUp();
  void ScrollDown();
  void InsertLine(int Line);
  void DeleteLine(int Line);
  void ScrollRegion(int StartX, int EndX, int StartY, int EndY);
  void ClearLine(int Y);
  void ClearToEndOfLine(int StartX, int Y);

  // Key-down of a mapped key; true when the key was consumed (sent as an
  // escape sequence or handled), so no further mapping applies.
  bool KeyDown(WidgetKey Key);
  // A key press as the widget sees it: the key-down mapping, then the typed
  // character, if any. Keys that type no character in a terminal (the
  // navigation and function keys) send only their mapped code, and
  // Backspace sends its code 8 once.
  void KeyEvent(WidgetKey Key, char16_t Text, bool HasText);
  // Scroll Lock: lets one held VT52 line scroll.
  void ReleaseHold();

 private:
  void createGrid();
  void changed(const CellRect& r);
  void changedAll() { changed({0, 0, FcWidth, FcHeight}); }
  void caretMoved();
  bool inGrid(int X, int Y) const { return X >= 0 && Y >= 0 && X < FcWidth && Y < FcHeight; }
  void blankRow(int Y);
  void sendKey(char16_t Code);
  void writeSimple(unsigned c);
  void writeKaypro(unsigned c);
  void writeADM3A(unsigned c);
  void writeVT52(unsigned c);
  // Collects one escape byte; true when a sequence is complete and was acted on.
  void collectEscape(unsigned c);
  void actOnEscape();
  void vt52LineFeed();
  void queueChar(unsigned c);
  void ungetChar(unsigned c);
  void deleteAtCaret() { ScrollRegion(FCaretX, FcWidth - 1, FCaretY, FCaretY); }

  TStyle FStyle = sNormal;
  int FcWidth = 0, FcHeight = 0;
  TAttr FcAttr;
  TColor FclNormalBackground = clBtnFace, FclNormalForeground = clBlack;
  TColor FclHighlightBackground = clBlack, FclHighlightForeground = clBtnFace;
  std::vector<std::vector<TChar>> FLines;
  int FCaretX = 0, FCaretY = 0;
  uint8_t FEscExpect = 0, FEscIndex = 0;
  std::array<uint8_t, 256> FEscBytes{};
  bool FbCursorVisible = true;
  bool FbVT52_GraphicsMode = false;
  int FbVT52_HoldCount = -1;
  int FQueuepIn = 0, FQueuepOut = 0;
  std::array<uint16_t, 256> FQueue{};
  // The ring's first entry is the line feed that stopped the screen.
  bool heldLineFeed_ = false;
};

}  // namespace tarn
