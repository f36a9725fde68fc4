/*
 * Turns display memory into a whole picture on each call, keeping nothing between calls but the
 * bitmap, then passes it on if a receiver is connected.
 */
#include "emulation/homebrew/MorvoScreen.h"

#include "memory/MemoryImage.h"

namespace tarn {

void MorvoScreen::Morvo_UpdateScreen(const MemoryImage& memory) {
  const TMemCell* cells = memory.MemCells.get();
  for (int y = 0; y < kMorvoScreenHeight; ++y) {
    const uint32_t entry = kMorvoDisplayList + 4 * static_cast<uint32_t>(y);
    const uint32_t text =
        kMorvoDisplayList + (cells[entry + 1].Value | (uint32_t{cells[entry + 2].Value} << 8));
    const uint32_t glyphs = kMorvoCharGenerator + 256 * (cells[entry + 3].Value & 0x0Fu);
    uint32_t* p = bitmap_.row(y);
    for (uint32_t c = 0; c < kMorvoScreenColumns; ++c) {
      const uint8_t bits = cells[glyphs + cells[text + c].Value].Value;
      // Bit 7 is the leftmost pixel; 85 characters of 8 pixels fill the 680-pixel row exactly.
      for (int b = 7; b >= 0; --b) *p++ = (bits >> b) & 1 ? kMorvoInk : kMorvoPaper;
    }
  }
  if (FrameHandOff) FrameHandOff(bitmap_);
}

}  // namespace tarn
