/*
 * Tests the recent-files list, which is kept in an ini file and shown as items in a menu. An
 * update stores the file as the newest entry and refreshes the menu; rebuilding the menu alone
 * reads back whatever the ini file holds, which lets some tests write that file by hand. The
 * fixture gives each test its own folder and a menu with two fixed items around the history.
 */
#include "ide/HistoryFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "window/RecordingWindow.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

class HistoryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template must be a writable array.
    char tmpl[] = "/tmp/tarn_history_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    UseMainWindowHistory(history_, dir_);
    menu_.Items = {{"Before", 0, false}, {"After", 0, false}};
    history_.setParentMenu(&menu_);
    // Position 1 puts the history between the two fixed items, so tests can see that both survive
    // a rebuild.
    history_.setPosition(1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> captions() const {
    std::vector<std::string> c;
    for (const auto& item : menu_.Items) c.push_back(item.Caption);
    return c;
  }
  int keysWritten() const {
    std::ifstream in(history_.IniFile);
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find('=') != std::string::npos) ++n;
    return n;
  }
  std::string dir_;
  RecordingWindow window_;
  THistoryMenu menu_;
  // Members are destroyed in reverse order, so the history goes before the menu and window it
  // points to.
  THistoryFiles history_{&window_};
};

TEST_F(HistoryFilesTest, NewestFirstAndReopenedFilesMoveToTheTop) {
  history_.UpdateList("a.asm");  // no folder: stored under the local path
  history_.UpdateList("/elsewhere/b.asm");
  history_.UpdateList("c.asm");
  // This is the full path of the first entry, so that entry moves up instead of appearing twice.
  // Files in the local folder show by name alone, others with their path.
  history_.UpdateList(dir_ + "/a.asm");
  EXPECT_EQ(captions(), (std::vector<std::string>{"Before", "&1 a.asm", "&2 c.asm",
                                                  "&3 /elsewhere/b.asm", "After"}));
  EXPECT_EQ(history_.Items(),
            (std::vector<std::string>{dir_ + "/a.asm", dir_ + "/c.asm", "/elsewhere/b.asm"}));
  EXPECT_EQ(history_.Count(), 3);
  std::string clicked;
  history_.OnClickHistoryItem = [&](const std::string& f) { clicked = f; };
  history_.ClickHistoryItem(3);
  EXPECT_EQ(clicked, "/elsewhere/b.asm");
}

TEST_F(HistoryFilesTest, TwentyStoredAndOneMoreWritesTwentyOneKeysShowsTwenty) {
  for (int i = 0; i < 20; ++i) history_.UpdateList("f" + std::to_string(i) + ".asm");
  EXPECT_EQ(keysWritten(), 20);
  // The file now holds 21 keys but the menu stops at 20, which with the two fixed items makes 22.
  // The oldest, f0.asm, is the one stored but not shown.
  history_.UpdateList("new.asm");
  EXPECT_EQ(keysWritten(), 21);
  EXPECT_EQ(history_.Count(), 20);
  EXPECT_EQ(menu_.Items.size(), 22u);
  EXPECT_EQ(menu_.Items[1].Caption, "&1 new.asm");
  EXPECT_EQ(menu_.Items[20].Caption, "&20 f1.asm");
  // The oldest falls off for good on the next update.
  history_.UpdateList("newer.asm");
  EXPECT_EQ(history_.Items().back(), dir_ + "/f2.asm");
}

TEST_F(HistoryFilesTest, BlankKeysMakeNoItemsAndClicksFollowTheTag) {
  // Keys 1 and 3 hold nothing but blanks. The remaining item keeps its key number 2 in caption and
  // tag, and a click must use that number, not the place in the menu.
  std::ofstream(history_.IniFile) << "[History%20Files]\n1=\n2=" << dir_ << "/x.asm\n3= \n";
  history_.UpdateParentMenu();
  ASSERT_EQ(history_.Count(), 1);
  EXPECT_EQ(menu_.Items[1].Caption, "&2 x.asm");
  EXPECT_EQ(menu_.Items[1].Tag, 2);
  std::string clicked;
  history_.OnClickHistoryItem = [&](const std::string& f) { clicked = f; };
  history_.ClickHistoryItem(2);
  EXPECT_EQ(clicked, dir_ + "/x.asm");
}

TEST_F(HistoryFilesTest, MissingFilesDropOutWhenTheyMustExist) {
  std::ofstream(dir_ + "/here.asm") << "x";
  std::ofstream(history_.IniFile) << "[History%20Files]\n1=" << dir_ << "/gone.asm\n2=" << dir_
                                  << "/here.asm\n";
  // Only here.asm was created on disk, so gone.asm must drop out; the separators then enclose the
  // single item left.
  history_.FileMustExist = true;
  history_.Separator = TSeparatorStyle::sepBoth;
  history_.ShowNumber = false;
  history_.UpdateParentMenu();
  EXPECT_EQ(captions(), (std::vector<std::string>{"Before", "-", "here.asm", "-", "After"}));
}

TEST_F(HistoryFilesTest, ErrorMessages) {
  // The menu has only two items, so 5 is refused with a message and the earlier position 1 stays.
  history_.setPosition(5);
  EXPECT_EQ(history_.Position(), 1);
  THistoryFiles detached(&window_);
  detached.UpdateParentMenu();
  EXPECT_EQ(window_.messageBoxes,
            (std::vector<std::string>{"Position out of range", "ParentMenu not assigned"}));
  detached.setParentMenu(nullptr);  // no menu: nothing to read
}

}  // namespace
}  // namespace tarn
