// The Battle machine through the driver: its start state, its ports that read
// 0 and go nowhere, SCF and CCF from A alone, the template's timing with its
// write stamps, breakpoints, the stop on ED B4..B7 and the per-instruction
// tables.
#include <gtest/gtest.h>

#include "emulation/battle/BattleMachine.h"
#include "emulation/core/DriverFixture.h"
#include "emulation/core/FuseCases.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

constexpr int kBattleItem = 12;

class Battle : public DriverTestBase {
 protected:
  Battle() : battle(regs, memory, window, emu) {}

  void powerOnWith(uint16_t address, std::initializer_list<uint8_t> bytes) {
    poke(address, bytes);
    powerOn(kBattleItem);
    regs.Z80_SetRunning();
  }
  // One instruction (a Step).
  void step() { emu.Emulator_Execute(1, 1, false); }

  Z80Battle battle;
};

TEST_F(Battle, PowerOnKeepsTheProgramAndGivesTheStartRegisters) {
  poke(0x0000, {0x3E, 0x12});
  memory.MemCells[0x0000].BreakpointByte = 0x0F;
  regs.PC = 0x1234;
  regs.TotalTStates = 99;
  regs.Z80_StartTimer1();
  powerOn(kBattleItem);
  EXPECT_TRUE(regs.Timer1.Running);  // a measurement goes on across the reset
  EXPECT_EQ(memory.MachineKind, kMachineBattle);
  EXPECT_EQ(regs.PC, 0);
  EXPECT_EQ(regs.SP, 0xFFFF);
  EXPECT_EQ(regs.AF(), 0xFFFF);
  EXPECT_EQ(regs.AFPrime, 0xFFFF);
  EXPECT_EQ(regs.BC() | regs.DE | regs.HL | regs.BCPrime | regs.DEPrime | regs.HLPrime, 0);
  EXPECT_EQ(regs.IX | regs.IY | regs.I | regs.R | regs.IM, 0);
  EXPECT_FALSE(regs.IFF1 || regs.IFF2);
  EXPECT_EQ(regs.TotalTStates, 0u);
  EXPECT_EQ(peek(0x0000), 0x3E);
  EXPECT_EQ(memory.MemCells[0x0000].BreakpointByte, 0x0F);
  EXPECT_TRUE(memory.MemCells[0xFFFF].Writable && !memory.MemCells[0xFFFF].ROM);
}

TEST_F(Battle, PortsReadZeroAndWritesGoNowhere) {
  // IN A,(FEh); LD BC,0; SCF; IN B,(C); LD HL,8000h; LD B,3; INIR; OUT (C),A
  powerOnWith(0, {0xDB, 0xFE, 0x01, 0x00, 0x00, 0x37, 0xED, 0x40, 0x21, 0x00, 0x80, 0x06, 0x03,
                  0xED, 0xB2, 0xED, 0x79});
  poke(0x8000, {0x55, 0x55, 0x55});
  regs.F = 0x00;
  step();
  EXPECT_EQ(regs.A, 0);
  EXPECT_EQ(regs.F, 0x00);
  step();
  step();
  regs.F = 0x01;
  step();
  EXPECT_EQ(regs.B, 0);
  EXPECT_EQ(regs.F, 0x45);
  emu.Emulator_Execute(10 + 7 + 58 + 12, 0, false);  // to the end of OUT (C),A
  EXPECT_EQ(peek(0x8000) | peek(0x8001) | peek(0x8002), 0);
  EXPECT_EQ(regs.PC, 0x11);
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Battle, ScfAndCcfTakeTheUndocumentedBitsFromAAlone) {
  struct Case {
    uint8_t op, a, f, want;
  };
  const Case cases[] = {
      {0x37, 0x28, 0x00, 0x29},
      {0x37, 0x00, 0x28, 0x01},
      {0x3F, 0x00, 0x01, 0x10},
      {0x3F, 0x28, 0xC4, 0xED},
  };
  for (const Case& c : cases) {
    powerOnWith(0, {c.op});
    regs.A = c.a;
    regs.F = c.f;
    regs.QPrevious = false;
    step();
    EXPECT_EQ(regs.F, c.want) << std::hex << int(c.op) << " A=" << int(c.a) << " F=" << int(c.f);
    EXPECT_EQ(regs.TotalTStates, 4u);
  }
}

TEST_F(Battle, ExSpStampsItsWritesAtElevenAndFourteen) {
  // LD SP,9000h; EX (SP),HL
  powerOnWith(0, {0x31, 0x00, 0x90, 0xE3});
  step();
  const uint64_t start = regs.TotalTStates;
  regs.HL = 0xBEEF;
  step();
  EXPECT_EQ(regs.TotalTStates - start, 19u);
  EXPECT_EQ(memory.MemCells[0x9000].LastWriteTime - start, 11u);
  EXPECT_EQ(memory.MemCells[0x9001].LastWriteTime - start, 14u);
  EXPECT_EQ(peek(0x9000), 0xEF);
  EXPECT_EQ(peek(0x9001), 0xBE);
}

TEST_F(Battle, HaltRepeatsItselfFourTStatesAPass) {
  powerOnWith(0, {0xFB, 0x76});
  emu.Emulator_Execute(4 * 10, 0, false);
  EXPECT_EQ(regs.PC, 1);
  EXPECT_EQ(regs.InterruptState, 2);
  EXPECT_EQ(regs.TotalTStates, 40u);
  EXPECT_TRUE(regs.Running);
}

TEST_F(Battle, BreakpointSkipCountAndStopwatches) {
  powerOnWith(0, {0x00, 0x00, 0x00});
  memory.MemCells[0].BreakpointByte = 0x0F | 0x10 | 0x20;  // stopwatch 1 starts and stops
  emu.Emulator_Execute(1, 0, false);
  EXPECT_EQ(regs.PC, 0);
  EXPECT_FALSE(regs.Running);
  ASSERT_EQ(window.messages().size(), 1u);
  EXPECT_EQ(window.messages()[0], " breakpoint!");
  regs.Z80_SetRunning();
  emu.Emulator_Execute(1, 1, false);
  EXPECT_EQ(regs.PC, 1);
  EXPECT_EQ(regs.Timer1.Period, 0u);
}

TEST_F(Battle, UnknownEdStopsOnTheEdByte) {
  powerOnWith(0x0100, {0xED, 0xB5});
  regs.PC = 0x0100;
  emu.Emulator_Execute(100, 0, false);
  EXPECT_EQ(regs.PC, 0x0100);
  EXPECT_FALSE(regs.Running);
  ASSERT_FALSE(window.messages().empty());
  EXPECT_EQ(window.messages().back(), "Unknown ED instruction: ED,B5 at 0100");
}

TEST_F(Battle, AnUnbrokenPrefixChainEndsTheCallOnItsBudget) {
  powerOnWith(0, {});
  for (uint32_t a = 0; a < 0x10000; ++a) memory.MemCells[a].Value = 0xDD;
  emu.Emulator_Execute(400, 0, false);
  EXPECT_EQ(regs.TotalTStates, 400u);
  EXPECT_EQ(regs.PC, 100);
}

TEST_F(Battle, ProfileCountsInstructionsOnceWithoutTStates) {
  // LD IX,0 (DD 21 00 00); NOP
  powerOnWith(0, {0xDD, 0x21, 0x00, 0x00, 0x00});
  window.model().cbUseTStates = false;
  for (uint16_t a = 0; a < 5; ++a) memory.MemCells[a].Profile = 1;
  emu.Emulator_Execute(18, 0, false);
  EXPECT_EQ(memory.MemCells[0].ProfileTStates, 0u);
  EXPECT_EQ(memory.MemCells[1].ProfileTStates, 1u);
  EXPECT_EQ(memory.MemCells[4].ProfileTStates, 1u);
  EXPECT_EQ(emu.State.Counters.ProfileTotal, 2u);
}

TEST_F(Battle, AfterAssemblyZeroesOnlyTheFrameCount) {
  powerOnWith(0, {0x00, 0x00});
  emu.Emulator_Execute(8, 0, false);
  emu.Emulator_AfterAssembly();
  EXPECT_EQ(emu.State.Counters.FrameTStates, 0u);
  EXPECT_EQ(regs.TotalTStates, 8u);
  EXPECT_EQ(regs.PC, 2);
}

// The template's T-states throughout; the ports read 0 instead of the
// tables' values.
TEST_F(Battle, EveryInstructionCaseOfTheTables) {
  powerOn(kBattleItem);
  RunFuseTables(
      {[&]() -> Z80Registers& {
         for (uint32_t i = 0; i < 0x10000; ++i) memory.MemCells[i] = kBlankMemCell;
         battle.Core_ResetRegisters();
         regs.Q = regs.QPrevious = false;
         window.model().cbStepLDIREtc = false;
         return regs;
       },
       [&](uint16_t a) -> TMemCell& { return memory.MemCells[a]; },
       [&](int32_t budget) { emu.Emulator_Execute(static_cast<uint32_t>(budget), 0, false); }},
      [] {
        auto m = FusePortCases(0, 0, 0);
        // SCF and CCF take Y and X from A alone, where the tables
        // take them from A or F.
        m["37_1"].WantAF = 0x00C5;
        m["3f"].WantAF = 0x0050;
        return m;
      }());
}

}  // namespace
}  // namespace tarn
