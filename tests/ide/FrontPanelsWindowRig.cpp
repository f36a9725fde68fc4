/*
 * Gives the panel tests a handle on the emulator behind a main window: its session, its run
 * control, machine selection, assembly and single steps. The fixture's window must exist before
 * these are called.
 */
#include "FrontPanelsWindowRig.h"

#include "ide/EmulatorFrontEnd.h"

namespace tarn {

EmulationSession& PanelsRigSession(MainWindow& Window) {
  return Window.emulator->session;
}

RunControl& PanelsRigRun(MainWindow& Window) {
  return Window.emulator->run;
}

void PanelsWindowFixture::select(int Item) {
  window->model().combMachineType = Item;
  window->emulator->run.combMachineTypeChange();
}

void PanelsWindowFixture::assemble(const std::string& Source) {
  const auto path = dir / "panels.asm";
  // The temporary stream closes at the end of this statement, so the source is on disk before the
  // window opens it.
  std::ofstream(path, std::ios::binary) << Source;
  window->openMainSource(path.string());
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
}

void PanelsWindowFixture::step() {
  window->emulator->run.EmulatorStep();
}

}  // namespace tarn
