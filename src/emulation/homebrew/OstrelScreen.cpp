/*
 * Draws the VDU from the text array that the machine keeps, and sets the bus counts for a stopped
 * front panel. VduRefresh compares each grid cell with what was last shown and passes the changed
 * ones to VduDrawCell, which copies the character's pixels.
 */
#include "emulation/homebrew/OstrelScreen.h"

#include "emulation/core/OstrelVdu.h"
#include "emulation/homebrew/Ostrel.h"
#include "memory/MemoryImage.h"

namespace tarn {

void VduDrawCell(int column, int row, uint16_t n, const PixelBuffer* charBitmap,
                 PixelBuffer* vduBitmap) {
  if (!charBitmap || !vduBitmap) return;
  const int sx = 0, sy = kVduCellHeight * n;
  const int dx = kVduCellWidth * column, dy = kVduCellHeight * row;
  if (column < 0 || row < 0 || sy + kVduCellHeight > charBitmap->height ||
      charBitmap->width < kVduCellWidth || dx + kVduCellWidth > vduBitmap->width ||
      dy + kVduCellHeight > vduBitmap->height)
    return;
  for (int l = 0; l < kVduCellHeight; ++l) {
    const uint32_t* from = charBitmap->row(sy + l) + sx;
    uint32_t* to = vduBitmap->row(dy + l) + dx;
    for (int x = 0; x < kVduCellWidth; ++x) to[x] = from[x];
  }
}

int VduRefresh(Ostrel& ostrel, const PixelBuffer* charBitmap, PixelBuffer* vduBitmap) {
  int drawn = 0;
  const uint32_t columns = ostrel.HomeBrewVDUColumns;
  for (uint32_t row = 0; row < ostrel.HomeBrewVDURows; ++row) {
    for (uint32_t column = 0; column < columns; ++column) {
      const uint32_t i = row * columns + column;
      // Keeps the index inside the text arrays if the grid fields are set larger; the largest
      // layout, 64 by 32, uses exactly 2048 entries.
      if (i >= kOstrelVDUEntries) return drawn;
      if (ostrel.HomeBrewVDUText[i] == ostrel.HomeBrewVDUShown[i]) continue;
      // The cell counts as shown from here on, whether or not VduDrawCell finds room for it.
      ostrel.HomeBrewVDUShown[i] = ostrel.HomeBrewVDUText[i];
      VduDrawCell(static_cast<int>(column), static_cast<int>(row), ostrel.HomeBrewVDUText[i],
                  charBitmap, vduBitmap);
      ++drawn;
    }
  }
  return drawn;
}

void HomeBrewPanelBus(Ostrel& ostrel, const MemoryImage& memory, bool bReadLed, bool bSetLed,
                      uint16_t Address, uint8_t Data) {
  if (!bReadLed && !bSetLed) return;
  ostrel.HomeBrew_ClearBusActivity();
  const uint8_t value = bSetLed ? Data : memory.MemCells[memory.Z80AddressToCell(Address)].Value;
  ostrel.HomeBrew_CountBusActivity(Address, value);
}

}  // namespace tarn
