// The Spectrum's picture as the renderers draw it from a captured frame (and
// from memory for the plain view): colours, BRIGHT, FLASH, the border as the
// beam recorded it, the ULA+ palette and the Next's sprite layer.
#include "emulation/spectrum/SpectrumRender.h"

#include <gtest/gtest.h>

#include <vector>

#include "SpectrumFixture.h"

namespace tarn {
namespace {

constexpr int k48K = 0, k48KUlaPlus = 1, k128K = 2;

class SpectrumRender_ : public SpectrumTestBase {
 protected:
  SpectrumRender_() { select(k48K); }

  // A frame that ends with nothing changed during it: the border in the
  // current colour, the screen as the cells hold it.
  void endFrame() {
    counters.FrameTStates = model->Timing.UlaFrameLength;
    model->Core_FrameCheck();
  }
  void outAt(uint32_t t, uint16_t port, uint8_t value) {
    counters.FrameTStates = t;
    model->Ports.Spectrum_PortOut(port, value);
  }
  // Screen bytes planted straight into the screen bank's cells.
  void plantCell(int column, int row, uint8_t bits, uint8_t attribute, uint32_t offset = 0) {
    for (int line = 0; line < 8; ++line)
      memory.MemCells[DisplayLineAddress[8 * row + line] + column + offset].Value = bits;
    memory.MemCells[0x5800 + 32 * row + column + offset].Value = attribute;
  }
  void drawNormal(uint32_t frame, bool newFrame = false) {
    renderer.UpdateEmulatorScreen_SpectrumNormal(model->Capture.BorderBuffer,
                                                 model->Capture.ScreenFetchBuffer, frame, newFrame);
  }

  // The colour of Spectrum pixel (x, y), -32..287 across and -32..223 down
  // with the screen's top left at (0, 0); the 2 x 2 block must be one colour.
  uint32_t at(int x, int y) const {
    const PixelBuffer& b = renderer.bitmap();
    const int bx = 2 * (x + 32), by = 2 * (y + 32);
    const uint32_t c = b.pixel(bx, by);
    EXPECT_EQ(b.pixel(bx + 1, by), c) << x << "," << y;
    EXPECT_EQ(b.pixel(bx, by + 1), c) << x << "," << y;
    EXPECT_EQ(b.pixel(bx + 1, by + 1), c) << x << "," << y;
    return c;
  }

  SpectrumScreenRenderer renderer;
};

TEST_F(SpectrumRender_, TheBitmapIsTwiceThePictureWithTheScreenAt64) {
  EXPECT_EQ(renderer.bitmap().width, 640);
  EXPECT_EQ(renderer.bitmap().height, 512);
  plantCell(0, 0, 0x80, 0x47);  // one white pixel at the screen's top left
  model->Shared.SpectrumBorderColour = 1;
  endFrame();
  drawNormal(0);
  const PixelBuffer& b = renderer.bitmap();
  EXPECT_EQ(b.pixel(63, 63), 0x0000CCu);
  EXPECT_EQ(b.pixel(64, 64), 0xFFFFFFu);
  EXPECT_EQ(b.pixel(65, 65), 0xFFFFFFu);
  EXPECT_EQ(b.pixel(66, 64), 0x000000u);
  EXPECT_EQ(b.pixel(575, 447), 0x000000u);  // the screen's last pixel
  EXPECT_EQ(b.pixel(576, 447), 0x0000CCu);
  EXPECT_EQ(b.pixel(575, 448), 0x0000CCu);
}

struct CellCase {
  uint8_t attribute;
  uint32_t frame;
  uint32_t ink, paper;
};

TEST_F(SpectrumRender_, InkPaperBrightAndFlashFollowTheAttribute) {
  const std::vector<CellCase> cases{
      {0x47, 0, 0xFFFFFF, 0x000000},   // BRIGHT white ink on black
      {0x07, 0, 0xCCCCCC, 0x000000},   // without BRIGHT
      {0x78, 0, 0x000000, 0xFFFFFF},   // BRIGHT white paper
      {0x0A, 0, 0xCC0000, 0x0000CC},   // red on blue
      {0x63, 0, 0xFF00FF, 0x00FF00},   // BRIGHT magenta on green
      {0x87, 15, 0xCCCCCC, 0x000000},  // FLASH, first half of the 32 frames
      {0x87, 16, 0x000000, 0xCCCCCC},  // second half: swapped
      {0x87, 31, 0x000000, 0xCCCCCC}, {0x87, 32, 0xCCCCCC, 0x000000},
      {0xE0, 48, 0x00FF00, 0x000000},  // BRIGHT FLASH green paper, swapped
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attribute) << " frame "
                                    << std::dec << c.frame);
    // Column 5, character row 9: bits 1001 0110.
    plantCell(5, 9, 0x96, c.attribute);
    endFrame();
    drawNormal(c.frame);
    const int x = 40, y = 72;
    const std::vector<bool> bits{true, false, false, true, false, true, true, false};
    for (int line = 0; line < 8; ++line)
      for (int i = 0; i < 8; ++i) ASSERT_EQ(at(x + i, y + line), bits[i] ? c.ink : c.paper);
  }
}

TEST_F(SpectrumRender_, ABorderChangeInALineShowsFromItsCellOn) {
  model->Shared.SpectrumBorderColour = 5;
  // A change part way along a top border line.
  const uint32_t t = 10000 - 4 * 20;
  const uint32_t n = model->Timing.BorderCount(t);
  ASSERT_LT(n, 32u * 40u);
  ASSERT_NE(n % 40, 0u);
  outAt(t, 0xFE, 0x02);
  endFrame();
  drawNormal(0);
  const int line = static_cast<int>(n / 40), cell = static_cast<int>(n % 40);
  const PixelBuffer& b = renderer.bitmap();
  for (int row : {2 * line, 2 * line + 1}) {
    EXPECT_EQ(b.pixel(0, row), 0x00CCCCu);
    EXPECT_EQ(b.pixel(16 * cell - 1, row), 0x00CCCCu);
    EXPECT_EQ(b.pixel(16 * cell, row), 0xCC0000u);
    EXPECT_EQ(b.pixel(639, row), 0xCC0000u);
  }
  EXPECT_EQ(b.pixel(639, 2 * line - 1), 0x00CCCCu);
  EXPECT_EQ(b.pixel(0, 2 * line + 2), 0xCC0000u);
  // The side cells of a screen line and the bottom border: the new colour.
  EXPECT_EQ(at(-1, 100), 0xCC0000u);
  EXPECT_EQ(at(256, 100), 0xCC0000u);
  EXPECT_EQ(at(-32, 223), 0xCC0000u);
}

TEST_F(SpectrumRender_, TheSideBordersOfAScreenLineComeFromTheirOwnCells) {
  // Cells of screen line 10: 4 left, then 4 right, after the top border.
  auto& border = model->Capture.BorderBuffer;
  border.fill(0);
  const uint32_t first = 32 * 40 + 8 * 10;
  border[first] = 1;      // left, outermost
  border[first + 3] = 2;  // left, next to the screen
  border[first + 4] = 3;  // right, next to the screen
  border[first + 7] = 4;  // right, outermost
  drawNormal(0);
  EXPECT_EQ(at(-32, 10), SpectrumColours[9]);
  EXPECT_EQ(at(-1, 10), SpectrumColours[10]);
  EXPECT_EQ(at(256, 10), SpectrumColours[11]);
  EXPECT_EQ(at(287, 10), SpectrumColours[12]);
  EXPECT_EQ(at(-1, 9), 0u);
  EXPECT_EQ(at(-1, 11), 0u);
}

TEST_F(SpectrumRender_, TheLiveViewShowsWhatTheUlaFetchedNotWhatMemoryHoldsNow) {
  plantCell(0, 0, 0xFF, 0x47);
  endFrame();
  plantCell(0, 0, 0x00, 0x47);  // after the frame: not in its capture
  drawNormal(0);
  EXPECT_EQ(at(0, 0), 0xFFFFFFu);
}

TEST_F(SpectrumRender_, TheUlaPlusPaletteColoursBorderInkAndPaper) {
  select(k48KUlaPlus);
  model->Spectrum_BeginRunCall(nullptr);
  // Entry 8 white through the ports, then the palette mode on.
  model->Ports.Spectrum_PortOut(kUlaPlusRegisterPort, 8);
  model->Ports.Spectrum_PortOut(kUlaPlusDataPort, 0xFF);
  model->Ports.Spectrum_PortOut(kUlaPlusRegisterPort, 0x40);
  model->Ports.Spectrum_PortOut(kUlaPlusDataPort, 1);
  auto& palette = model->Ports.Ula.UlaPlusPalette;
  palette[0x30 | 5] = 0x123456;      // ink 5 of palette 3
  palette[0x30 | 8 | 2] = 0x654321;  // paper 2 of palette 3
  palette[0x10 | 1] = 0xABCDEF;      // ink 1 of palette 1
  palette[0x10 | 8 | 0] = 0x0F0F0F;  // paper 0 of palette 1
  model->Shared.SpectrumBorderColour = 0;
  plantCell(0, 0, 0xF0, 0xD5);  // FLASH and BRIGHT: palette 3, paper 2, ink 5
  plantCell(1, 0, 0xF0, 0x41);  // BRIGHT only: palette 1, paper 0, ink 1
  endFrame();
  // FLASH would swap in frame 16; the palette knows no FLASH.
  renderer.UpdateEmulatorScreen(*model, k48KUlaPlus, 16, false);
  EXPECT_EQ(at(-32, -32), 0xFFFFFFu);
  EXPECT_EQ(at(287, 223), 0xFFFFFFu);
  EXPECT_EQ(at(-1, 50), 0xFFFFFFu);
  EXPECT_EQ(at(0, 0), 0x123456u);
  EXPECT_EQ(at(7, 7), 0x654321u);
  EXPECT_EQ(at(8, 0), 0xABCDEFu);
  EXPECT_EQ(at(15, 0), 0x0F0F0Fu);

  // The same model on a plain item, or with the mode off, draws in the
  // Spectrum's colours.
  renderer.UpdateEmulatorScreen(*model, k48K, 16, false);
  EXPECT_EQ(at(-32, -32), 0x000000u);
  EXPECT_EQ(at(0, 0), SpectrumColours[2]);  // swapped by FLASH: BRIGHT red paper
  model->Ports.Ula.UlaPlusMode = 0;
  renderer.UpdateEmulatorScreen(*model, k48KUlaPlus, 0, false);
  EXPECT_EQ(at(0, 0), SpectrumColours[5]);
}

TEST_F(SpectrumRender_, ThePlainViewReadsTheScreenBankAndLeavesTheBorderBlack) {
  model->Shared.SpectrumBorderColour = 2;
  endFrame();
  drawNormal(0);
  ASSERT_EQ(at(-10, -10), 0xCC0000u);
  plantCell(31, 23, 0x01, 0x87);  // FLASH white ink on black, last cell
  renderer.UpdateSpectrumScreenPrimitive(memory, 24);
  EXPECT_EQ(at(-10, -10), 0u);
  EXPECT_EQ(at(287, 223), 0u);
  EXPECT_EQ(at(255, 191), 0xCCCCCCu);
  EXPECT_EQ(at(254, 191), 0x000000u);
  // FLASH swaps in frames 25..49 of every 50 here.
  renderer.UpdateSpectrumScreenPrimitive(memory, 25);
  EXPECT_EQ(at(255, 191), 0x000000u);
  EXPECT_EQ(at(254, 191), 0xCCCCCCu);
  renderer.UpdateSpectrumScreenPrimitive(memory, 50);
  EXPECT_EQ(at(255, 191), 0xCCCCCCu);

  // The 128K showing bank 7 shows that bank's cells, whatever is paged in.
  select(k128K);
  plantCell(3, 4, 0xFF, 0x42, 0);
  plantCell(3, 4, 0xFF, 0x44, kBank7ScreenOffset);
  memory.ScreenBankOffset = kBank7ScreenOffset;
  renderer.UpdateSpectrumScreenPrimitive(memory, 0);
  EXPECT_EQ(at(24, 32), SpectrumColours[4]);
  memory.ScreenBankOffset = 0;
  renderer.UpdateSpectrumScreenPrimitive(memory, 0);
  EXPECT_EQ(at(24, 32), SpectrumColours[2]);
}

TEST_F(SpectrumRender_, TheNextSpriteLayerCoversThePictureWhereItIsNotTransparent) {
  std::vector<uint8_t> overlay(kNextOverlayBytes, kNextOverlayTransparent);
  std::vector<uint32_t> colours(256, 0);
  colours[7] = 0xABCDEF;
  overlay[kNextOverlayRowBytes * 40 + 100] = 7;  // Spectrum pixel (68, 8)
  renderer.NextOverlay = overlay;
  renderer.NextOverlayColours = colours;
  model->Shared.SpectrumBorderColour = 1;
  endFrame();
  drawNormal(0);
  EXPECT_EQ(at(68, 8), 0xABCDEFu);
  EXPECT_EQ(at(67, 8), 0u);
  EXPECT_EQ(at(68, 9), 0u);
  EXPECT_EQ(at(-32, -32), 0x0000CCu);
}

TEST_F(SpectrumRender_, OnlyFramesDrawnAtAFrameEndAreHandedOn) {
  int handed = 0;
  renderer.FrameHandOff = [&](const PixelBuffer& b) {
    EXPECT_EQ(&b, &renderer.bitmap());
    ++handed;
  };
  drawNormal(0, false);
  drawNormal(1, true);
  renderer.UpdateEmulatorScreen(*model, k48K, 2, true);
  renderer.UpdateSpectrumScreenPrimitive(memory, 3);
  EXPECT_EQ(handed, 2);
}

}  // namespace
}  // namespace tarn
