/*
 * Copies the assembled program's font out of the memory image into a character table, draws it as
 * a picture at double size, and writes a chosen character back into the emulated screen.
 * GetEditorFont fills the table that Mode4PokeChar later copies from, so a font has to be read
 * before clicks put down its shapes. The last cell written lives in a cursor shared by reference
 * with the owner, and a shift click uses it as the opposite corner of its rectangle.
 */
#include "ide/FontEditor.h"

#include <algorithm>

#include "memory/MemoryImage.h"

namespace tarn {

uint32_t FontEditorColour(int n, bool bright) {
  const uint32_t level = bright ? 0xFF : 0xCC;
  // Bit 0 blue, bit 1 red, bit 2 green.
  return ((n & 2) ? level << 16 : 0) | ((n & 4) ? level << 8 : 0) | ((n & 1) ? level : 0);
}

void FontEditor::GetEditorFont(int32_t Base, int32_t Count) {
  // Both are reset before the range check, so a bad Base or Count leaves a white picture and a
  // count of 0. EditorChars keeps its old records.
  std::fill(picture_.begin(), picture_.end(), 0xFFFFFF);
  readCount_ = 0;
  if (Count <= 0 || Base < 0) return;
  // Whole nine-cell records left from Base on; a Base past the end gives zero or less, which the
  // clamp below turns into no records.
  const int64_t room = (static_cast<int64_t>(kMemCellCount) - Base) / 9;
  const int count =
      static_cast<int>(std::min<int64_t>({Count, kChars, std::max<int64_t>(room, 0)}));
  int column = 0, row = 0;
  for (int i = 0; i < count; ++i) {
    TMode4Char& c = EditorChars[i];
    const uint32_t cell = static_cast<uint32_t>(Base) + 9u * static_cast<uint32_t>(i);
    for (uint32_t b = 0; b < 8; ++b) c.Pixels[b] = memory_.MemCells[cell + b].Value;
    c.Attr = memory_.MemCells[cell + 8].Value;
    const bool bright = c.Attr & 0x40;
    // Attribute bits 0..2 are ink, 3..5 paper, 6 bright: 0x47 gives ink 7 and paper 0, so 0xFFFFFF
    // on 0x000000.
    const uint32_t ink = FontEditorColour(c.Attr & 7, bright);
    const uint32_t paper = FontEditorColour((c.Attr >> 3) & 7, bright);
    for (int py = 0; py < 8; ++py)
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 7 is the leftmost pixel, and each font pixel becomes a 2 x 2 block.
        const uint32_t colour = (c.Pixels[py] >> (7 - bit)) & 1 ? ink : paper;
        const int x = 2 * (8 * column + bit), y = 2 * (8 * row + py);
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) picture_[(y + dy) * kWidth + x + dx] = colour;
      }
    // 32 columns by 8 rows hold 256 characters; from record 256 on, drawing starts again at the
    // top left, which keeps every write inside the buffer.
    if (++column > 31) {
      column = 0;
      if (++row > 7) row = 0;
    }
  }
  readCount_ = count;
}

void FontEditor::Mode4PokeChar(int cx, int cy, int ch) {
  if (ch < 0 || ch >= kChars) return;
  const TMode4Char& c = EditorChars[ch];
  // The eight pixel rows of one Spectrum character cell lie 256 bytes apart, hence the stride
  // below.
  const uint32_t top = Mode4PixelCell(memory_, cx, cy);
  for (uint32_t row = 0; row < 8; ++row)
    if (top + row * 256 < kMemCellCount) memory_.MemCells[top + row * 256].Value = c.Pixels[row];
  memory_.MemCells[Mode4AttrCell(memory_, cx, cy)].Value = c.Attr;
  cursor_ = {cx, cy};
}

bool FontEditor::Mode4EditMouseDown(int x, int y, bool shift) {
  if (x < 0 || x > 255 || y < 0 || y > 191) return false;
  const int cx = x / 8, cy = y / 8;
  if (shift) {
    // The corners are fixed before the loop because each Mode4PokeChar moves the cursor.
    const int left = std::min(cursor_.Mode4LastCX, cx), right = std::max(cursor_.Mode4LastCX, cx);
    const int top = std::min(cursor_.Mode4LastCY, cy), bottom = std::max(cursor_.Mode4LastCY, cy);
    for (int row = top; row <= bottom; ++row)
      for (int col = left; col <= right; ++col) Mode4PokeChar(col, row, Mode4EditorChar);
  } else {
    Mode4PokeChar(cx, cy, Mode4EditorChar);
  }
  // The fill leaves the cursor at the bottom right, and an out-of-range character does not move it
  // at all, so it is set to the clicked cell here.
  cursor_ = {cx, cy};
  return true;
}

}  // namespace tarn
