#pragma once
// "Mode 4": capture of the character cells a tape loader draws its loading
// screen from. Each captured cell joins a character set (identical cells
// share one character) and a parameter list, and the two are written out as
// assembler source. Headless: the screen reaches it through the memory image
// and the page shows the generated text.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

class MemoryImage;
struct PixelBuffer;

struct TMode4Char {
  std::array<uint8_t, 8> Pixels{};  // top row first, bit 7 leftmost
  uint8_t Attr = 0;
  bool operator==(const TMode4Char&) const = default;
};

struct TMode4Parameter {
  uint16_t Addr = 0;  // display-file address of the cell's top row
  uint8_t CharIndex = 0;
};

// The cell last captured or written; shared with the screen font editor.
struct Mode4Cursor {
  int32_t Mode4LastCX = 0;
  int32_t Mode4LastCY = 0;
};

// The display-file cell of the top row of character cell (cx, cy) and of its
// attribute, through the live paging; the rows below are 256 cells apart.
uint32_t Mode4PixelCell(const MemoryImage& memory, int cx, int cy);
uint32_t Mode4AttrCell(const MemoryImage& memory, int cx, int cy);
uint16_t Mode4PixelAddress(int cx, int cy);

// A captured cell blanked in the screen view (the picture doubled, inside
// its 32-pixel border): a 16 x 16 square drawn as on a fresh canvas, a
// one-pixel black frame round a white fill. Fixed colours, never whatever
// another drawing on the screen left behind. Pixels outside the picture are
// skipped.
inline constexpr uint32_t kMode4BlankPen = 0xFF000000;
inline constexpr uint32_t kMode4BlankBrush = 0xFFFFFFFF;
void Mode4BlankCell(PixelBuffer& picture, int cx, int cy);

class LoaderChars {
 public:
  static constexpr int kMaxChars = 255;
  static constexpr int kMaxParameters = 10000;

  explicit LoaderChars(const MemoryImage& memory) : memory_(memory) {}

  // "Reset": ticks "Mouse Enabled" and empties the set and the list.
  void btnMode4ResetClick();
  // A click at Spectrum screen pixel (x, y); shift extends along the row or
  // column of the last cell. Captures, then regenerates.
  void Mode4MouseDown(int x, int y, bool shift);
  void Mode4AddChar(int cx, int cy);
  TMode4Char Mode4GetSpectrumChar(int cx, int cy) const;
  // The character's number; -1 when it is new and the set is full.
  int Mode4FindOrAddCharToSet(const TMode4Char& c);
  // "Generate": the source text of mMode4, lines ended by "\n".
  std::string btnMode4GenerateClick() const;

  const std::string& mMode4() const { return mMode4_; }
  int characterCount() const { return Mode4CharacterSetIndex; }
  int parameterCount() const { return Mode4ParameterIndex; }
  const TMode4Parameter& parameter(int i) const { return Mode4Parameters[i]; }
  const TMode4Char& character(int i) const { return Mode4CharacterSet[i]; }
  // Captured cells that found no room in the full character set.
  int missedCells() const { return missed_; }

  bool cbMode4MouseCapture = false;
  Mode4Cursor cursor;
  // Blanks a cell in the screen view (the image stays as it is).
  std::function<void(int cx, int cy)> ClearSpectrumDisplayCharCell;

 private:
  const MemoryImage& memory_;
  std::array<TMode4Char, kMaxChars> Mode4CharacterSet{};
  int Mode4CharacterSetIndex = 0;
  std::array<TMode4Parameter, kMaxParameters> Mode4Parameters{};
  int Mode4ParameterIndex = 0;
  int missed_ = 0;
  std::string mMode4_;
};

}  // namespace tarn
