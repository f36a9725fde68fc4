// Profile export: the line format, and a banked 128K program exported and
// read back by Python's csv reader.
#include "ide/ProfileExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LoaderCharsAssembler.h"
#include "memory/MemoryImage.h"
#include "common/TempFolder.h"

namespace tarn {
namespace {

// Binary mode keeps CR LF pairs as they are stored, which the line-end check below depends on. A
// file that cannot be opened reads as an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProfileExportTest, LinePadsEachFieldAndQuotesTheText) {
  EXPECT_EQ(ProfileLine(4096, 1, 1234, "LD A,$01"), "4096    ,1      ,1234    ,\"LD A,$01\"");
  // A long field pushes the rest right instead of being cut.
  EXPECT_EQ(ProfileLine(2000000, 123456789, 18446744073709551615u, "NOP"),
            "2000000 ,123456789,18446744073709551615,\"NOP\"");
  // The leading blank is kept, and each quote inside the text is doubled, so a csv reader gets
  // back DEFM "A".
  EXPECT_EQ(ProfileLine(1, 2, 3, " DEFM \"A\""), "1       ,2      ,3       ,\" DEFM \"\"A\"\"\"");
}

TEST(ProfileExportTest, NothingProfiledSavesAnEmptyFile) {
  MemoryImage memory;
  const auto lines = FillProfileData(memory, nullptr);
  // A fresh image has no cell with profiled T-states, so there are no lines, and saving them
  // writes no header either.
  EXPECT_TRUE(lines.empty());
  const TempFolder folder("tarn-profile");
  const std::filesystem::path file = folder.path("empty.csv");
  std::string error;
  ASSERT_TRUE(SaveProfileData(lines, file.string(), error)) << error;
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST(ProfileExportTest, AFailedWriteSaysSo) {
  std::string error;
  EXPECT_FALSE(SaveProfileData({"x"}, "/nonexistent-folder/profile.csv", error));
  EXPECT_NE(error.find("/nonexistent-folder/profile.csv"), std::string::npos);
}

TEST(ProfileExportTest, BankedCellsOfA128KProgramReadBackAsCsv) {
  MemoryImage memory;
  TestAssembler assembler(memory, kMachine128K);
  // 0x8000 lies in bank 2; 0x1C000 is bank 3, which is not paged in.
  ASSERT_TRUE(
      assembler.assemble({" ORG 0x8000", " LD A,1", " ORG 0x1C000", " JR $", " DEFM \"A,B\""}))
      << assembler.log();
  RecordingWindow& window = assembler.window;

  // Cell indices are looked up through the memory map, since the export names cells and not the
  // 16-bit addresses the CPU sees.
  const uint32_t low = memory.MapAddressToCell(0x8000);
  const uint32_t banked = memory.MapAddressToCell(0x1C000);
  // Without this the test could pass on a cell inside the first 64K and prove nothing about banks.
  ASSERT_GT(banked, 0xFFFFu);
  memory.MemCells[low].ProfileTStates = 7;
  memory.MemCells[banked].ProfileTStates = 24;
  // JR $ takes two bytes, so the DEFM text starts at banked + 2.
  memory.MemCells[banked + 2].ProfileTStates = 3;

  // Disassembled from the bytes, then shown as the source lines.
  auto lines = FillProfileData(memory, nullptr);
  ASSERT_EQ(lines.size(), 3u);
  // The second field counts the lines from 1. With no sources given, the text comes from the
  // bytes, so the operand reads $01 and not 1.
  EXPECT_EQ(lines[0], ProfileLine(low, 1, 7, "LD A,$01"));
  // Bank 3 is disassembled as if seen at 0xC000, so the jump to itself shows $C000 although its
  // cell index is higher.
  EXPECT_EQ(lines[1], ProfileLine(banked, 2, 24, "JR $C000"));
  window.sources().SourceFiles[0].bHasEditor = true;
  lines = FillProfileData(memory, &window.sources());
  ASSERT_EQ(lines.size(), 3u);

  const TempFolder folder("tarn-profile");
  const auto& dir = folder.dir();
  const auto csvFile = dir / "profile.csv";
  const auto parsed = dir / "parsed.txt";
  std::string error;
  ASSERT_TRUE(SaveProfileData(lines, csvFile.string(), error)) << error;
  EXPECT_NE(slurp(csvFile).find("\r\n"), std::string::npos);
  // The checks above have already run by now; only the reading back needs Python.
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  // With newline='' Python hands the line ends to the csv reader untouched, and strip() removes
  // the padding that ProfileLine adds.
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "out=open(sys.argv[2],'w')\n"
      "for r in rows: out.write('|'.join(f.strip() for f in r)+'\\n')\n";
  const auto scriptFile = dir / "parse.py";
  // The temporary stream closes at the end of this statement, so the script is on disk before
  // Python starts.
  std::ofstream(scriptFile) << script;
  const std::string cmd =
      "python3 '" + scriptFile.string() + "' '" + csvFile.string() + "' '" + parsed.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(slurp(parsed), std::to_string(low) + "|1|7|LD A,1\n" + std::to_string(banked) +
                               "|2|24|JR $\n" + std::to_string(banked + 2) + "|3|3|DEFM \"A,B\"\n");
}

}  // namespace
}  // namespace tarn
