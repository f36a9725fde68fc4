/*
 * Paces the machine through a running debt of T-states, and supplies the clock table and speed
 * caption. Each tick should call owed, run the machine, then report to spent what really ran;
 * without that report the same debt would be handed out again. A negative debt carries an overrun
 * into the next tick.
 */
#include "ide/RunTimer.h"

#include <chrono>
#include <cstdio>

#include "memory/Machine.h"

namespace tarn {

RunClocks RunTimerClocks(uint8_t MachineKind) {
  switch (MachineKind) {
    case kMachineCPM:
    case kMachineNascom2:
    case kMachineMembership:
      return {40000, 500000};
    case kMachineOstrel:
      return {25000, 800000};
    case kMachineBattle:
      return {40000, 40000};
    case kMachineNubrin:
      return {400000, 500000};
    case kMachineMorvo:
      return {60000, 100000};
    default:
      return {35000, 150000};
  }
}

std::string SpeedCaption(uint32_t Budget) {
  char text[48];
  // A budget covers a thirtieth of a second: 116666 x 30 is 3499980 Hz, shown as 3.50MHz.
  std::snprintf(text, sizeof text, "Speed (%3.2fMHz)", static_cast<double>(Budget) * 30 / 1e6);
  return text;
}

namespace {
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RunPacer::RunPacer(Clock Now) : now_(Now ? std::move(Now) : Clock(steadySeconds)) {
  last_ = now_();
}

void RunPacer::start() {
  last_ = now_();
  debt_ = 0;
}

uint32_t RunPacer::owed(uint64_t ClockHz) {
  const double t = now_();
  double elapsed = t - last_;
  last_ = t;
  if (elapsed < 0) elapsed = 0;
  debt_ += elapsed * static_cast<double>(ClockHz);
  // At 3.5 MHz this is 3500000 x 30 / 1000 x 4 = 420000 T-states, or 120 ms.
  const double cap = static_cast<double>(ClockHz) * kRunTimerIntervalMs / 1000.0 * kMaxCatchUpTicks;
  if (debt_ > cap) debt_ = cap;
  // Also catches a negative debt, which must not reach the unsigned cast.
  if (debt_ < 1) return 0;
  return static_cast<uint32_t>(debt_);
}

void RunPacer::spent(uint64_t TStates) {
  debt_ -= static_cast<double>(TStates);
}

}  // namespace tarn
