// Run control: budgets, the pacing by elapsed time, Step and Run from a
// breakpoint, the first Step after an assembly, and slices that never nest.
#include <gtest/gtest.h>

#include <algorithm>

#include "EmulatorRig.h"
#include "memory/Machine.h"
#include "platform/RecordingAudio.h"

namespace tarn::test {
namespace {

// Takes one of the predicates below and returns the first list index it accepts, or -1 if it
// accepts none.
int itemOf(bool (*is)(int)) {
  for (int i = 0; i < kMachineCount; ++i)
    if (is(i)) return i;
  return -1;
}
bool isCpm(int i) {
  return IsModelCPM(i);
}
// ULAplus items are passed over because the reset test expects the machine kind of the item found
// to be exactly kMachine48K.
bool is48K(int i) {
  return IsModel48K(i) && !IsModelULAPlus(i);
}

// A budget is the T-states of one tick at thirty ticks a second, rounded down: 3,500,000 / 30
// gives 116666. SpeedCaption goes the other way, and 116666 * 30 = 3,499,980 rounds to 3.50MHz.
TEST(RunTimerBudget, PerMachineKindAndSpeed) {
  struct Case {
    uint8_t kind;
    uint32_t normal, flatOut;
  };
  const Case cases[] = {
      {kMachineCPM, 133333, 1666666},         {kMachineNascom2, 133333, 1666666},
      {kMachineOstrel, 83333, 2666666},       {kMachineMembership, 133333, 1666666},
      {kMachineBattle, 133333, 133333},       {kMachineNubrin, 1333333, 1666666},
      {kMachineMorvo, 200000, 333333},        {kMachine48K, 116666, 500000},
      {kMachinePlus3ULAPlus, 116666, 500000}, {kMachineNascom2Chess, 116666, 500000},
      {kMachineCPC128, 116666, 500000},       {kMachineNext, 116666, 500000},
  };
  for (const Case& c : cases) {
    const RunClocks clocks = RunTimerClocks(c.kind);
    EXPECT_EQ(RunTimerBudget(clocks.Normal), c.normal) << int(c.kind);
    EXPECT_EQ(RunTimerBudget(clocks.FlatOut), c.flatOut) << int(c.kind);
  }
  EXPECT_EQ(SpeedCaption(116666), "Speed (3.50MHz)");
  EXPECT_EQ(SpeedCaption(1666666), "Speed (50.00MHz)");
}

// The protocol is start, then owed and spent in turn. The pacer works from clock readings, so a
// fake clock makes the sums exact enough to check.
TEST(RunPacer, PaysForElapsedTimeNotForTicks) {
  FakeClock clock;
  RunPacer pacer(clock.fn());
  pacer.start();
  // Ticks that come late and unevenly still add up to the clock's worth.
  uint64_t given = 0;
  // The steps add up to 0.200 seconds, which is 700,000 T-states at 3.5 MHz. The allowance of 2
  // covers the fraction that a whole number of T-states can't hold.
  for (double step : {0.030, 0.045, 0.016, 0.031, 0.058, 0.020}) {
    clock.t += step;
    const uint32_t owed = pacer.owed(3500000);
    given += owed;
    pacer.spent(owed);
  }
  EXPECT_NEAR(static_cast<double>(given), 0.200 * 3500000, 2.0);
  // An overshoot (a slice ends on a whole instruction) is taken off the next.
  clock.t += 0.030;
  // 0.030 seconds are worth 105,000 T-states. Spending 105,023 leaves a debt of 23, so the next
  // equal interval owes 104,977.
  const uint32_t owed = pacer.owed(3500000);
  pacer.spent(owed + 23);
  clock.t += 0.030;
  EXPECT_NEAR(pacer.owed(3500000), 105000 - 23, 1.0);
}

// Five seconds would be worth 17,500,000 T-states. The debt is capped at kMaxCatchUpTicks ticks of
// 30 ms, 105,000 T-states each, so that a long pause isn't followed by one huge slice.
TEST(RunPacer, AStalledHostIsNotPaidBackAtOnce) {
  FakeClock clock;
  RunPacer pacer(clock.fn());
  pacer.start();
  clock.t += 5.0;  // a modal dialog
  EXPECT_EQ(pacer.owed(3500000), 105000u * RunPacer::kMaxCatchUpTicks);
}

// Code at 100h on the CP/M machine: line numbers are the source's.
const std::vector<std::string> kCountLoop = {
    "        org 100h",     // 1
    "start:  ld a,0",       // 2
    "        ld hl,4000h",  // 3
    "again:  inc a",        // 4
    "        ld (hl),a",    // 5
    "        jr again",     // 6
    "Tarn_PC equ start",    // 7
};

// The first Step after an assembly just shows where the program stands. The second runs the
// two-byte "ld a,0" and takes PC from 100h to 102h, and the third loads HL.
TEST(RunControl, FirstStepAfterAssemblyMovesNothing) {
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  ASSERT_TRUE(rig.assemble());
  const uint16_t pc = rig.regs().PC;
  EXPECT_EQ(pc, 0x100);
  rig.run.EmulatorStep();
  EXPECT_EQ(rig.regs().PC, pc);
  EXPECT_EQ(rig.panel.eReg[kTagPC], "0100");
  rig.run.EmulatorStep();
  EXPECT_EQ(rig.regs().PC, 0x102);
  EXPECT_EQ(rig.panel.eReg[kTagPC], "0102");
  rig.run.EmulatorStep();
  EXPECT_EQ(rig.regs().HL, 0x4000);
}

TEST(RunControl, RunAndStepLeaveABreakpointAtPcButEmulateStopsOnIt) {
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  // A breakpoint on the first instruction, set in the margin.
  bool captured = false;
  rig.breakpoints.UserMouseEvent(rig.editor(), 2, 0, ueMouseDown, captured, 0, 0);
  ASSERT_TRUE(rig.assemble());

  // Clearing the flag makes this Step execute at once; otherwise it would be the first one after
  // an assembly and move nothing.
  rig.run.bFirstStep = false;
  rig.run.EmulatorStep();
  EXPECT_EQ(rig.regs().PC, 0x102) << "Step runs the instruction under the breakpoint";
  EXPECT_TRUE(rig.window.messages.empty());

  // PC is put back on the breakpoint before each way of starting, so Run and Emulate are compared
  // from the same place.
  rig.regs().PC = 0x100;
  rig.run.EmulatorRun();
  EXPECT_TRUE(rig.run.running()) << "Run starts from a breakpoint at PC";
  EXPECT_EQ(rig.run.btnRunCaption, "WAIT");
  EXPECT_FALSE(rig.run.combMachineTypeEnabled);
  rig.run.EmulatorRun();
  EXPECT_FALSE(rig.run.running()) << "Run while running stops";
  EXPECT_EQ(rig.run.btnRunCaption, "RUN");

  rig.regs().PC = 0x100;
  rig.run.btnEmulateClick();
  EXPECT_TRUE(rig.run.running());
  EXPECT_EQ(rig.window.page, HostPage::Emulation);
  // Unlike Run, Emulate doesn't skip the breakpoint at PC: PC stays at 100h and one message names
  // the file and line.
  rig.tickUntilStopped(1);
  EXPECT_FALSE(rig.run.running()) << "Emulate's first tick stops on the breakpoint";
  EXPECT_EQ(rig.regs().PC, 0x100);
  ASSERT_EQ(rig.window.messages.size(), 1u);
  EXPECT_EQ(rig.window.messages[0], "\"main.asm\":    2 : breakpoint!");
}

TEST(RunControl, NormalSpeedRunsTheClockOfTheElapsedTime) {
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  ASSERT_TRUE(rig.assemble());
  rig.run.btnEmulateClick();
  const uint64_t start = rig.regs().TotalTStates;
  // One second in ticks of irregular length.
  for (int i = 0; i < 40; ++i) {
    // Twenty ticks of 30 ms and twenty of 20 ms make one second, worth 4,000,000 T-states on this
    // machine. The allowance of 40 leaves room for a last slice that ends on a whole instruction.
    rig.clock.t += i % 2 ? 0.020 : 0.030;
    rig.run.RunTimerTimer();
  }
  const double ran = static_cast<double>(rig.regs().TotalTStates - start);
  EXPECT_NEAR(ran, 4000000.0, 40.0);
  EXPECT_EQ(rig.run.rgSpeedSelCaption, "Speed (4.00MHz)");
}

TEST(RunControl, DisplayUpdateRateSetsHowOftenThePanelRefreshes) {
  // The panel refreshes every (11 - rate) ticks: rate 10 gives every tick, 6 every fifth and 1
  // every tenth. Twenty ticks therefore give 20, 4 and 2 refreshes.
  for (const auto& [rate, every] : {std::pair{10, 1}, {6, 5}, {1, 10}}) {
    EmulatorRig rig(itemOf(isCpm));
    rig.load(kCountLoop);
    ASSERT_TRUE(rig.assemble());
    rig.window.model().sbDisplayUpdateRate = rate;
    int refreshes = 0;
    rig.panel.Changed = [&] { ++refreshes; };
    rig.run.btnEmulateClick();
    // Zeroed after the start so that refreshes caused by the click itself aren't counted with
    // those of the ticks.
    refreshes = 0;
    rig.tickUntilStopped(20);
    EXPECT_EQ(refreshes, 20 / every) << "rate " << rate;
  }
}

TEST(RunControl, StepWhileRunningStopsTheTimerAndRunsOneInstruction) {
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  ASSERT_TRUE(rig.assemble());
  rig.run.btnEmulateClick();
  rig.tickUntilStopped(2);
  const uint64_t t = rig.regs().TotalTStates;
  rig.run.EmulatorStep();
  EXPECT_FALSE(rig.run.running());
  EXPECT_EQ(rig.run.btnRunCaption, "RUN");
  // The bounds are the cheapest and the dearest instruction in the program: "inc a" takes 4
  // T-states and a taken "jr" takes 12.
  EXPECT_LE(rig.regs().TotalTStates - t, 12u);
  EXPECT_GE(rig.regs().TotalTStates - t, 4u);
}

TEST(RunControl, NoSliceStartsInsideASlice) {
  // Events pumped while a breakpoint brings its line forward (inside the
  // slice that hit it) include timer ticks and key presses: none may run the
  // machine again before the slice has returned.
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  bool captured = false;
  rig.breakpoints.UserMouseEvent(rig.editor(), 5, 0, ueMouseDown, captured, 0, 0);
  ASSERT_TRUE(rig.assemble());
  rig.run.btnEmulateClick();
  uint64_t atMessage = 0;
  uint16_t pcAtMessage = 0;
  // The handler runs while the slice that hit the breakpoint is still on the call stack. It saves
  // the T-state count and PC, then tries each way of starting the machine. The clock moves on
  // first, so the nested tick has time owing and would run instructions if it were let through.
  rig.window.onMessage = [&] {
    atMessage = rig.regs().TotalTStates;
    pcAtMessage = rig.regs().PC;
    rig.clock.t += 0.030;
    rig.window.run->RunTimerTimer();
    rig.window.run->EmulatorStep();
    rig.window.run->EmulatorRun();
    rig.window.run->btnAssembleClick();
    rig.window.run->btnResetClick();
    rig.area.MarkALineInAnEditor(0, 5);
  };
  int assemblies = 0;
  rig.run.AssBTNClick = [&] { ++assemblies; };
  // Pumped events try another tick, which covers the path where the editor is brought forward as
  // well as the message path.
  rig.window.onPump = [&] { rig.window.run->RunTimerTimer(); };
  rig.tickUntilStopped(3);
  EXPECT_FALSE(rig.run.running());
  // Equal counts here mean that neither the nested calls nor the later ticks ran one more
  // instruction after the message.
  EXPECT_EQ(rig.regs().TotalTStates, atMessage);
  EXPECT_EQ(rig.regs().PC, pcAtMessage);
  EXPECT_GT(rig.window.pumps, 0);
  EXPECT_EQ(assemblies, 0) << "no assembly under a running core";
}

TEST(RunControl, ResetRestartsFromAddressZeroAndMachineChangeTicksCold) {
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  ASSERT_TRUE(rig.assemble());
  // The cold reset tick is used up by one reset: the click clears it, and a change of machine sets
  // it again.
  rig.run.cbColdReset = true;
  rig.run.btnResetClick();
  EXPECT_EQ(rig.regs().PC, 0);
  EXPECT_FALSE(rig.run.cbColdReset);
  rig.window.model().combMachineType = itemOf(is48K);
  rig.run.combMachineTypeChange();
  EXPECT_TRUE(rig.run.cbColdReset);
  EXPECT_EQ(rig.session.memory().MachineKind, kMachine48K);
}

TEST(RunControl, AssembleThenEmulateOverTheLinkDoesNotStartTheMachine) {
  EmulatorRig rig(itemOf(isCpm));
  rig.load(kCountLoop);
  int sent = 0;
  rig.run.Torvex_SendAssembledCode = [&] { ++sent; };
  // With this option on, the assembled code is sent over the link and the delayed start isn't
  // armed.
  rig.window.model().cbThenEmulateNotTorvex = true;
  ASSERT_TRUE(rig.assemble(true));
  EXPECT_EQ(sent, 1);
  EXPECT_FALSE(rig.run.StartEmulationTmr.isActive());
  rig.window.model().cbThenEmulateNotTorvex = false;
  ASSERT_TRUE(rig.assemble(true));
  EXPECT_TRUE(rig.run.StartEmulationTmr.isActive());
  // Assembling only arms the timer, and the machine starts when it fires. The handler is called
  // directly here, so the test doesn't wait for real time.
  rig.run.StartEmulationTmrTimer();
  EXPECT_TRUE(rig.run.running());
}

// The emulation page at "Normal" speed: the first tick opens the sound
// output once, the beeper's samples reach the device, and a device that
// cannot be opened says so once and leaves the machine running unpaced.
TEST(RunControl, NormalSpeedOnTheEmulationPageOpensTheSoundOnce) {
  for (const bool fails : {false, true}) {
    EmulatorRig rig(itemOf(is48K));
    platform::RecordingAudio* device = nullptr;
    // The session takes ownership of the device, so the test keeps a plain pointer to read the
    // recording afterwards. That pointer is valid only while the session holds the device, which
    // is why the rig is declared in the same loop pass.
    rig.session.MakeAudioDevice = [&] {
      auto d = std::make_unique<platform::RecordingAudio>();
      d->failOpen = fails;
      device = d.get();
      return std::unique_ptr<platform::AudioDevice>(std::move(d));
    };
    rig.run.SetSoundPacing = [&](bool on) { rig.session.setSoundPacing(on); };
    rig.window.page = HostPage::Emulation;
    // The program flips bit 4 of port FEh, the speaker bit, on each turn of its loop, so the
    // beeper has a changing level to record.
    rig.load(
        {"  org 0x8000", "start: xor 0x10", "  out (0xfe),a", "  jr start", "Tarn_PC equ start"});
    ASSERT_TRUE(rig.assemble());
    rig.run.btnEmulateClick();
    for (int i = 0; i < 10; ++i) {
      rig.clock.t += 0.030;
      rig.run.RunTimerTimer();
    }
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->opens, fails ? 0 : 1);
    // Ten ticks pass with a failing device, yet one message is expected, so a failed opening must
    // be remembered and not reported again on each tick.
    const auto failures = std::count_if(
        rig.window.messages.begin(), rig.window.messages.end(), [](const std::string& m) {
          return m.find("Sound output could not be opened") != std::string::npos;
        });
    EXPECT_EQ(failures, fails ? 1 : 0);
    if (!fails) {
      EXPECT_FALSE(device->written.empty());
    }
    EXPECT_GT(rig.regs().TotalTStates, 0u);
  }
}

}  // namespace
}  // namespace tarn::test
