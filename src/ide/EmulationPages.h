#pragma once
// What the window does around its two emulation pages: the CP/M terminal
// laid over the emulator screen while the terminal layout is chosen, the
// focus each page gives when it is shown (terminal or screen; the Ostrel's
// VDU or the Membership Card's console), what entering and leaving either
// page does, and the "Show Emulator side-panel" box over the side panel.
#include <QObject>
#include <functional>

#include "window/WindowServices.h"

class QCheckBox;
class QPushButton;
class QWidget;

namespace tarn {

class QelConsole;
struct WindowModel;

class EmulationPages : public QObject {
 public:
  enum class Page { Emulation, Emulation2, Other };

  // Screen: the emulator screen (pEmuScreen), which the terminal covers;
  // Emulation2: the second page, whose Ostrel VDU ("pHomebrewScreen") and
  // Membership console ("qelCMembership") are found there by name.
  EmulationPages(WindowModel& Model, QWidget* Screen, QelConsole* Terminal, QWidget* SidePanel,
                 QWidget* Emulation2);

  // Entering either page releases every Spectrum key and shows the memory
  // windows hidden while editing; leaving hides them again.
  std::function<void()> ReleaseSpectrumKeys;
  std::function<void()> tsSourceEnter, tsSourceExit;
  // bShowEmulationInSource := false.
  std::function<void()> StopShowingEmulationInSource;

  QCheckBox* cbEmulatorPanelVisible;    // made by the constructor, parentless until placed
  QPushButton* btnToggleEmulatorPanel;  // the same
  // Over the screen while the terminal shows, the terminal centred in it.
  QWidget* pTerminalPanel = nullptr;

  // Machine selection's panel layout: the terminal over the screen for the
  // CP/M machine, the screen itself for every layout that sizes it.
  void EmulatorPanelLayout(EmulatorPanel Layout);
  bool TerminalShown() const;

  void tsEmulationShow();
  void tsEmulation2Show();
  void tsEmulationEnter();
  void tsEmulationExit();
  void cbEmulatorPanelVisibleClick();
  // The button and the pop-up item: the box inverted, which shows or hides
  // the panel.
  void btnToggleEmulatorPanelClick();
  // The box and the panel from the model (after the settings are read).
  void settingsRead();

  // The main page became Now: the old page's exit, the new one's show and
  // enter.
  void pageChanged(Page Now);

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void coverScreen();

  WindowModel& model_;
  QWidget* screen_;
  QelConsole* terminal_;
  QWidget* sidePanel_;
  QWidget* emulation2_;
  Page page_ = Page::Other;
};

}  // namespace tarn
