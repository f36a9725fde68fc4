#pragma once
// The Ostrel's share of the screen refresh at the end of a run slice: the
// bus counters of a stopped front panel and the VDU text, redrawn only in
// the cells whose character changed since the last refresh.
#include <cstdint>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

class Ostrel;
class MemoryImage;

// Copies character n (8 x 16 pixels at line 16n of charBitmap) to text cell
// (column, row) of vduBitmap; nothing while either bitmap is missing or
// the places lie outside them.
void VduDrawCell(int column, int row, uint16_t n, const PixelBuffer* charBitmap,
                 PixelBuffer* vduBitmap);

// Draws every cell of the VDU grid whose character differs from the one
// last drawn there, and remembers it; gives the number drawn.
int VduRefresh(Ostrel& ostrel, const PixelBuffer* charBitmap, PixelBuffer* vduBitmap);

// While the panel is stopped (its READ or SET lamp on) the bus lamps show
// one access: in set mode of Address with Data, else of Address with the
// byte its cell holds through the live paging. A running machine keeps the
// counts its slice gathered.
void HomeBrewPanelBus(Ostrel& ostrel, const MemoryImage& memory, bool bReadLed, bool bSetLed,
                      uint16_t Address, uint8_t Data);

}  // namespace tarn
