// Run control's window timers.
#include <QTimer>

#include "ide/RunControl.h"

namespace tarn {

// Both QTimer references are bound to heap objects made in this list, and runTimer_ and
// startTimer_ take the addresses of those same objects.
RunControl::RunControl(WindowModel& Model, Z80Registers& Registers, MemoryImage& Memory,
                       MachineSet& Machines, EmulatorArea& Emulator, RegisterPanel& Panel,
                       EmulatorHost& Host, RunPacer::Clock Now)
    : RunTimer(*new QTimer),
      StartEmulationTmr(*new QTimer),
      model_(Model),
      regs_(Registers),
      memory_(Memory),
      machines_(Machines),
      emulator_(Emulator),
      panel_(Panel),
      host_(Host),
      pacer_(std::move(Now)),
      runTimer_(&RunTimer),
      startTimer_(&StartEmulationTmr) {
  RunTimer.setInterval(kRunTimerIntervalMs);
  // A coarse timer may drift by about 5% of its interval, so the precise type is asked for.
  RunTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&RunTimer, &QTimer::timeout, [this] { RunTimerTimer(); });
  // Fires once, 300 ms after the latest start; starting it again while it waits begins the wait
  // anew.
  StartEmulationTmr.setInterval(300);
  StartEmulationTmr.setSingleShot(true);
  QObject::connect(&StartEmulationTmr, &QTimer::timeout, [this] { StartEmulationTmrTimer(); });
}

RunControl::~RunControl() = default;

// There is no separate running flag: stopping RunTimer is what makes this false.
bool RunControl::running() const {
  return RunTimer.isActive();
}

void RunControl::startTimer(QTimer& T) {
  T.start();
}

void RunControl::stopTimer(QTimer& T) {
  T.stop();
}

}  // namespace tarn
