// The NextREG registers through their two ports: what each write does and
// what reads back.
#include <gtest/gtest.h>

#include <vector>

#include "emulation/next/NextCoreFixture.h"

namespace tarn {
namespace {

// Drives a cold-reset machine through register writes and checks the outcome in two places: the
// value read back through the port, and the decoded state behind it, such as slot pages, clip
// edges and sprite line marks. Each test builds its own rig on the fixture's image and resets it
// first, since many expectations rest on the reset values. The helpers select a register before
// they touch its data, so each call also moves the selection that later accesses would use.
struct NextRegistersTest : ::testing::Test {
  // A member rather than a local, so it is fresh for each test and outlives the rig built on it.
  MemoryImage image;
};

uint8_t readReg(NextPorts& ports, uint8_t reg) {
  ports.Next_PortOut(0x243B, reg);
  return ports.Next_PortRead(0x253B);
}

void writeReg(NextPorts& ports, uint8_t reg, uint8_t value) {
  ports.Next_PortOut(0x243B, reg);
  ports.Next_PortOut(0x253B, value);
}

TEST_F(NextRegistersTest, ReadBackByRegister) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  struct Case {
    uint8_t reg;
    std::vector<uint8_t> writes;
    // Often a masked form of the last write: 0xFF to 0x12 reads 0x3F, and 0x4A to 0x13 reads 0x0A,
    // both cut to six bits.
    uint8_t read;
  } cases[] = {
      {0x00, {0x55}, 10},   {0x01, {}, 26},       {0x02, {0x07}, 1},    {0x05, {0xA7}, 0xA7},
      {0x4A, {0x3C}, 0x3C}, {0x06, {0x8F}, 0x8F}, {0x06, {0x7F}, 0x7F}, {0x07, {0xFE}, 0x02},
      {0x11, {0xFD}, 0x05}, {0x12, {0xFF}, 0x3F}, {0x13, {0x4A}, 0x0A}, {0x14, {0x55}, 0x55},
      {0x15, {0xFF}, 0x03}, {0x16, {0x21}, 0x21}, {0x17, {0x22}, 0x22}, {0x18, {1, 2, 3, 4}, 0},
      {0x1C, {0x07}, 0},    {0x1E, {0x12}, 0},    {0x1F, {0x34}, 0},    {0x22, {0x05}, 0x05},
      {0x22, {0xFF}, 0x07}, {0x23, {0x9A}, 0x9A}, {0x32, {0x31}, 0x31}, {0x33, {0x32}, 0x32},
      {0x52, {0x20}, 0x20}, {0x30, {0x99}, 0},
  };
  for (const Case& c : cases) {
    for (uint8_t v : c.writes) writeReg(ports, c.reg, v);
    EXPECT_EQ(readReg(ports, c.reg), c.read) << std::hex << int{c.reg};
    if (!c.writes.empty()) {
      // The raw byte is kept even where the read differs: 0x18 reads 0 after 1, 2, 3, 4 but stores
      // 4.
      EXPECT_EQ(ports.NextRegValues[c.reg], c.writes.back());
    }
  }
}

TEST_F(NextRegistersTest, ResetValuesReadBack) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  const std::pair<uint8_t, uint8_t> reads[] = {
      {0x12, 8},  {0x13, 11}, {0x14, 0xE3}, {0x07, 0}, {0x15, 0}, {0x50, 255}, {0x51, 255},
      {0x52, 10}, {0x53, 11}, {0x54, 4},    {0x55, 5}, {0x56, 0}, {0x57, 1},   {0x08, 0x80}};
  for (auto [reg, value] : reads) EXPECT_EQ(readReg(ports, reg), value) << std::hex << int{reg};
}

TEST_F(NextRegistersTest, SlotRegistersMapPagesAtOnce) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  NextCore& core = rig.next.Core;
  writeReg(ports, 0x52, 0x20);
  EXPECT_EQ(core.Core_MapAddress(0x4000), image.BankBase[0x20]);
  // 0xFF: the ROM in slot 0, the discard cells in slot 2.
  writeReg(ports, 0x50, 0x30);
  // The reset already leaves 255 in slot 0, so a RAM page goes in first; otherwise the mapping
  // check would pass even if this write did nothing.
  writeReg(ports, 0x50, 0xFF);
  EXPECT_EQ(core.Core_MapAddress(0x0000), kNextRomBase0);
  writeReg(ports, 0x52, 0xFF);
  EXPECT_EQ(core.Core_MapAddress(0x4000), DiscardCell);
}

TEST_F(NextRegistersTest, RegisterEightLocksAndUnlocksThePagingPorts) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  writeReg(ports, 0x08, 0x00);
  EXPECT_EQ(readReg(ports, 0x08) & 0x80, 0);
  ports.Next_PortOut(0x7FFD, 0x03);
  // Slot 6 still holds its reset page 0, so the paging write was ignored while bit 7 was clear.
  EXPECT_EQ(ports.NextSlotPage[6], 0);
  writeReg(ports, 0x08, 0x80);
  EXPECT_EQ(readReg(ports, 0x08), 0x80);
  ports.Next_PortOut(0x7FFD, 0x03);
  // 16K bank 3 is the 8K pages 6 and 7, and the lower one lands in slot 6.
  EXPECT_EQ(ports.NextSlotPage[6], 6);
}

TEST_F(NextRegistersTest, ClipWindowsAndLineInterruptDecode) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  // The fifth value wraps round to edge 0, so 50 replaces 10 and the next write would go to edge
  // 1.
  for (uint8_t v : {10, 20, 30, 40, 50}) writeReg(ports, 0x18, v);
  EXPECT_EQ(ports.NextRegs.Layer2Clip.Edge, (std::array<uint8_t, 4>{50, 20, 30, 40}));
  writeReg(ports, 0x1C, 0x01);
  writeReg(ports, 0x18, 60);
  EXPECT_EQ(ports.NextRegs.Layer2Clip.Edge[0], 60);
  // Register 0x1C restarts only the windows its bits name.
  writeReg(ports, 0x19, 7);
  // Bit 0 restarts the Layer 2 window only, so the sprite window's position stays at 1 and 8
  // follows 7; the last two edges keep their earlier values.
  writeReg(ports, 0x1C, 0x01);
  writeReg(ports, 0x19, 8);
  EXPECT_EQ(ports.NextRegs.SpriteClip.Edge, (std::array<uint8_t, 4>{7, 8, 0, 191}));

  writeReg(ports, 0x23, 0x34);
  // Bit 0 is bit 8 of the line, giving 0x134 with the low byte 0x34. Bit 1 is clear, so the line
  // interrupt is off, and bit 2 is set, which turns the ULA interrupt off.
  writeReg(ports, 0x22, 0x05);
  EXPECT_EQ(ports.NextRegs.LineInterruptLine, 0x134);
  EXPECT_FALSE(ports.NextRegs.LineInterruptEnable);
  EXPECT_FALSE(ports.NextRegs.UlaInterruptEnable);
  EXPECT_EQ(readReg(ports, 0x23), 0x34);
  // Rewriting the low byte keeps bit 8, hence 0x112.
  writeReg(ports, 0x23, 0x12);
  EXPECT_EQ(ports.NextRegs.LineInterruptLine, 0x112);
}

TEST_F(NextRegistersTest, SpriteControlClearsThePictureOnlyWhenItChanges) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  NextVideo& video = ports.Video;
  writeReg(ports, 0x15, 0x01);
  EXPECT_TRUE(video.SpritesVisible);
  EXPECT_EQ(video.SpriteLineDirty[100], 1);
  (*video.SpriteLineBuffer)[100][50] = 7;
  // With a planted pixel and the mark cleared by hand, a needless clear by the repeated write
  // would show in either.
  video.SpriteLineDirty[100] = 0;
  writeReg(ports, 0x15, 0x01);
  EXPECT_EQ((*video.SpriteLineBuffer)[100][50], 7);
  EXPECT_EQ(video.SpriteLineDirty[100], 0);
  // The over-border flag changing clears and marks again.
  writeReg(ports, 0x15, 0x03);
  EXPECT_EQ((*video.SpriteLineBuffer)[100][50], kNextTransparent);
  EXPECT_EQ(video.SpriteLineDirty[100], 1);
  // Turning sprites off leaves a clear picture (marked, as the flag changed).
  (*video.SpriteLineBuffer)[100][50] = 7;
  // 0x9C has bits 0 and 1 clear, 7 in bits 2 to 4, and bit 7 set for LoRes.
  writeReg(ports, 0x15, 0x9C);
  EXPECT_FALSE(video.SpritesVisible);
  EXPECT_EQ((*video.SpriteLineBuffer)[100][50], kNextTransparent);
  EXPECT_EQ(ports.NextRegs.LayerPriority, 7);
  EXPECT_TRUE(ports.NextRegs.LoResEnable);
}

TEST_F(NextRegistersTest, ValuesSurviveAResetAndTheVideoResetClearsThem) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  writeReg(ports, 0x05, 0x42);
  writeReg(ports, 0x12, 0x20);
  rig.next.Next_Reset();
  EXPECT_EQ(readReg(ports, 0x05), 0x42);
  EXPECT_EQ(readReg(ports, 0x12), 8);
  rig.next.Next_ResetVideo();
  // Looked up directly because readReg would select 0x05 and spoil the next check; the selection
  // was 0x12 until the video reset.
  EXPECT_EQ(ports.NextRegValues[0x05], 0);
  EXPECT_EQ(ports.NextRegSelected, 0);
}

}  // namespace
}  // namespace tarn
