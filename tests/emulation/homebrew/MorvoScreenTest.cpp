// The Morvo's text screen as the renderer draws it from the display list.
#include "emulation/homebrew/MorvoScreen.h"

#include <gtest/gtest.h>

#include <memory>

#include "memory/MemoryImage.h"

namespace tarn {
namespace {

TEST(MorvoScreen, EachLineFollowsItsDisplayListEntry) {
  auto memory = std::make_unique<MemoryImage>();
  TMemCell* cells = memory->MemCells.get();
  // Glyph line p of code c is c xor p.
  for (uint32_t p = 0; p < 16; ++p)
    for (uint32_t c = 0; c < 256; ++c) cells[kMorvoCharGenerator + 256 * p + c].Value = c ^ p;
  // Line 10: text at F0100h, glyph line 3 (high bits of the fourth cell ignored).
  cells[kMorvoDisplayList + 4 * 10 + 1].Value = 0x00;
  cells[kMorvoDisplayList + 4 * 10 + 2].Value = 0x01;
  cells[kMorvoDisplayList + 4 * 10 + 3].Value = 0xF3;
  for (uint32_t c = 0; c < 86; ++c) cells[0xF0100 + c].Value = static_cast<uint8_t>(0x20 + c);
  // Line 352, the last: text at F0000h + FFFFh.
  cells[kMorvoDisplayList + 4 * 352 + 1].Value = 0xFF;
  cells[kMorvoDisplayList + 4 * 352 + 2].Value = 0xFF;
  cells[0xF0000 + 0xFFFF].Value = 0x80;

  MorvoScreen screen;
  int frames = 0;
  screen.FrameHandOff = [&](const PixelBuffer&) { ++frames; };
  screen.Morvo_UpdateScreen(*memory);
  EXPECT_EQ(frames, 1);
  const PixelBuffer& b = screen.bitmap();
  ASSERT_EQ(b.width, 680);
  ASSERT_EQ(b.height, 353);
  auto byteAt = [&](int column, int y) {
    uint8_t v = 0;
    for (int x = 0; x < 8; ++x) {
      const uint32_t p = b.pixel(8 * column + x, y);
      EXPECT_TRUE(p == kMorvoInk || p == kMorvoPaper);
      v = static_cast<uint8_t>(v << 1 | (p == kMorvoInk));
    }
    return v;
  };
  EXPECT_EQ(byteAt(0, 10), 0x20 ^ 3);
  EXPECT_EQ(byteAt(84, 10), (0x20 + 84) ^ 3);
  EXPECT_EQ(byteAt(0, 0), 0x00);  // entry 0: the code at F0000h (0), glyph line 0
  EXPECT_EQ(byteAt(0, 352), 0x80);
}

}  // namespace
}  // namespace tarn
