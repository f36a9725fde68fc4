// The Config page in the main window: the handlers its options run, on a
// click and when the settings load, and the code memo of the "Tarn Code"
// page that one of them shows.
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ide/AssemblyArea.h"
#include "ide/CodeWindowPage.h"
#include "ide/ConfigPage.h"
#include "ide/FindArea.h"
#include "ide/MainWindow.h"
#include "ide/StartupAreas.h"

namespace tarn {

void MainWindow::wireConfigPage() {
  SettingsBinding& b = session->binding;
  configPage = new ConfigPage(model_, b, page(MainPage::tsConfiguration));
  pageLayout(MainPage::tsConfiguration)->addWidget(configPage, 1);

  const auto on = [&b](std::initializer_list<const char*> Names,
                       const SettingsBinding::Handler& H) {
    for (const char* n : Names) b.onChange(n, H);
  };
  on({"bEnableKavra", "bEnableKavraNew"}, [this] { cbEnableKavraClick(); });
  on({"bExtraDebuggingTab"}, [this] { cbExtraDebuggingTabClick(); });
  on({"bShowInternalDebugging", "bMouseWheelFixedLines", "bMouseWheelFraction",
      "jceMouseWheelFixedLines", "jceMouseWheelProp"},
     [this] { cbShowInternalDebuggingClick(); });
  on({"ShowAssemblyData", "ShowProfileData"}, [this] { findArea->cbShowAssemblyDataClick(); });
  on({"HexPanelLHS_BPL", "HexPanelLHS_Address", "HexPanelLHS_Text", "HexPanelRHS_BPL",
      "HexPanelRHS_Address", "HexPanelRHS_Text"},
     [this] { session->editorOptions.jceHexPanelLHS_BPLChange(); });
  on({"jceTTR_Label", "jceTTR_Instruction"},
     [this] { session->editorOptions.jceTTR_LabelChange(); });
  on({"bUseEditorFontInMemoryPanels"}, [this] {
    if (session->editorOptions.SetMemoFonts)
      session->editorOptions.SetMemoFonts(model_.EditorFontName, model_.EditorFontSize);
  });

  // The code memo holds what the last assembly planted; it is filled only
  // while the flags are shown.
  const auto codeMemo = [this](bool Fill) {
    if (!codePage || !session->hasAssembly() || !model_.cbShowCodeFlags) return;
    AssemblyArea& assembly = session->assembly();
    if (Fill) assembly.TarnShowHex();
    codePage->setCodeMemoLines(assembly.TarnHexMemo.lines());
  };
  const auto showCodeFlags = [this, codeMemo] {
    if (codePage) codePage->cbShowCodeFlagsClick(model_.cbShowCodeFlags);
    codeMemo(true);
  };
  // The warnings box shares the handler; the reports read it themselves.
  on({"bShowCodeFlags", "bShowWarningsInSource"}, showCodeFlags);
  showCodeFlags();
  connect(pcMainApp, &QTabWidget::currentChanged, this, [this, codeMemo](int) {
    if (activePage() == MainPage::tsTarnCode) codeMemo(true);
  });
  session->AfterAssemble = [codeMemo, before = std::move(session->AfterAssemble)] {
    if (before) before();
    codeMemo(false);
  };
  session->editorOptions.SetMemoFonts = [this,
                                         before = std::move(session->editorOptions.SetMemoFonts)](
                                            const std::string& Name, int Size) {
    if (before) before(Name, Size);
    if (codePage) codePage->TarnHexMemo->setFont(QFont(QString::fromStdString(Name), Size));
  };

  // The controls show what the settings read, and what is left after
  // "Clear all registry settings".
  b.afterAll = [this, before = std::move(b.afterAll)] {
    if (before) before();
    configPage->refreshFromModel();
  };
  connect(session->btnClearAllRegistrySettings, &QPushButton::clicked, configPage,
          [this] { configPage->refreshFromModel(); });
  // The first run opens on the editor options.
  session->startup.ShowNotesPage = [this, before = std::move(session->startup.ShowNotesPage)] {
    if (before) before();
    configPage->showEditorOptions();
  };
}

}  // namespace tarn
