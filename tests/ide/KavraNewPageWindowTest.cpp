// The Kavra New page in the main window: made at the first entry of its
// tab over the assembler's memory, and "Copy To Tarn" into the source tab
// "Disassembly.asm", saving or confirming before a changed tab is replaced.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "ide/KavraNewPage.h"
#include "ide/MainWindowTestSupport.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using KavraNewPageWindowTest = MainWindowFixture;

int findTab(SourceTabs& Tabs, const char* Name) {
  return Tabs.FindSourceTabName(Name);
}

std::vector<std::string> textOf(SourceEditor& E) {
  std::vector<std::string> out;
  for (int n = 1; E.View.IsValidLine(n); ++n) out.push_back(E.View.GetLineText(n));
  return out;
}

TEST_F(KavraNewPageWindowTest, CopyToTarnFillsTheDisassemblyTab) {
  const std::string main = write("main.asm", "  org 0xC000\n  call 0x1234\n  ret\n");
  window->openMainSource(main);
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  window->setPageVisible(MainPage::tsKavraNew, true);
  window->showPage(MainPage::tsKavraNew);
  ASSERT_NE(window->kavraNew, nullptr);
  KavraNewPage& page = *window->kavraNew;
  page.eKavraNewLength->setText("4");
  page.tool().options.eKavraNewLength = "4";
  page.btnKavraNewLoad->click();
  ASSERT_EQ(page.tool().jvSG_Kavra.cell(KavraNew::kCode, 0xC000 + 1), "call L1234");

  page.btnKavraNewCopyToTarn->click();
  const int tab = findTab(tabs(), kKavraNewSourceName);
  ASSERT_GE(tab, 1);
  EXPECT_EQ(window->activePage(), MainPage::tsSource);
  EXPECT_TRUE(window->sources().SourceFiles[static_cast<std::size_t>(tab)].bIsAMainFile);
  EXPECT_FALSE(tabs().bEditorModified(tab));
  const std::vector<std::string> first = textOf(editor(tab));
  EXPECT_EQ(first, page.tool().KavraNewSourceLines());
  EXPECT_TRUE(dialogs->Asked.empty());

  // A changed tab: "No" to saving, then "Cancel" to replacing keeps it.
  edit(tab, "; my notes");
  dialogs->Answers = {DialogResult::No, DialogResult::Cancel};
  page.btnKavraNewCopyToTarn->click();
  EXPECT_EQ(editor(tab).View.GetLineText(1), "; my notes");
  EXPECT_EQ(dialogs->Asked.size(), 2u);
  // "No", then "Yes": replaced, never appended.
  dialogs->Answers = {DialogResult::No, DialogResult::Yes};
  page.btnKavraNewCopyToTarn->click();
  EXPECT_EQ(textOf(editor(tab)), first);
  EXPECT_EQ(findTab(tabs(), kKavraNewSourceName), tab);
  // "Yes": saved first (a file not yet on the disk through the save dialog).
  edit(tab, "; kept on disk");
  dialogs->Answers = {DialogResult::Yes};
  dialogs->FileNames = {(dir / "Disassembly.asm").string()};
  page.btnKavraNewCopyToTarn->click();
  EXPECT_EQ(read((dir / "Disassembly.asm").string()).substr(0, 14), "; kept on disk");
  EXPECT_EQ(textOf(editor(tab)), first);
}

TEST_F(KavraNewPageWindowTest, TheCloseAsksAboutUnsavedAnnotations) {
  // Never entered: nothing to ask.
  ASSERT_TRUE(window->KavraNewCheckSave);
  EXPECT_EQ(window->KavraNewCheckSave(), DialogResult::Yes);
  window->setPageVisible(MainPage::tsKavraNew, true);
  window->showPage(MainPage::tsKavraNew);
  KavraNew& tool = window->kavraNew->tool();
  EXPECT_EQ(window->KavraNewCheckSave(), DialogResult::Yes);
  EXPECT_TRUE(dialogs->Asked.empty());
  tool.jvSG_Kavra.cell(KavraNew::kComment, 0xC000 + 1) = "entry";
  tool.bKavraNewModified = true;
  tool.KavraNewFileName = (dir / "work.dfn").string();
  window->showPage(MainPage::tsSource);
  dialogs->Answers = {DialogResult::Cancel};
  EXPECT_EQ(window->KavraNewCheckSave(), DialogResult::Cancel);
  EXPECT_EQ(window->activePage(), MainPage::tsKavraNew);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0], "(KavraNew) Save changes to " + tool.KavraNewFileName + " ?");
  dialogs->Answers = {DialogResult::Yes};
  EXPECT_EQ(window->KavraNewCheckSave(), DialogResult::Yes);
  EXPECT_NE(read(tool.KavraNewFileName).find("5,C001:entry"), std::string::npos);
  EXPECT_FALSE(tool.bKavraNewModified);
}

}  // namespace
}  // namespace tarn
