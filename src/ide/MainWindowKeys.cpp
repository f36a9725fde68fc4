// The window's key events, through the PC key mapping to the machines and
// the run control's function keys.
#include <QKeyEvent>

#include "ide/EmulatorFrontEnd.h"
#include "ide/KeyMapping.h"
#include "ide/MachineKeys.h"
#include "ide/MainWindow.h"

namespace tarn {

void MainWindow::wireKeys() {
  keyMapping = std::make_unique<KeyMapping>();
  keyboard_ = std::make_unique<PcKeyboardState>();
  ConnectMachineKeys(*keyMapping, emulator->session);
  keyMapping->RunControl = [this](RunKey K) {
    RunControl& run = emulator->run;
    switch (K) {
      case RunKey::ToggleFollow:
        run.EmulatorToggleFollow();
        break;
      case RunKey::Step:
        run.EmulatorStep();
        break;
      case RunKey::Run:
        run.EmulatorRun();
        break;
      case RunKey::Stop:
        run.EmulatorStop();
        break;
      case RunKey::None:
        break;
    }
  };
}

bool MainWindow::machineKey(QKeyEvent* E, bool Down) {
  // A held key's repeats would read as release-press pairs.
  if (!keyMapping || E->isAutoRepeat()) return false;
  const int code = keyboard_->keyEvent(E->key(), E->nativeScanCode(), Down);
  KeyMapping& k = *keyMapping;
  k.EmulationPageShown = activePage() == MainPage::tsEmulation;
  k.Emulation2PageShown = activePage() == MainPage::tsEmulation2;
  k.RunTimerEnabled = emulator->run.running();
  return Down ? k.FormKeyDown(code, keyboard_->now()) : k.FormKeyUp(code, keyboard_->now());
}

void MainWindow::keyPressEvent(QKeyEvent* E) {
  if (!machineKey(E, true)) QMainWindow::keyPressEvent(E);
}

void MainWindow::keyReleaseEvent(QKeyEvent* E) {
  if (!machineKey(E, false)) QMainWindow::keyReleaseEvent(E);
}

}  // namespace tarn
