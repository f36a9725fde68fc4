/*
 * Converts palette entries between their file encoding and display colours, and keeps a grid of
 * them tied to a file. Construction fills every cell with a default and then loads the file over
 * it. layout() must have run before MouseDown(), which compares a click with the cell rectangles;
 * the cell it selects is the one chooseColour() changes. A change raises bDirty, and Save() writes
 * the stored values, not the colours.
 */
#include "ide/Palette.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tarn {

TPaletteStyle PaletteStyleFromName(const std::string& name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "RRRGGGBB" || upper == "332" || upper == "8" ? TPaletteStyle::psR3G3B2
                                                               : TPaletteStyle::psR8G8B8;
}

uint32_t PaletteCalcColour(TPaletteStyle style, uint32_t value) {
  // Swapping the outer bytes is its own inverse, so both conversions use the same expression.
  if (style == TPaletteStyle::psR8G8B8)
    return ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
  // Each field's bits are repeated downwards to fill 8 bits, so that full intensity gives 0xFF.
  // Value 0x92 has r 0x80, g 0x10 and b 0x02; they widen to 0x92, 0x92 and 0xAA, giving
  // 0x00AA9292.
  const uint32_t r = value & 0xE0, g = value & 0x1C, b = value & 0x03;
  const uint32_t red = (r | (r >> 3) | (r >> 6)) & 0xFF;
  const uint32_t green = ((g << 3) | g | (g >> 3)) & 0xFF;
  const uint32_t blue = (b | (b << 2) | (b << 4) | (b << 6)) & 0xFF;
  return red | (green << 8) | (blue << 16);
}

uint32_t PaletteCalcClosestColour(TPaletteStyle style, uint32_t colour) {
  if (style == TPaletteStyle::psR8G8B8)
    return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
  // Keeps the top 3, 3 and 2 bits and drops the rest: 0x00AA9292 gives 0x80 | 0x10 | 0x02, which
  // is 0x92 again.
  return (colour & 0xE0) | (((colour & 0xFF00) >> 11) & ~3u) | ((colour & 0xFF0000) >> 22);
}

TPalette::TPalette(const std::string& FileName, TPaletteStyle style, const std::string& name,
                   const std::function<std::string(const std::string&)>& Resolve)
    : Style(style), FN(FileName), Name(name) {
  for (int n = 0; n < kEntries; ++n) {
    TPaletteCell& c = cell(n);
    c.Value = static_cast<uint32_t>(n);
    c.Colour = CalcColour(c.Value);
  }
  if (FN.empty()) {
    FN = kNoPaletteFile;
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(FN, ec) && Resolve) FN = Resolve(FN);
  if (std::filesystem::exists(FN, ec)) LoadFile();
  // Set even when the file does not exist yet: bDirty is then still true, so Save() tries to
  // create it.
  bHaveFile = true;
}

int TPalette::LoadFile() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FN, ec)) return 0;
  std::ifstream in(FN, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  const std::size_t size = Style == TPaletteStyle::psR3G3B2 ? 1 : 3;
  // Only whole entries that the file holds; the rest keep their defaults.
  const std::size_t entries = std::min<std::size_t>(bytes.size() / size, kEntries);
  for (std::size_t n = 0; n < entries; ++n) {
    const unsigned char* p = &bytes[n * size];
    // The first byte is the lowest: 10 20 30 (hex) gives 0x302010, which displays as 0x00102030,
    // red 0x30.
    const uint32_t v = size == 1 ? p[0] : p[0] | (p[1] << 8) | (p[2] << 16);
    TPaletteCell& c = cell(static_cast<int>(n));
    c.Value = v;
    c.Colour = CalcColour(v);
  }
  loadedEntries_ = static_cast<int>(entries);
  if (Count < loadedEntries_) Count = loadedEntries_;
  bDirty = false;
  return loadedEntries_;
}

bool TPalette::Save(std::string& error) {
  if (!bDirty) return true;
  bDirty = false;
  if (FN.empty() || FN == kNoPaletteFile) return true;
  std::vector<char> buffer;
  for (int32_t n = 0; n < Count; ++n) {
    const uint32_t v = cell(n).Value;
    buffer.push_back(static_cast<char>(v & 0xFF));
    if (Style == TPaletteStyle::psR8G8B8) {
      buffer.push_back(static_cast<char>((v >> 8) & 0xFF));
      buffer.push_back(static_cast<char>((v >> 16) & 0xFF));
    }
  }
  std::ofstream out(FN, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // Closing flushes the buffer, so a late write error still shows in the test below.
    out.close();
  }
  if (!out) {
    error = "Cannot write the palette file " + FN + ".";
    bDirty = true;  // still to be written
    return false;
  }
  return true;
}

void TPalette::layout(int w, int h) {
  // Rounded to nearest, ties to even, as the grid lines are placed.
  const auto at = [](int size, int parts, int k) {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(size - 1) / parts * k));
  };
  for (int c = 0; c < Col; ++c)
    for (int r = 0; r < Row; ++r) {
      // Cells lie strictly between the grid lines: at width 257 the lines are 16 apart, and column
      // 0 spans 1 to 15.
      Data[r][c].Left = at(w, Col, c) + 1;
      Data[r][c].Right = at(w, Col, c + 1) - 1;
    }
  for (int r = 0; r < Row; ++r)
    for (int c = 0; c < Col; ++c) {
      Data[r][c].Top = at(h, Row, r) + 1;
      Data[r][c].Bottom = at(h, Row, r + 1) - 1;
    }
}

void TPalette::MouseDown(int x, int y) {
  MouseX = x;
  MouseY = y;
  for (int i = 0; i < kCells; ++i)
    if (Data[0][i].Left <= x && x <= Data[0][i].Right) SelectedCellX = i;
  for (int i = 0; i < kCells; ++i)
    if (Data[i][0].Top <= y && y <= Data[i][0].Bottom) SelectedCellY = i;
}

bool TPalette::chooseColour(uint32_t colour) {
  if (!bHaveFile) return false;
  TPaletteCell& c = Data[SelectedCellY][SelectedCellX];
  c.Value = CalcClosestColour(colour);
  // Derived from the reduced value, so the grid shows what the file can hold.
  c.Colour = CalcColour(c.Value);
  bDirty = true;
  return true;
}

}  // namespace tarn
