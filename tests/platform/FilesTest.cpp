#include "platform/Files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSizeLimit.h"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarn-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(FilesTest, WholeFileRoundTripAndReplace) {
  const std::vector<uint8_t> bytes = {0, 1, 0x80, 0xff};
  ASSERT_TRUE(writeWholeFile(dir_ + "a.bin", bytes));
  EXPECT_EQ(readWholeFile(dir_ + "a.bin"), bytes);
  ASSERT_TRUE(writeWholeFile(dir_ + "a.bin", std::string_view("xy")));
  EXPECT_EQ(readWholeFile(dir_ + "a.bin"), (std::vector<uint8_t>{'x', 'y'}));

  ASSERT_TRUE(writeWholeFile(dir_ + "b.bin", std::string_view("old")));
  EXPECT_TRUE(copyFile(dir_ + "a.bin", dir_ + "b.bin"));
  EXPECT_EQ(readWholeFile(dir_ + "b.bin"), (std::vector<uint8_t>{'x', 'y'}));
  EXPECT_TRUE(renameFile(dir_ + "b.bin", dir_ + "c.bin"));
  EXPECT_FALSE(fileExists(dir_ + "b.bin"));
  EXPECT_TRUE(deleteFile(dir_ + "c.bin"));
  EXPECT_FALSE(deleteFile(dir_ + "c.bin"));
}

TEST_F(FilesTest, FoldersAreNotFiles) {
  EXPECT_TRUE(createFolders(dir_ + "x/y"));
  EXPECT_TRUE(folderExists(dir_ + "x/y"));
  EXPECT_FALSE(fileExists(dir_ + "x/y"));
  EXPECT_FALSE(readWholeFile(dir_ + "x/y").has_value());
  EXPECT_FALSE(readWholeFile(dir_ + "none").has_value());
  EXPECT_FALSE(writeWholeFile(dir_ + "none/z.bin", std::string_view("z")));
  EXPECT_FALSE(copyFile(dir_ + "none", dir_ + "z"));
}

// Every file in the test folder, so that a left-over temporary shows.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileAndNoOther) {
  const std::vector<uint8_t> good = {1, 2, 3};
  ASSERT_TRUE(writeWholeFile(dir_ + "out.bin", good));
  {
    const tarn::testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(writeWholeFile(dir_ + "out.bin", std::vector<uint8_t>(10000, 0xAA)));
    EXPECT_FALSE(writeWholeFile(dir_ + "new.bin", std::vector<uint8_t>(10000, 0xAA)));
    EXPECT_FALSE(writeIntoFile(dir_ + "out.bin", 8000, good));
  }
  EXPECT_EQ(readWholeFile(dir_ + "out.bin"), good);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"out.bin"});
  // A folder in the file's place, and a missing folder.
  ASSERT_TRUE(createFolders(dir_ + "taken"));
  EXPECT_FALSE(writeWholeFile(dir_ + "taken", good));
  EXPECT_FALSE(writeWholeFile(dir_ + "none/z.bin", good));
  EXPECT_FALSE(writeIntoFile(dir_ + "missing.bin", 0, good));
  EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"out.bin", "taken"}));
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissionsAndItsLink) {
  ASSERT_TRUE(writeWholeFile(dir_ + "real.bin", std::string_view("old")));
  fs::permissions(dir_ + "real.bin", fs::perms(0640));
  fs::create_symlink("real.bin", dir_ + "link.bin");
  ASSERT_TRUE(writeWholeFile(dir_ + "link.bin", std::string_view("new")));
  EXPECT_TRUE(fs::is_symlink(dir_ + "link.bin"));
  EXPECT_EQ(readWholeFile(dir_ + "real.bin"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(fs::status(dir_ + "real.bin").permissions(), fs::perms(0640));
  // Into the file: the bytes around stay, and past the end it grows.
  ASSERT_TRUE(writeIntoFile(dir_ + "link.bin", 1, std::vector<uint8_t>{'o'}));
  ASSERT_TRUE(writeIntoFile(dir_ + "real.bin", 5, std::vector<uint8_t>{'!'}));
  EXPECT_EQ(readWholeFile(dir_ + "real.bin"), (std::vector<uint8_t>{'n', 'o', 'w', 0, 0, '!'}));
  EXPECT_EQ(fs::status(dir_ + "real.bin").permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(dir_ + "link.bin"));
}

}  // namespace
}  // namespace tarn::platform
