// A writer that fails part-way, as on a full disk, leaves the good file of
// that name as it was and no file of its own: every output directive, through
// the queue that the Assemble button writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/WriterTestSupport.h"
#include "platform/FileSizeLimit.h"

namespace tarn {
namespace {

class FailedWritesTest : public WriterFixture {
 protected:
  FailedWritesTest() {
    window.model().combMachineType = 0;  // the 48K, for the snapshot and the tape
    sharedImage().MachineKind = kMachine48K;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir()))
      v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(FailedWritesTest, AFullDiskLeavesEveryOldFileAsItWas) {
  const std::vector<std::pair<std::string, std::string>> outputs = {
      {"a.bin", "output_bin \"%\",$8000,$3000"},
      {"b.bin", "output_bin \"%\",$8000,$3000,$2000"},  // into the file
      {"a.txt", "output_hex \"%\",$8000,$3000"},
      {"a.hex", "output_intel \"%\",$8000,$3000"},
      {"a.s19", "output_srec \"%\",$8000,$3000"},
      {"a.asm", "output_db \"%\",$8000,$3000"},
      {"b.asm", "output_dh \"%\",$8000,$3000"},
      {"a.h", "output_c \"%\",\"G\",\"A\",\"\",$8000,$3000"},
      {"a.sna", "output_sna \"%\",$FF00,$8000"},
      {"a.tap", "output_tap \"%\",\"t\",\"\",$8000,$3000"},
      {"a.tzx", "output_tzx \"%\",\"t\",\"\",$8000,$3000"},
  };
  std::vector<std::string> src = {" org $8000", " ds $3000,$55"};
  for (const auto& [file, directive] : outputs) {
    ASSERT_TRUE(platform::writeWholeFile(path(file), std::string_view("the good " + file)));
    std::string line = " " + directive;
    line.replace(line.find('%'), 1, path(file));
    src.push_back(line);
  }
  ASSERT_TRUE(assemble(src)) << ::testing::PrintToString(log());
  const std::vector<std::string> before = names();
  {
    const testing::FileSizeLimit limit(4096);
    OutputContext ctx(*assembly);
    EXPECT_FALSE(WriteAllOutputFiles(ctx));
  }
  for (const auto& [file, directive] : outputs) {
    SCOPED_TRACE(directive);
    EXPECT_EQ(text(file), "the good " + file);
    EXPECT_TRUE(logHas("Output file \"" + path(file) + "\" not written"));
  }
  EXPECT_EQ(names(), before);
}

}  // namespace
}  // namespace tarn
