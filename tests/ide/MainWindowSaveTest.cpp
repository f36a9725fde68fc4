// Saving from the window: the check-save prompt with each answer at each
// point, Save As of a new source, the numbered backups of Save All, and the
// close of a window with unsaved sources.
#include <QTabWidget>
#include <algorithm>

#include "ide/MainWindowTestSupport.h"
#include "ide/SaveArea.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class MainWindowSaveTest : public MainWindowFixture {
 protected:
  // Main source and two included files, each edited on its first line.
  void openThreeModified() {
    paths = {write("main.asm", "main\n"), write("a.asm", "a\n"), write("b.asm", "b\n")};
    window->openMainSource(paths[0]);
    std::string tab;
    ASSERT_EQ(tabs().AddSource(paths[1], tab, false, false), 1);
    ASSERT_EQ(tabs().AddSource(paths[2], tab, false, false), 2);
    for (int i = 0; i < 3; ++i) edit(i, "edited");
  }
  bool saved(int i) { return read(paths[static_cast<std::size_t>(i)]).rfind("edited", 0) == 0; }
  std::vector<std::string> backupsOf(const std::string& name) {
    std::vector<std::string> found;
    const auto bak = dir / "TarnBak";
    if (!std::filesystem::exists(bak)) return found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(bak)) {
      const std::string f = e.path().filename().string();
      if (e.is_regular_file() && f.size() >= name.size() &&
          f.compare(f.size() - name.size(), name.size(), name) == 0)
        found.push_back(e.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<std::string> paths;
};

TEST_F(MainWindowSaveTest, CheckSaveStopsAtCancelWhereverItComes) {
  using R = DialogResult;
  struct Case {
    std::vector<R> answers;
    R result;
    std::size_t asked;
    std::array<bool, 3> saved;
  };
  for (const Case& c : std::vector<Case>{
           {{R::Cancel}, R::Cancel, 1, {false, false, false}},
           {{R::Yes, R::Cancel}, R::Cancel, 2, {true, false, false}},
           {{R::No, R::Yes, R::Cancel}, R::Cancel, 3, {false, true, false}},
           {{R::No, R::No, R::Yes}, R::Yes, 3, {false, false, true}},
       }) {
    SetUp();
    openThreeModified();
    dialogs->Answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(window->saveArea->TarnCheckSave(), c.result);
    EXPECT_EQ(dialogs->Asked.size(), c.asked);
    EXPECT_EQ(dialogs->Asked[0], "(Tarn) Save changes to " + paths[0] + " ?");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(saved(i), c.saved[static_cast<std::size_t>(i)]) << i;
      // A source answered No or not asked stays modified for the next prompt.
      EXPECT_EQ(tabs().bEditorModified(i), !c.saved[static_cast<std::size_t>(i)]) << i;
    }
  }
}

TEST_F(MainWindowSaveTest, YesWhoseSaveAsIsCancelledCancelsTheClose) {
  edit(0, "precious");  // the new, never saved source
  std::string tab;
  const std::string other = write("other.asm", "x\n");
  tabs().AddSource(other, tab, false, false);
  edit(1, "edited");
  dialogs->Answers = {DialogResult::Yes};
  dialogs->FileNames = {std::nullopt};
  window->show();
  EXPECT_FALSE(window->close());
  EXPECT_EQ(dialogs->Asked, (std::vector<std::string>{"(Tarn) Save the new source ?", "save:"}));
  EXPECT_TRUE(tabs().bEditorModified(0));
  EXPECT_EQ(read(other), "x\n");
}

TEST_F(MainWindowSaveTest, ASaveThatFailsIsReportedAndStopsTheClose) {
  edit(0, "precious");
  // A folder that cannot be: its name is taken by a file.
  const std::string nowhere = write("plain", "") + "/x.asm";
  dialogs->Answers = {DialogResult::Yes};
  dialogs->FileNames = {nowhere};
  EXPECT_FALSE(window->QueryClose());
  ASSERT_EQ(dialogs->Asked.size(), 3u);
  EXPECT_EQ(dialogs->Asked[2].rfind("Could not save NEWFILE.ASM", 0), 0u) << dialogs->Asked[2];
  EXPECT_TRUE(tabs().bEditorModified(0));
  EXPECT_EQ(caption(0), "NEWFILE.ASM");
}

TEST_F(MainWindowSaveTest, SaveAsOfANewSourceNamesItsTabAndTheWindow) {
  edit(0, "  nop");
  const std::string chosen = (dir / "fresh").string();
  dialogs->FileNames = {chosen};
  window->SaveClick();
  EXPECT_EQ(read(chosen + ".asm").substr(0, 5), "  nop");
  EXPECT_EQ(caption(0), "fresh.asm");
  EXPECT_EQ(window->windowTitle().toStdString(), "Tarn-ish [" + chosen + ".asm]");
  EXPECT_FALSE(tabs().bEditorModified(0));
}

TEST_F(MainWindowSaveTest, SaveOfAFileDeletedOnDiskAsksForAName) {
  const std::string path = write("main.asm", "x\n");
  window->openMainSource(path);
  std::vector<std::string> recent;
  window->saveArea->UpdateRecentList = [&](const std::string& n) { recent.push_back(n); };
  std::filesystem::remove(path);
  dialogs->FileNames = {std::nullopt};
  window->SaveClick();
  EXPECT_EQ(dialogs->Asked, std::vector<std::string>{"save:" + path});
  EXPECT_FALSE(std::filesystem::exists(path));
  // The main source goes to the recent files even when the dialog is cancelled.
  EXPECT_EQ(recent, std::vector<std::string>{path});
}

TEST_F(MainWindowSaveTest, SaveAllKeepsNineNumberedBackupsOfEveryNamedSource) {
  const std::string main = write("main.asm", "  include \"lib.asm\"\n");
  write("lib.asm", "  nop\n");
  window->openMainSource(main);
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  window->model().jceBackupCount = 9;
  for (int round = 1; round <= 11; ++round) {
    edit(0, "round " + std::to_string(round));
    window->SaveAllClick();
  }
  // Every named source, modified or not, rotates at most nine copies.
  const auto mains = backupsOf("main.asm");
  EXPECT_EQ(mains.size(), 9u);
  EXPECT_EQ(backupsOf("lib.asm").size(), 9u);
  EXPECT_EQ(read(main).substr(0, 8), "round 11");
  // The newest copy is the file as it stood before the last save.
  bool newestFound = false;
  for (const auto& m : mains) newestFound |= read(m).rfind("round 10", 0) == 0;
  EXPECT_TRUE(newestFound);
}

TEST_F(MainWindowSaveTest, SaveAllWithBackupCountZeroSavesWithoutBackups) {
  const std::string main = write("main.asm", "x\n");
  window->openMainSource(main);
  window->model().jceBackupCount = 0;
  edit(0, "edited");
  window->SaveAllClick();
  EXPECT_EQ(read(main).substr(0, 6), "edited");
  EXPECT_FALSE(std::filesystem::exists(dir / "TarnBak"));
  // Nothing modified: nothing is written at all.
  std::filesystem::remove(main);
  window->SaveAllClick();
  EXPECT_FALSE(std::filesystem::exists(main));
}

TEST_F(MainWindowSaveTest, NewAndOpenKeepTheSourcesWhenTheCheckSaveIsCancelled) {
  openThreeModified();
  dialogs->Answers = {DialogResult::Cancel, DialogResult::Cancel};
  window->New1Click();
  window->Open1Click();
  EXPECT_EQ(tabCount(), 3);
  EXPECT_EQ(dialogs->Asked.size(), 2u);  // no open dialog
  // No to every prompt: File > New leaves one empty, unnamed main tab.
  dialogs->Answers = {DialogResult::No, DialogResult::No, DialogResult::No};
  window->New1Click();
  EXPECT_EQ(tabCount(), 1);
  EXPECT_EQ(caption(0), "NEWFILE.ASM");
  EXPECT_EQ(editor(0).View.GetLineText(1), "");
  EXPECT_FALSE(saved(0));
}

TEST_F(MainWindowSaveTest, OpenLoadsTheChosenFileAsTheMainSource) {
  const std::string path = write("prog.asm", "  ld a,1\n  ret\n");
  dialogs->FileNames = {path};
  window->Open1Click();
  EXPECT_EQ(caption(0), "prog.asm");
  EXPECT_EQ(editor(0).View.GetLineText(2), "  ret");
  EXPECT_FALSE(tabs().bEditorModified(0));
  EXPECT_EQ(window->windowTitle().toStdString(), "Tarn-ish [" + path + "]");
}

}  // namespace
}  // namespace tarn
