// Backup cleaning on a real folder tree with symbolic links in it.
#include "ide/BackupCleaning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "window/SourceTable.h"

namespace tarn {
namespace {
namespace fs = std::filesystem;

class BackupCleaningTest : public ::testing::Test {
 protected:
  BackupCleaningTest() {
    root = fs::temp_directory_path() /
           ("tarn_backups_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    tree = root / "tree";
    touch(tree / "a" / "TarnBak" / "x.asm.1");
    touch(tree / "a" / "b" / "TarnBak" / "y.asm.1");
    touch(tree / "a" / "TarnBak" / "sub" / "z.1");
    touch(tree / "c" / "tarnbak" / "keep.1");
    touch(root / "outside" / "TarnBak" / "precious.txt");
    touch(root / "outside" / "precious.txt");
    // A link inside a backup folder, and links named like backup folders.
    fs::create_directory_symlink(root / "outside", tree / "a" / "TarnBak" / "link");
    fs::create_directory_symlink(root / "outside", tree / "c" / "TarnBak");
    fs::create_directory_symlink(root / "outside", tree / "d");
  }
  ~BackupCleaningTest() override { fs::remove_all(root); }

  static void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  void expectOutsideSurvives() {
    EXPECT_TRUE(fs::exists(root / "outside" / "precious.txt"));
    EXPECT_TRUE(fs::exists(root / "outside" / "TarnBak" / "precious.txt"));
  }

  fs::path root;
  fs::path tree;  // what is searched; "outside" lies beside it
};

TEST_F(BackupCleaningTest, SearchListsRealBackupFoldersOnlyParentsFirst) {
  std::vector<std::string> list;
  FileSearch((tree / "a").string(), list);
  FileSearch((tree / "c").string(), list);
  FileSearch((tree / "d").string(), list);  // a link: not entered
  EXPECT_EQ(list, (std::vector<std::string>{(tree / "a" / "TarnBak").string(),
                                            (tree / "a" / "b" / "TarnBak").string()}));
  // The chosen folder itself counts, once.
  list.clear();
  FileSearch((tree / "a" / "TarnBak").string() + "/", list);
  EXPECT_EQ(list, (std::vector<std::string>{(tree / "a" / "TarnBak").string()}));
}

TEST_F(BackupCleaningTest, DeleteRemovesTheTreeButNeverWhatLinksReach) {
  BackupPageModel<int> page;
  page.begin(7);
  page.search(tree.string());
  ASSERT_EQ(page.mBackupFiles.size(), 2u);
  EXPECT_EQ(page.deleteFolders(), 7);
  EXPECT_FALSE(page.visible);
  EXPECT_TRUE(page.mBackupFiles.empty());
  EXPECT_FALSE(fs::exists(tree / "a" / "TarnBak"));
  EXPECT_FALSE(fs::exists(tree / "a" / "b" / "TarnBak"));
  EXPECT_TRUE(fs::exists(tree / "c" / "tarnbak" / "keep.1"));
  EXPECT_TRUE(fs::is_symlink(tree / "c" / "TarnBak"));
  expectOutsideSurvives();

  // Asked directly, a folder of another name or a link is left alone.
  DeleteFolderTree((tree / "c" / "tarnbak").string());
  DeleteFolderTree((tree / "c" / "TarnBak").string());
  EXPECT_TRUE(fs::exists(tree / "c" / "tarnbak" / "keep.1"));
  expectOutsideSurvives();
}

TEST_F(BackupCleaningTest, CancelDeletesNothing) {
  BackupPageModel<int> page;
  page.begin(3);
  page.search(tree.string());
  EXPECT_EQ(page.cancel(), 3);
  EXPECT_TRUE(fs::exists(tree / "a" / "TarnBak" / "x.asm.1"));
}

TEST_F(BackupCleaningTest, CleanFollowsTheBackupCount) {
  SourceTable sources;
  sources.SourceFiles[0].FileName = (tree / "a" / "x.asm").string();
  sources.SourceFiles[5].FileName = (tree / "c" / "y.asm").string();  // its TarnBak is a link
  CleanSourceBackups(sources, 0);
  EXPECT_TRUE(fs::exists(tree / "a" / "TarnBak"));
  CleanSourceBackups(sources, 3);
  EXPECT_FALSE(fs::exists(tree / "a" / "TarnBak"));
  EXPECT_TRUE(fs::exists(tree / "a" / "b" / "TarnBak"));
  EXPECT_TRUE(fs::is_symlink(tree / "c" / "TarnBak"));
  expectOutsideSurvives();
}

}  // namespace
}  // namespace tarn
