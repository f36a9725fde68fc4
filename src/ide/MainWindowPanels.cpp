// The window's front panels, text I/O and code-window panels: the Emulator2
// page's Ostrel and Membership Card panels driven by their machines, the
// "Tarn Code" page's hex panels, and the memory windows that hide while the
// source is edited.
#include <QCheckBox>
#include <QVBoxLayout>

#include "ide/CodeWindowPage.h"
#include "ide/EmulationSession.h"
#include "ide/FrontPanelsPage.h"
#include "ide/MainWindow.h"
#include "ide/MemoryWindows.h"
#include "ide/RegisterDisplayEmu2.h"
#include "ide/RegisterPanel.h"
#include "ide/RunControl.h"
#include "ide/StartupAreas.h"
#include "memory/Z80Registers.h"

namespace tarn {

namespace {

bool isEmulationPage(MainPage P) {
  return P == MainPage::tsEmulation || P == MainPage::tsEmulation2;
}

}  // namespace

void MainWindow::wirePanels(EmulationSession& s, RunControl& run) {
  frontPanels = new FrontPanelsPage(s, page(MainPage::tsEmulation2));
  pageLayout(MainPage::tsEmulation2)->addWidget(frontPanels, 1);
  frontPanels->ostrel.EmulatorReset = [&run] { run.EmulatorReset(false); };
  frontPanels->ostrel.EmulatorRun = [&run] { run.EmulatorRun(); };
  run.HomeBrewRun = [this](bool Running) { frontPanels->ostrel.HomeBrewRun(Running); };
  run.HomeBrew_UpdateScreen = [this] { frontPanels->HomeBrew_UpdateScreen(); };
  // The VDU starts in mode 1; the panel's latches are clear and every lamp
  // is dark until the first run, step or stop.
  frontPanels->Homebrew_VDU_Setup(1);

  codePage = new CodeWindowPage(page(MainPage::tsTarnCode));
  codePage->Source.Memory = &s.memory();
  codePage->Source.TotalTStates = &s.registers().TotalTStates;
  codePage->Source.PhosphorPersistence = &model_.sbPhosphorPersistence;
  if (memoryWindows) memoryWindows->Source.PhosphorPersistence = &model_.sbPhosphorPersistence;
  pageLayout(MainPage::tsTarnCode)->addWidget(codePage, 1);

  // Every memory display reads the box at each fetch; ticking it repaints.
  auto* raw =
      new QCheckBox("Memory Display Uses Raw Virtual Addresses", page(MainPage::tsTarnCode));
  raw->setObjectName("cbMemoryDisplayUsesRawVirtualAddresses");
  raw->setChecked(model_.cbMemoryDisplayUsesRawVirtualAddresses);
  codePage->Source.RawVirtualAddresses = &model_.cbMemoryDisplayUsesRawVirtualAddresses;
  if (memoryWindows)
    memoryWindows->Source.RawVirtualAddresses = &model_.cbMemoryDisplayUsesRawVirtualAddresses;
  connect(raw, &QCheckBox::toggled, this, [this](bool on) {
    model_.cbMemoryDisplayUsesRawVirtualAddresses = on;
    memoryWindowsRefresh();
  });
  pageLayout(MainPage::tsTarnCode)->addWidget(raw);

  // The hide-while-editing memory windows hide on the source page and on
  // leaving an emulation page, and show on entering one.
  auto previous = std::make_shared<MainPage>(activePage());
  connect(pcMainApp, &QTabWidget::currentChanged, this, [this, previous](int) {
    const MainPage now = activePage();
    const MainPage before = std::exchange(*previous, now);
    if (!memoryWindows || now == before) return;
    if (now == MainPage::tsSource || (isEmulationPage(before) && !isEmulationPage(now)))
      memoryWindows->tsSourceEnter();
    if (isEmulationPage(now)) memoryWindows->tsSourceExit();
  });
}

void MainWindow::wirePanelViews(RegisterPanel& Panel, std::function<void(int, int)> ShowLine) {
  RegisterDisplayEmu2* display = frontPanels->gbRegDisplayEmu2;
  Panel.Changed = [display, &Panel, shown = std::move(Panel.Changed)] {
    if (shown) shown();
    display->refresh(Panel);
  };
  Panel.ConsolesReset = [display, reset = std::move(Panel.ConsolesReset)] {
    if (reset) reset();
    display->resetConsole();
  };
  codePage->ShowALineInAnEditor = ShowLine;
  if (memoryWindows) memoryWindows->ShowALineInAnEditor = std::move(ShowLine);
}

void MainWindow::wirePanelSettings() {
  EditorOptions& options = session->editorOptions;
  options.SetHexPanel = [this](bool Right, int BytesPerLine, bool Address, bool Text) {
    if (codePage) codePage->SetHexPanel(Right, BytesPerLine, Address, Text);
  };
  // The last of the six panel values read: both panels take all of them.
  session->binding.after("HexPanelRHS_Address",
                         [this] { session->editorOptions.jceHexPanelLHS_BPLChange(); });
  options.jceHexPanelLHS_BPLChange();

  auto editorFont = [this](QFont& F) {
    if (!model_.cbUseEditorFontInMemoryPanels) return false;
    F = QFont(QString::fromStdString(model_.EditorFontName), model_.EditorFontSize);
    F.setStyleHint(QFont::Monospace);
    return true;
  };
  if (memoryWindows) memoryWindows->EditorFont = editorFont;
  auto applyFonts = [this, editorFont] {
    QFont f;
    const bool editor = editorFont(f);
    if (codePage) codePage->setPanelFont(editor ? f : defaultCellFont(10));
    for (std::size_t i = 0; editor && memoryWindows && i < MemoryFormList::kMaxForms; ++i)
      if (MemoryForm* form = memoryWindows->form(i)) form->qelHC1()->setFont(f);
  };
  session->binding.after("bUseEditorFontInMemoryPanels", applyFonts);
  options.SetMemoFonts = [applyFonts, memos = std::move(options.SetMemoFonts)](
                             const std::string& Name, int Size) {
    if (memos) memos(Name, Size);
    applyFonts();
  };
  options.SetMemoryPanelColours = [this, others = std::move(options.SetMemoryPanelColours)](
                                      int Index, uint32_t Colour, bool Bold) {
    if (others) others(Index, Colour, Bold);
    if (memoryWindows) memoryWindows->SetMemoryPanelColours(Index, Colour);
  };
  applyFonts();
}

void MainWindow::HexPanelSetBaseAddr(int Panel, uint32_t Address) {
  if (codePage) codePage->HexPanelSetBaseAddr(Panel, Address);
}

void MainWindow::Homebrew_VDU_Setup(int Mode) {
  if (frontPanels) frontPanels->Homebrew_VDU_Setup(Mode);
}

void MainWindow::MembershipDrive7Seg(int Position, uint8_t Value) {
  if (frontPanels) frontPanels->MembershipDrive7Seg(Position, Value);
}

void MainWindow::qelCMembership_WriteChar(uint8_t Ch) {
  if (frontPanels) frontPanels->qelCMembership_WriteChar(Ch);
}

}  // namespace tarn
