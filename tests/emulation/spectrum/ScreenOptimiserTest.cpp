// The screen optimiser swaps paper above ink and inverts the cell's pixels,
// so the picture stays as it was in both FLASH phases.
#include "emulation/spectrum/ScreenOptimiser.h"

#include <gtest/gtest.h>

#include <random>

#include "SpectrumFixture.h"
#include "emulation/spectrum/SpectrumRender.h"

namespace tarn {
namespace {

class ScreenOptimiser_ : public SpectrumTestBase {
 protected:
  ScreenOptimiser_() { select(0); }

  uint8_t& at(uint32_t address) { return memory.MemCells[memory.MapAddressToCell(address)].Value; }
  uint8_t& attr(int cx, int cy) { return at(0x5800 + 32 * cy + cx); }
  uint8_t& pixels(int cx, int cy, int r) {
    const int y = 8 * cy + r;
    return at(0x4000 + 256 * (y & 7) + 4 * (y & 0x38) + 32 * (y & 0xC0) + cx);
  }
  PixelBuffer picture(uint32_t frame) {
    SpectrumScreenRenderer renderer;
    renderer.UpdateSpectrumScreenPrimitive(memory, frame);
    return renderer.bitmap();
  }
};

TEST_F(ScreenOptimiser_, SwapsPaperAboveInkAndKeepsThePicture) {
  std::mt19937 random(27);
  for (uint32_t a = 0x4000; a < 0x5800; ++a) at(a) = static_cast<uint8_t>(random());
  // The listed attributes first, then random ones.
  const uint8_t listed[] = {0x38, 0xF8, 0x07, 0x3F, 0x00, 0x01, 0x09, 0x12};
  for (int i = 0; i < 768; ++i)
    attr(i % 32, i / 32) = i < 8 ? listed[i] : static_cast<uint8_t>(random());
  uint8_t before[8];
  for (int r = 0; r < 8; ++r) before[r] = pixels(0, 0, r);
  const PixelBuffer steady = picture(0), flashed = picture(30);

  EXPECT_GT(OptimiseSpectrumScreen(memory), 0);
  EXPECT_EQ(attr(0, 0), 0x07);  // paper 7, ink 0
  EXPECT_EQ(attr(1, 0), 0xC7);  // FLASH and BRIGHT kept
  for (int r = 0; r < 8; ++r) EXPECT_EQ(pixels(0, 0, r), static_cast<uint8_t>(~before[r]));
  // Paper 0 with any ink, equal paper and ink, and paper below ink stay.
  const uint8_t unchanged[] = {0x07, 0x3F, 0x00, 0x01, 0x09, 0x12};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(attr(2 + i, 0), unchanged[i]) << i;
  for (int i = 0; i < 768; ++i) {
    const uint8_t a = attr(i % 32, i / 32);
    ASSERT_LE((a >> 3) & 7, a & 7) << i;
  }
  EXPECT_EQ(picture(0).pixels, steady.pixels);
  EXPECT_EQ(picture(30).pixels, flashed.pixels);

  // A second pass finds nothing to do.
  std::vector<uint8_t> once;
  for (uint32_t a = 0x4000; a < 0x5B00; ++a) once.push_back(at(a));
  EXPECT_EQ(OptimiseSpectrumScreen(memory), 0);
  for (uint32_t a = 0x4000; a < 0x5B00; ++a) ASSERT_EQ(at(a), once[a - 0x4000]) << a;
}

}  // namespace
}  // namespace tarn
