#include "platform/Files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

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

}  // namespace
}  // namespace tarn::platform
