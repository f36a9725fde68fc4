/*
 * Walks the 32 x 24 character cells, rewriting attribute and pixels together through the address
 * mapping.
 */
#include "emulation/spectrum/ScreenOptimiser.h"

#include <cstdint>

#include "memory/MemoryImage.h"

namespace tarn {

namespace {

uint32_t pixelAddr(int x, int y) {
  return 16384u + static_cast<uint32_t>((y & 7) * 256 + (y & 56) * 4 + (y & 192) * 32 + x / 8);
}

uint32_t attrAddr(int x, int y) {
  return 22528u + static_cast<uint32_t>((y / 8) * 32 + x / 8);
}

}  // namespace

int OptimiseSpectrumScreen(MemoryImage& memory) {
  int changed = 0;
  for (int cy = 0; cy < 24; ++cy) {
    for (int cx = 0; cx < 32; ++cx) {
      uint8_t& attr = memory.MemCells[memory.MapAddressToCell(attrAddr(8 * cx, 8 * cy))].Value;
      const int paper = (attr >> 3) & 7;
      const int ink = attr & 7;
      // Equal colours are left alone.
      if (paper == 0 || paper <= ink) continue;
      // The top two bits stay: 0x78 (paper 7, ink 0) becomes 0x47, and inverting the pixels below
      // makes up for the swap.
      attr = static_cast<uint8_t>((attr & 0xC0) | paper | (ink << 3));
      for (int r = 0; r < 8; ++r)
        memory.MemCells[memory.MapAddressToCell(pixelAddr(8 * cx, 8 * cy + r))].Value ^= 0xFF;
      ++changed;
    }
  }
  return changed;
}

}  // namespace tarn
