#include "platform/Files.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/TempFolder.h"

namespace tarn::platform {
namespace {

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

}  // namespace
}  // namespace tarn::platform
