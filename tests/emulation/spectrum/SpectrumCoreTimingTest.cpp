// The Spectrum copy's time and hooks on a whole model: the frame interrupt's
// period and vectors, the EI shadow, HALT, contention of an opcode fetch,
// jump timings, Q for SCF, the ROM loader's tape hook, and the debugger's
// cases (traps, an operand read breakpoint, Step over LDIR and DD prefixes).
#include <gtest/gtest.h>

#include "emulation/spectrum/SpectrumMachineFixture.h"

namespace tarn {
namespace {

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

class SpectrumCoreTiming : public SpectrumMachineTest {
 protected:
  // A raw model with the frame well past its interrupt, interrupts off and
  // PC at 0x8000.
  void start(int item = kItem48K) {
    powerOn(item, true);
    regs.PC = 0x8000;
    regs.IFF1 = regs.IFF2 = false;
    counters().FrameTStates = 1000;
  }
  // Runs to the unconditional breakpoint at address (one hit passed over
  // first when skip is 1); the T-state of the hit.
  uint64_t hitAt(uint16_t address, int32_t skip) {
    cell(address).BreakpointByte = 0x0F;
    regs.Z80_SetRunning();
    for (int slice = 0; slice < 100 && regs.Running; ++slice) {
      machine.Spectrum_Execute(70000, static_cast<uint32_t>(skip), false);
      skip = 0;
    }
    EXPECT_EQ(regs.PC, address);
    return regs.TotalTStates;
  }
};

TEST_F(SpectrumCoreTiming, TheFrameInterruptComesOncePerFrameOfTheModel) {
  for (auto [item, period] : {std::pair{kItem48K, 69888ull}, std::pair{kItem128K, 70908ull},
                              std::pair{kItemPlus3, 69888ull}}) {
    start(item);
    // IM 2 through 0x80FF/0x8100 to a handler at 0x9000: LD A,0; EI; RET.
    // The main loop at 0x8200: HALT; JR back. The interrupt, the handler and
    // the jump take 52 T-states, so every interrupt meets the HALT loop at
    // the same phase.
    regs.IM = 2;
    regs.I = 0x80;
    regs.SP = 0xF000;
    regs.IFF1 = regs.IFF2 = true;
    poke(0x80FF, {0x00, 0x90});
    poke(0x9000, {0x3E, 0x00, 0xFB, 0xC9});
    poke(0x8200, {0x76, 0x18, 0xFD});
    regs.PC = 0x8200;
    // The handler's first instruction runs in the interrupt's own pass, so
    // the breakpoint sits on its second.
    const uint64_t first = hitAt(0x9002, 0);
    const uint64_t second = hitAt(0x9002, 1);
    const uint64_t third = hitAt(0x9002, 1);
    EXPECT_EQ(second - first, period) << item;
    EXPECT_EQ(third - second, period) << item;
  }
}

TEST_F(SpectrumCoreTiming, AnIm2InterruptReadsItsVectorAtIAnd0xFFAndTakes19TStates) {
  start();
  regs.IM = 2;
  regs.I = 0x80;
  regs.IFF1 = regs.IFF2 = true;
  regs.SP = 0xF000;
  poke(0x80FF, {0x34, 0x92});
  poke(0x9234, {0x00});  // NOP
  poke(0x8000, {0x00});
  counters().FrameTStates = 0;
  // One pass: the interrupt, then the handler's NOP.
  EXPECT_EQ(execute(1), 19u + 4u);
  EXPECT_EQ(regs.PC, 0x9235);
  EXPECT_EQ(regs.SP, 0xEFFE);
  EXPECT_EQ(peek(0xEFFE), 0x00);
  EXPECT_EQ(peek(0xEFFF), 0x80);
  EXPECT_FALSE(regs.IFF1);

  // I = 0x3B: the vector comes from 0x3BFF and 0x3C00 of the ROM.
  start();
  regs.IM = 2;
  regs.I = 0x3B;
  regs.IFF1 = true;
  regs.SP = 0xF000;
  counters().FrameTStates = 0;
  const uint16_t vector = static_cast<uint16_t>(peek(0x3C00) << 8 | peek(0x3BFF));
  poke(0x8000, {0x00});
  // The byte at the vector is made not executable, so the pass stops there
  // without running what the ROM holds.
  cell(vector).Executable = 0;
  window.model().cbEmulateTrapping = true;
  execute(1);
  window.model().cbEmulateTrapping = false;
  cell(vector).Executable = 1;
  EXPECT_EQ(regs.PC, vector);
  EXPECT_EQ(messages().back(), "Byte not executable at " + hex4(vector));
}

TEST_F(SpectrumCoreTiming, NoInterruptBetweenEiAndTheNextInstructionAndNoneAfterTState32) {
  start();
  regs.IM = 2;
  regs.I = 0x80;
  regs.SP = 0xF000;
  poke(0x80FF, {0x34, 0x92});
  poke(0x9234, {0x00});
  poke(0x8000, {0xFB, 0x00, 0x00});  // EI; NOP; NOP
  counters().FrameTStates = 0;
  execute(1);  // EI
  execute(1);  // the NOP after it runs first
  EXPECT_EQ(regs.PC, 0x8002);
  EXPECT_TRUE(regs.IFF1);
  execute(1);  // then the interrupt, at frame T-state 8, and the handler's NOP
  EXPECT_EQ(regs.PC, 0x9235);
  EXPECT_EQ(peek(regs.SP), 0x02);

  // EI at frame T-state 28: the NOP starts at 32, the next pass at 36: the
  // interrupt is lost for this frame.
  start();
  regs.IM = 2;
  regs.I = 0x80;
  poke(0x80FF, {0x34, 0x92});
  poke(0x8000, {0xFB, 0x00, 0x00});
  counters().FrameTStates = 28;
  execute(1);
  execute(1);
  execute(1);
  EXPECT_EQ(regs.PC, 0x8003);
  EXPECT_TRUE(regs.IFF1);
}

TEST_F(SpectrumCoreTiming, AContendedNopWaitsForTheUla) {
  start();
  const uint32_t t = 14335;
  ASSERT_EQ(machine.Model.Timing.ContentionDelay(t), 6);
  poke(0x6000, {0x00});
  regs.PC = 0x6000;
  counters().FrameTStates = t;
  EXPECT_EQ(step(), 10u);
  EXPECT_EQ(counters().FrameTStates, t + 10);
  // The same NOP in uncontended memory.
  poke(0x8000, {0x00});
  regs.PC = 0x8000;
  counters().FrameTStates = t;
  EXPECT_EQ(step(), 4u);
}

TEST_F(SpectrumCoreTiming, JumpsTakeTheirPublishedTStatesInUncontendedMemory) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> code;
    uint8_t b, f;
    uint64_t t;
  } cases[] = {
      {"JR taken", {0x18, 0x10}, 0, 0, 12},      {"JR NZ not taken", {0x20, 0x10}, 0, kFlagZ, 7},
      {"JR NZ taken", {0x20, 0x10}, 0, 0, 12},   {"DJNZ taken", {0x10, 0x10}, 2, 0, 13},
      {"DJNZ not taken", {0x10, 0x10}, 1, 0, 8},
  };
  for (const Case& c : cases) {
    start();
    poke(0x8000, c.code);
    regs.B = c.b;
    regs.F = c.f;
    EXPECT_EQ(step(), c.t) << c.name;
  }
}

TEST_F(SpectrumCoreTiming, HaltKeepsPCAfterItAndRunsAgainEachPass) {
  start();
  poke(0x8000, {0xF3, 0x76, 0x00});  // DI; HALT
  execute(1);
  execute(1);
  EXPECT_EQ(regs.InterruptState, 2);
  EXPECT_EQ(regs.PC, 0x8002);
  for (int i = 0; i < 3; ++i) {
    const uint8_t r = regs.R;
    EXPECT_EQ(execute(1), 4u);
    EXPECT_EQ(regs.PC, 0x8002);
    EXPECT_EQ(regs.R, static_cast<uint8_t>((r + 1) & 0x7F));
  }

  // A breakpoint on the byte after the HALT stops as soon as it ran.
  start();
  poke(0x8000, {0xF3, 0x76, 0x00});
  cell(0x8002).BreakpointByte = 0x0F;
  execute(100000);
  EXPECT_FALSE(regs.Running);
  EXPECT_EQ(regs.PC, 0x8002);
  EXPECT_LT(regs.TotalTStates, 20u);
  EXPECT_EQ(messages().back(), " breakpoint!");
}

TEST_F(SpectrumCoreTiming, EdB4IsAnEightTStateNoOperation) {
  start();
  poke(0x8000, {0xED, 0xB4});
  regs.setBC(0x1234);
  regs.HL = 0x9000;
  regs.DE = 0xA000;
  EXPECT_EQ(step(), 8u);
  EXPECT_EQ(regs.PC, 0x8002);
  EXPECT_EQ(regs.BC(), 0x1234);
  EXPECT_EQ(regs.HL, 0x9000);
  EXPECT_TRUE(messages().empty());
}

TEST_F(SpectrumCoreTiming, InFromTheUlaTakesElevenTStatesOutsideTheScreen) {
  for (uint8_t a : {uint8_t{0x7F}, uint8_t{0x3F}}) {
    start();
    poke(0x8000, {0xDB, 0xFE});
    regs.A = a;
    EXPECT_EQ(step(), 11u) << int{a};
  }
}

TEST_F(SpectrumCoreTiming, ScfTakesYAndXFromAAloneAfterAnInstructionThatSetTheFlags) {
  start();
  poke(0x8000, {0xFE, 0x28, 0x37});  // CP 28h; SCF
  regs.A = 0;
  step();
  ASSERT_EQ(regs.F & 0x28, 0x28);
  step();
  EXPECT_EQ(regs.F & 0x28, 0);

  start();
  poke(0x8000, {0x3E, 0x00, 0x37});  // LD A,0; SCF
  regs.F = 0x28;
  step();
  step();
  EXPECT_EQ(regs.F & 0x28, 0x28);
}

TEST_F(SpectrumCoreTiming, TheRomLoadersAddIxBcStartsTheTape) {
  struct CountingTape : TapePlayer {
    int autoStarts = 0;
    TapePlayerState s;
    void Tape_Load() override {}
    bool Tape_EarBit() override { return false; }
    void Tape_AutoStart() override { ++autoStarts; }
    TapePlayerState& state() override { return s; }
  } tape;
  start();
  machine.Model.setTape(&tape);
  poke(0x0765, {0xDD, 0x09});
  regs.PC = 0x0765;
  step();
  EXPECT_EQ(tape.autoStarts, 1);
  // The same instruction anywhere else does not.
  poke(0x8000, {0xDD, 0x09});
  regs.PC = 0x8000;
  step();
  EXPECT_EQ(tape.autoStarts, 1);
  machine.Model.setTape(nullptr);
}

// Debugger cases ---------------------------------------------------------------

TEST_F(SpectrumCoreTiming, AByteThatIsNotExecutableStopsTheMachine) {
  start();
  window.model().cbEmulateTrapping = true;
  poke(0x8000, {0x00});
  cell(0x8000).Executable = 0;
  execute(1000);
  EXPECT_FALSE(regs.Running);
  EXPECT_EQ(regs.PC, 0x8000);
  EXPECT_EQ(messages().back(), "Byte not executable at 8000");
  cell(0x8000).Executable = 1;
}

TEST_F(SpectrumCoreTiming, ATrapInThePrologueOfAPrefixedPageClearsThePrefix) {
  start();
  window.model().cbEmulateTrapping = true;
  poke(0x8000, {0xDD, 0xCB, 0x05, 0x06, 0x00});  // RLC (IX+5)
  cell(0x8003).Executable = 0;
  execute(1000);
  EXPECT_EQ(messages().back(), "Byte not executable at 8003");
  EXPECT_FALSE(regs.prefixPending());
  EXPECT_EQ(regs.PC, 0x8003);
  cell(0x8003).Executable = 1;
}

TEST_F(SpectrumCoreTiming, AReadBreakpointStopsOnTheOperandByteOfLdANn) {
  start();
  WindowModel& model = window.model();
  model.cbEnableDataBreakpoints = true;
  emu.Breakpoints.DataBP_Ready = true;
  // DATA is the low byte of nn while the operand is fetched.
  model.mDBPn(kDataBPRead).setText("addr = $8001 && data = $34");
  emu.Breakpoints.DataBP_Compile(kDataBPRead, model.mDBPn(kDataBPRead));
  ASSERT_TRUE(emu.Breakpoints.DataBP_ReadActive());
  poke(0x8000, {0x3A, 0x34, 0x12, 0x00});  // LD A,(1234h)
  execute(1000);
  EXPECT_FALSE(regs.Running);
  EXPECT_EQ(regs.PC, 0x8003);  // the instruction completed
  EXPECT_EQ(messages().back(), " read breakpoint!");
  model.mDBPn(kDataBPRead).setText("");
  emu.Breakpoints.DataBP_Compile(kDataBPRead, model.mDBPn(kDataBPRead));
}

TEST_F(SpectrumCoreTiming, StepRunsAWholeLdirOnlyWhenStepSkipsIt) {
  for (bool skips : {true, false}) {
    start();
    window.model().cbStepLDIREtc = skips;
    poke(0x8000, {0xED, 0xB0});
    regs.HL = 0x9000;
    regs.DE = 0xA000;
    regs.setBC(3);
    step();
    EXPECT_EQ(regs.BC(), skips ? 0 : 2) << skips;
    EXPECT_EQ(regs.PC, skips ? 0x8002 : 0x8000) << skips;
  }
}

TEST_F(SpectrumCoreTiming, StepRunsAPrefixWithItsInstructionAndAPrefixChainEndsOnTheBudget) {
  start();
  poke(0x8000, {0xDD, 0x21, 0x34, 0x12});  // LD IX,1234h
  step();
  EXPECT_EQ(regs.IX, 0x1234);
  EXPECT_EQ(regs.PC, 0x8004);

  start();
  for (uint16_t a = 0x8000; a < 0x9000; ++a) cell(a).Value = 0xDD;
  execute(8);
  EXPECT_LT(regs.PC, 0x8010);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST_F(SpectrumCoreTiming, TheWriteBreakpointSeesTheWholeWordOfAPush) {
  start();
  WindowModel& model = window.model();
  model.cbEnableDataBreakpoints = true;
  emu.Breakpoints.DataBP_Ready = true;
  // Stops only when both byte writes see the word, flagged as 16-bit.
  model.mDBPn(kDataBPWrite).setText("bis16bit = 1 && dataword = $1234 && addr = $EFFE");
  emu.Breakpoints.DataBP_Compile(kDataBPWrite, model.mDBPn(kDataBPWrite));
  ASSERT_TRUE(emu.Breakpoints.DataBP_WriteActive());
  regs.SP = 0xF000;
  regs.HL = 0x1234;
  poke(0x8000, {0xE5, 0x00});  // PUSH HL
  execute(1000);
  EXPECT_EQ(messages().back(), " write breakpoint!");
  EXPECT_EQ(regs.PC, 0x8001);
  EXPECT_EQ(emu.Breakpoints.Context.BIS16BIT, 0);
  model.mDBPn(kDataBPWrite).setText("");
  emu.Breakpoints.DataBP_Compile(kDataBPWrite, model.mDBPn(kDataBPWrite));
}

}  // namespace
}  // namespace tarn
