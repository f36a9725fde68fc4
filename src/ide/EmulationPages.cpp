/*
 * Keeps the emulation pages' widgets, focus and callbacks in step with the page shown and the
 * machine chosen. The constructor builds the side-panel controls and, given both a screen and a
 * terminal, moves the terminal onto a hidden panel over the screen. EmulatorPanelLayout then shows
 * or hides that panel, while an event filter refits it when the screen is resized. pageChanged
 * remembers the current page and runs the exit, show and enter steps in that order.
 */
#include "ide/EmulationPages.h"

#include <QCheckBox>
#include <QEvent>
#include <QPalette>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "ide/QelConsole.h"
#include "memory/Machine.h"
#include "window/WindowModel.h"

namespace tarn {

EmulationPages::EmulationPages(WindowModel& Model, QWidget* Screen, QelConsole* Terminal,
                               QWidget* SidePanel, QWidget* Emulation2)
    : model_(Model),
      screen_(Screen),
      terminal_(Terminal),
      sidePanel_(SidePanel),
      emulation2_(Emulation2) {
  cbEmulatorPanelVisible = new QCheckBox("Show Emulator side-panel");
  cbEmulatorPanelVisible->setObjectName("cbEmulatorPanelVisible");
  // Set before the signal is connected, so construction does not run the handler; the side panel
  // itself is first adjusted by a toggle or by settingsRead.
  cbEmulatorPanelVisible->setChecked(model_.cbEmulatorPanelVisible);
  QObject::connect(cbEmulatorPanelVisible, &QCheckBox::toggled, this, [this](bool on) {
    model_.cbEmulatorPanelVisible = on;
    cbEmulatorPanelVisibleClick();
  });
  btnToggleEmulatorPanel = new QPushButton("Toggle Emulator Panel");
  btnToggleEmulatorPanel->setObjectName("btnToggleEmulatorPanel");
  QObject::connect(btnToggleEmulatorPanel, &QPushButton::clicked, this,
                   [this] { btnToggleEmulatorPanelClick(); });
  if (screen_ && terminal_) {
    // The terminal keeps its cell grid's size; the panel behind it hides
    // the picture in the terminal's background colour.
    pTerminalPanel = new QWidget(screen_);
    pTerminalPanel->setObjectName("pTerminalPanel");
    pTerminalPanel->setAutoFillBackground(true);
    pTerminalPanel->hide();
    terminal_->setParent(pTerminalPanel);
    // Changing the parent hides a widget, so it must be shown again; it still appears only once
    // its panel does.
    terminal_->show();
    screen_->installEventFilter(this);
    coverScreen();
  }
}

// Fits the panel to the screen and centres the terminal: 560 x 400 in a 640 x 480 screen lands at
// 40, 40. A terminal 800 wide would start at -80, so it is held at 0 and loses its right edge
// rather than its first columns.
void EmulationPages::coverScreen() {
  pTerminalPanel->setGeometry(screen_->rect());
  QRect r = terminal_->rect();
  r.moveCenter(pTerminalPanel->rect().center());
  terminal_->move(std::max(0, r.left()), std::max(0, r.top()));
}

bool EmulationPages::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == screen_ && E->type() == QEvent::Resize) coverScreen();
  // False lets the screen go on to handle its own event.
  return false;
}

void EmulationPages::EmulatorPanelLayout(EmulatorPanel Layout) {
  if (!terminal_) return;
  // The front-panel machines leave the screen as it is.
  if (EmulatorPanelScreenSize(Layout).Width < 0) return;
  if (Layout == EmulatorPanel::Terminal) {
    QPalette p = pTerminalPanel->palette();
    p.setColor(QPalette::Window, qColorOf(terminal_->model().clNormalBackground()));
    pTerminalPanel->setPalette(p);
    // Fitted again here because the event filter notices the screen's resizes but not a change in
    // the terminal's own size.
    coverScreen();
    pTerminalPanel->show();
    pTerminalPanel->raise();
  } else {
    pTerminalPanel->hide();
  }
}

bool EmulationPages::TerminalShown() const {
  // isHidden tells whether the panel itself was hidden; isVisible would also be false whenever the
  // page around it is not showing.
  return pTerminalPanel && !pTerminalPanel->isHidden();
}

void EmulationPages::tsEmulationShow() {
  if (StopShowingEmulationInSource) StopShowingEmulationInSource();
  if (IsModelCPM(model_) && TerminalShown())
    terminal_->setFocus(Qt::OtherFocusReason);
  else if (screen_)
    screen_->setFocus(Qt::OtherFocusReason);
}

void EmulationPages::tsEmulation2Show() {
  if (StopShowingEmulationInSource) StopShowingEmulationInSource();
  // Any other machine leaves the name null, and the focus then stays where it is.
  const char* name = IsModelOstrel(model_)       ? "pHomebrewScreen"
                     : IsModelMembership(model_) ? "qelCMembership"
                                                 : nullptr;
  if (!name || !emulation2_) return;
  if (auto* w = emulation2_->findChild<QWidget*>(name)) w->setFocus(Qt::OtherFocusReason);
}

void EmulationPages::tsEmulationEnter() {
  if (ReleaseSpectrumKeys) ReleaseSpectrumKeys();
  if (tsSourceExit) tsSourceExit();
}

void EmulationPages::tsEmulationExit() {
  if (tsSourceEnter) tsSourceEnter();
}

void EmulationPages::cbEmulatorPanelVisibleClick() {
  if (sidePanel_) sidePanel_->setVisible(model_.cbEmulatorPanelVisible);
}

void EmulationPages::btnToggleEmulatorPanelClick() {
  // Changing the box emits toggled, whose handler stores the new state in the model and updates
  // the side panel.
  cbEmulatorPanelVisible->setChecked(!cbEmulatorPanelVisible->isChecked());
}

void EmulationPages::settingsRead() {
  cbEmulatorPanelVisible->setChecked(model_.cbEmulatorPanelVisible);
  // Called explicitly because setChecked emits nothing when the box already had that state, yet
  // the panel may still differ from it.
  cbEmulatorPanelVisibleClick();
}

// From Other to Emulation runs show and enter; from Emulation to Emulation2 runs exit, show and
// enter; back to Other runs exit alone. Repeating the current page does nothing.
void EmulationPages::pageChanged(Page Now) {
  const Page before = page_;
  page_ = Now;
  if (before == Now) return;
  if (before != Page::Other) tsEmulationExit();
  if (Now == Page::Emulation) tsEmulationShow();
  if (Now == Page::Emulation2) tsEmulation2Show();
  if (Now != Page::Other) tsEmulationEnter();
}

}  // namespace tarn
