// The development link in the main window: its page, its emulator side tab,
// the idle work, the after-assembly send, the settings and the e command.
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/qt/QelEditor.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/LinkWindow.h"
#include "ide/MainWindow.h"
#include "ide/SourceTabs.h"
#include "ide/SourceTabsEditor.h"
#include "ide/StartupAreas.h"

namespace tarn {

void MainWindow::wireLink() {
  if (!emulator) return;
  linkWindow = std::make_unique<LinkWindow>(*this, emulator->session);
  pageLayout(MainPage::tsTorvex)->addWidget(linkWindow->createPage(page(MainPage::tsTorvex)));
  if (emulator->pcEmulator1)
    emulator->pcEmulator1->addTab(linkWindow->createSideTab(emulator->pcEmulator1), "Torvex");
  linkWindow->SetAssembleEmuCaption = [this](const std::string& c) {
    btnAssembleEmu->setText(QString::fromStdString(c));
  };
  linkWindow->ShowSourcePage = [this] {
    showPage(MainPage::tsSource);
    QWidget* e = sourceTabs->ActiveEditor();
    if (e && e->isVisible() && e->isEnabled()) e->setFocus(Qt::OtherFocusReason);
  };
  emulator->overlay.Torvex_Idle = [this] { linkWindow->Torvex_Idle(); };
  emulator->run.Torvex_SendAssembledCode = [this] { linkWindow->sendAfterAssembly(); };

  SettingsBinding& binding = session->binding;
  binding.after("KeloPort",
                [this] { model_.jceKeloPort = LinkWindow::KeloPortDevice(model_.jceKeloPort); });
  // The settings reader opens the link port; after the console is back, so
  // that a port that fails is named below the restored lines.
  binding.after("KeloCaretY", [this] {
    linkWindow->modelToConsole();
    // Quietly: most start-ups have no link hardware plugged in; the link
    // console still names the port and the reason.
    linkWindow->TryToOpenSerialPort(model_.jceKeloPort, false);
  });
  binding.after("bChangeToTorvex", [this] { linkWindow->refreshFromModel(); });
  binding.beforeSave = [this, before = binding.beforeSave] {
    if (before) before();
    if (linkWindow) linkWindow->consoleToModel();
  };
  // The assembler writes cbThenEmulateNotTorvex back after its final pass.
  session->AfterAssemble = [this, after = session->AfterAssemble] {
    if (after) after();
    if (linkWindow) linkWindow->refreshFromModel();
  };
  linkWindow->refreshFromModel();
}

}  // namespace tarn
