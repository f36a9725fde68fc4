#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSizeLimit.h"

#include "common/TempFolder.h"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test, public TempFolder {
 protected:
  FilesTest() : TempFolder("tarn-files") {}
};

TEST_F(FilesTest, WholeFileRoundTripAndReplace) {
  const std::vector<uint8_t> bytes = {0, 1, 0x80, 0xff};
  ASSERT_TRUE(writeWholeFile(path("a.bin"), bytes));
  EXPECT_EQ(readWholeFile(path("a.bin")), bytes);
  ASSERT_TRUE(writeWholeFile(path("a.bin"), std::string_view("xy")));
  EXPECT_EQ(readWholeFile(path("a.bin")), (std::vector<uint8_t>{'x', 'y'}));

  ASSERT_TRUE(writeWholeFile(path("b.bin"), std::string_view("old")));
  EXPECT_TRUE(copyFile(path("a.bin"), path("b.bin")));
  EXPECT_EQ(readWholeFile(path("b.bin")), (std::vector<uint8_t>{'x', 'y'}));
  EXPECT_TRUE(renameFile(path("b.bin"), path("c.bin")));
  EXPECT_FALSE(fileExists(path("b.bin")));
  EXPECT_TRUE(deleteFile(path("c.bin")));
  EXPECT_FALSE(deleteFile(path("c.bin")));
}

TEST_F(FilesTest, FoldersAreNotFiles) {
  EXPECT_TRUE(createFolders(path("x/y")));
  EXPECT_TRUE(folderExists(path("x/y")));
  EXPECT_FALSE(fileExists(path("x/y")));
  EXPECT_FALSE(readWholeFile(path("x/y")).has_value());
  EXPECT_FALSE(readWholeFile(path("none")).has_value());
  EXPECT_FALSE(writeWholeFile(path("none/z.bin"), std::string_view("z")));
  EXPECT_FALSE(copyFile(path("none"), path("z")));
}

// Every file in the test folder, so that a left-over temporary shows.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileAndNoOther) {
  const std::vector<uint8_t> good = {1, 2, 3};
  ASSERT_TRUE(writeWholeFile(path("out.bin"), good));
  {
    const tarn::testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(writeWholeFile(path("out.bin"), std::vector<uint8_t>(10000, 0xAA)));
    EXPECT_FALSE(writeWholeFile(path("new.bin"), std::vector<uint8_t>(10000, 0xAA)));
    EXPECT_FALSE(writeIntoFile(path("out.bin"), 8000, good));
  }
  EXPECT_EQ(readWholeFile(path("out.bin")), good);
  EXPECT_EQ(namesIn(dir().string()), std::vector<std::string>{"out.bin"});
  // A folder in the file's place, and a missing folder.
  ASSERT_TRUE(createFolders(path("taken")));
  EXPECT_FALSE(writeWholeFile(path("taken"), good));
  EXPECT_FALSE(writeWholeFile(path("none/z.bin"), good));
  EXPECT_FALSE(writeIntoFile(path("missing.bin"), 0, good));
  EXPECT_EQ(namesIn(dir().string()), (std::vector<std::string>{"out.bin", "taken"}));
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissionsAndItsLink) {
  ASSERT_TRUE(writeWholeFile(path("real.bin"), std::string_view("old")));
  fs::permissions(path("real.bin"), fs::perms(0640));
  fs::create_symlink("real.bin", path("link.bin"));
  ASSERT_TRUE(writeWholeFile(path("link.bin"), std::string_view("new")));
  EXPECT_TRUE(fs::is_symlink(path("link.bin")));
  EXPECT_EQ(readWholeFile(path("real.bin")), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(fs::status(path("real.bin")).permissions(), fs::perms(0640));
  // Into the file: the bytes around stay, and past the end it grows.
  ASSERT_TRUE(writeIntoFile(path("link.bin"), 1, std::vector<uint8_t>{'o'}));
  ASSERT_TRUE(writeIntoFile(path("real.bin"), 5, std::vector<uint8_t>{'!'}));
  EXPECT_EQ(readWholeFile(path("real.bin")), (std::vector<uint8_t>{'n', 'o', 'w', 0, 0, '!'}));
  EXPECT_EQ(fs::status(path("real.bin")).permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(path("link.bin")));
}

}  // namespace
}  // namespace tarn::platform
