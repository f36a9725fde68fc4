#include "emulation/battle/BattleMachine.h"

#include "emulation/core/EmulatorDriver.h"
#include "emulation/core/MachineCells.h"

namespace tarn {

Z80Battle::Z80Battle(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                     Emulator& driver)
    : Core(registers, memory, window, driver.State.Counters), driver_(driver) {
  driver_.Battle = this;
}

Z80Battle::~Z80Battle() {
  if (driver_.Battle == this) driver_.Battle = nullptr;
}

DataBPEngine& Z80Battle::dataBreakpoints() {
  return driver_.Breakpoints;
}

void Z80Battle::Battle_ColdReset() {
  // The flag tables are built at compile time. Values, source positions and
  // breakpoint bytes stay, so an assembled program survives.
  PowerOnCells(cells_);
  Battle_Reset();
}

void Z80Battle::Battle_Reset() {
  window_.ClearEmulatorMessages();
  driver_.SelectHardware();
  ResetCells(cells_);
  Core_ResetRegisters();
  window_.UpdateRegisterDisplay(false);
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
}

// The shared reset, but the stopwatches run on across it and Q, the beeper
// level and the stopwatch gap are left as they were.
void Z80Battle::Core_ResetRegisters() {
  Z80Registers& r = regs_;
  const TStateTimer timer1 = r.Timer1, timer2 = r.Timer2;
  const uint64_t gap = r.Timer1ToTimer2;
  const bool q = r.Q, qPrevious = r.QPrevious;
  const uint32_t beeper = r.BeeperLevel;
  r.Z80_ResetRegisters();
  r.Timer1 = timer1;
  r.Timer2 = timer2;
  r.Timer1ToTimer2 = gap;
  r.Q = q;
  r.QPrevious = qPrevious;
  r.BeeperLevel = beeper;
}

// Y and X from A alone, whatever the instruction before did to F.
void Z80Battle::scfCcf(bool scf) {
  Z80Registers& r = regs_;
  if (scf) {
    r.F = static_cast<uint8_t>((r.F & 0xC4) | (r.A & 0x28) | kFlagC);
  } else {
    const uint8_t oldC = r.F & kFlagC;
    r.F = static_cast<uint8_t>((r.F & 0xC4) | (r.A & 0x28) | (oldC ? kFlagH : 0) |
                               (oldC ? 0 : kFlagC));
  }
}

}  // namespace tarn
