// Importing text files of hex records: every record form, the anchoring of
// the first data line at the start address, the Intel address records, and
// what damaged or foreign lines do.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "common/TempFolder.h"
#include "memory/Machine.h"
#include "output/ImportServices.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Writes hex text to a temporary file, imports it into the shared memory image and compares the
// cells with the expected bytes. Tests that look for stray writes first fill the region with 0xEE,
// so a byte that was planted by mistake shows up. Most go through import(), which fixes the file
// type; the others call ImportFile or assemble an import_hex statement. The constructor selects
// the flat machine before any test touches memory.
class HexImportTest : public AsmFixture, public TempFolder {
 protected:
  HexImportTest() : TempFolder("tarn-heximport") {
    // A flat image, so that addresses past 64 KB are distinct cells.
    window.model().combMachineType = 5;
    // The map is rebuilt from the model, so the machine must be chosen in the model first.
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kMachineCPM;
  }
  // The image is shared beyond this fixture, so the machine kind goes back to the 48K for whatever
  // runs next.
  ~HexImportTest() override { sharedImage().MachineKind = kMachine48K; }

  // Every call overwrites the same in.hex, so a returned path holds the given content until the
  // next call.
  std::string file(const std::string& content) {
    const std::string p = (dir() / "in.hex").string();
    EXPECT_TRUE(platform::writeWholeFile(p, std::string_view(content)));
    return p;
  }
  // The default length is far above what any of the test contents hold, so it cuts nothing.
  bool import(const std::string& content, uint32_t start, uint32_t offset = 0,
              uint32_t length = 0x7FFFFFFF) {
    return ImportFile(*assembly, file(content), start, offset, length, ftHex, false, 0);
  }
  void fill(uint32_t address, uint32_t n, uint8_t v) {
    for (uint32_t i = 0; i < n; ++i) sharedImage().WriteMemoryCell(address + i, v, true, 0, 0, {});
  }
};

using Bytes = std::vector<uint8_t>;

struct PlantCase {
  const char* what;
  std::string content;
  uint32_t start, offset, length;
  // Expected stretches: address and bytes; the byte after each stays 0xEE.
  std::vector<std::pair<uint32_t, Bytes>> expect;
};

TEST_F(HexImportTest, EveryRecordFormPlantsItsBytes) {
  // A record's own address counts only as a distance from the first data line. In the second case
  // the lines at 0x8000 and 0x8010 go to 0x4000 + 2 = 0x4002 and, 0x10 further on, to 0x4012.
  // Lines that end in xx have no valid check digits and still plant their bytes. The S-record
  // count covers address, data and check byte: 06 in an S2 line is 3 + 2 + 1.
  const std::vector<PlantCase> cases = {
      {"Intel HEX; the first data line is the anchor",
       ":020000040001F9\r\n:0380000001020377\r\n:00000001FF\r\n",
       0x9000,
       0,
       0x7FFFFFFF,
       {{0x9000, {1, 2, 3}}}},
      {"later lines keep their distance; the offset adds to the start",
       ":02800000AABBxx\n:02801000CCDDxx\n",
       0x4000,
       2,
       0x7FFFFFFF,
       {{0x4002, {0xAA, 0xBB}}, {0x4012, {0xCC, 0xDD}}}},
      {"dump line with blanks",
       "8000 01 02 03 04 05 06 07 08",
       0x5000,
       0,
       0x7FFFFFFF,
       {{0x5000, {1, 2, 3, 4, 5, 6, 7, 8}}}},
      {"dump line with colons",
       "8000:01:02:03:04:05:06:07:08\r\n",
       0x5000,
       0,
       0x7FFFFFFF,
       {{0x5000, {1, 2, 3, 4, 5, 6, 7, 8}}}},
      {"a short dump line still yields eight bytes",
       "8000 01 02\n8008 11 12 13 14 15 16 17 18\n",
       0x5000,
       0,
       0x7FFFFFFF,
       {{0x5000, {1, 2, 0, 0, 0, 0, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}}}},
      {"S1 records",
       "S00600004844521B\nS106800001020373\nS1058010AABBxx\nS9030000FC\n",
       0x6000,
       0,
       0x7FFFFFFF,
       {{0x6000, {1, 2, 3}}, {0x6010, {0xAA, 0xBB}}}},
      {"S2 record with the count 06: two bytes at a six-digit address",
       "S20601000011227x\nS20601001033447x\n",
       0x6000,
       0,
       0x7FFFFFFF,
       {{0x6000, {0x11, 0x22}}, {0x6010, {0x33, 0x44}}}},
      {"S3 records",
       "S30801000000112233xx\nS3060100002044xx\n",
       0x6000,
       0,
       0x7FFFFFFF,
       {{0x6000, {0x11, 0x22, 0x33}}, {0x6020, {0x44}}}},
      {"semicolon records: count, address, data",
       ";038000010203\n;018010AA\n",
       0x7000,
       0,
       0x7FFFFFFF,
       {{0x7000, {1, 2, 3}}, {0x7010, {0xAA}}}},
      {"slash records: address, count, a skipped byte, data",
       "/800003FF010203\n/801001FFAA\n",
       0x7000,
       0,
       0x7FFFFFFF,
       {{0x7000, {1, 2, 3}}, {0x7010, {0xAA}}}},
      {"the length cuts the import",
       ":10000000000102030405060708090A0B0C0D0E0F78\n",
       0x7000,
       0,
       3,
       {{0x7000, {0, 1, 2}}}},
      {"empty lines and lone CR line ends",
       "\r\n\r\n8000 01 02 03 04 05 06 07 08\r\r8008 "
       "09 0A 0B 0C 0D 0E 0F 10\r",
       0x5000,
       0,
       0x7FFFFFFF,
       {{0x5000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}}},
      {"a data byte past the end of the line reads as 0",
       ":0380000001\n",
       0x5000,
       0,
       0x7FFFFFFF,
       {{0x5000, {1, 0, 0}}}},
  };
  for (const PlantCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Refilling 0x4000 to 0x9FFF wipes what the case before planted and covers every address used
    // in the table.
    fill(0x4000, 0x6000, 0xEE);
    ASSERT_TRUE(import(c.content, c.start, c.offset, c.length));
    for (const auto& [address, want] : c.expect) {
      EXPECT_EQ(bytes(address, static_cast<int>(want.size())), want);
      // Shows that the import stopped in time: with length 3 the sixteen-byte line must leave
      // 0x7003 untouched.
      EXPECT_EQ(bytes(address + static_cast<uint32_t>(want.size()), 1)[0], 0xEE);
    }
  }
}

TEST_F(HexImportTest, PlantedBytesAreWritableDataOfTheStatement) {
  fill(0x5000, 4, 0xEE);
  // Calls ImportFile itself because this case needs the type ftIntelHex and a last argument of 1,
  // which import() does not offer.
  ASSERT_TRUE(
      ImportFile(*assembly, file(":0150000099xx\n"), 0x5000, 0, 0x7FFFFFFF, ftIntelHex, false, 1));
  // bytes() gives values alone, so the flags are read from the cell, found by mapping the address
  // to its index.
  const TMemCell& c = sharedImage().MemCells[sharedImage().MapAddressToCell(0x5000)];
  EXPECT_EQ(c.Value, 0x99);
  EXPECT_EQ(c.Executable, 0);
  EXPECT_EQ(c.Writable, 1);
  EXPECT_EQ(c.Readable, 1);
  EXPECT_EQ(c.Used, 1);
  EXPECT_EQ(c.Profile, 1);
}

TEST_F(HexImportTest, IntelAddressRecordsMoveLaterLinesButStartAddressesDoNot) {
  struct Case {
    const char* what;
    std::string between;  // the record between two data lines at offset 0
    uint32_t distance;    // where the second line lands after the first
  };
  // Both extended records raise the base by 0x10000: the linear one holds 0x0001, shifted left by
  // 16, and the segment one 0x1000, shifted left by 4. With the second line's own offset 0x10 that
  // makes 0x10010. Where the record has no effect, just the 0x10 remains.
  const Case cases[] = {
      {"extended linear address", ":020000040001F9", 0x10010},
      {"extended segment address", ":020000021000EC", 0x10010},
      // Start addresses say where a program runs, not where data loads.
      {"start segment address", ":0400000300123456xx", 0x10},
      {"start linear address", ":0400000500012345xx", 0x10},
      {"a linear address record with the wrong count", ":0300000400010000", 0x10},
      {"a record of an unknown type", ":020000060001xx", 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fill spans 0x20000 to 0x3FFFF and so takes in both possible landing places, 0x20010 and
    // 0x30010.
    fill(0x20000, 0x20000, 0xEE);
    ASSERT_TRUE(import(":0100000011xx\n" + c.between + "\n:0100100022xx\n", 0x20000));
    EXPECT_EQ(bytes(0x20000, 1)[0], 0x11);
    EXPECT_EQ(bytes(0x20000 + c.distance, 1)[0], 0x22);
  }
}

TEST_F(HexImportTest, LinesOfNoKnownFormPlantNothing) {
  // Among these are a dump line with a leading blank, S-records of other types, an S1 line whose
  // count 02 leaves no room for data, and a lone S.
  const std::string ignored[] = {"a000 01 02 03 04 05 06 07 08",  // lower-case dump address
                                 " 8000 01 02 03 04 05 06 07 08",
                                 "# comment",
                                 "S5030001FB",
                                 "S7050000000FA",
                                 "S1020000",
                                 ":00000001FF",
                                 "S"};
  for (const std::string& line : ignored) {
    SCOPED_TRACE(line);
    fill(0x4000, 0x100, 0xEE);
    // A line that is not recognised is skipped without an error, so the import as a whole still
    // succeeds.
    ASSERT_TRUE(import(line + "\n", 0x4000));
    EXPECT_EQ(bytes(0x4000, 16), Bytes(16, 0xEE));
  }
}

TEST_F(HexImportTest, AMissingFileFails) {
  // import() would create its file first, hence the direct call with a name that was never
  // written.
  EXPECT_FALSE(
      ImportFile(*assembly, (dir() / "none.hex").string(), 0x4000, 0, 10, ftHex, false, 0));
}

TEST_F(HexImportTest, TheImportStatementPlantsFromItsStart) {
  const std::string p = file(":03000000A1B2C3xx\n");
  ASSERT_TRUE(assemble({" org $8000", " import_hex \"" + p + "\",$9000", " db 1"}));
  EXPECT_EQ(bytes(0x9000, 3), (Bytes{0xA1, 0xB2, 0xC3}));
  // Without a start the bytes go to the counter, which does not move.
  ASSERT_TRUE(assemble({" org $8000", " import_hex \"" + p + "\"", " nop"}));
  // The nop is planted at the same $8000 after the import, so its 00 replaces A1 while B2 and C3
  // stay.
  EXPECT_EQ(bytes(0x8000, 3), (Bytes{0x00, 0xB2, 0xC3}));
  // A missing import file is an error of the assembly itself, before any output is written.
  EXPECT_FALSE(assemble({" import_hex \"" + (dir() / "none.hex").string() + "\",$9000"}));
}

}  // namespace
}  // namespace tarn
