// Assemblies run from the window: which tabs the includes open, where the
// report lines and the error marks of a failing assembly land, and the
// jump from a report line to its source line.
#include <QTabWidget>

#include "ide/FindArea.h"
#include "ide/MainWindowTestSupport.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using MainWindowAssemblyTest = MainWindowFixture;

TEST_F(MainWindowAssemblyTest, MainSourceIncludingTwoFilesOpensExactlyTheirTabs) {
  write("a.asm", "a_label: nop\n");
  write("sub/b.asm", "b_label: nop\n");
  const std::string main =
      write("main.asm", "  org 0x8000\n  include \"a.asm\"\n  include \"sub/b.asm\"\n  nop\n");
  window->openMainSource(main);
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  // A second assembly finds the same records again.
  ASSERT_TRUE(window->AssembleMainSource());
  ASSERT_EQ(tabCount(), 3);
  EXPECT_EQ(caption(0), "main.asm");
  EXPECT_EQ(caption(1), "a.asm");
  EXPECT_EQ(caption(2), "b.asm");
  EXPECT_EQ(window->sources().SourceFiles[2].FileName, (dir / "sub/b.asm").string());
  EXPECT_EQ(window->sources().SourceFiles[1].Lines, std::vector<std::string>{"a_label: nop"});
}

TEST_F(MainWindowAssemblyTest, SameFileNameInTwoFoldersStaysTwoRecordsResolvedByIndex) {
  // Each lib.asm defines its own label; the second one also has an error on
  // line 2. A lookup by tab name would have read the first file twice.
  write("x/lib.asm", "x_label: nop\n");
  write("y/lib.asm", "y_label: nop\n  ld a,\n");
  const std::string main = write(
      "main.asm", "  org 0x8000\n  include \"x/lib.asm\"\n  include \"y/lib.asm\"\n  dw y_label\n");
  window->openMainSource(main);
  EXPECT_FALSE(window->AssembleMainSource());
  ASSERT_EQ(tabCount(), 3);
  EXPECT_EQ(caption(1), "lib.asm");
  EXPECT_EQ(caption(2), "lib.asm");
  EXPECT_EQ(editor(1).View.GetErrorStr(2), "");
  EXPECT_EQ(editor(2).View.GetErrorStr(2).substr(0, 1), "E");
  // Only the one error: y_label was found, so the second file was read.
  EXPECT_EQ(window->model().L_Errors, "1") << window->model().mDebugMemo.text();
}

TEST_F(MainWindowAssemblyTest, ReportLinesAndMarksOfAFailingAssemblyLandOnTheRightTabAndLine) {
  write("lib.asm", "  nop\n  nop\n  ld q,1\n");
  const std::string main = write("main.asm", "  org 0x8000\n  include \"lib.asm\"\n  jp nowhere\n");
  window->openMainSource(main);
  EXPECT_FALSE(window->AssembleMainSource());
  ASSERT_EQ(tabCount(), 2);
  EXPECT_EQ(editor(1).View.GetErrorStr(3).substr(0, 1), "E");
  EXPECT_EQ(editor(0).View.GetErrorStr(3).substr(0, 1), "E");
  for (int line : {1, 2}) EXPECT_EQ(editor(1).View.GetErrorStr(line), "") << line;

  const Memo& log = window->model().mDebugMemo;
  std::string libLine, mainLine;
  for (const std::string& l : log.lines()) {
    if (l.rfind("\"lib.asm\":    3 ", 0) == 0) libLine = l;
    if (l.rfind("\"main.asm\":    3 ", 0) == 0) mainLine = l;
  }
  ASSERT_FALSE(libLine.empty()) << log.text();
  ASSERT_FALSE(mainLine.empty()) << log.text();

  // A click on the position part of the log line shows that tab and line.
  window->showPage(MainPage::tsNotes);
  tabs().OpenEditorLine(libLine, 3);
  EXPECT_EQ(window->activePage(), MainPage::tsSource);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 1);
  EXPECT_EQ(editor(1).View.FCurr(), 3);
  EXPECT_EQ(window->model().StatusBar1[2], "3");
}

TEST_F(MainWindowAssemblyTest, ClicksOffThePositionOfAReportLineDoNothing) {
  write("lib.asm", "  nop\n  nop\n  nop\n");
  const std::string main = write("main.asm", "  include \"lib.asm\"\n");
  window->openMainSource(main);
  ASSERT_TRUE(window->AssembleMainSource());
  const std::string line = "\"lib.asm\":    3  : Some message";
  for (const auto& [text, column] : std::vector<std::pair<std::string, int>>{
           {"lib.asm:    3 : no quote", 0},  // no leading quote
           {line, 20},                       // on the message behind the second colon
           {"\"lib.asm\"", 0},               // no position at all
           {"\"nosuch.asm\":    3 : x", 2}}) {
    tabs().pcTarn->setCurrentIndex(0);
    tabs().OpenEditorLine(text, column);
    EXPECT_EQ(tabs().pcTarn->currentIndex(), 0) << text;
  }
  tabs().OpenEditorLine(line, 12);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 1);
}

TEST_F(MainWindowAssemblyTest, ErrorJumpRunsOnToTheNextTabWithAnErrorSkippingCleanTabs) {
  write("clean.asm", "  nop\n");
  write("bad.asm", "  nop\n  nop\n  ld q,1\n");
  const std::string main =
      write("main.asm", "  include \"clean.asm\"\n  include \"bad.asm\"\n  nop\n");
  window->openMainSource(main);
  EXPECT_FALSE(window->AssembleMainSource());
  ASSERT_EQ(tabCount(), 3);
  // From the main tab, which has no error, the jump crosses clean.asm.
  window->findArea->EditorFindNextDoc(editor(0), fnrError);
  EXPECT_EQ(editor(2).View.FCurr(), 3);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 2);
  // Past the last tab nothing more happens.
  window->findArea->EditorFindNextDoc(editor(2), fnrError);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 2);
}

TEST_F(MainWindowAssemblyTest, IncludeThatDoesNotReadIsReportedAndOpensNoTab) {
  std::filesystem::create_directories(dir / "folder.asm");
  for (const char* name : {"gone.asm", "folder.asm"}) {
    const std::string main = write("main.asm", std::string("  include \"") + name + "\"\n");
    window->openMainSource(main);
    EXPECT_FALSE(window->AssembleMainSource());
    EXPECT_EQ(tabCount(), 1);
    EXPECT_NE(window->model().mDebugMemo.text().find(name), std::string::npos)
        << window->model().mDebugMemo.text();
  }
}

}  // namespace
}  // namespace tarn
