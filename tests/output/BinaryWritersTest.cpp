// Binary, insert, Intel HEX, S-record and hex-text outputs: the exact
// records, the extended addresses of ranges past 64 KB and 16 MB, independent
// readers agreeing on the bytes, and the hex import reading every form back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/ImportServices.h"
#include "output/WriterTestSupport.h"

namespace tarn {
namespace {

// Every record's bytes, checksum included, add up to 0 (Intel) or 0xFF
// (S-records) modulo 256.
uint8_t recordSum(const std::string& line, std::size_t from) {
  // Callers pass the index of the first hex digit after the record mark: 1 skips ":", 2 skips "S"
  // and the type digit. For ":00000001FF" the pairs give 0+0+0+1+0xFF = 0x100, which wraps to 0 in
  // the uint8_t.
  uint8_t sum = 0;
  // The i + 1 bound keeps substr on whole digit pairs, so an odd digit at the end is left out of
  // the sum and an empty line gives 0.
  for (std::size_t i = from; i + 1 < line.size(); i += 2)
    sum = static_cast<uint8_t>(sum + std::stoul(line.substr(i, 2), nullptr, 16));
  return sum;
}

// Lines compared one by one; an expected line ending in "*" is a prefix.
void expectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  // The size check must come first because got is indexed by want's positions below. ASSERT leaves
  // just this helper on a mismatch; the calling test goes on with its next statement.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    // back() is undefined on an empty string, hence the empty() test before it. A got line shorter
    // than the prefix is harmless: substr from 0 returns what there is and the comparison fails.
    if (!want[i].empty() && want[i].back() == '*')
      EXPECT_EQ(got[i].substr(0, want[i].size() - 1), want[i].substr(0, want[i].size() - 1))
          << "line " << i;
    else
      EXPECT_EQ(got[i], want[i]) << "line " << i;
  }
}

class BinaryWritersTest : public WriterFixture {};

// One range to write and the lines expected for it, used for Intel HEX and S-records alike. Cases
// planted with pattern end their data records in "*", so the count, address and type are compared
// but not the data.
struct HexCase {
  uint32_t start;
  uint32_t length;
  std::vector<std::string> lines;
};

TEST_F(BinaryWritersTest, IntelHexFollowsTheGridWithExtendedAddressRecords) {
  // Records break at multiples of 16: 0x20 bytes from 0x8005 become 11 up to 0x8010, then 16, then
  // 5. Crossing 64 KB also ends a record and brings a new type 04 line with the upper address
  // half, as at 0x10000 and 0x20000. An empty range still gets its address line and end record.
  const std::vector<HexCase> cases = {
      {0x8000, 3, {":020000040000FA", ":03800000*", ":00000001FF"}},
      {0xFFF8,
       16,
       {":020000040000FA", ":08FFF800*", ":020000040001F9", ":08000000*", ":00000001FF"}},
      {0x8005, 0x20, {":020000040000FA", ":0B800500*", ":10801000*", ":05802000*", ":00000001FF"}},
      {0x8000, 0, {":020000040000FA", ":00000001FF"}},
      {0x1FFFF,
       2,
       {":020000040001F9", ":01FFFF00*", ":020000040002F8", ":01000000*", ":00000001FF"}},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.start);
    plant(c.start, c.length, pattern);
    ASSERT_TRUE(write(entry(ftIntelHex, "a.hex", c.start, c.length)));
    const auto got = lines("a.hex");
    expectLines(got, c.lines);
    // The prefixes leave the data and checksum open, so the sum covers them here, and on the fixed
    // lines too.
    for (const std::string& l : got) EXPECT_EQ(recordSum(l, 1), 0) << l;
  }
  plant(0x8000, {1, 2, 3});
  ASSERT_TRUE(write(entry(ftIntelHex, "b.hex", 0x8000, 3)));
  // Known bytes let the whole record be compared: 03+80+00+00+01+02+03 = 0x89, and 0x100 - 0x89 =
  // 0x77. Index 1 is the data record, behind the extended address line.
  EXPECT_EQ(lines("b.hex")[1], ":0380000001020377");
}

TEST_F(BinaryWritersTest, SRecordsTakeTheSmallestAddressSizeThatHoldsTheEnd) {
  // The last byte's address picks one size for the whole file. 0xFFF0 plus 0x10 bytes ends at
  // 0xFFFF and stays S1/S9; one byte more reaches 0x10000, so even the record at 0xFFF0 becomes S2
  // and the end record S8. Past 0xFFFFFF it is S3/S7. The count byte includes address and
  // checksum: 0x13 is 2+16+1, 0x14 is 3+16+1.
  const std::vector<HexCase> cases = {
      {0x8000, 3, {"S00600004844521B", "S106800001020373", "S9030000FC"}},
      {0xFFF0, 0x10, {"S00600004844521B", "S113FFF0*", "S9030000FC"}},
      {0xFFF0, 0x11, {"S00600004844521B", "S21400FFF0*", "S205010000*", "S804000000FB"}},
      {0xFFFFF8, 0x10, {"S00600004844521B", "S30D00FFFFF8*", "S30D01000000*", "S70500000000FA"}},
      {0x8000, 0, {"S00600004844521B", "S9030000FC"}},
  };
  plant(0x8000, {1, 2, 3});
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.start);
    // The 0x8000 case of three bytes spells out its data, so pattern must not replace the 1, 2, 3
    // planted above.
    if (c.start != 0x8000) plant(c.start, c.length, pattern);
    ASSERT_TRUE(write(entry(ftSrecHex, "a.s19", c.start, c.length)));
    const auto got = lines("a.s19");
    expectLines(got, c.lines);
    for (const std::string& l : got) EXPECT_EQ(recordSum(l, 2), 0xFF) << l;
  }
}

TEST_F(BinaryWritersTest, HexTextLinesStartAtTheRangeWithOrWithoutAddresses) {
  plant(0x8000, {1, 2, 3, 4, 5});
  TFILE_Def e = entry(ftRawHex, "a.txt", 0x8000, 5);
  // For hex text, Param1 is the number of address digits, 0 meaning no address column, and Param2
  // the bytes per line.
  e.Param1 = 4;
  e.Param2 = 4;
  ASSERT_TRUE(write(e));
  EXPECT_EQ(lines("a.txt"), (std::vector<std::string>{"8000 01 02 03 04", "8004 05"}));
  e.Param1 = 0;
  e.Param2 = 2;
  ASSERT_TRUE(write(e));
  EXPECT_EQ(lines("a.txt"), (std::vector<std::string>{"01 02", "03 04", "05"}));
  // No bytes per line would never fill a line: the default 16 is used.
  e.Param2 = 0;
  ASSERT_TRUE(write(e));
  EXPECT_EQ(lines("a.txt"), (std::vector<std::string>{"01 02 03 04 05"}));
  e.Param1 = 6;
  e.Param2 = 16;
  ASSERT_TRUE(write(e));
  EXPECT_EQ(lines("a.txt"), (std::vector<std::string>{"008000 01 02 03 04 05"}));
}

TEST_F(BinaryWritersTest, HexTextRefusesAnAddressWidthNoAddressNeeds) {
  TFILE_Def e = entry(ftRawHex, "a.txt", 0x8000, 5);
  e.Param1 = 1000000000;
  e.Param2 = 16;
  EXPECT_FALSE(write(e));
  EXPECT_TRUE(logHas("a.txt\" not written"));
  // A refusal must not leave an empty or partial file behind.
  EXPECT_FALSE(platform::fileExists(path("a.txt")));
}

TEST_F(BinaryWritersTest, BinaryFilesAndInsertsIntoExistingFiles) {
  // This local hides the fixture's bytes() function for the rest of the test.
  const auto bytes = plant(0x8000, 6, pattern);
  ASSERT_TRUE(write(entry(ftBinary, "a.bin", 0x8000, 6)));
  EXPECT_EQ(fileBytes("a.bin"), bytes);
  ASSERT_TRUE(write(entry(ftBinary, "empty.bin", 0x8000, 0)));
  // Existence is checked separately, so that a file that was not created cannot pass as an empty
  // one.
  EXPECT_TRUE(platform::fileExists(path("empty.bin")));
  EXPECT_TRUE(fileBytes("empty.bin").empty());

  // Into the middle: the bytes around the stretch stay.
  ASSERT_TRUE(platform::writeWholeFile(path("into.bin"), std::vector<uint8_t>(8, 0xEE)));
  TFILE_Def ins = entry(ftBinaryInsert, "into.bin", 0x8000, 3);
  // For an insert, Param1 is the offset in the file: bytes 2 to 4 are replaced and the size stays
  // 8.
  ins.Param1 = 2;
  ASSERT_TRUE(write(ins));
  EXPECT_EQ(fileBytes("into.bin"),
            (std::vector<uint8_t>{0xEE, 0xEE, bytes[0], bytes[1], bytes[2], 0xEE, 0xEE, 0xEE}));
  // Past the end of a 4-byte file: the file grows to hold the stretch.
  ASSERT_TRUE(platform::writeWholeFile(path("short.bin"), std::vector<uint8_t>{1, 2, 3, 4}));
  ins = entry(ftBinaryInsert, "short.bin", 0x8000, 6);
  ins.Param1 = 10;
  ASSERT_TRUE(write(ins));
  const auto grown = fileBytes("short.bin");
  // Offset 10 plus 6 bytes gives 16. The checks below cover the old bytes 0 to 3 and the stretch
  // from 10; the gap between them is not pinned.
  ASSERT_EQ(grown.size(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(grown.begin(), grown.begin() + 4),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<uint8_t>(grown.begin() + 10, grown.end()), bytes);
}

TEST_F(BinaryWritersTest, FilesThatCannotBeWrittenAreReportedNotSkipped) {
  // An insert never creates its file.
  TFILE_Def ins = entry(ftBinaryInsert, "missing.bin", 0x8000, 3);
  EXPECT_FALSE(write(ins));
  EXPECT_FALSE(platform::fileExists(path("missing.bin")));
  EXPECT_TRUE(logHas("missing.bin\" not written"));
  // A range longer than the working buffer writes nothing.
  EXPECT_FALSE(write(entry(ftIntelHex, "long.hex", 0, kOutputWorkBufferSize + 1)));
  EXPECT_FALSE(platform::fileExists(path("long.hex")));
  EXPECT_TRUE(logHas("long.hex\" not written"));
  // The limit is inclusive: a range of exactly the buffer's size is still written.
  EXPECT_TRUE(write(entry(ftBinary, "full.bin", 0, kOutputWorkBufferSize)));
  // A folder where the file should be.
  std::filesystem::create_directories(dir() / "taken.s19");
  EXPECT_FALSE(write(entry(ftSrecHex, "taken.s19", 0x8000, 3)));
  EXPECT_TRUE(logHas("taken.s19\" not written"));
}

TEST_F(BinaryWritersTest, MissingFoldersOfTheOutputPathAreCreated) {
  plant(0x8000, {1, 2, 3});
  ASSERT_TRUE(write(entry(ftBinary, "sub/deeper/a.bin", 0x8000, 3)));
  EXPECT_EQ(fileBytes("sub/deeper/a.bin"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BinaryWritersTest, OutputDirectivesWriteTheirFilesAfterAnAssembly) {
  ASSERT_TRUE(
      assemble({" org $8000", " db 1,2,3", " output_intel \"" + path("a.hex") + "\",$8000,3",
                " output_srec \"" + path("a.s19") + "\",$8000,3",
                " output_hex \"" + path("a.txt") + "\",$8000,3,2,2",
                " output_bin \"" + path("a.bin") + "\",$8000,3"}));
  // The writers take their list of files from the assembled state, so the context is built after
  // assemble has succeeded.
  OutputContext ctx(*assembly);
  ASSERT_TRUE(WriteAllOutputFiles(ctx));
  EXPECT_EQ(lines("a.hex"),
            (std::vector<std::string>{":020000040000FA", ":0380000001020377", ":00000001FF"}));
  EXPECT_EQ(lines("a.s19"),
            (std::vector<std::string>{"S00600004844521B", "S106800001020373", "S9030000FC"}));
  // Two address digits are asked for; an address is never cut.
  EXPECT_EQ(lines("a.txt"), (std::vector<std::string>{"8000 01 02", "8002 03"}));
  EXPECT_EQ(fileBytes("a.bin"), (std::vector<uint8_t>{1, 2, 3}));
}

// Ranges that need every kind of extended address: past 64 KB for Intel HEX
// and S2, past 16 MB for S3 (whose addresses are beyond the image and so read
// the discard cell, which is what a reader must get back).
struct ToolRange {
  TFileKind kind;
  uint32_t start;
  uint32_t length;
};
// 0xFFF3 plus 0x20031 ends at 0x30024: it starts and stops off the 16-byte grid and crosses three
// 64 KB borders. 0x8000 plus 0x8000 ends exactly at 64 KB and so still uses S1. The last range
// runs over 0x1000000 and needs S3.
const ToolRange kToolRanges[] = {
    {ftIntelHex, 0xFFF3, 0x20031},
    {ftSrecHex, 0xFFF3, 0x20031},
    {ftSrecHex, 0x8000, 0x8000},
    {ftSrecHex, 0xFFFFF3, 0x31},
};

std::string hexNumber(uint32_t v) {
  // Ten characters and the terminator are the longest result, so 16 is enough. The 0x prefix makes
  // srec_cat read the number as hex.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

TEST_F(BinaryWritersTest, SrecCatReadsBackTheSameBytes) {
  TARN_REQUIRE_TOOL("srec_cat");
  for (const ToolRange& r : kToolRanges) {
    SCOPED_TRACE(r.start);
    plant(r.start, r.length, pattern);
    // The expected bytes are read back from the image instead of taken from plant, because
    // addresses beyond the image do not keep separate values.
    const std::vector<uint8_t> want = bytes(r.start, static_cast<int>(r.length));
    ASSERT_TRUE(write(entry(r.kind, "t.hex", r.start, r.length)));
    std::string out;
    const std::string format = r.kind == ftIntelHex ? " -Intel" : " -Motorola";
    // A binary file written by srec_cat begins at address 0, so the negative offset moves the
    // range down; without it t.bin would have r.start extra bytes in front. The ASSERT on the exit
    // status also keeps a t.bin from an earlier round from being compared.
    ASSERT_EQ(runCommand("srec_cat " + path("t.hex") + format + " -offset -" + hexNumber(r.start) +
                             " -o " + path("t.bin") + " -Binary",
                         &out),
              0)
        << out;
    EXPECT_TRUE(fileBytes("t.bin") == want);
  }
}

TEST_F(BinaryWritersTest, ObjcopyReadsBackTheSameBytes) {
  TARN_REQUIRE_TOOL("z80-unknown-coff-objcopy");
  for (const ToolRange& r : kToolRanges) {
    SCOPED_TRACE(r.start);
    plant(r.start, r.length, pattern);
    const std::vector<uint8_t> want = bytes(r.start, static_cast<int>(r.length));
    ASSERT_TRUE(write(entry(r.kind, "t.hex", r.start, r.length)));
    std::string out;
    const std::string format = r.kind == ftIntelHex ? "ihex" : "srec";
    // No offset is needed here: objcopy starts its binary output at the lowest address that holds
    // data.
    ASSERT_EQ(runCommand("z80-unknown-coff-objcopy -I " + format + " -O binary " + path("t.hex") +
                             " " + path("t.bin"),
                         &out),
              0)
        << out;
    EXPECT_TRUE(fileBytes("t.bin") == want);
  }
}

// What the writers write, the hex import reads back, anchored at the start
// it is given.
TEST_F(BinaryWritersTest, HexImportReadsBackEveryWrittenForm) {
  struct Form {
    TFileKind kind;
    uint32_t start, length;
    uint32_t digits, perLine;  // hex text only
  };
  const Form forms[] = {
      {ftIntelHex, 0xFFF3, 0x20031, 0, 0}, {ftSrecHex, 0x8003, 0x123, 0, 0},
      {ftSrecHex, 0xFFF3, 0x20031, 0, 0},  {ftSrecHex, 0xFFFFF3, 0x31, 0, 0},
      {ftRawHex, 0x8003, 0x120, 4, 8},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.start);
    plant(f.start, f.length, pattern);
    // This copy has to be taken before the fill and the import below change the image.
    const std::vector<uint8_t> want = bytes(f.start, static_cast<int>(f.length));
    TFILE_Def e = entry(f.kind, "t.hex", f.start, f.length);
    e.Param1 = f.digits;
    e.Param2 = f.perLine;
    ASSERT_TRUE(write(e));
    // The target lies above 0x30024, the highest end among the source ranges inside the image, so
    // source bytes still in place cannot pass as imported ones.
    const uint32_t to = 0x40000;
    // The fill makes an import that places nothing visible, and its one extra cell behind the
    // range serves as a guard against writing too far.
    plant(to, f.length + 1, [](uint32_t) { return 0xEE; });
    // The call is the same for all forms, file name and ftHex included, so the import has to tell
    // them apart by the file's content.
    ASSERT_TRUE(ImportFile(*assembly, path("t.hex"), to, 0, 0x7FFFFFFF, ftHex, false, 0));
    EXPECT_TRUE(bytes(to, static_cast<int>(f.length)) == want);
    EXPECT_EQ(bytes(to + f.length, 1)[0], 0xEE);
  }
}

}  // namespace
}  // namespace tarn
