// The Morvo core's run loop: the device clock, the frame interrupt in IM 1
// and IM 2, the stop for IM 0, and the prefixed cases around the service.
#include <gtest/gtest.h>

#include "MorvoTestRig.h"

namespace tarn {
namespace {

struct MorvoRun : ::testing::Test {
  MorvoRun() {
    rig.flatMap();
    for (uint32_t i = 0; i < 0x10000; ++i) rig.memory->MemCells[i].Value = 0;
    rig.morvo.Morvo_AfterAssembly();
  }
  // A pending fill-buffer command tells when the device service ran.
  void armService() { rig.poke(kMorvoDiskRegisters, {2, 2, 0, 0, 0}); }
  bool serviced() const { return rig.peek(kMorvoDiskRegisters) == 3; }
  void enableInterrupts(uint8_t mode) {
    rig.regs.IFF1 = rig.regs.IFF2 = true;
    rig.regs.IM = mode;
    rig.morvo.Morvo_PortOut(0xC2, 0x83);
  }
  MorvoRig rig;
  Z80Registers& r = rig.regs;
  MorvoComputer& m = rig.morvo;
};

TEST_F(MorvoRun, ServiceAfterTheFirstInstructionThenEveryTwelveThousand) {
  armService();
  rig.run(1);  // NOP
  EXPECT_TRUE(serviced());
  EXPECT_EQ(m.MorvoDeviceTStates, 4);
  m.MorvoDeviceTStates = 11995;
  armService();
  rig.run(1);
  EXPECT_FALSE(serviced());
  EXPECT_EQ(m.MorvoDeviceTStates, 11999);
  rig.run(1);
  EXPECT_TRUE(serviced());
  EXPECT_EQ(m.MorvoDeviceTStates, 3);
}

TEST_F(MorvoRun, IndexCbAroundTheServicePoint) {
  // RLC (IX+1) takes 4 for the prefix as a pass of its own, then 19.
  struct Case {
    int32_t start;
    int32_t after;
  };
  for (const Case c : {Case{11990, 13}, Case{11996, 19}}) {
    r.PC = 0;
    r.IX = 0x4000;
    rig.poke(0, {0xDD, 0xCB, 0x01, 0x06});
    m.MorvoDeviceTStates = c.start;
    armService();
    const uint64_t t0 = r.TotalTStates;
    rig.run(1);
    EXPECT_EQ(r.PC, 4);
    EXPECT_EQ(r.TotalTStates - t0, 23u);
    EXPECT_TRUE(serviced()) << c.start;
    EXPECT_EQ(m.MorvoDeviceTStates, c.after) << c.start;
  }
}

TEST_F(MorvoRun, PortAccessorsChargeNothing) {
  rig.poke(0, {0xED, 0x78, 0xDB, 0xC0});  // IN A,(C); IN A,(C0h)
  m.MorvoDeviceTStates = 0;
  rig.run(1);
  EXPECT_EQ(m.MorvoDeviceTStates, 8);
  rig.run(1);
  EXPECT_EQ(m.MorvoDeviceTStates, 15);
}

TEST_F(MorvoRun, FrameInterruptInModeOne) {
  // Handler: INC B; EI; RET. Main loop: JR $.
  rig.poke(0x38, {0x04, 0xFB, 0xC9});
  rig.poke(0x100, {0x18, 0xFE});
  r.PC = 0x100;
  r.SP = 0x8000;
  enableInterrupts(1);
  rig.run(120000 * 3 + 100);
  EXPECT_EQ(r.B, 3);
  EXPECT_EQ(rig.state.Counters.FrameCount, 3u);
  EXPECT_EQ(r.SP, 0x8000);
}

TEST_F(MorvoRun, ModeTwoVectorFromMisc0AndLeavingHalt) {
  rig.poke(0x80E0, {0x00, 0x90});
  rig.poke(0x200, {0x76});  // HALT
  r.PC = 0x200;
  r.SP = 0x8000;
  r.I = 0x80;
  enableInterrupts(2);
  m.Morvo_PortOut(0xC2, 0xE0);
  rig.run(4);
  EXPECT_EQ(r.PC, 0x200);
  EXPECT_EQ(r.InterruptState, 2);
  m.bMorvoIntRequest = true;
  const uint64_t t0 = r.TotalTStates;
  rig.run(1);
  EXPECT_EQ(r.TotalTStates - t0, 19u + 4u);  // entry, then the handler's NOP
  EXPECT_EQ(r.PC, 0x9001);
  EXPECT_EQ(rig.peek(0x7FFE), 0x01);  // the return address is past the HALT
  EXPECT_EQ(rig.peek(0x7FFF), 0x02);
  EXPECT_FALSE(r.IFF1);
  EXPECT_FALSE(m.bMorvoIntRequest);
}

TEST_F(MorvoRun, NoInterruptRightAfterEiNorWhileMaskedOrDisabled) {
  rig.poke(0x300, {0xFB, 0x00, 0x00});
  r.PC = 0x300;
  r.SP = 0x8000;
  enableInterrupts(1);
  r.IFF1 = false;
  m.bMorvoIntRequest = true;
  rig.run(1);  // EI
  EXPECT_EQ(r.PC, 0x301);
  rig.run(1);  // the NOP after EI runs first
  EXPECT_EQ(r.PC, 0x302);
  m.Morvo_PortOut(0xC2, 0x03);  // enable bit off: the request waits
  rig.run(1);
  EXPECT_EQ(r.PC, 0x303);
  EXPECT_TRUE(m.bMorvoIntRequest);
  m.Morvo_PortOut(0xC2, 0x83);
  rig.run(1);
  EXPECT_EQ(r.PC, 0x39);
}

TEST_F(MorvoRun, ModeZeroStopsWithItsMessage) {
  rig.poke(0x400, {0x00});
  r.PC = 0x400;
  enableInterrupts(0);
  m.bMorvoIntRequest = true;
  rig.run(100);
  EXPECT_EQ(rig.messages(),
            (std::vector<std::string>{"Interrupt in M0! Not supported 00 at 0400"}));
  EXPECT_FALSE(r.Running);
  EXPECT_FALSE(r.IFF1);
  rig.run(4);
  EXPECT_EQ(r.PC, 0x401);
}

TEST_F(MorvoRun, UnbrokenPrefixChainEndsOnTheBudget) {
  for (uint32_t i = 0; i < 0x10000; ++i) rig.memory->MemCells[i].Value = 0xDD;
  rig.run(1000);
  EXPECT_GE(r.TotalTStates, 1000u);
  EXPECT_LT(r.TotalTStates, 1100u);
}

TEST_F(MorvoRun, UnknownEdStopsOnItsByte) {
  rig.poke(0x500, {0xED, 0x77, 0xED, 0xB5});
  r.PC = 0x500;
  rig.run(8);
  EXPECT_EQ(r.PC, 0x502);
  EXPECT_EQ(r.TotalTStates, 8u);
  rig.run(100);
  EXPECT_EQ(r.PC, 0x502);
  EXPECT_EQ(rig.messages(), (std::vector<std::string>{"Unknown ED instruction: ED,B5 at 0502"}));
}

TEST_F(MorvoRun, BootRomStandInStartsTheProgramAtZeroFromAnyEntry) {
  for (const uint16_t entry : {0x0000, 0x0100, 0x03C1, 0x03C2, 0x7FFD, 0xFFFC}) {
    rig.morvo.Morvo_Reset(true);
    rig.poke(0x0000, {0xC3, 0x00, 0x01});  // JP 0100h
    rig.poke(0x0100, {0x3E, 0x42, 0x76});  // LD A,42h; HALT
    r.PC = entry;
    rig.run(2000);
    EXPECT_EQ(r.A, 0x42) << entry;
    EXPECT_EQ(r.PC, 0x0102) << entry;
    EXPECT_EQ(rig.memory->MorvoBootMode, 0) << entry;
    for (uint32_t s = 0; s < 16; ++s) EXPECT_EQ(rig.memory->PageTable4K[s], s * 4096) << s;
  }
}

TEST_F(MorvoRun, PendingInterruptBeforeABreakpointedInstruction) {
  rig.poke(0x38, {0xFB, 0xC9});  // EI; RET
  rig.poke(0x600, {0x00, 0x00});
  rig.memory->MemCells[0x600].BreakpointByte = 0x0F;
  r.PC = 0x600;
  r.SP = 0x8000;
  enableInterrupts(1);
  m.bMorvoIntRequest = true;
  rig.run(4, 1);  // the skip goes on the breakpoint; the handler's EI runs
  EXPECT_EQ(r.PC, 0x39);
  EXPECT_TRUE(rig.messages().empty());
  rig.run(100);  // RET, then the breakpoint again
  EXPECT_EQ(r.PC, 0x600);
  EXPECT_EQ(rig.messages(), (std::vector<std::string>{" breakpoint!"}));
}

TEST_F(MorvoRun, StackReadsOverUnreadableBytesAreReported) {
  rig.window.model().cbEmulateTrapping = true;
  rig.poke(0x700, {0xC1, 0x00});  // POP BC
  r.PC = 0x700;
  r.SP = 0x9000;
  rig.memory->MemCells[0x9001].Readable = 0;
  rig.run(100);
  EXPECT_EQ(r.PC, 0x701);
  EXPECT_EQ(rig.messages(), (std::vector<std::string>{"Illegal reads from 9000"}));
}

TEST_F(MorvoRun, ColdResetRandomisesTheDisplayMemoryOnly) {
  rig.poke(0xF0000, {0xAA, 0xAA, 0xAA, 0xAA});
  rig.poke(0x12345, {0x77});
  rig.morvo.Morvo_Reset(false);
  EXPECT_EQ(rig.peek(0xF0000), 0xAA);
  rig.morvo.Morvo_Reset(true);
  int same = 0;
  for (uint32_t i = 0; i < 4; ++i) same += rig.peek(0xF0000 + i) == 0xAA;
  EXPECT_LT(same, 4);
  EXPECT_EQ(rig.peek(0x12345), 0x77);
}

}  // namespace
}  // namespace tarn
