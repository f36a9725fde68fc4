// The emulation pages in the window: the CP/M terminal over the emulator
// screen, the pages' show, enter and exit, and the side-panel box under the
// emulator page.
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ide/CpmTerminalPage.h"
#include "ide/EmulationPages.h"
#include "ide/MachineKeys.h"
#include "ide/MainWindow.h"
#include "ide/MemoryWindows.h"

namespace tarn {

// Run wireCpmTerminal first, since cpmTerminal is dereferenced here. The handlers keep references
// to Session and bShowEmulationInSource, so both must outlive their use.
void MainWindow::wireEmulationPages(QWidget* Screen, QTabWidget* Side, EmulationSession& Session,
                                    bool& bShowEmulationInSource) {
  emulationPages = std::make_unique<EmulationPages>(model_, Screen, cpmTerminal->qelcTerminal, Side,
                                                    page(MainPage::tsEmulation2));
  EmulationPages& p = *emulationPages;
  p.ReleaseSpectrumKeys = [&Session] { ReleaseSpectrumKeys(Session); };
  p.StopShowingEmulationInSource = [&bShowEmulationInSource] { bShowEmulationInSource = false; };
  // memoryWindows is tested at each call, not at wiring, so it may still be null now.
  p.tsSourceEnter = [this] {
    if (memoryWindows) memoryWindows->tsSourceEnter();
  };
  p.tsSourceExit = [this] {
    if (memoryWindows) memoryWindows->tsSourceExit();
  };
  auto* panelRow = new QHBoxLayout;
  panelRow->addWidget(p.cbEmulatorPanelVisible);
  panelRow->addWidget(p.btnToggleEmulatorPanel);
  panelRow->addStretch(1);
  // The page's layout takes ownership of the row, and the stretch keeps the box and button at its
  // left.
  pageLayout(MainPage::tsEmulation)->addLayout(panelRow);
  auto* toggle = new QAction("Toggle &Emulator Panel", pcMainApp);
  toggle->setObjectName("mnuToggleEmulatorPanel");
  connect(toggle, &QAction::triggered, this,
          [this] { emulationPages->btnToggleEmulatorPanelClick(); });
  pcMainApp->addAction(toggle);
  // The index is ignored and the page asked for again, then reduced to three cases: moving to
  // tsOptions, for instance, reports Other. The page already showing at this point is not
  // reported.
  connect(pcMainApp, &QTabWidget::currentChanged, this, [this](int) {
    const MainPage now = activePage();
    emulationPages->pageChanged(now == MainPage::tsEmulation    ? EmulationPages::Page::Emulation
                                : now == MainPage::tsEmulation2 ? EmulationPages::Page::Emulation2
                                                                : EmulationPages::Page::Other);
  });
}

// Before wireEmulationPages has run a layout request is dropped, not kept for later.
void MainWindow::EmulatorPanelLayout(EmulatorPanel Layout) {
  if (emulationPages) emulationPages->EmulatorPanelLayout(Layout);
}

}  // namespace tarn
