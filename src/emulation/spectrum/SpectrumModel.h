#pragma once
// The machine state of the Spectrum models besides the CPU: the ULA's frame
// timetable, paging, ports, the frame capture and the key stimulus, wired
// together. The Spectrum copy of the core holds one and calls these
// operations from its charge points, port hooks and frame check; tests drive
// them directly.
#include <cstdint>
#include <functional>

#include "assembler/SpectrumServices.h"
#include "emulation/core/Core.h"
#include "emulation/core/Sound.h"
#include "emulation/spectrum/SpectrumCapture.h"
#include "emulation/spectrum/SpectrumPaging.h"
#include "emulation/spectrum/SpectrumPorts.h"
#include "emulation/spectrum/Stimulation.h"
#include "emulation/spectrum/UlaTiming.h"
#include "memory/MemoryImage.h"

namespace tarn {

class DataBPEngine;
class WindowServices;
struct Z80Registers;

class SpectrumModel {
 public:
  SpectrumModel(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                EmulatorCounters& counters);
  SpectrumModel(const SpectrumModel&) = delete;
  SpectrumModel& operator=(const SpectrumModel&) = delete;

  SpectrumSharedState Shared;  // paging port values and border colour
  UlaTiming Timing;
  SpectrumCapture Capture;
  SpectrumPaging Paging;
  Stimulation Stim;
  SpectrumPorts Ports;

  // The sound output the machine feeds while it is paced (none: never
  // paced). Every pass then hands it the pass's T-states, and the run call
  // ends at its next exit test once the output holds its target of queued
  // buffers, so the slices run at the speed the device plays.
  SoundOutput* Sound = nullptr;
  bool soundPaced() const { return Sound && Sound->SoundOpened && Sound->SoundPacing; }

  // The core's stop (clears its block-repeat state too); without one the
  // running flag is cleared and the window told.
  std::function<void()> StopHook;

  // The timetable of the selected item: the 128K layout for the 128K, the
  // 48K layout for the 48K, +2 and +3.
  void Spectrum_BuildTiming();

  // At each run call: the ULA+ ports of a ULA+ item, snow from I, the
  // page-register program's activity.
  void Spectrum_BeginRunCall(const DataBPEngine* breakpoints);

  // The frame bookkeeping after every pass and page prologue: the key
  // events due, then at the frame end the wrap (the overshoot carries
  // over), the frame count, the capture completed and the redraw.
  void Core_FrameCheck();

  // Wait of an access to cell at the current frame T-state; 0 when the
  // ULA does not contend it.
  uint32_t contentionAt(uint32_t cell) const {
    return cells_[cell].Contended ? Timing.ContentionDelay(counters_.FrameTStates) : 0;
  }
  // Wait of a contended I/O cycle at the current frame T-state.
  uint32_t ioContention() const { return Timing.ContentionDelay(counters_.FrameTStates); }

  // The program engine's page-register program and the paging values its
  // programs read.
  void attachBreakpoints(DataBPEngine* breakpoints);
  void setTape(TapePlayer* tape) {
    Ports.Tape = tape;
    Stim.Tape = tape;
  }

 private:
  void stop();

  MemoryImage& memory_;
  Z80Registers& regs_;
  WindowServices& window_;
  EmulatorCounters& counters_;
  const TMemCell* cells_;
};

}  // namespace tarn
