// The window's key events, through the PC key mapping to the machines and
// the run control's function keys. The window sees every key before the
// focused control does: a key that goes no further (a machine runs with the
// Emulator page showing) still types its character into the focused
// control, as a character without its key.
#include <QApplication>
#include <QKeyEvent>

#include "ide/EmulatorFrontEnd.h"
#include "ide/KeyMapping.h"
#include "ide/MachineKeys.h"
#include "ide/MainWindow.h"
#include "memory/Machine.h"

namespace tarn {

namespace {

// The application's key events inside one window, each once: at the
// control that has the focus (or the window, when none has), or at the
// window when it was sent there directly.
class KeyPreview : public QObject {
 public:
  using Handler = std::function<bool(QKeyEvent*, bool Down)>;
  KeyPreview(QWidget* Window, Handler H)
      : QObject(Window), window_(Window), handler_(std::move(H)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    const bool down = E->type() == QEvent::KeyPress;
    if ((!down && E->type() != QEvent::KeyRelease) || forwarding_) return false;
    auto* w = qobject_cast<QWidget*>(Watched);
    if (!w || w->window() != window_) return false;
    auto* k = static_cast<QKeyEvent*>(E);
    QWidget* target = window_->focusWidget() ? window_->focusWidget() : window_;
    // The window also sees what the focused control passed up.
    const Seen seen{k, E->type(), k->key(), k->timestamp()};
    if (w != target && (w != window_ || seen == last_)) return false;
    last_ = seen;
    if (!handler_(k, down)) return false;
    if (down && !k->text().isEmpty()) {
      QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, k->modifiers(), k->text());
      forwarding_ = true;
      QApplication::sendEvent(w, &typed);
      forwarding_ = false;
    }
    return true;
  }

 private:
  struct Seen {
    const QKeyEvent* Event = nullptr;
    QEvent::Type Type = QEvent::None;
    int Key = 0;
    quint64 Time = 0;
    bool operator==(const Seen&) const = default;
  };
  QWidget* window_;
  Handler handler_;
  Seen last_;
  bool forwarding_ = false;
};

}  // namespace

void MainWindow::wireKeys() {
  keyMapping = std::make_unique<KeyMapping>();
  keyboard_ = std::make_unique<PcKeyboardState>();
  ConnectMachineKeys(*keyMapping, emulator->session, model_);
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
  new KeyPreview(this, [this](QKeyEvent* E, bool Down) { return machineKey(E, Down); });
}

bool MainWindow::machineKey(QKeyEvent* E, bool Down) {
  if (!keyMapping) return false;
  const Qt::KeyboardModifiers mods = E->modifiers();
  const int code = keyboard_->keyEvent(E->key(), E->nativeScanCode(), Down,
                                       mods & Qt::KeypadModifier, mods & Qt::ShiftModifier);
  KeyMapping& k = *keyMapping;
  k.EmulationPageShown = activePage() == MainPage::tsEmulation;
  k.Emulation2PageShown = activePage() == MainPage::tsEmulation2;
  const QWidget* focused = focusWidget();
  k.MembershipConsoleActive = focused && focused->objectName() == "qelCMembership";
  k.RunTimerEnabled = emulator->run.running();
  k.MorvoSelected = IsModelMorvo(model_);
  bool stop;
  if (E->isAutoRepeat())
    // A held key's repeats would read as release-press pairs on the
    // matrices; only the machines' key hooks repeat.
    stop = Down ? k.FormKeyRepeat(code) : k.RunTimerEnabled && k.EmulationPageShown;
  else
    stop = Down ? k.FormKeyDown(code, keyboard_->now()) : k.FormKeyUp(code, keyboard_->now());
  if (Down)
    for (const QChar c : E->text())
      if (c.unicode() < 0x100) k.FormKeyPress(static_cast<char>(c.unicode()));
  return stop;
}

void MainWindow::keyPressEvent(QKeyEvent* E) {
  QMainWindow::keyPressEvent(E);
}

void MainWindow::keyReleaseEvent(QKeyEvent* E) {
  QMainWindow::keyReleaseEvent(E);
}

}  // namespace tarn
