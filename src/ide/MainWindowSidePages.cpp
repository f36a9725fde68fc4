// The emulator's Timers tab and its CP/M side page: the "Import or Export
// Memory" group and the CP/M host-file writing.
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ide/CodeWindowPage.h"
#include "ide/CpmHostFiles.h"
#include "ide/EmulationSession.h"
#include "ide/EmulatorSidePages.h"
#include "ide/FileCommands.h"
#include "ide/MainWindow.h"
#include "ide/MemoryExportGroup.h"
#include "ide/MemoryWindows.h"
#include "ide/StartupAreas.h"
#include "ide/TimersPage.h"
#include "memory/Z80Registers.h"

namespace tarn {

// Without a tab widget this returns early and leaves memoryWindows unset, which the methods below
// allow for by testing it first.
void MainWindow::wireEmulatorSidePages(QTabWidget* tabs, EmulationSession& s) {
  if (!tabs) return;
  timersPage = new TimersPage(s.registers(), tabs);
  timersPage->setObjectName("tsTimers");
  tabs->addTab(timersPage, "Timers");

  auto* cpm = new QWidget(tabs);
  cpm->setObjectName("tsEPC_CPM");
  auto* layout = new QVBoxLayout(cpm);
  auto* exportGroup = new MemoryExportGroup(cpm);
  // The callbacks hold s by reference and run at a click, so the session has to outlive these
  // pages.
  exportGroup->Export = [&s](const MemoryExportFields& F) { return ExportSessionMemory(s, F); };
  exportGroup->ShowMessage = [this](const std::string& t) { ShowMessage(t); };
  auto* hostFiles = new CpmHostFiles(model_, cpm);
  hostFiles->Write = [&s](const std::vector<std::string>& Paths, const std::string& Drive) {
    return WriteSessionCpmHostFiles(s, Paths, Drive);
  };
  // fileCommands is looked up at the click, not here, so it has to be set by then. The number
  // fields travel as unparsed text.
  exportGroup->Import = [this](const MemoryExportFields& f) {
    fileCommands->btnImportClick(
        {f.eExportStart, f.eExportStride, f.eExportCount, f.eExportFN, f.cbExportAsUnitFile});
  };
  layout->addWidget(exportGroup);
  auto* saveScreen = new QPushButton("Save Screen", cpm);
  saveScreen->setObjectName("btnSaveScreen");
  connect(saveScreen, &QPushButton::clicked, this, [this] { fileCommands->btnSaveScreenClick(); });
  layout->addWidget(saveScreen, 0, Qt::AlignLeft);
  layout->addWidget(hostFiles);
  layout->addStretch(1);
  tabs->addTab(cpm, "NASCOM and CP/M Options");

  // The list is held by reference, so a later UpdateExtraFormsList sees what model_.ExtraForms
  // holds at that moment.
  memoryWindows = std::make_unique<MemoryWindows>(model_.ExtraForms, this);
  memoryWindows->Source.Memory = &s.memory();
  // A pointer to the running counter, not its value, so that byte ages are worked out against the
  // time of the fetch.
  memoryWindows->Source.TotalTStates = &s.registers().TotalTStates;
}

void MainWindow::memoryWindowsAssembled() {
  if (!memoryWindows) return;
  // The placements are read once the settings have been loaded, which is
  // after the emulator's pages were built.
  if (!placementsRead_ && session) {
    // This has to come before UpdateExtraFormsList, which uses a slot's placement just once, when
    // it creates the window. Without a session the flag stays false and the read is tried again at
    // the next call.
    memoryWindows->InitExtraFormsHandling(session->store);
    placementsRead_ = true;
  }
  memoryWindows->UpdateExtraFormsList();
  memoryWindows->UpdateMemoryWindowContents();
}

void MainWindow::memoryWindowsRefresh() {
  if (memoryWindows) memoryWindows->UpdateMemoryWindowContents();
  if (codePage) codePage->refresh(model_);
}

void MainWindow::memoryWindowsClose() {
  // Must run while the windows still exist, because their present geometry is what gets stored.
  if (memoryWindows && session) memoryWindows->CloseExtraFormsHandling(session->store);
}

}  // namespace tarn
