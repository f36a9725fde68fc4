/*
 * Drives the emulated machine from timer ticks and user commands. StartEmulation starts RunTimer,
 * whose ticks run the core through execute() until EmulatorStop ends them; a step makes one such
 * call without the timer. The flag inSlice_ is shared by the commands: while it is set, most of
 * them return at once, so the core is not entered twice. Assembly links in through
 * EmulatorAssembled, which arms the first step and may start a delayed run.
 */
#include "ide/RunControl.h"

#include "emulation/core/EmulatorDriver.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"
#include "ide/RegisterPanel.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"

namespace tarn {

uint32_t RunControl::nominalBudget() const {
  const RunClocks c = RunTimerClocks(memory_.MachineKind);
  return RunTimerBudget(rbSpeedFlatOut ? c.FlatOut : c.Normal);
}

// The flag is raised around the driver call because that call can pump events which lead back
// here; a nested call returns false without running anything.
bool RunControl::execute(uint32_t Budget, uint32_t Skip) {
  if (inSlice_) return false;
  inSlice_ = true;
  machines_.emu->Emulator_Execute(Budget, Skip, model_.cbEmulateTrapping);
  inSlice_ = false;
  return true;
}

void RunControl::RunTimerTimer() {
  // A tick that arrives while a slice runs (events pumped from inside it)
  // waits for the next one.
  if (inSlice_ || !running()) return;
  const RunClocks clocks = RunTimerClocks(memory_.MachineKind);
  const bool flatOut = rbSpeedFlatOut;
  // Sound sets the pace only at Normal speed with the Emulation page in front.
  SoundPacing = !flatOut && host_.mainPage() == HostPage::Emulation;
  if (SetSoundPacing) SetSoundPacing(SoundPacing);
  const uint32_t budget = RunTimerBudget(flatOut ? clocks.FlatOut : clocks.Normal);
  // This shows the budget of one tick from the clock table, not what the tick really runs.
  rgSpeedSelCaption = SpeedCaption(budget);

  // Flat Out runs as fast as the host allows where the Flat Out clock is
  // the faster one; everything else is held to its clock by the time that
  // really passed.
  const uint64_t clockHz = uint64_t{flatOut ? clocks.FlatOut : clocks.Normal} * 100;
  // Flat Out on a machine whose table gives it no faster clock takes the paced branch below.
  if (flatOut && clocks.FlatOut > clocks.Normal) {
    const double end = pacer_.now() + kFlatOutSeconds;
    // At least one slice runs. The loop then ends when the machine stops, when the run timer is
    // stopped or when 20 ms have passed.
    do {
      execute(budget, 0);
    } while (regs_.Running && running() && pacer_.now() < end);
    // The measurement starts afresh, so time spent in Flat Out is not owed after a change back to
    // Normal.
    pacer_.start();
  } else {
    const uint32_t owed = pacer_.owed(clockHz);
    if (owed > 0) {
      const uint64_t before = regs_.TotalTStates;
      execute(owed, 0);
      // The pacer is told the T-states really run, since a slice can end short of its budget or
      // finish an instruction beyond it.
      pacer_.spent(regs_.TotalTStates - before);
    }
  }
  // The machine has moved on, so the next Step executes instead of just showing the position.
  bFirstStep = false;
  // A display rate of 10 refreshes on every tick, a rate of 1 on every tenth, about 300 ms apart.
  // The rate must not exceed 11, where the difference would turn negative and become a huge
  // unsigned threshold.
  if (++RunTimerTicks >= static_cast<uint32_t>(11 - model_.sbDisplayUpdateRate)) {
    if (memory_.MachineKind == kMachineNubrin) emulator_.UpdateEmulatorScreen(false);
    RunTimerTicks = 0;
    panel_.UpdateRegisterDisplay(false);
  }
  changed();
}

void RunControl::StartEmulation() {
  emulator_.ClearRunLine();
  // Started just before the timer, so the time the machine stood still is not counted as owed.
  pacer_.start();
  startTimer(RunTimer);
  btnRunCaption = "WAIT";
  if (HomeBrewRun) HomeBrewRun(true);
  regs_.Z80_SetRunning();
  combMachineTypeEnabled = false;
  changed();
}

// There is no inSlice_ check here, because a trap or breakpoint stops the machine from inside a
// slice. It is also called on a machine that is already stopped, as the assembly buttons do.
void RunControl::EmulatorStop() {
  ++stops_;
  stopTimer(RunTimer);
  regs_.Z80_ClearRunning();
  // The Spectrum machine may not exist, hence the test.
  if (machines_.spectrum) machines_.spectrum->Model.Stim.Stimulation_FlushFrames();
  panel_.UpdateRegisterDisplay(true);
  btnRunCaption = "RUN";
  combMachineTypeEnabled = true;
  if (HomeBrewRun) HomeBrewRun(false);
  emulator_.UpdateEmulatorScreen(false);
  if (ShowCountersAndMargins) ShowCountersAndMargins();
  machines_.emu->Breakpoints.DataBP_ResetOutputFiles();
  changed();
}

// Acts as a toggle: on a running machine it stops and returns.
void RunControl::EmulatorRun() {
  if (inSlice_) return;
  machines_.emu->Emulator_BeforeRun();
  const HostPage page = host_.mainPage();
  emulator_.bShowEmulationInSource = page != HostPage::Emulation && page != HostPage::Emulation2;
  panel_.InitRegisterConsoles();
  if (running()) {
    EmulatorStop();
    return;
  }
  // At least one whole instruction, even from a breakpoint at PC. When that
  // instruction stops the machine (a trap, a data breakpoint) the machine
  // stays stopped instead of being started over the stop.
  const uint32_t stops = stops_;
  execute(4, 1);
  // Any EmulatorStop during that call raises stops_, say from 3 to 4, and the run is given up
  // before RunTimer starts.
  if (stops_ != stops) return;
  StartEmulation();
}

// Does the display part of a stop after a single step, without counting as a stop in stops_.
void RunControl::afterStep() {
  panel_.UpdateRegisterDisplay(true);
  if (HomeBrewRun) HomeBrewRun(false);
  emulator_.UpdateEmulatorScreen(false);
  machines_.emu->Breakpoints.DataBP_ResetOutputFiles();
}

void RunControl::EmulatorStep() {
  if (inSlice_) return;
  const HostPage page = host_.mainPage();
  emulator_.bShowEmulationInSource = page != HostPage::Emulation && page != HostPage::Emulation2;
  // EmulatorAssembled sets this flag. This Step executes nothing and uses the flag up, so the
  // following one runs an instruction.
  if (bFirstStep) {
    // The first Step after an assembly shows where the machine stands.
    panel_.UpdateRegisterDisplay(emulator_.bShowEmulationInSource);
    bFirstStep = false;
    changed();
    return;
  }
  if (HomeBrewRun) HomeBrewRun(true);
  // Step on a running machine ends the timed run and then executes one step. EmulatorStop is not
  // used, so the caption and the machine box are restored here.
  if (running()) {
    stopTimer(RunTimer);
    btnRunCaption = "RUN";
    combMachineTypeEnabled = true;
  }
  execute(4, 1);
  afterStep();
  changed();
}

void RunControl::EmulatorToggleFollow() {
  model_.cbFollowExecution = !model_.cbFollowExecution;
  if (FollowChanged) FollowChanged(model_.cbFollowExecution);
  changed();
}

// Goes straight to StartEmulation, without the one instruction that EmulatorRun executes first.
void RunControl::EmulatorStartInTab() {
  emulator_.bShowEmulationInSource = false;
  host_.clearFocus();
  HostPage page = HostPage::Emulation;
  if (IsModelOstrel(model_.combMachineType) || IsModelMembership(model_.combMachineType))
    page = HostPage::Emulation2;
  else if (IsModelBattle(model_.combMachineType))
    page = HostPage::Battle;
  host_.showMainPage(page);
  emulator_.SelectHardware();
  StartEmulation();
}

void RunControl::btnEmulateClick() {
  if (inSlice_) return;
  if (running())
    EmulatorStop();
  else
    EmulatorStartInTab();
}

// The hardware is selected before the reset, so the reset applies to the machine now chosen.
// RunTimer is left alone: a caller that needs the machine stopped calls EmulatorStop beforehand.
void RunControl::EmulatorReset(bool Cold) {
  if (inSlice_) return;
  if (ClearPagingPresets) ClearPagingPresets();
  emulator_.SelectHardware();
  machines_.emu->Emulator_Reset(Cold);
  panel_.InitRegisterConsoles();
  if (HomeBrew_UpdateScreen) HomeBrew_UpdateScreen();
  host_.clearFocus();
}

void RunControl::btnResetClick() {
  if (inSlice_) return;
  const int item = model_.combMachineType;
  const HostPage page = host_.mainPage();
  const bool firstPage = IsModel48K(item) || IsModel128K(item) || IsModelPlus2(item) ||
                         IsModelPlus3(item) || IsModelNascom(item) || IsModelCPM(item) ||
                         IsModelNext(item);
  // The page changes only from one emulation page to the other; a reset from a source page stays
  // there.
  if (firstPage && page == HostPage::Emulation2)
    host_.showMainPage(HostPage::Emulation);
  else if ((IsModelOstrel(item) || IsModelMembership(item)) && page == HostPage::Emulation)
    host_.showMainPage(HostPage::Emulation2);
  // A real machine's reset: from address 0 with memory and registers as
  // they are, not the prepared start state of an assembly.
  regs_.RawStart = true;
  host_.clearFocus();
  regs_.PC = 0;
  EmulatorReset(cbColdReset);
  // Cold holds for one reset and is then switched off.
  cbColdReset = false;
  changed();
}

void RunControl::btnAssembleClick() {
  // Not from inside a slice: the core is still running over the image.
  if (inSlice_) return;
  EmulatorStop();
  // Set before the assembly runs, because EmulatorAssembled reads it to decide whether a run
  // follows.
  bAssembleThenEmulate = false;
  EmulatorReset(true);
  emulator_.bShowEmulationInSource = false;
  if (AssBTNClick) AssBTNClick();
}

void RunControl::btnAssembleEmuClick() {
  if (inSlice_) return;
  EmulatorStop();
  bAssembleThenEmulate = true;
  EmulatorReset(true);
  if (AssBTNClick) AssBTNClick();
}

void RunControl::EmulatorAssembled() {
  bFirstStep = true;
  if (!bAssembleThenEmulate) return;
  if (model_.cbThenEmulateNotTorvex) {
    if (Torvex_SendAssembledCode) Torvex_SendAssembledCode();
    if (model_.cbChangeToTorvex) host_.showMainPage(HostPage::Torvex);
    return;
  }
  // The run starts from the timer's tick, after this call has returned, rather than from within
  // the assembly.
  startTimer(StartEmulationTmr);
}

void RunControl::StartEmulationTmrTimer() {
  // Stopped first, so that one assembly gives a single start.
  stopTimer(StartEmulationTmr);
  btnEmulateClick();
}

void RunControl::combMachineTypeChange() {
  if (inSlice_) return;
  // Read before EmulatorStop, which would lose the answer.
  const bool wasRunning = running();
  EmulatorStop();
  regs_.RawStart = false;
  EmulatorReset(true);
  emulator_.SelectHardware();
  if (Next_ResetVideo) Next_ResetVideo();
  // Resets a second time, now with RawStart set and PC at 0, and brings the page that fits the new
  // machine forward.
  btnResetClick();
  if (wasRunning) EmulatorRun();
  // Set after btnResetClick, which clears it, so the user's next Reset is a cold one.
  cbColdReset = true;
  changed();
}

}  // namespace tarn
