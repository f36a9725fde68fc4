/*
 * Brings the emulated Spectrum to a startable state and ties the core, the model, the tape and the
 * sound output together. A cold reset prepares the cells and then runs the ordinary reset, which
 * builds the timing, selects the hardware, resets cells, registers and memory map, and lays the
 * start state over them. The order matters, since later steps overwrite what earlier ones set. The
 * reset ends in the after-assembly start, which can also run by itself to set just the frame
 * position and the key stimulus.
 */
#include "emulation/spectrum/SpectrumMachine.h"

#include "emulation/core/MachineCells.h"
#include "emulation/spectrum/SpectrumStartStates.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint32_t kStartCycleDefault = 32;

StartModel startModelOf(int item) {
  if (IsModel128K(item)) return StartModel::Spectrum128K;
  if (IsModelPlus2(item)) return StartModel::Plus2;
  if (IsModelPlus3(item)) return StartModel::Plus3;
  return StartModel::Spectrum48K;
}

}  // namespace

SpectrumComputer::SpectrumComputer(MemoryImage& memory, Z80Registers& registers,
                                   WindowServices& window, EmulatorCounters& counters,
                                   DataBPEngine& breakpoints)
    : Model(memory, registers, window, counters),
      Core(registers, memory, window, counters, Model, breakpoints),
      memory_(memory),
      regs_(registers),
      window_(window),
      counters_(counters) {
  // The hook captures this object's address, so the object must not move; the header deletes
  // copying for that reason.
  Model.StopHook = [this] { Core.Core_Stop(); };
  Model.attachBreakpoints(&breakpoints);
}

void SpectrumComputer::setTape(TapeSupport* tape) {
  tape_ = tape;
  Model.setTape(tape);
  // The sound output reads the EAR level through a pointer into the tape's state, so a tape must
  // stay alive while it is linked. setSound makes the same link from its side, so the two may be
  // called in either order.
  if (Model.Sound) Model.Sound->Tape = tape ? &tape->state() : nullptr;
}

void SpectrumComputer::setSound(SoundOutput* sound) {
  Model.Sound = sound;
  if (sound) sound->Tape = tape_ ? &tape_->state() : nullptr;
}

void SpectrumComputer::Spectrum_ColdReset() {
  // The flag tables are built at compile time; nothing to rebuild.
  PowerOnCells(memory_.MemCells.get());
  Spectrum_Reset();
}

void SpectrumComputer::Spectrum_Reset() {
  const int item = window_.model().combMachineType;
  window_.ShowAYRegisters(IsModel128K(item) || IsModelPlus2(item) || IsModelPlus3(item));
  // Has to come before Spectrum_AfterAssembly, which checks the start cycle against this model's
  // frame length.
  Model.Spectrum_BuildTiming();
  window_.ClearEmulatorMessages();
  if (SelectHardware) SelectHardware();
  ResetCells(memory_.MemCells.get());
  Model.Capture.reset();
  Model.Shared.SpectrumBorderColour = 0;
  regs_.Z80_ResetRegisters();
  window_.UpdateRegisterDisplay(true);
  Model.Ports.Ula.UlaPlus_Reset();
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  Model.Shared.SpectrumBorderColour = 7;
  applyStartState();
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
  if (tape_) tape_->setMachineClock(IsModel128K(item) ? kTapeClock128K : kTapeClock48K);
  // The after-assembly start resets the key stimulus, which reloads the
  // tape, left stopped.
  Spectrum_AfterAssembly();
}

void SpectrumComputer::applyStartState() {
  const int item = window_.model().combMachineType;
  const bool family = IsModel128K(item) || IsModelPlus2(item) || IsModelPlus3(item);
  const bool plus = IsModelPlus2(item) || IsModelPlus3(item);
  // A raw start keeps this mapping and the registers as the reset left them.
  Model.Paging.mapRom(0);
  if (plus) memory_.RomSelect = 0;
  if (!regs_.RawStart) {
    const StartModel which = startModelOf(item);
    const StartStateLayout& spec = SpectrumStartLayout(which);
    ApplyStartStateMemory(which, memory_.MemCells.get());
    ApplyStartRegisters(spec.Registers, regs_);
    Model.Paging.mapRom(spec.RomPage);
    // Plus3_RecomputeMap rebuilds the ROM slots from RomSelect, so a stale value here would swap
    // the ROM at the next paging write.
    if (plus) memory_.RomSelect = spec.RomPage;
  }
  regs_.IFF1 = regs_.IFF2 = false;
  Model.Shared.SpectrumBorderColour = 7;
  if (family) {
    Model.Paging.mapBank(5, 2);
    Model.Paging.mapBank(2, 4);
    Model.Paging.mapBank(0, 6);
  } else {
    // A zero entry makes the cell index equal to the address, so 0x8000 reaches cell 0x8000.
    for (uint32_t slot = 2; slot < 8; ++slot) memory_.PageTable[slot] = 0;
  }
  memory_.TopRamBank = 0;
  memory_.ScreenBankOffset = 0;
  Model.Ports.Ay.Ay_Reset();
}

void SpectrumComputer::Spectrum_AfterAssembly() {
  const int64_t v = startCycle_ ? *startCycle_ : kStartCycleDefault;
  const int64_t frame = Model.Timing.UlaFrameLength;
  // Cycles from 0 to frame - 2 are accepted and others become 32: with a frame of 1000, 998 is
  // kept while 999 and -1 fall back. The 64-bit compare keeps a negative value negative.
  counters_.FrameTStates =
      (v >= 0 && v < frame - 1) ? static_cast<uint32_t>(v) : kStartCycleDefault;
  Model.Stim.Stimulation_Reset();
}

}  // namespace tarn
