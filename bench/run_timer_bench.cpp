// The run timer at "Normal" on a 48K: frames per second of emulated time
// against the wall clock over 10 s, paced by elapsed time as the window runs
// it; beside it the reference of the same 10 s with a fixed budget per tick
// (the tick-counting pacing), both under the same Qt event loop.
//
//   run_timer_bench [SECONDS]
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "emulation/core/EmulatorDriver.h"
#include "emulation/machines/MachineSet.h"
#include "ide/AssemblyArea.h"
#include "ide/EmulationSession.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"
#include "ide/RegisterPanel.h"
#include "ide/RunControl.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "window/LocalWindow.h"

namespace tarn {
namespace {

class BenchWindow : public LocalWindow, public EmulatorHost {
 public:
  RunControl* run = nullptr;
  void EmulatorStop() override {
    if (run) run->EmulatorStop();
    if (stop_) stop_();
  }
  void EmulationMsg(const std::string& Text) override {
    std::fprintf(stderr, "%s\n", Text.c_str());
  }
  void ShowMessage(const std::string& Text) override { std::fprintf(stderr, "%s\n", Text.c_str()); }
  HostPage mainPage() const override { return HostPage::Emulation; }
  void showMainPage(HostPage) override {}
  TQelEditor* editorOf(int) override { return nullptr; }
  void showSourceTab(int) override {}
  TQelEditor* activeEditor() override { return nullptr; }
};

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int run(int argc, char** argv) {
  const double span = argc > 1 ? std::atof(argv[1]) : 10.0;
  QApplication app(argc, argv);
  BenchWindow window;
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModel48K(i) && !IsModelULAPlus(i)) window.model().combMachineType = i;
  window.setMainSource("bench.asm", {"        org 32768", "start:  ei", "again:  inc hl",
                                     "        ld a,(hl)", "        jr again", "Tarn_PC equ start"});
  EmulationSession session(window);
  EmulatorArea area(window.model(), window.sources(), session.memory(), session.machines(), window);
  RegisterPanel panel(window.model(), window.sources(), session.registers(), session.memory(),
                      session.machines(), area, window);
  RunControl control(window.model(), session.registers(), session.memory(), session.machines(),
                     area, panel, window);
  window.run = &control;
  window.setStopHandler([&] { session.registers().Z80_ClearRunning(); });
  session.powerOn();
  // The window's assembly driver over the session.
  AssemblyEngine assembler(window, session.assembly(), session.memory());
  assembler.area().hooks.Emulator_AfterAssembly = [&] { session.afterAssembly(); };
  assembler.AssBTNClick();
  if (!assembler.area().LastAssemblyResult()) {
    std::fprintf(stderr, "run_timer_bench: the bench program does not assemble\n");
    return 1;
  }
  Emulator& emu = session.emulator();
  const auto frames = [&] { return emu.State.Counters.FrameCount; };
  const double ideal = 3500000.0 / 69888.0;

  // The window's pacing.
  control.EmulatorStartInTab();
  const auto f0 = frames();
  const double t0 = seconds();
  QTimer::singleShot(static_cast<int>(span * 1000), &app, [&] { app.quit(); });
  app.exec();
  const double paced = (frames() - f0) / (seconds() - t0);
  control.EmulatorStop();

  // The reference: one fixed budget per 30 ms tick, however late it comes.
  QTimer fixed;
  fixed.setInterval(30);
  fixed.setTimerType(Qt::PreciseTimer);
  QObject::connect(&fixed, &QTimer::timeout,
                   [&] { emu.Emulator_Execute(RunTimerBudget(35000), 0, false); });
  session.registers().Z80_SetRunning();
  const auto f1 = frames();
  const double t1 = seconds();
  fixed.start();
  QTimer::singleShot(static_cast<int>(span * 1000), &app, [&] { app.quit(); });
  app.exec();
  const double counted = (frames() - f1) / (seconds() - t1);
  fixed.stop();

  // Flat Out: as fast as the host allows, in slices of at most 20 ms; the
  // longest gap between two timer events shows how long input would wait.
  control.rbSpeedFlatOut = true;
  control.EmulatorStartInTab();
  QTimer probe;
  probe.setInterval(5);
  double last = seconds(), worst = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const double now = seconds();
    if (now - last > worst) worst = now - last;
    last = now;
  });
  probe.start();
  const uint64_t s2 = session.registers().TotalTStates;
  const double t2 = seconds();
  QTimer::singleShot(static_cast<int>(span * 1000), &app, [&] { app.quit(); });
  app.exec();
  const double flatMHz = (session.registers().TotalTStates - s2) / (seconds() - t2) / 1e6;
  probe.stop();
  control.EmulatorStop();

  std::printf(
      "48K at Normal over %.0f s: %.3f frames/s paced by elapsed time (%.3f%% off "
      "the 48K's %.3f, %.3f%% off 50)\n",
      span, paced, (paced / ideal - 1) * 100, ideal, (paced / 50 - 1) * 100);
  std::printf(
      "reference, a fixed budget per tick: %.3f frames/s (%.3f%% off %.3f); ratio "
      "paced/reference %.4f\n",
      counted, (counted / ideal - 1) * 100, ideal, paced / counted);
  std::printf(
      "Flat Out: %.1f MHz (%.1f x the Normal clock), longest wait of a 5 ms timer "
      "event %.1f ms\n",
      flatMHz, flatMHz / 3.5, worst * 1000);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
