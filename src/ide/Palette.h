#pragma once
// Palettes of the graphic assets: a 16 x 16 grid of entries in one of two
// encodings, backed by a binary file without header. Headless; the palette
// tabs only paint the grid and pass on clicks and the chosen colour.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

enum class TPaletteStyle : uint8_t { psR3G3B2 = 0, psR8G8B8 = 1 };

// "RRRGGGBB", "332" and "8" in any letter case give psR3G3B2; anything else
// psR8G8B8.
TPaletteStyle PaletteStyleFromName(const std::string& name);

// Display colours are 0x00BBGGRR (red in the low byte).
uint32_t PaletteCalcColour(TPaletteStyle style, uint32_t value);
uint32_t PaletteCalcClosestColour(TPaletteStyle style, uint32_t colour);

struct TPaletteCell {
  int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;  // inner rectangle, set by layout()
  uint32_t Colour = 0;
  uint32_t Value = 0;
};

inline constexpr const char* kNoPaletteFile = "<None>";

class TPalette {
 public:
  static constexpr int kCells = 16;
  static constexpr int kEntries = kCells * kCells;

  // Resolve gives the source-relative name of a file not found as given.
  TPalette(const std::string& FileName, TPaletteStyle Style, const std::string& Name,
           const std::function<std::string(const std::string&)>& Resolve = {});

  uint32_t CalcColour(uint32_t value) const { return PaletteCalcColour(Style, value); }
  uint32_t CalcClosestColour(uint32_t colour) const {
    return PaletteCalcClosestColour(Style, colour);
  }

  TPaletteCell& cell(int n) { return Data[(n / kCells) % kCells][n % kCells]; }
  const TPaletteCell& cell(int n) const { return Data[(n / kCells) % kCells][n % kCells]; }

  // Reads FN when it exists; entries past the end of a short file keep what
  // they held. Gives the number of entries the file held (0 when none).
  int LoadFile();
  // Writes Count entries when dirty and the palette has a file; clears the
  // dirty mark. False, with error naming the file, when the write fails.
  bool Save(std::string& error);
  // The directive's entry count; never below what the file held, so editing
  // a loaded palette does not cut its file short.
  void setCount(int32_t count) { Count = count < loadedEntries_ ? loadedEntries_ : count; }

  // The cells' rectangles for an image of w x h pixels, and the grid lines.
  void layout(int w, int h);
  // A press at (x, y) selects the cell under it; a coordinate on a grid line
  // keeps that part of the selection.
  void MouseDown(int x, int y);
  // The colour chosen for the selected cell (double-click); only on a
  // palette with a file. False when nothing changed.
  bool chooseColour(uint32_t colour);

  TPaletteStyle Style;
  std::string FN;
  std::string Name;
  std::array<std::array<TPaletteCell, kCells>, kCells> Data{};
  int32_t Count = kEntries;
  bool bDirty = true;
  bool bHaveFile = false;
  int32_t Row = kCells, Col = kCells;
  int32_t SelectedCellX = 0, SelectedCellY = 0;
  int32_t MouseX = 0, MouseY = 0;

 private:
  int loadedEntries_ = 0;
};

}  // namespace tarn
