// The border and screen as the ULA produced them during the frame, and the
// frame end.
#include <gtest/gtest.h>

#include "SpectrumFixture.h"

namespace tarn {
namespace {

// Places the frame's T-state counter by hand, then writes a port, asks for a capture or checks for
// the frame end, and reads back what the border and screen buffers hold. No Z80 code runs, so each
// test fixes the exact moment at which a byte or colour changes. Both buffers fill from an index
// that moves forward in time: what lies behind it keeps the old value, and the frame end fills the
// rest and returns the index to 0.
constexpr int k48K = 0, k128K = 2;

class SpectrumCapture_ : public SpectrumTestBase {
 protected:
  SpectrumCapture_() { select(k48K); }
  void outAt(uint32_t t, uint16_t port, uint8_t value) {
    counters.FrameTStates = t;
    model->Ports.Spectrum_PortOut(port, value);
  }
  void captureAt(uint32_t t) {
    counters.FrameTStates = t;
    model->Capture.Spectrum_CaptureScreenToNow();
  }
  // Puts the counter exactly on the selected model's frame length, the first value at which the
  // frame wraps.
  void endFrame() {
    counters.FrameTStates = model->Timing.UlaFrameLength;
    model->Core_FrameCheck();
  }
  // A group is two neighbouring columns of one line: bitmap, attribute, bitmap, attribute. With 16
  // groups to a line, group n starts at column 2 * (n % 16) of line n / 16.
  const ScreenFetchGroup& group(uint32_t n) const { return model->Capture.ScreenFetchBuffer[n]; }
};

TEST_F(SpectrumCapture_, ABorderChangeKeepsTheOldColourInEveryCellTheBeamPassed) {
  model->Shared.SpectrumBorderColour = 5;
  outAt(10000, 0xFE, 0x02);
  // T-state 10000 is 2841 after 7159, the start of cell 0: 12 lines of 224 and 153 over. At 40
  // cells of 4 T-states a line, 12 * 40 + 39 = 519 cells have begun, so 0 to 518 keep colour 5.
  EXPECT_EQ(model->Capture.BorderIndex, 519u);
  endFrame();
  const auto& b = model->Capture.BorderBuffer;
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(b[518], 5);
  EXPECT_EQ(b[519], 2);
  EXPECT_EQ(b[4095], 2);
  EXPECT_EQ(model->Capture.BorderIndex, 0u);
}

TEST_F(SpectrumCapture_, TheSameColourAgainRecordsNothing) {
  model->Shared.SpectrumBorderColour = 5;
  outAt(10000, 0xFE, 0x05);
  // The index may lag behind the beam here, because the skipped cells will be filled with this
  // same colour later.
  EXPECT_EQ(model->Capture.BorderIndex, 0u);
}

TEST_F(SpectrumCapture_, WithinOneCellOnlyTheColourBeforeItsFirstTStateCounts) {
  model->Shared.SpectrumBorderColour = 5;
  // This write settles cell 0 as 5. The next falls in the same cell and settles nothing, so colour
  // 1 is replaced before any cell takes it.
  outAt(7159, 0xFE, 0x01);  // the cell's first T-state: too late for it
  outAt(7162, 0xFE, 0x02);  // same cell
  endFrame();
  const auto& b = model->Capture.BorderBuffer;
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(b[1], 2);
}

TEST_F(SpectrumCapture_, AWriteShowsOnlyInGroupsFetchedAfterIt) {
  memory.MemCells[0x4000].Value = 0xAA;
  memory.MemCells[0x5800].Value = 0x38;
  captureAt(14336);
  EXPECT_EQ(model->Capture.ScreenFetchIndex, 0u);
  captureAt(14337);
  EXPECT_EQ(model->Capture.ScreenFetchIndex, 1u);
  memory.MemCells[0x4000].Value = 0xBB;
  memory.MemCells[0x4002].Value = 0xCC;
  // Groups are 8 T-states apart, so this takes group 1 only, after 0xCC was stored; 0xBB came too
  // late for group 0.
  captureAt(14345);
  endFrame();
  EXPECT_EQ(group(0)[0], 0xAA);
  EXPECT_EQ(group(0)[1], 0x38);
  EXPECT_EQ(group(1)[0], 0xCC);
  // The next frame's fetch sees the new byte.
  captureAt(14337);
  EXPECT_EQ(group(0)[0], 0xBB);
}

TEST_F(SpectrumCapture_, TheFrameEndCompletesEveryGroup) {
  memory.MemCells[0x57FF].Value = 0x81;
  memory.MemCells[0x5AFF].Value = 0x47;
  endFrame();
  // 192 lines of 16 groups make 3072, so 3071 is the last, and its second column holds the final
  // bitmap and attribute bytes.
  EXPECT_EQ(group(3071)[2], 0x81);
  EXPECT_EQ(group(3071)[3], 0x47);
  EXPECT_EQ(model->Capture.ScreenFetchIndex, 0u);
}

TEST_F(SpectrumCapture_, ScreenBank7ShowsFromTheWriteThatSelectsIt) {
  select(k128K);
  memory.MemCells[0x4000].Value = 0x55;
  memory.MemCells[0x14000].Value = 0x77;
  memory.MemCells[0x4020].Value = 0x56;  // line 8, group 128
  memory.MemCells[0x14020].Value = 0x78;
  outAt(14361 + 228 * 4, 0x7FFD, 0x08);
  EXPECT_EQ(model->Capture.ScreenFetchIndex, 4u * 16 + 1);
  endFrame();
  EXPECT_EQ(group(0)[0], 0x55);
  EXPECT_EQ(group(128)[0], 0x78);
}

TEST_F(SpectrumCapture_, TheFrameWrapsWithItsOvershootAndRedraws) {
  counters.FrameTStates = 69899;
  model->Core_FrameCheck();
  // 69899 - 69888 = 11: the overshoot is carried into the new frame.
  EXPECT_EQ(counters.FrameTStates, 11u);
  EXPECT_EQ(counters.FrameCount, 1u);
  EXPECT_EQ(model->Stim.StimFrameCount, 1u);
  EXPECT_TRUE(window.saw("UpdateEmulatorScreen 1"));

  select(k128K);
  counters.FrameTStates = 70907;
  model->Core_FrameCheck();
  EXPECT_EQ(counters.FrameTStates, 70907u);
  counters.FrameTStates = 70908;
  model->Core_FrameCheck();
  EXPECT_EQ(counters.FrameTStates, 0u);
  EXPECT_EQ(counters.FrameCount, 2u);
}

TEST_F(SpectrumCapture_, SnowReplacesTheLowAddressByteWithRInTheScreenBank) {
  select(k128K);
  double luck = 0.99;
  // Holds luck by reference, so assigning to it later changes the draw: 0.99 brings snow and 0.5
  // does not.
  model->Capture.SnowRandom = [&] { return luck; };
  memory.MemCells[0x4000].Value = 0x01;
  memory.MemCells[0x4037].Value = 0xE1;
  memory.MemCells[0x5837].Value = 0xE2;
  memory.MemCells[0x14037].Value = 0xE3;
  regs.R = 0x37;
  regs.I = 0x45;
  model->Spectrum_BeginRunCall(nullptr);
  ASSERT_EQ(model->Capture.SnowActive, 1);
  captureAt(14361);
  EXPECT_EQ(group(0)[0], 0xE1);
  EXPECT_EQ(group(0)[1], 0xE2);
  EXPECT_EQ(group(0)[2], 0xE1);  // 0x4001 becomes 0x4037 too
  // Bank 7 stays bank 7.
  model->Ports.Spectrum_PortOut(0x7FFD, 0x08);
  // The bank was switched with the counter still at 14361, so group 1, due 8 T-states later, is
  // the first from bank 7.
  captureAt(14369);
  EXPECT_EQ(group(1)[0], 0xE3);
  // Most captures are clean.
  luck = 0.5;
  model->Ports.Spectrum_PortOut(0x7FFD, 0x00);
  memory.MemCells[0x4004].Value = 0x04;
  captureAt(14377);
  EXPECT_EQ(group(2)[0], 0x04);
  // No snow while I is outside 0x40..0x7F.
  luck = 0.99;
  regs.I = 0x3F;
  model->Spectrum_BeginRunCall(nullptr);
  memory.MemCells[0x4006].Value = 0x06;
  captureAt(14385);
  EXPECT_EQ(group(3)[0], 0x06);
}

TEST_F(SpectrumCapture_, ResetClearsTheBorderAndBothIndexes) {
  outAt(20000, 0xFE, 0x03);
  captureAt(20000);
  model->Capture.reset();
  EXPECT_EQ(model->Capture.BorderIndex, 0u);
  EXPECT_EQ(model->Capture.ScreenFetchIndex, 0u);
  EXPECT_EQ(model->Capture.BorderBuffer[0], 0);
}

}  // namespace
}  // namespace tarn
