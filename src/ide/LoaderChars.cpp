/*
 * Captures screen cells as characters and parameters and turns them into assembler source. A click
 * enters at Mode4MouseDown, which calls Mode4AddChar for one cell or a run of cells; that reads
 * the cell from memory, finds or adds its character, appends a parameter and moves the cursor. The
 * text is then regenerated from the two arrays. Only the entries below their index counters are in
 * use, so a reset just zeroes the counters.
 */
#include "ide/LoaderChars.h"

#include <algorithm>
#include <cstdio>

#include "assembler/Evaluator.h"
#include "emulation/core/PixelBuffer.h"
#include "memory/MemoryImage.h"

namespace tarn {

uint16_t Mode4PixelAddress(int cx, int cy) {
  return static_cast<uint16_t>(ZXPixelAddr(cx * 8, cy * 8));
}

uint32_t Mode4PixelCell(const MemoryImage& memory, int cx, int cy) {
  return memory.Z80AddressToCell(Mode4PixelAddress(cx, cy));
}

uint32_t Mode4AttrCell(const MemoryImage& memory, int cx, int cy) {
  return memory.Z80AddressToCell(static_cast<uint32_t>(ZXAttrAddr(cx * 8, cy * 8)));
}

void Mode4BlankCell(PixelBuffer& picture, int cx, int cy) {
  constexpr int kSide = 16;
  // Cell (1, 0) starts at x (8 + 32) * 2 = 80 and y 64, and covers columns 80 to 95.
  const int x0 = (8 * cx + 32) * 2, y0 = (8 * cy + 32) * 2;
  for (int y = std::max(y0, 0); y < std::min(y0 + kSide, picture.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x0 + kSide, picture.width); ++x) {
      // Measured from the whole square, not the clipped one, so a square cut off by the picture's
      // side gets no false frame line there.
      const bool edge = x == x0 || y == y0 || x == x0 + kSide - 1 || y == y0 + kSide - 1;
      picture.setPixel(x, y, edge ? kMode4BlankPen : kMode4BlankBrush);
    }
}

void LoaderChars::btnMode4ResetClick() {
  cbMode4MouseCapture = true;
  Mode4CharacterSetIndex = 0;
  Mode4ParameterIndex = 0;
  missed_ = 0;
  cursor = {};
}

TMode4Char LoaderChars::Mode4GetSpectrumChar(int cx, int cy) const {
  TMode4Char c;
  const uint32_t top = Mode4PixelCell(memory_, cx, cy);
  for (uint32_t row = 0; row < 8; ++row) {
    // Only the top row goes through the paging; the others are stepped from it in cells, row 7
    // being top + 1792. A row past the end of the cells reads as 0.
    const uint32_t cell = top + row * 256;
    c.Pixels[row] = cell < kMemCellCount ? memory_.MemCells[cell].Value : 0;
  }
  c.Attr = memory_.MemCells[Mode4AttrCell(memory_, cx, cy)].Value;
  return c;
}

int LoaderChars::Mode4FindOrAddCharToSet(const TMode4Char& c) {
  // Equality covers the attribute as well as the eight rows, so one shape in two colours takes two
  // characters.
  for (int i = 0; i < Mode4CharacterSetIndex; ++i)
    if (Mode4CharacterSet[i] == c) return i;
  // Checked after the search, so a full set still finds the characters it has. Indices end at 254
  // and fit the parameter's byte.
  if (Mode4CharacterSetIndex >= kMaxChars) return -1;
  Mode4CharacterSet[Mode4CharacterSetIndex] = c;
  return Mode4CharacterSetIndex++;
}

void LoaderChars::Mode4AddChar(int cx, int cy) {
  const int index = Mode4FindOrAddCharToSet(Mode4GetSpectrumChar(cx, cy));
  // A cell without a character would name one that is not there; it is
  // counted and the generated text says so.
  if (index < 0)
    ++missed_;
  else if (Mode4ParameterIndex < kMaxParameters)
    Mode4Parameters[Mode4ParameterIndex++] = {Mode4PixelAddress(cx, cy),
                                              static_cast<uint8_t>(index)};
  if (ClearSpectrumDisplayCharCell) ClearSpectrumDisplayCharCell(cx, cy);
  // Moves even when the cell found no character, so the next shifted click extends from here.
  cursor = {cx, cy};
}

void LoaderChars::Mode4MouseDown(int x, int y, bool shift) {
  if (x >= 0 && x < 256 && y >= 0 && y < 192) {
    const int cx = x / 8, cy = y / 8;
    // A shifted click on the last cell itself, or off both its row and its column, captures
    // nothing.
    if (!shift) {
      Mode4AddChar(cx, cy);
    } else if (cx == cursor.Mode4LastCX && cy != cursor.Mode4LastCY) {
      // The run leaves out the last cell and includes the clicked one: from row 3 to row 6 it adds
      // 4, 5 and 6, from 6 to 3 it adds 5, 4 and 3. Start and step are fixed beforehand because
      // Mode4AddChar moves the cursor during the loop.
      const int step = cy > cursor.Mode4LastCY ? 1 : -1;
      for (int row = cursor.Mode4LastCY + step; row != cy + step; row += step)
        Mode4AddChar(cx, row);
    } else if (cy == cursor.Mode4LastCY && cx != cursor.Mode4LastCX) {
      const int step = cx > cursor.Mode4LastCX ? 1 : -1;
      for (int col = cursor.Mode4LastCX + step; col != cx + step; col += step)
        Mode4AddChar(col, cy);
    }
  }
  mMode4_ = btnMode4GenerateClick();
}

std::string LoaderChars::btnMode4GenerateClick() const {
  char buf[64];
  std::string s = "; Loader characters\n";
  if (Mode4CharacterSetIndex >= 127)
    s += "; WARNING! This needs more characters than can fit in the 7-bit parameter!\n";
  if (missed_ > 0) {
    // Stops the assembly: the parameters of these cells are missing.
    std::snprintf(buf, sizeof buf, "%d", missed_);
    s += "  TARNERROR \"The character set is full: " + std::string(buf) +
         " captured cells have no character\"\n";
  }
  s += "LoaderChars equ *\n\n";
  for (int i = 0; i < Mode4CharacterSetIndex; ++i) {
    const TMode4Char& c = Mode4CharacterSet[i];
    std::snprintf(buf, sizeof buf, "; Char %02X\n", i);
    s += buf;
    for (uint8_t row : c.Pixels) {
      s += "  dg ";
      // Bit 7 is written first, so $81 becomes X......X.
      for (int bit = 7; bit >= 0; --bit) s += (row >> bit) & 1 ? 'X' : '.';
      s += '\n';
    }
    std::snprintf(buf, sizeof buf, "  db $%02X\n\n", c.Attr);
    s += buf;
  }
  s += "; Loader parameters\n\n  org tarnrom(-1)\n";
  for (int i = 0; i < Mode4ParameterIndex; ++i) {
    std::snprintf(buf, sizeof buf, "  dw $%04X:db $%02X\n", Mode4Parameters[i].Addr,
                  Mode4Parameters[i].CharIndex);
    s += buf;
  }
  s += "\nSegmentCnt equ " + std::to_string(Mode4ParameterIndex) + "\n\n";
  return s;
}

}  // namespace tarn
