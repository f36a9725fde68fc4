#pragma once
// The run timer's arithmetic: the clock of each machine kind at the two
// speeds, the nominal T-state budget of a 30 ms tick, and the pacing that
// turns the time really elapsed between ticks into the T-states the machine
// is owed. Window timers fire late and unevenly, so a fixed budget per tick
// would make "Normal" run as fast or slow as the timer happens to; the
// machine is given what the elapsed time is worth instead.
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

inline constexpr int kRunTimerIntervalMs = 30;

// A machine kind's clocks in units of 100 Hz (35000 for 3.5 MHz).
struct RunClocks {
  uint32_t Normal;
  uint32_t FlatOut;
};
RunClocks RunTimerClocks(uint8_t MachineKind);

// The budget of one 30 ms tick for a clock in units of 100 Hz:
// clock x 100 / 30, the remainder dropped.
constexpr uint32_t RunTimerBudget(uint32_t Clock100Hz) {
  return static_cast<uint32_t>(uint64_t{Clock100Hz} * 100 / 30);
}

// The caption of the speed box for a budget: "Speed (3.50MHz)".
std::string SpeedCaption(uint32_t Budget);

class RunPacer {
 public:
  // Seconds on a monotonic clock; tests give their own.
  using Clock = std::function<double()>;
  explicit RunPacer(Clock Now = {});

  // The machine starts (or restarts after a stop): nothing is owed yet.
  void start();
  // At a tick: the T-states the machine is owed at ClockHz for the time
  // since the last tick, plus what earlier ticks left unspent or overspent.
  // A host that stalled (a modal dialog, a slow slice) is not paid back more
  // than kMaxCatchUpTicks ticks' worth at once.
  uint32_t owed(uint64_t ClockHz);
  // What the machine really ran of it (slices end on whole instructions and
  // sound may end them early).
  void spent(uint64_t TStates);
  // Seconds since start on the pacer's clock.
  double now() const { return now_(); }

  static constexpr int kMaxCatchUpTicks = 4;

 private:
  Clock now_;
  double last_ = 0;
  double debt_ = 0;  // T-states owed and not yet run
};

}  // namespace tarn
