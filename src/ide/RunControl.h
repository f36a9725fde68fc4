#pragma once
// Run control: the run timer that gives the selected machine one slice of
// emulated time per tick, and the Run, Step, Stop, Emulate and Reset
// commands, the assembly buttons' part and machine selection. The machine
// is paced by the time really elapsed between ticks (RunPacer), and no
// slice starts while another runs: events pumped from inside a slice (a
// breakpoint bringing its line forward) find the controller busy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ide/RunTimer.h"

class QTimer;

namespace tarn {

class EmulatorArea;
class EmulatorHost;
class MachineSet;
class MemoryImage;
class RegisterPanel;
struct WindowModel;
struct Z80Registers;

class RunControl {
 public:
  ~RunControl();
  RunControl(WindowModel& Model, Z80Registers& Registers, MemoryImage& Memory, MachineSet& Machines,
             EmulatorArea& Emulator, RegisterPanel& Panel, EmulatorHost& Host,
             RunPacer::Clock Now = {});

  // The window's timers: RunTimer (30 ms, one slice per tick) and
  // StartEmulationTmr (a single tick 300 ms after Assemble then Emulate).
  // (Kept apart from this unit's machine headers, whose names Qt's
  // keywords would clash with.)
  QTimer& RunTimer;
  QTimer& StartEmulationTmr;
  bool running() const;
  // True while a slice runs (events pumped from inside it see this).
  bool busy() const { return inSlice_; }

  void RunTimerTimer();
  void StartEmulation();
  void EmulatorRun();
  void EmulatorStep();
  void EmulatorStop();
  void EmulatorToggleFollow();
  void EmulatorStartInTab();
  void btnEmulateClick();
  void EmulatorReset(bool Cold);
  void btnResetClick();
  void btnAssembleClick();
  void btnAssembleEmuClick();
  void EmulatorAssembled();
  void StartEmulationTmrTimer();
  void combMachineTypeChange();
  // Every source editor's activity: a machine that runs stops.
  void StopIfRunning() {
    if (running()) EmulatorStop();
  }

  // The budget of one tick at the speed chosen, from the clock table.
  uint32_t nominalBudget() const;

  // Controls that only run control changes.
  bool rbSpeedFlatOut = false;  // "Flat Out", else "Normal"
  bool cbColdReset = false;     // "Cold"
  std::string btnRunCaption = "RUN";
  bool combMachineTypeEnabled = true;
  std::string rgSpeedSelCaption = "Emulation speed";

  bool bFirstStep = false;
  bool bAssembleThenEmulate = false;
  uint32_t RunTimerTicks = 0;
  // Whether the run timer asks the Spectrum and Next to pace by sound.
  bool SoundPacing = false;

  // A Flat Out tick runs slice after slice for at most this long, so that
  // the window's own events wait no longer than about one timer interval.
  static constexpr double kFlatOutSeconds = 0.020;

  // The window's parts that run control calls when set.
  std::function<void()> AssBTNClick;               // the assembly itself
  std::function<void()> Torvex_SendAssembledCode;  // Assemble then Emulate over the link
  std::function<void(bool)> HomeBrewRun;           // the Ostrel's RUN lamp
  std::function<void()> HomeBrew_UpdateScreen;
  std::function<void()> ShowCountersAndMargins;  // ShowEmulatorCounters, UpdateUserFields
  std::function<void()> Next_ResetVideo;
  std::function<void()> StateChanged;  // captions and enables changed
  // F4: the editors' shared follow-run-line flag (and with it the find-focus
  // suppression) takes the box's new state.
  std::function<void(bool)> FollowChanged;
  // Sound pacing set on the Spectrum and Next machines at every tick.
  std::function<void(bool)> SetSoundPacing;
  // The page-register presets an assembly took from its special symbols.
  std::function<void()> ClearPagingPresets;

 private:
  static void startTimer(QTimer& T);
  static void stopTimer(QTimer& T);
  // One run call of the driver; false when a slice already runs.
  bool execute(uint32_t Budget, uint32_t Skip);
  void afterStep();
  void changed() {
    if (StateChanged) StateChanged();
  }

  WindowModel& model_;
  Z80Registers& regs_;
  MemoryImage& memory_;
  MachineSet& machines_;
  EmulatorArea& emulator_;
  RegisterPanel& panel_;
  EmulatorHost& host_;
  RunPacer pacer_;
  bool inSlice_ = false;
  std::unique_ptr<QTimer> runTimer_, startTimer_;
  uint32_t stops_ = 0;  // EmulatorStop calls, to see a slice stop the machine
};

}  // namespace tarn
