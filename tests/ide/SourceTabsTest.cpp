// The source table behind the tabs: where included names are looked for,
// finding a record again, reloading it, block files by their extension and
// the tab keys at either end.
#include <QTabWidget>

#include "editor/DocumentFiles.h"
#include "ide/MainWindowTestSupport.h"

namespace tarn {
namespace {

using SourceTabsTest = MainWindowFixture;

// CheckFilePath rewrites its argument in place. Relative names start from the folder of the main
// source, here work, so "../up.asm" climbs out to dir/up.asm with the dots already resolved.
// Backslashes become slashes and an absolute name stays as it is. None of the five files is
// written here, so the result can't depend on their existing.
TEST_F(SourceTabsTest, NamesAreLookedForBesideTheMainSource) {
  window->openMainSource(write("work/main.asm", ""));
  const std::string work = (dir / "work").string();
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"lib.asm", work + "/lib.asm"},
           {"sub/lib.asm", work + "/sub/lib.asm"},
           {"sub\\lib.asm", work + "/sub/lib.asm"},
           {"../up.asm", (dir / "up.asm").string()},
           {"/abs/x.asm", "/abs/x.asm"},
       }) {
    std::string name = in;
    tabs().CheckFilePath(name);
    EXPECT_EQ(name, out) << in;
  }
}

// The main source holds record 0, so the library becomes record 1, whether it is asked for by its
// short name or its full path. With the third argument false a known record keeps its lines; with
// true they are read again from disk.
TEST_F(SourceTabsTest, TheSameFileTwiceIsOneRecordAndReloadReadsItAgain) {
  window->openMainSource(write("main.asm", ""));
  const std::string lib = write("lib.asm", "  nop\n");
  std::string tab;
  EXPECT_EQ(tabs().AddSource("lib.asm", tab, false, false), 1);
  EXPECT_EQ(tab, "lib.asm");
  // The file changes behind the record's back, so "nop" afterwards shows a reused record and
  // "halt" a fresh read.
  write("lib.asm", "  halt\n");
  EXPECT_EQ(tabs().AddSource(lib, tab, false, false), 1);
  EXPECT_EQ(window->sources().SourceFiles[1].Lines, std::vector<std::string>{"  nop"});
  EXPECT_EQ(tabs().AddSource(lib, tab, true, false), 1);
  EXPECT_EQ(window->sources().SourceFiles[1].Lines, std::vector<std::string>{"  halt"});
  EXPECT_EQ(tabCount(), 2);
  EXPECT_FALSE(tabs().bEditorModified(1));
}

TEST_F(SourceTabsTest, QlxNamesInAnyCaseUseTheBlockFile) {
  edit(0, "  ld a,2");
  for (const char* name : {"doc.QLX", "doc2.qlx"}) {
    const std::string path = (dir / name).string();
    ASSERT_TRUE(tabs().SaveEditorFile(0, path));
    const std::string bytes = read(path);
    EXPECT_NE(bytes.find(std::string(kBlockFileSignature)), std::string::npos) << name;
    // Other text goes in before the load, so the old line can only come back from the file.
    edit(0, "changed");
    ASSERT_TRUE(tabs().LoadEditorFile(0, path));
    EXPECT_EQ(editor(0).View.GetLineText(1), "  ld a,2");
    EXPECT_FALSE(tabs().bEditorModified(0));
  }
  const std::string text = (dir / "plain.asm").string();
  ASSERT_TRUE(tabs().SaveEditorFile(0, text));
  // A name without the block extension is saved as bare text: the first eight bytes are the line
  // itself, with no signature ahead of it.
  EXPECT_EQ(read(text).substr(0, 8), "  ld a,2");
}

// Event 48 goes one tab back and 49 one tab forward. With tabs 0 to 2, 48 on tab 0 and 49 on tab 2
// change nothing; there is no wrapping round.
TEST_F(SourceTabsTest, TabKeysStopAtTheFirstAndLastTab) {
  window->openMainSource(write("main.asm", ""));
  std::string tab;
  tabs().AddSource(write("a.asm", ""), tab, false, false);
  tabs().AddSource(write("b.asm", ""), tab, false, false);
  tabs().pcTarn->setCurrentIndex(0);
  tabs().EditorToolEvent(editor(0), 48);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 0);
  tabs().EditorToolEvent(editor(0), 49);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 1);
  tabs().pcTarn->setCurrentIndex(2);
  tabs().EditorToolEvent(editor(2), 49);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 2);
  tabs().EditorToolEvent(editor(2), 48);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 1);
  // The active source is the tab on top, by its index.
  EXPECT_EQ(tabs().ActiveSourceIndex(), 1);
  // Away from the source page the answer is 0, the main source, and not the 1 of the tab chosen
  // last.
  window->showPage(MainPage::tsNotes);
  EXPECT_EQ(tabs().ActiveSourceIndex(), 0);
}

TEST_F(SourceTabsTest, InsertModeKeysShowTheModeInTheStatusBar) {
  tabs().EditorToolEvent(editor(0), 46);
  EXPECT_FALSE(tabs().InsertMode);
  EXPECT_EQ(window->model().StatusBar1[1], "over");
  tabs().EditorToolEvent(editor(0), 47);
  EXPECT_TRUE(tabs().InsertMode);
  EXPECT_EQ(window->model().StatusBar1[1], "ins");
}

}  // namespace
}  // namespace tarn
