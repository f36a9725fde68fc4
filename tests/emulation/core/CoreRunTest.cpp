// The run-loop contract of the reference core and its stop reports: skip
// counts, breakpoints, traps, stopwatches, prefixes and block repetition.
#include <gtest/gtest.h>

#include "emulation/core/TestMachine.h"

namespace tarn {
namespace {

class CoreRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }
  CoreRun() : rig(*image_) {
    TSource& main = rig.window.sources().SourceFiles[0];
    main.ShortName = "main.asm";
    main.bHasEditor = true;
  }

  // Plants bytes attributed to a source line of main.asm.
  void plant(uint16_t address, std::initializer_list<uint8_t> bytes, uint32_t line) {
    for (uint8_t b : bytes) {
      TMemCell& c = rig.cell(address++);
      c.Value = b;
      c.SourceFile = 0;
      c.SourceLine = line;
    }
  }
  void start(uint16_t pc) {
    rig.regs.PC = pc;
    rig.regs.Z80_SetRunning();
  }

  static MemoryImage* image_;
  TestRig rig;
};
MemoryImage* CoreRun::image_ = nullptr;

TEST_F(CoreRun, StepOnHaltRunsItOnce) {
  rig.poke(0x8000, {0x76});
  rig.regs.PC = 0x8000;
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_EQ(rig.regs.TotalTStates, 4u);
  EXPECT_EQ(rig.regs.InterruptState, 2);
}

TEST_F(CoreRun, StepRunsAPrefixedInstructionWhole) {
  rig.poke(0x8000, {0xDD, 0x21, 0x34, 0x12, 0xDD, 0x76});
  rig.regs.PC = 0x8000;
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.IX, 0x1234);
  EXPECT_EQ(rig.regs.TotalTStates, 14u);
  EXPECT_EQ(rig.regs.R, 2);
  EXPECT_FALSE(rig.regs.prefixPending());
  // DD 76 halts with the prefix ended; the next step runs the HALT again.
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.PC, 0x8005);
  EXPECT_FALSE(rig.regs.prefixPending());
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.PC, 0x8005);
  EXPECT_EQ(rig.regs.TotalTStates, 14u + 8u + 4u);
}

TEST_F(CoreRun, BreakpointSkipCountAndMessage) {
  // 8000: INC A (breakpoint, line 12); JR 8000
  plant(0x8000, {0x3C}, 12);
  plant(0x8001, {0x18, 0xFD}, 13);
  rig.cell(0x8000).BreakpointByte = 15;
  start(0x8000);
  rig.run(1000, 1);
  // The first pass skips the breakpoint; the loop back stops before it.
  EXPECT_EQ(rig.regs.A, 0x00);  // 0xFF + 1
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_FALSE(rig.regs.Running);
  EXPECT_EQ(rig.messages(), std::vector<std::string>{"\"main.asm\":   12 : breakpoint!"});
  EXPECT_TRUE(rig.window.saw("SetRunLine 0 12"));

  // Without a source file the message has no position and the run line stays.
  rig.window.events.clear();
  rig.cell(0x8000).SourceFile = -1;
  start(0x8000);
  rig.run(1000, 0);
  EXPECT_EQ(rig.messages(), std::vector<std::string>{" breakpoint!"});
  EXPECT_FALSE(rig.window.saw("SetRunLine"));
  EXPECT_EQ(rig.regs.A, 0x00);
}

TEST_F(CoreRun, ConditionalBreakpointThatAnswersFalseUsesNoSkip) {
  rig.poke(0x8000, {0x3C, 0x18, 0xFD});
  rig.cell(0x8000).BreakpointByte = 3;
  int calls = 0;
  rig.machine.breakpoints.answer = [&](int program, const DataBPContext&) {
    EXPECT_EQ(program, 3);
    return ++calls == 3;
  };
  start(0x8000);
  rig.run(100000, 1);
  // Passes 1 and 2 answer false; pass 3 fires and uses the skip; pass 4
  // answers false again, so the call runs to its budget.
  EXPECT_TRUE(rig.regs.Running);
  EXPECT_GT(calls, 4);
  calls = 0;
  rig.run(100000, 0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_FALSE(rig.regs.Running);
}

TEST_F(CoreRun, TrapsReportAndLetTheInstructionFinish) {
  rig.window.model().cbEmulateTrapping = true;
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> code;
    uint16_t guarded;  // made unreadable or unwritable
    bool write;
    const char* message;
  };
  const Case cases[] = {
      {"LD A,(4000)",
       {0x3A, 0x00, 0x40},
       0x4000,
       false,
       "\"main.asm\":    7 :Illegal read from 4000"},
      {"POP BC", {0xC1}, 0x7000, false, "\"main.asm\":    7 :Illegal reads from 7000"},
      {"LD (4000),A",
       {0x32, 0x00, 0x40},
       0x4000,
       true,
       "\"main.asm\":    7 :Illegal write to 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.blank();
    rig.window.events.clear();
    plant(0x8000, c.code, 7);
    rig.poke(0x4000, {0x5A});
    rig.poke(0x7000, {0x11, 0x22});
    rig.regs.SP = 0x7000;
    rig.regs.A = 0x77;
    if (c.write)
      rig.cell(c.guarded).Writable = 0;
    else
      rig.cell(static_cast<uint16_t>(c.guarded + (c.code.size() == 1 ? 1 : 0))).Readable = 0;
    start(0x8000);
    rig.run(100000);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{c.message});
    EXPECT_FALSE(rig.regs.Running);
    EXPECT_EQ(rig.regs.PC, 0x8000 + c.code.size());  // one instruction, then the stop
    if (c.code.size() == 3 && !c.write) {
      EXPECT_EQ(rig.regs.A, 0x5A);  // the value is read all the same
    }
  }
  EXPECT_EQ(rig.peek(0x4000), 0x77);  // the trapped write has happened
}

TEST_F(CoreRun, NotExecutableStopsBeforeTheByte) {
  rig.window.model().cbEmulateTrapping = true;
  plant(0x8000, {0x00, 0x00}, 3);
  rig.cell(0x8001).Executable = 0;
  start(0x8000);
  rig.run(100);
  EXPECT_EQ(rig.messages(), std::vector<std::string>{"Byte not executable at 8001"});
  EXPECT_EQ(rig.regs.PC, 0x8001);
  EXPECT_EQ(rig.regs.TotalTStates, 4u);
}

TEST_F(CoreRun, UnknownEDInstructionStopsOnTheEDByte) {
  rig.poke(0x8000, {0xED, 0xB5});
  start(0x8000);
  rig.run(100);
  EXPECT_EQ(rig.messages(), std::vector<std::string>{"Unknown ED instruction: ED,B5 at 8000"});
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_FALSE(rig.regs.Running);
}

// A stop on the byte after a prefix used to leave the prefix pending into
// the next call, which then ran the opcode on IX with no prefix in sight.
TEST_F(CoreRun, BreakpointAfterAPrefixStopsBeforeThePrefix) {
  plant(0x8000, {0xDD}, 4);
  plant(0x8001, {0x21, 0x34, 0x12}, 5);
  rig.cell(0x8001).BreakpointByte = 15;
  start(0x8000);
  rig.run(100);
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_FALSE(rig.regs.prefixPending());
  EXPECT_EQ(rig.regs.TotalTStates, 0u);
  EXPECT_EQ(rig.regs.R, 0);
  EXPECT_EQ(rig.messages(), std::vector<std::string>{"\"main.asm\":    4 : breakpoint!"});
  // A step passes the breakpoint once and runs the whole instruction.
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.IX, 0x1234);
  EXPECT_EQ(rig.regs.HL, 0);
  EXPECT_EQ(rig.regs.PC, 0x8004);
  EXPECT_EQ(rig.regs.TotalTStates, 14u);

  // The same for a trap on the byte after the prefix.
  rig.window.events.clear();
  rig.window.model().cbEmulateTrapping = true;
  rig.cell(0x8001).BreakpointByte = 0;
  rig.cell(0x8001).Executable = 0;
  start(0x8000);
  rig.run(100);
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_FALSE(rig.regs.prefixPending());
  EXPECT_EQ(rig.messages(), std::vector<std::string>{"Byte not executable at 8001"});
}

// Memory full of prefixes used to keep one call running forever.
TEST_F(CoreRun, ARunOfPrefixesStillEndsTheCallOnItsBudget) {
  for (uint32_t a = 0; a < 0x10000; ++a)
    rig.cell(static_cast<uint16_t>(a)).Value = a & 1 ? 0xFD : 0xDD;
  start(0x0000);
  rig.run(400);
  EXPECT_EQ(rig.regs.TotalTStates, 400u);
  EXPECT_EQ(rig.regs.PC, 100);
  rig.poke(0x0064, {0xDD, 0xFD, 0x21, 0x01, 0x00});
  rig.run(4);
  rig.run(4);
  EXPECT_EQ(rig.regs.IY, 1);  // the last prefix decides
  EXPECT_EQ(rig.regs.IX, 0);
}

TEST_F(CoreRun, StopwatchBitsMeasureBetweenCells) {
  // 8000: NOP (start 1); LD B,2; DJNZ $ ; NOP (stop 1); HALT
  rig.poke(0x8000, {0x00, 0x06, 0x02, 0x10, 0xFE, 0x00, 0x76});
  rig.cell(0x8000).BreakpointByte = 0x10;
  rig.cell(0x8005).BreakpointByte = 0x20;
  start(0x8000);
  rig.run(60);
  EXPECT_FALSE(rig.regs.Timer1.Running);
  EXPECT_EQ(rig.regs.Timer1.Period, 4u + 7u + 13u + 8u);
  EXPECT_EQ(rig.regs.Timer1.MinPeriod, rig.regs.Timer1.Period);
  EXPECT_EQ(rig.regs.Timer1.MaxPeriod, rig.regs.Timer1.Period);
}

TEST_F(CoreRun, ReadBreakpointOnTheLowByteOfAWordEvaluatesOnce) {
  plant(0x8000, {0x2A, 0x00, 0x40}, 9);  // LD HL,(4000)
  rig.poke(0x4000, {0xCD, 0xAB});
  rig.machine.breakpoints.readActive = true;
  rig.machine.breakpoints.answer = [](int program, const DataBPContext& c) {
    return program == kDataBPRead && c.ADDR == 0x4000;
  };
  start(0x8000);
  rig.run(1000);
  const auto& evals = rig.machine.breakpoints.evaluations;
  // The operand word (8001, 8002), then the low byte only.
  ASSERT_EQ(evals.size(), 3u);
  EXPECT_EQ(evals[2].Context.ADDR, 0x4000);
  for (const auto& e : evals) EXPECT_EQ(e.Context.BIS16BIT, 1);
  EXPECT_EQ(evals[2].Context.DATAWORD, 0xABCD);
  EXPECT_EQ(rig.machine.breakpoints.Context.BIS16BIT, 0);
  EXPECT_EQ(rig.messages(), std::vector<std::string>{"\"main.asm\":    9 : read breakpoint!"});
  EXPECT_TRUE(rig.window.saw("MarkALineInAnEditor 0 9"));
  EXPECT_EQ(rig.regs.HL, 0xABCD);
  EXPECT_EQ(rig.regs.PC, 0x8003);
}

TEST_F(CoreRun, WriteAndPortBreakpointMessages) {
  struct Case {
    std::initializer_list<uint8_t> code;
    int program;
    const char* message;
  };
  const Case cases[] = {
      {{0x32, 0x00, 0x40}, kDataBPWrite, "\"main.asm\":    2 : write breakpoint!"},
      {{0xD3, 0xFE}, kDataBPPortOut, "\"main.asm\":    2 : I/O Out breakpoint!"},
      {{0xDB, 0xFE}, kDataBPPortIn, "\"main.asm\":    2 : I/O In breakpoint!"},
  };
  for (const Case& c : cases) {
    rig.blank();
    rig.window.events.clear();
    rig.machine.portsWritten.clear();
    plant(0x8000, c.code, 2);
    rig.regs.A = 0x12;
    rig.machine.breakpoints.writeActive = true;
    rig.machine.breakpoints.answer = [&](int program, const DataBPContext&) {
      return program == c.program;
    };
    start(0x8000);
    rig.run(1000);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(rig.regs.PC, 0x8000 + c.code.size());
  }
  // The last case read port 12FE and wrote nothing.
  EXPECT_TRUE(rig.machine.portsWritten.empty());
  EXPECT_EQ(rig.machine.portsRead.back(), 0x12FE);
}

TEST_F(CoreRun, OutReachesTheHandlerBeforeItsBreakpoint) {
  rig.poke(0x8000, {0xD3, 0xFE});
  rig.regs.A = 0x12;
  rig.machine.breakpoints.answer = [](int program, const DataBPContext&) {
    return program == kDataBPPortOut;
  };
  start(0x8000);
  rig.run(100);
  ASSERT_EQ(rig.machine.portsWritten.size(), 1u);
  EXPECT_EQ(rig.machine.portsWritten[0].first, 0x12FE);
  EXPECT_EQ(rig.regs.MEMPTR, 0x12FF);
}

TEST_F(CoreRun, WriteIntoROMKeepsTheValueButMarksTheCell) {
  rig.poke(0x8000, {0x32, 0x00, 0x40});
  rig.cell(0x4000).Value = 0x99;
  rig.cell(0x4000).ROM = 1;
  start(0x8000);
  rig.run(4, 1);
  EXPECT_EQ(rig.peek(0x4000), 0x99);
  EXPECT_EQ(rig.cell(0x4000).LastWriteTime, 0u);
  EXPECT_EQ(rig.cell(0x4000).WrittenSinceReset, 1);
  EXPECT_EQ(rig.cell(0x4000).LastWriter, 0x8000u);
}

TEST_F(CoreRun, StepSkipsBlockDecidesHowFarLDIRGoes) {
  // LDIR of 3 bytes from 4000 to 5000; HALT
  rig.poke(0x8000, {0xED, 0xB0, 0x76});
  rig.poke(0x4000, {1, 2, 3});
  rig.cell(0x8000).BreakpointByte = 0x0F | 0x10;
  auto setup = [&] {
    rig.regs.HL = 0x4000;
    rig.regs.DE = 0x5000;
    rig.regs.setBC(3);
    rig.regs.PC = 0x8000;
    rig.regs.TotalTStates = 0;
  };
  setup();
  rig.window.model().cbStepLDIREtc = true;
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.BC(), 0);
  EXPECT_EQ(rig.regs.PC, 0x8002);
  EXPECT_EQ(rig.peek(0x5002), 3);
  EXPECT_EQ(rig.regs.TotalTStates, 21u + 21u + 16u);
  // The stopwatch bit acted at every repetition: its last start was at the
  // third pass.
  EXPECT_EQ(rig.regs.Timer1.Start, 42u);

  setup();
  rig.window.model().cbStepLDIREtc = false;
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.BC(), 2);
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_EQ(rig.regs.TotalTStates, 21u);
}

TEST_F(CoreRun, ProfileCountsAPrefixedInstructionOnceWhenCountingInstructions) {
  rig.window.model().cbUseTStates = false;
  rig.poke(0x8000, {0xDD, 0x23, 0x76});  // INC IX; HALT
  rig.cell(0x8000).Profile = 1;
  rig.cell(0x8001).Profile = 1;
  start(0x8000);
  rig.run(4, 1);
  EXPECT_EQ(rig.cell(0x8000).ProfileTStates, 0u);
  EXPECT_EQ(rig.cell(0x8001).ProfileTStates, 1u);
  EXPECT_EQ(rig.counters.ProfileTotal, 1u);
  rig.window.model().cbUseTStates = true;
  rig.regs.PC = 0x8000;
  rig.run(4, 1);
  EXPECT_EQ(rig.cell(0x8000).ProfileTStates, 4u);
  EXPECT_EQ(rig.cell(0x8001).ProfileTStates, 1u + 6u);
  EXPECT_EQ(rig.counters.FrameTStates, 20u);
}

TEST_F(CoreRun, LDAROnTheFirstInstructionAfterAReset) {
  rig.poke(0x0000, {0xED, 0x5F});
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.A, 2);
  EXPECT_FALSE(rig.regs.F & kFlagP);
}

TEST_F(CoreRun, PrefixBeforeEDIsDropped) {
  rig.poke(0x8000, {0xDD, 0xED, 0x44});  // NEG
  rig.regs.A = 1;
  start(0x8000);
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.A, 0xFF);
  EXPECT_EQ(rig.regs.TotalTStates, 12u);
}

TEST_F(CoreRun, UndefinedEDBytesAreEightStateNoOperations) {
  for (uint8_t op : {0x77, 0xFF, 0x00}) {
    rig.regs.Z80_ResetRegisters();
    rig.poke(0x8000, {0xED, op});
    rig.regs.PC = 0x8000;
    rig.run(4, 1);
    EXPECT_EQ(rig.regs.PC, 0x8002);
    EXPECT_EQ(rig.regs.TotalTStates, 8u);
    EXPECT_EQ(rig.regs.R, 2);
    EXPECT_EQ(rig.regs.AF(), 0xFFFF);
    EXPECT_EQ(rig.regs.MEMPTR, 0);
  }
}

TEST_F(CoreRun, LDIRWithBCZeroMovesTheWholeSpace) {
  rig.poke(0x8000, {0xED, 0xB0, 0x76});
  rig.regs.HL = 0x8000;
  rig.regs.DE = 0x8000;
  rig.regs.setBC(0);
  start(0x8000);
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.BC(), 0);
  EXPECT_EQ(rig.regs.HL, 0x8000);
  EXPECT_EQ(rig.regs.PC, 0x8002);
  EXPECT_EQ(rig.regs.TotalTStates, 65535u * 21u + 16u);
}

// A machine with an interrupt line, accepted in mode 1 the usual way.
class InterruptMachine : public Core<InterruptMachine> {
 public:
  struct Traits : ReferenceCoreTraits {
    static constexpr bool kInterrupts = true;
  };
  using Core<InterruptMachine>::Core;

  DataBreakpoints& dataBreakpoints() { return breakpoints; }
  InterruptOutcome interruptCheck() {
    if (!request || !regs_.IFF1 || regs_.InterruptState == 1) return InterruptOutcome::None;
    request = false;
    regs_.IFF1 = regs_.IFF2 = false;
    Core_IncrementR();
    if (regs_.InterruptState == 2) ++regs_.PC;  // leave the HALT
    chargeOpcodeFetch(regs_.PC);                // the acknowledge cycle stands for RST's fetch
    Core_Rst(0x0038);
    return InterruptOutcome::Taken;
  }

  DataBreakpoints breakpoints;
  bool request = false;
};

TEST_F(CoreRun, InterruptHookEntersTheHandlerInThePassItIsTaken) {
  InterruptMachine machine(rig.regs, rig.memory, rig.window, rig.counters);
  rig.poke(0x8000, {0xFB, 0x76});  // EI; HALT
  rig.poke(0x0038, {0x3C, 0xC9});  // INC A; RET
  rig.regs.PC = 0x8000;
  rig.regs.SP = 0x9000;
  machine.Core_Execute(4, 1, false);
  machine.request = true;
  machine.Core_Execute(4, 1, false);  // no interrupt straight after EI
  EXPECT_EQ(rig.regs.PC, 0x8001);
  EXPECT_EQ(rig.regs.InterruptState, 2);
  machine.Core_Execute(4, 1, false);
  EXPECT_EQ(rig.regs.PC, 0x0039);
  EXPECT_EQ(rig.regs.A, 0x00);
  EXPECT_EQ(rig.regs.TotalTStates, 4u + 4u + 11u + 4u);
  EXPECT_EQ(rig.peek(0x8FFE), 0x02);  // returns after the HALT
  EXPECT_EQ(rig.peek(0x8FFF), 0x80);
  EXPECT_FALSE(rig.regs.IFF1);
}

}  // namespace
}  // namespace tarn
