/*
 * Wires timing, capture, paging, stimulus and ports into one machine around a shared paging and
 * border state. Settings that can change between runs are copied into the parts at the start of a
 * run call, and the frame check after a pass replays due keys and closes a finished frame. Stop
 * requests from paging and stimulus leave through one common route.
 */
#include "emulation/spectrum/SpectrumModel.h"

#include "emulation/core/DataBPEngine.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

SpectrumModel::SpectrumModel(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                             EmulatorCounters& counters)
    : Capture(memory, registers, counters, Timing, Shared),
      Paging(memory, registers, window, Shared, Capture),
      Stim(window.model(), registers),
      Ports(memory, registers, counters, Timing, Shared, Capture, Paging, Stim.KeyRows),
      memory_(memory),
      regs_(registers),
      window_(window),
      counters_(counters),
      cells_(memory.MemCells.get()) {
  Paging.Stop = [this] { stop(); };
  Stim.Stop = [this] { stop(); };
}

void SpectrumModel::stop() {
  if (StopHook) {
    StopHook();
    return;
  }
  regs_.Z80_ClearRunning();
  window_.EmulatorStop();
}

void SpectrumModel::Spectrum_BuildTiming() {
  if (IsModel128K(window_.model()))
    Timing.Ula128_BuildTable();
  else
    Timing.Ula48_BuildTable();
}

void SpectrumModel::Spectrum_BeginRunCall(const DataBPEngine* breakpoints) {
  Ports.UlaPlusEnabled = IsModelULAPlus(window_.model()) ? 1 : 0;
  Capture.setSnowFromI(regs_.I);
  Paging.PageActive = breakpoints && breakpoints->DataBP_PageActive() ? 1 : 0;
}

void SpectrumModel::attachBreakpoints(DataBPEngine* breakpoints) {
  Paging.Breakpoints = breakpoints;
  if (!breakpoints) return;
  // The engine gets pointers into Shared, not copies, so later port writes are visible to it
  // without another call.
  breakpoints->sources().Last7FFD = &Shared.Last7FFD;
  breakpoints->sources().Last1FFD = &Shared.Last1FFD;
}

void SpectrumModel::Core_FrameCheck() {
  if (Stim.replayDue()) Stim.Stimulation_Replay();
  if (counters_.FrameTStates < Timing.UlaFrameLength) return;
  // One subtraction is enough while a pass is shorter than a frame: with a frame of 1000, a pass
  // ending at 1004 starts the next one at 4.
  counters_.FrameTStates -= Timing.UlaFrameLength;
  Stim.Stimulation_CountFrame();
  ++counters_.FrameCount;
  Capture.frameEnd();
  window_.UpdateEmulatorScreen(true);
}

}  // namespace tarn
