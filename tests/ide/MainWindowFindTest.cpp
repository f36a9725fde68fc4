// Searches and jumps that cross from one source tab to the next, the error
// marks' limits, the tidy command's single undo step and the margin column.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "editor/qt/FindDlg.h"
#include "ide/FindArea.h"
#include "ide/MainWindowTestSupport.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class MainWindowFindTest : public MainWindowFixture {
 protected:
  // Three tabs: "needle" on line 1 of the first, none in the second, on
  // line 2 of the third.
  void SetUp() override {
    MainWindowFixture::SetUp();
    window->openMainSource(write("main.asm", "needle\n  nop\n"));
    std::string tab;
    tabs().AddSource(write("empty.asm", "  nop\n  nop\n"), tab, false, false);
    tabs().AddSource(write("last.asm", "  nop\n  needle\n  nop\n"), tab, false, false);
    find().RunFindDialog = [] { return true; };
    find().FindDlg->cbFindStr->setEditText("needle");
  }
  FindArea& find() { return *window->findArea; }
  void scope(TFindDlgScope S) { find().FindDlg->Scope[S]->setChecked(true); }
};

TEST_F(MainWindowFindTest, SearchRunsOnIntoTheFollowingTabsOnlyOutsideCurrentFile) {
  for (TFindDlgScope s : {fdsProjectFiles, fdsOpenFiles, fdsCurrentFile}) {
    tabs().pcTarn->setCurrentIndex(0);
    editor(2).View.MoveToXY(1, 1);
    scope(s);
    find().EditorFindRequest(editor(0));
    EXPECT_EQ(editor(0).View.FCurr(), 1);
    find().EditorFindNextDownRequest(editor(0));
    if (s == fdsCurrentFile) {
      EXPECT_EQ(tabs().pcTarn->currentIndex(), 0) << s;
      EXPECT_EQ(editor(2).View.FCurr(), 1) << s;
    } else {
      // Over the tab without a hit to line 2 of the last tab.
      EXPECT_EQ(tabs().pcTarn->currentIndex(), 2) << s;
      EXPECT_EQ(editor(2).View.FCurr(), 2) << s;
      // From the last hit on, the search stops silently after the last tab.
      find().EditorFindNextDownRequest(editor(2));
      EXPECT_EQ(tabs().pcTarn->currentIndex(), 2) << s;
    }
  }
}

TEST_F(MainWindowFindTest, FindNextUpPastTheFirstLineContinuesAtTheEndOfThePreviousTab) {
  scope(fdsOpenFiles);
  find().EditorFindRequest(editor(2));  // the hit on line 2 of the last tab
  ASSERT_EQ(editor(2).View.FCurr(), 2);
  editor(2).View.MoveToXY(1, 1);
  find().EditorFindNextUpRequest(editor(2));
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 0);
  EXPECT_EQ(editor(0).View.FCurr(), 1);
}

TEST_F(MainWindowFindTest, AHitWhileAnotherPageShowsRaisesItsTabButNotThePage) {
  scope(fdsOpenFiles);
  window->showPage(MainPage::tsNotes);
  find().EditorFindRequest(editor(2));
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 2);
  EXPECT_EQ(window->activePage(), MainPage::tsNotes);
}

TEST_F(MainWindowFindTest, SuppressedFocusKeepsTheTabUntilAContinuationClearsIt) {
  scope(fdsOpenFiles);
  tabs().FindFocusSuppressed = true;
  ASSERT_EQ(tabs().pcTarn->currentIndex(), 0);
  find().EditorFindRequest(editor(2));
  EXPECT_EQ(editor(2).View.FCurr(), 2);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 0);
  // A search that runs on from the first tab clears the flag.
  editor(0).View.MoveToXY(1, 2);
  find().EditorFindNextDownRequest(editor(0));
  EXPECT_FALSE(tabs().FindFocusSuppressed);
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 2);
}

TEST_F(MainWindowFindTest, MarksOutsideTheSourceAreDroppedAndClearingReachesEveryTab) {
  find().AddTorvexError(2, 0, 'E', "zero");
  find().AddTorvexError(2, 4, 'E', "past the end");
  find().AddTorvexError(7, 1, 'E', "no such record");
  find().AddTorvexError(2, 3, 'W', "warned");
  find().AddTorvexError(1, 1, 'E', "bad");
  EXPECT_EQ(editor(2).View.GetErrorStr(3), "Wwarned");
  for (int line : {1, 2}) EXPECT_EQ(editor(2).View.GetErrorStr(line), "");
  window->ClearEditorErrors();
  EXPECT_EQ(editor(2).View.GetErrorStr(3), "");
  EXPECT_EQ(editor(1).View.GetErrorStr(1), "");
}

TEST_F(MainWindowFindTest, TextTidyIsOneUndoStep) {
  const std::vector<std::string> before = {"label: ld a,1 ; one", " nop", "  jp label"};
  editor(1).Files.LoadTextStrings(before);
  tabs().pcTarn->setCurrentIndex(1);
  find().mnuTextTidyClick();
  bool changed = false;
  for (int n = 1; n <= 3; ++n) changed |= editor(1).View.GetLineText(n) != before[n - 1u];
  ASSERT_TRUE(changed);
  editor(1).Doc.Undo();
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(editor(1).View.GetLineText(n), before[n - 1u]);
}

TEST_F(MainWindowFindTest, MarginColumnFollowsTheTwoDataBoxes) {
  struct Case {
    bool assembly, profile;
    bool shown;
    int width;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, true, 32}, {false, true, true, 25}, {false, false, false, 25}}) {
    window->model().cbShowAssemblyData = c.assembly;
    window->model().cbShowProfileData = c.profile;
    find().cbShowAssemblyDataClick();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ((editor(i).View.FVisibleFields & FieldBit(vfUser)) != 0, c.shown);
      EXPECT_EQ(editor(i).View.FUserWidthChars, c.width);
    }
  }
}

TEST_F(MainWindowFindTest, ToggleCodeAndProfileSwapTheMarginData) {
  int refills = 0;
  find().UpdateUserFields = [&] { ++refills; };
  window->model().cbShowAssemblyData = true;
  find().cbShowAssemblyDataClick();
  find().ToggleCode1Click();  // assembly data was shown: now nothing is
  EXPECT_FALSE(window->model().cbShowAssemblyData);
  EXPECT_EQ(editor(0).View.FVisibleFields & FieldBit(vfUser), 0);
  find().ToggleProfile1Click();
  EXPECT_TRUE(window->model().cbShowProfileData);
  EXPECT_EQ(editor(0).View.FUserWidthChars, 25);
  find().ToggleCode1Click();  // on again: the profile box goes off
  EXPECT_TRUE(window->model().cbShowAssemblyData);
  EXPECT_FALSE(window->model().cbShowProfileData);
  EXPECT_EQ(editor(0).View.FUserWidthChars, 32);
  EXPECT_EQ(refills, 3);
}

}  // namespace
}  // namespace tarn
