// Memory windows and the code-window hex panels through the main window: a
// hide-while-editing window follows the main pages, the panels take the
// editor font when asked, and a breakpoint program sets a panel's address.
#include <QScrollBar>

#include "FrontPanelsWindowRig.h"
#include "ide/CodeWindowPage.h"
#include "ide/EmulationSession.h"
#include "ide/MemoryWindows.h"
#include "ide/StartupAreas.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using MemoryWindowsWindowTest = PanelsWindowFixture;

constexpr int kCpmItem = 5;

TEST_F(MemoryWindowsWindowTest, HideOnEditWindowFollowsThePages) {
  window->model().cbUseEditorFontInMemoryPanels = true;
  window->model().EditorFontName = "Tarn Test Mono";
  assemble(
      "        org 8000h\n"
      "table:  db 1,2,3,4\n"
      "        TARNMEM table,\"edit\",16,1,1,1\n"
      "        TARNMEM table,\"shown\"\n");
  MemoryForm* edit = window->memoryWindows->form(0);
  MemoryForm* shown = window->memoryWindows->form(1);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(edit->qelHC1()->Font().family(), "Tarn Test Mono");

  struct Step {
    MainPage page;
    bool visible;
  } steps[] = {{MainPage::tsSource, false},   {MainPage::tsEmulation, true},
               {MainPage::tsSource, false},   {MainPage::tsEmulation2, true},
               {MainPage::tsEmulation, true}, {MainPage::tsNotes, false},
               {MainPage::tsTarnCode, false}, {MainPage::tsEmulation2, true}};
  for (const Step& s : steps) {
    window->showPage(s.page);
    EXPECT_EQ(edit->isVisible(), s.visible) << static_cast<int>(s.page);
    EXPECT_TRUE(shown->isVisible()) << static_cast<int>(s.page);
  }
}

TEST_F(MemoryWindowsWindowTest, CodePanelsTakeSettingsFontAndBreakpointAddress) {
  CodeWindowPage* code =
      window->page(MainPage::tsTarnCode)->findChild<CodeWindowPage*>("CodeWindowPage");
  ASSERT_NE(code, nullptr);
  QelHexPanelModel& lhs = code->qelhpCodeWinLHS->model();
  QelHexPanelModel& rhs = code->qelhpCodeWinRHS->model();

  // The row width and columns of each panel's settings.
  WindowModel& m = window->model();
  m.jceHexPanelLHS_BPL = 8.0;
  m.cbHexPanelLHS_Text = false;
  m.jceHexPanelRHS_BPL = 32.0;
  m.cbHexPanelRHS_Address = false;
  window->session->editorOptions.jceHexPanelLHS_BPLChange();
  EXPECT_EQ(lhs.DataBytesPerLine(), 8u);
  EXPECT_FALSE(lhs.bShowText());
  EXPECT_TRUE(lhs.bShowAddr());
  EXPECT_EQ(rhs.DataBytesPerLine(), 32u);
  EXPECT_FALSE(rhs.bShowAddr());
  code->sbCodeWindowLHS->setValue(100);
  EXPECT_EQ(lhs.DataStartAddr(), 800u);

  // The editor font reaches the panels only while they are to take it.
  window->session->editorOptions.SetEditorFont("Tarn Test Mono", 12);
  EXPECT_NE(code->qelhpCodeWinLHS->Font().family(), "Tarn Test Mono");
  m.cbUseEditorFontInMemoryPanels = true;
  window->session->editorOptions.SetEditorFont("Tarn Test Mono", 12);
  EXPECT_EQ(code->qelhpCodeWinRHS->Font().family(), "Tarn Test Mono");

  // A breakpoint program points the right panel at 1234h; panel 2 is none.
  m.eCPM_Path = (dir / "drive.bin").string();
  select(kCpmItem);
  assemble(
      "        TARNDATABREAKPOINT 1,\"tarndisplayaddr(1, 1, $1234), tarndisplayaddr(1, 2, "
      "$4321), 0\",8001h\n"
      "        org 8000h\n"
      "start:  nop\n"
      "        nop\n"
      "        nop\n"
      "        halt\n"
      "Tarn_PC equ start\n");
  const uint32_t left = lhs.DataStartAddr();
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(session().registers().PC, 0x8003);
  EXPECT_EQ(rhs.DataStartAddr(), 0x1234u);
  EXPECT_EQ(lhs.DataStartAddr(), left);
}

}  // namespace
}  // namespace tarn
