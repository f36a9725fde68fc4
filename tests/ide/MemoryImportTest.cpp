// Memory import: stride and count, the end of the file and of the image.
#include "ide/MemoryImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "memory/MemoryImage.h"
#include "common/TempFolder.h"

namespace tarn {
namespace {
namespace fs = std::filesystem;

class MemoryImportTest : public ::testing::Test {
 protected:
  static MemoryImage& image() {
    static MemoryImage m;
    return m;
  }
  MemoryImportTest() {
    image().ResetMemoryCells(true, nullptr);
    file = folder.dir() / "two.bin";
    std::ofstream(file, std::ios::binary) << "\x11\x22";
  }
  MemoryImportResult run(const std::string& start, const std::string& stride,
                         const std::string& count) {
    return ImportMemory(image(), {start, stride, count, file.string(), false});
  }
  uint8_t at(uint32_t cell) { return image().MemCells[cell].Value; }
  TempFolder folder{"tarn-import"};
  fs::path file;
};

TEST_F(MemoryImportTest, StrideAndCountStopAtTheEndOfTheFile) {
  image().MemCells[0x4004].Value = 0x99;
  const auto r = run("4000", "2", "3");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.written, 2u);
  EXPECT_EQ(at(0x4000), 0x11);
  EXPECT_EQ(at(0x4001), 0x00);
  EXPECT_EQ(at(0x4002), 0x22);
  EXPECT_EQ(at(0x4004), 0x99);
  // A count of FFFFFFFF (a negative count) ends with the file too.
  EXPECT_EQ(run("100", "0", "FFFFFFFF").written, 2u);
  EXPECT_EQ(at(0x100), 0x22);
}

TEST_F(MemoryImportTest, BadInputIsReportedAndImportsNothing) {
  const struct {
    const char *start, *stride, *count, *says;
  } cases[] = {{"40G0", "1", "1", "start address"},
               {"4000", "", "1", "stride"},
               {"4000", "1", "100000000", "count"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const auto r = run(c.start, c.stride, c.count);
    EXPECT_EQ(r.written, 0u);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
  EXPECT_EQ(at(0x4000), 0);
  const auto missing = ImportMemory(image(), {"0", "1", "1", "/nonexistent/x.bin", false});
  EXPECT_NE(missing.error, "");
  // Ticked "Export as a unit file" and a zero count do nothing, quietly.
  EXPECT_EQ(ImportMemory(image(), {"4000", "1", "1", file.string(), true}).written, 0u);
  EXPECT_EQ(run("4000", "1", "0").error, "");
  EXPECT_EQ(at(0x4000), 0);
}

TEST_F(MemoryImportTest, StopsAtTheLastCellOfTheImage) {
  const uint32_t last = kMemCellCount - 1;
  char start[16];
  std::snprintf(start, sizeof start, "%X", last);
  auto r = run(start, "1", "2");
  EXPECT_EQ(r.written, 1u);
  EXPECT_EQ(at(last), 0x11);
  EXPECT_NE(r.error.find("ends"), std::string::npos);
  // A stride that leaps far past the image stops there too.
  r = run("0", "FFFFFFFF", "2");
  EXPECT_EQ(r.written, 1u);
  EXPECT_NE(r.error, "");
}

}  // namespace
}  // namespace tarn
