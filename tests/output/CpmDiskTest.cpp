// Files inside the disks of the CP/M drive file: the layout of a disk, names,
// the geometry check, the directory entries of a write, replacing and
// deleting, full disks and directories, the import and output statements, the
// window's write button and the Morvo block transfers. cpmtools, when
// installed, reads what we write and writes what we read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/CpmDisk.h"
#include "output/WriterTestSupport.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A small disk: 1 KB blocks, 8-bit block numbers, two reserved tracks on A
// and one on the others.
constexpr CpmSettings kSmall{16, 8, 128, 64, 2, 1, 3, 0};
// The default geometry with two disks, to keep the drive files small.
constexpr CpmSettings kDefault2{128, 32, 2048, 512, 1, 0, 2, 0};

// The constructor sets just the path of the drive file, so a test calls format() before put() or
// get() can work on a disk. put() and get() take the settings directly and log to lines_, while
// the statement and window tests find the drive through the model.
class CpmDiskTest : public WriterFixture {
 protected:
  // The import and output statements and the window take the drive's path from the model, so it
  // must be set before a test assembles anything.
  CpmDiskTest() { window.model().eCPM_Path = drive(); }

  std::string drive() const { return path("drive.bin"); }

  // A drive file of DISKCNT disks whose directories are empty (the rest of
  // the file is sparse zeros).
  void format(const CpmSettings& s) {
    { std::ofstream(drive(), std::ios::binary); }
    const CpmDiskLayout last = CpmLayoutOf(s, s.DISKCNT - 1);
    // The end of the last disk gives the size: 3 disks of 128 * 8 * 128 bytes make 393,216 bytes
    // for kSmall.
    fs::resize_file(drive(), static_cast<uintmax_t>(last.DiskStart) +
                                 static_cast<uintmax_t>(s.BPD) * s.SPB * 128);
    // Opening for both input and output keeps the file's new size; output alone would truncate it
    // again.
    std::fstream f(drive(), std::ios::in | std::ios::out | std::ios::binary);
    // A first byte of 0xE5 marks a free entry. Without this fill the zeros would read as entries
    // of user 0.
    const std::string empty(static_cast<std::size_t>(s.DIRCNT) * 32, '\xE5');
    for (int d = 0; d < s.DISKCNT; ++d) {
      // The directory follows the reserved tracks, whose number differs between disk A and the
      // others, so the offset is asked for disk by disk.
      f.seekp(CpmLayoutOf(s, d).DirStart);
      f.write(empty.data(), static_cast<std::streamsize>(empty.size()));
    }
  }

  CpmLogSink sink() {
    return [this](const std::string& l) { lines_.push_back(l); };
  }
  // Matches part of a line. An empty text matches whatever line there is, but still fails when
  // nothing was logged. Lines pile up until a test clears them, so clear lines_ first when an
  // earlier message could match.
  bool logged(const std::string& text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

  // Empty data deletes the file instead of leaving one of length zero.
  bool put(const CpmSettings& s, const std::string& name, const std::vector<uint8_t>& data) {
    return CpmWriteDiskFile(drive(), s, name, data, sink());
  }
  // The file's bytes; empty when it cannot be read.
  std::vector<uint8_t> get(const CpmSettings& s, const std::string& name,
                           uint32_t limit = kCpmImportBufferSize) {
    std::vector<uint8_t> out;
    uint64_t length = 0;
    // Clearing on every other result keeps a partial read from passing for the file. It also makes
    // a failed read look like an absent file, so a test that must tell them apart calls
    // CpmReadDiskFile itself.
    if (CpmReadDiskFile(drive(), s, name, out, limit, length, sink()) != CpmReadResult::Read)
      out.clear();
    return out;
  }

  std::vector<uint8_t> driveBytes() { return fileBytes("drive.bin"); }
  // The raw 32 bytes of directory entry k, read past the code under test so that the format itself
  // is checked and not just the round trip.
  std::vector<uint8_t> entry(const CpmSettings& s, int disk, int k) {
    std::ifstream f(drive(), std::ios::binary);
    f.seekg(CpmLayoutOf(s, disk).DirStart + k * 32);
    std::vector<uint8_t> e(32);
    f.read(reinterpret_cast<char*>(e.data()), 32);
    return e;
  }

  // The tests build the expected bytes again from the same length and seed instead of keeping
  // them. Different seeds tell files, and old and new contents, apart.
  static std::vector<uint8_t> data(std::size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(pattern(i * seed + seed));
    return v;
  }

  std::vector<std::string> lines_;
};

TEST(CpmLayoutTest, DefaultDisksHaveWideBlockNumbersAndStartEvery8MB) {
  const CpmSettings s;
  const CpmDiskLayout a = CpmLayoutOf(s, 0), b = CpmLayoutOf(s, 1);
  // One reserved track of 128 * 128 = 16,384 bytes takes 4 of the 2,048 blocks of 4 KB.
  EXPECT_EQ(a.Blocks, 2044);
  // More than 256 blocks need 16-bit block numbers. The 16 bytes for them in an entry then hold 8
  // numbers, and 8 * 4,096 gives the 32,768 bytes an entry covers.
  EXPECT_TRUE(a.bWide);
  EXPECT_EQ(a.EntryBytes, 32768);
  EXPECT_EQ(a.DirStart, 16384);
  // 512 entries of 32 bytes are 16,384 bytes, or 4 blocks.
  EXPECT_EQ(a.DirBlocks, 4);
  EXPECT_EQ(b.DiskStart, 8388608);
  // Disk B has no reserved tracks by default, so its directory begins where the disk does.
  EXPECT_EQ(b.DirStart, 8388608);
  EXPECT_EQ(b.Blocks, 2048);
  // Offsets past 4 GB do not wrap.
  CpmSettings big = s;
  big.SPB = 128;
  big.BPD = 65536;
  // 128 sectors make blocks of 16,384 bytes, and 65,536 of them a disk of 1 GiB. Disk 3 thus
  // starts at 3,221,225,472, which a signed 32-bit offset cannot hold.
  EXPECT_EQ(CpmLayoutOf(big, 3).DiskStart, 3LL * 65536 * 16384);
}

TEST(CpmNameTest, NamesAreDriveColonNameAndOptionalExtension) {
  struct Case {
    const char* name;
    CpmNameResult result;
    // Eight characters of name and three of extension, padded with spaces and without the dot, as
    // they stand in a directory entry.
    const char* nameExt;
  } cases[] = {
      {"A:HELLO", CpmNameResult::Ok, "HELLO      "},
      {"b:hello.c", CpmNameResult::Ok, "HELLO   C  "},  // as CP/M keeps names
      {"C:ABCDEFGH.COM", CpmNameResult::Ok, "ABCDEFGHCOM"},
      {"A:HELLO.", CpmNameResult::Ok, "HELLO      "},
      {"A:FILE.COMX", CpmNameResult::BadName, ""},
      {"A:ABCDEFGHI", CpmNameResult::BadName, ""},
      {"A:.COM", CpmNameResult::BadName, ""},
      {"A:", CpmNameResult::BadName, ""},
      {"AB:X", CpmNameResult::BadName, ""},
      {"1:X", CpmNameResult::BadName, ""},
      {"A:X*.COM", CpmNameResult::BadName, ""},
      {"A:X.C.M", CpmNameResult::BadName, ""},
      {"A:X Y", CpmNameResult::BadName, ""},
      {"A:X\xE9", CpmNameResult::BadName, ""},  // bit 7 is an attribute on the disk
      {"I:X", CpmNameResult::BadDrive, ""},
      {"h:X", CpmNameResult::Ok, "X          "},
  };
  for (const Case& c : cases) {
    CpmFileName n;
    // With 8 disks the letters run from A to H in either case. "I" is a letter without a disk and
    // gives BadDrive, while "1" is not a drive letter and gives BadName.
    EXPECT_EQ(ParseCpmFileName(c.name, 8, n), c.result) << c.name;
    if (c.result == CpmNameResult::Ok) {
      EXPECT_EQ(std::string(n.NameExt.begin(), n.NameExt.end()), c.nameExt) << c.name;
    }
  }
}

TEST_F(CpmDiskTest, A40000ByteFileTakesTwoEntriesAndReadsBackExactly) {
  const CpmSettings s = kDefault2;
  format(s);
  // 40,000 bytes are 32,768 in a full first entry and 7,232 in the second. Those fill 56 records
  // and 64 bytes of a 57th, in two blocks.
  const auto bytes = data(40000);
  ASSERT_TRUE(put(s, "A:BIG.BIN", bytes));
  const auto e0 = entry(s, 0, 0), e1 = entry(s, 0, 1);
  EXPECT_EQ(std::string(e0.begin() + 1, e0.begin() + 12), "BIG     BIN");
  // Byte 0 is the user number, here 0.
  EXPECT_EQ(e0[0], 0);
  // Byte 12 numbers the last 16 KB extent that the entry covers. A full entry of 32 KB covers
  // extents 0 and 1, so it holds 1 and the next entry 2.
  EXPECT_EQ(e0[12], 1);
  EXPECT_EQ(e0[13], 0);
  // Byte 15 counts the records in that last extent; 128 means it is full.
  EXPECT_EQ(e0[15], 128);
  // Wide block numbers, low byte first; the directory holds blocks 0..3.
  EXPECT_EQ(e0[16] | e0[17] << 8, 4);
  EXPECT_EQ(e0[30] | e0[31] << 8, 11);
  EXPECT_EQ(e1[12], 2);
  // Byte 13 holds the bytes used in the last record, 7,232 - 56 * 128 = 64. This is what lets a
  // file read back with its exact length instead of rounded up to a record.
  EXPECT_EQ(e1[13], 64);
  EXPECT_EQ(e1[15], 57);
  EXPECT_EQ(e1[16] | e1[17] << 8, 12);
  EXPECT_EQ(e1[18] | e1[19] << 8, 13);
  // Block numbers that are not used stay 0, which cannot be a data block because the directory
  // starts there.
  EXPECT_EQ(e1[20] | e1[21] << 8, 0);
  EXPECT_EQ(entry(s, 0, 2)[0], 0xE5);
  EXPECT_EQ(get(s, "A:BIG.BIN"), bytes);
  // Bytes of the last block past the file are 0xFF.
  const auto all = driveBytes();
  // Block 13 is the file's tenth and begins at file offset 9 * 4,096 = 36,864, so this is the
  // first byte after the file's end. 16,384 is where block 0 of disk A lies.
  EXPECT_EQ(all[16384 + 13 * 4096 + 40000 - 36864], 0xFF);
}

TEST_F(CpmDiskTest, FileLengthsAroundRecordsExtentsAndEntriesReadBack) {
  for (const CpmSettings& s : {kSmall, kDefault2}) {
    format(s);
    // The lengths fall on both sides of a 128-byte record and a 16 KB extent. 16,385 needs a
    // second entry with kSmall but not with kDefault2, where an entry covers 32 KB.
    for (std::size_t n : {1u, 127u, 128u, 129u, 1024u, 16383u, 16384u, 16385u, 32768u, 50000u}) {
      const std::string name = "B:F" + std::to_string(n);
      ASSERT_TRUE(put(s, name, data(n, 3))) << n;
      EXPECT_EQ(get(s, name), data(n, 3)) << n << " with " << s.SPB * 128 << "-byte blocks";
      // Deleting makes room for the next length: together the ten files need 135 blocks of 1 KB,
      // and disk B of kSmall has 124 for data.
      ASSERT_TRUE(put(s, name, {}));
    }
  }
}

TEST_F(CpmDiskTest, WritingAgainReplacesAndAnEmptyWriteDeletes) {
  const CpmSettings s = kSmall;
  format(s);
  // An entry covers 16 * 1,024 = 16,384 bytes here, so 20,000 bytes take two entries and the later
  // 5,000 take one.
  ASSERT_TRUE(put(s, "A:X.COM", data(20000, 1)));
  ASSERT_TRUE(put(s, "A:OTHER", data(3000, 2)));
  ASSERT_TRUE(put(s, "A:X.COM", data(5000, 5)));
  EXPECT_EQ(get(s, "A:X.COM"), data(5000, 5));
  EXPECT_EQ(get(s, "A:OTHER"), data(3000, 2));
  int copies = 0;
  // The count looks at the name and not at the user byte, so a freed entry that still carried the
  // old name would be counted too.
  for (int k = 0; k < s.DIRCNT; ++k) copies += entry(s, 0, k)[1] == 'X';
  EXPECT_EQ(copies, 1);  // the two old entries are gone
  // Another user's file of the same name is another file.
  CpmSettings user5 = s;
  // The user number is part of a file's identity, so the write below must neither replace nor hide
  // user 0's file.
  user5.USER = 5;
  ASSERT_TRUE(put(user5, "A:X.COM", data(100, 9)));
  EXPECT_EQ(get(s, "A:X.COM"), data(5000, 5));
  EXPECT_EQ(get(user5, "A:X.COM"), data(100, 9));

  ASSERT_TRUE(put(s, "A:X.COM", {}));
  EXPECT_TRUE(get(s, "A:X.COM").empty());
  uint64_t length = 99;
  std::vector<uint8_t> out;
  // Called directly because get() returns nothing for a failed read as well; the result must say
  // that the file is absent.
  EXPECT_EQ(CpmReadDiskFile(drive(), s, "A:X.COM", out, kCpmImportBufferSize, length, sink()),
            CpmReadResult::Absent);
  EXPECT_EQ(get(user5, "A:X.COM"), data(100, 9));
}

TEST_F(CpmDiskTest, AFullDiskOrDirectoryFailsWithoutTouchingTheDisk) {
  const CpmSettings s = kSmall;  // 122 data blocks of 1 KB, 64 entries
  format(s);
  ASSERT_TRUE(put(s, "A:KEEP", data(100000, 4)));  // 98 blocks, 7 entries
  // A file on the next disk shows that writes to A stay within A.
  ASSERT_TRUE(put(s, "B:KEEP", data(1000, 6)));
  const auto before = driveBytes();

  // 30 more blocks do not fit beside KEEP's 98.
  EXPECT_FALSE(put(s, "A:NEW", data(30000, 7)));
  EXPECT_TRUE(logged("CP/M disk A is full"));
  EXPECT_TRUE(logged("CP/M write file: \"A:NEW\" - failed"));
  EXPECT_EQ(driveBytes(), before);

  // Replacing a file may reuse its own blocks, so this fits.
  ASSERT_TRUE(put(s, "A:KEEP", data(110000, 8)));
  EXPECT_EQ(get(s, "A:KEEP"), data(110000, 8));
  EXPECT_EQ(get(s, "B:KEEP"), data(1000, 6));

  // A replacement that does not fit leaves the old copy readable.
  lines_.clear();
  const auto full = driveBytes();
  // 130,000 bytes need 127 blocks, more than the 122 the disk has even without the old copy. The
  // room must be checked before the old entries are removed.
  EXPECT_FALSE(put(s, "A:KEEP", data(130000, 9)));
  EXPECT_TRUE(logged("is full"));
  EXPECT_EQ(driveBytes(), full);
  EXPECT_EQ(get(s, "A:KEEP"), data(110000, 8));

  // The directory: 64 entries.
  lines_.clear();
  format(s);
  // Files of 10 bytes take one block and one entry apiece. Disk C has 124 data blocks, so the 64
  // entries run out first.
  for (int k = 0; k < 64; ++k) ASSERT_TRUE(put(s, "C:F" + std::to_string(k), data(10, k + 1)));
  const auto dirFull = driveBytes();
  EXPECT_FALSE(put(s, "C:ONEMORE", data(10)));
  EXPECT_TRUE(logged("The CP/M directory of disk C is full"));
  EXPECT_EQ(driveBytes(), dirFull);
  EXPECT_EQ(get(s, "C:F63"), data(10, 64));
}

TEST_F(CpmDiskTest, UnusableGeometryIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    CpmSettings s;
    // An empty reason asks just for some logged line; the two standard messages are checked for
    // all cases. Of the less plain ones, 511 reserved tracks leave 4 blocks, exactly the
    // directory's size, and 600 tracks exceed the 512 the disk has. With 1 KB blocks and 16-bit
    // numbers an entry would cover 8 KB, less than one extent.
    const char* reason;  // our own line before the standard two, or ""
  } cases[] = {
      {{128, 12, 2048, 512, 1, 0, 8, 0}, ""},                       // block size
      {{128, 32, 2048, 2048, 1, 0, 8, 0}, ""},                      // directory entries
      {{0, 32, 2048, 512, 1, 0, 8, 0}, ""},                         // sectors per track
      {{128, 32, 2048, 512, 1, 0, 8, 16}, ""},                      // user
      {{128, 32, 2048, 64, 1, 0, 8, 0}, "smaller than one block"},  // 2 KB directory, 4 KB blocks
      {{128, 16, 70000, 512, 1, 0, 8, 0}, "more than the 65536"},
      {{128, 8, 2048, 512, 1, 0, 8, 0}, "1024 bytes cannot serve"},
      {{128, 32, 2048, 512, -1, 0, 8, 0}, "cannot be negative"},
      {{128, 32, 2048, 512, 511, 0, 8, 0}, "no room for files"},
      {{128, 32, 2048, 512, 600, 0, 8, 0}, "A has 600 reserved tracks"},
      // Reserved bytes past 64 bits once multiplied out.
      {{INT32_MAX, 32, 2048, 512, INT32_MAX, 0, 8, 0}, "more than the whole disk"},
      {{INT32_MAX, 32, 2048, 512, 0, INT32_MAX, 8, 0}, "disk B has 2147483647 reserved"},
  };
  // The drive file is valid, so a refusal must come from the settings and not from a missing file.
  format(kDefault2);
  const auto before = driveBytes();
  for (const Case& c : cases) {
    // The standard lines of the case before would otherwise satisfy the checks of this one.
    lines_.clear();
    EXPECT_FALSE(put(c.s, "A:X", data(10)));
    EXPECT_TRUE(logged(c.reason)) << c.reason;
    EXPECT_TRUE(logged("These CP/M settings are incorrect or not supported, sorry"));
    EXPECT_TRUE(logged("The CP/M settings seem to be invalid"));
    EXPECT_TRUE(get(c.s, "A:X").empty());
  }
  EXPECT_EQ(driveBytes(), before);
}

// The reserved area of 2^31 tracks of 2^31 sectors once overflowed 64 bits
// while it was checked; both statements refuse it with the reason.
TEST_F(CpmDiskTest, HugeReservedTracksAreRefusedWithoutOverflow) {
  format(kDefault2);
  const auto before = driveBytes();
  for (const char* statement : {" import_cpm \"A:X.BIN\"", " output_cpm \"A:X.BIN\",0,4"}) {
    SCOPED_TRACE(statement);
    // An import reads the disk while assembling, whereas an output writes it afterwards in
    // WriteAllOutputFiles. Running the second step after a successful first lets one loop body
    // cover both statements.
    bool ok = assemble({"Tarn_cpm_res_tracks_0 = $7FFFFFFF", "Tarn_cpm_sec_per_track = $7FFFFFFF",
                        " org 0", statement});
    if (ok) {
      OutputContext ctx(*assembly);
      ok = WriteAllOutputFiles(ctx);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(logHas("CP/M disk A has 2147483647 reserved tracks of 2147483647 sectors"));
  }
  EXPECT_EQ(driveBytes(), before);
}

// A pipe as the drive file blocked the statement for ever in its opening.
TEST_F(CpmDiskTest, APipeAsTheDriveFileIsRefusedUnopened) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  // Replaces the path set by the constructor, so the statements below meet the pipe and not
  // drive.bin.
  window.model().eCPM_Path = path("pipe");
  for (const char* statement : {" import_cpm \"A:X.BIN\"", " output_cpm \"A:X.BIN\",0,4"}) {
    SCOPED_TRACE(statement);
    bool ok = assemble({" org 0", statement});
    if (ok) {
      OutputContext ctx(*assembly);
      ok = WriteAllOutputFiles(ctx);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(logHas("The CP/M drive file \"" + path("pipe") + "\" is not a regular file"));
  }
  lines_.clear();
  // The direct call reports to sink(), so its message is looked for in lines_ and not with logHas.
  EXPECT_FALSE(CpmWriteDiskFile(path("pipe"), kDefault2, "A:X", data(10), sink()));
  EXPECT_TRUE(logged("is not a regular file"));
}

TEST_F(CpmDiskTest, NamesDrivesAndAMissingDriveFileAreReported) {
  format(kSmall);
  EXPECT_FALSE(put(kSmall, "D:X", data(10)));  // three disks
  ASSERT_GE(lines_.size(), 2u);
  // A letter beyond the last disk logs two lines, the disk first and then the name. A malformed
  // name, as below, logs the second kind alone.
  EXPECT_EQ(lines_[0], "Illegal CP/M disk");
  EXPECT_EQ(lines_[1], "Error in CP/M filename: \"D:X\"");
  lines_.clear();
  EXPECT_FALSE(put(kSmall, "A:NAME.LONG", data(10)));
  EXPECT_EQ(lines_, std::vector<std::string>{"Error in CP/M filename: \"A:NAME.LONG\""});
  lines_.clear();
  fs::remove(drive());
  EXPECT_FALSE(put(kSmall, "A:X", data(10)));
  EXPECT_TRUE(get(kSmall, "A:X").empty());
  EXPECT_EQ(lines_.front(), "Can't write a CP/M file without a virtual CP/M drive file");
  // A write must not create the drive file, since a new one would have no formatted directory.
  EXPECT_FALSE(fs::exists(drive()));
}

TEST_F(CpmDiskTest, EntriesOutOfExtentOrderAreReadInExtentOrder) {
  const CpmSettings s = kSmall;
  format(s);
  ASSERT_TRUE(put(s, "A:GAP", data(10)));
  // 40,000 bytes at 16,384 per entry need three entries. They follow GAP, whose deletion then
  // leaves a hole in front of them.
  ASSERT_TRUE(put(s, "A:SPLIT", data(40000, 3)));  // entries 1, 2, 3: extents 0, 1, 2
  ASSERT_TRUE(put(s, "A:GAP", {}));
  // Move the extent-2 entry into the hole at entry 0.
  auto all = driveBytes();
  const std::size_t dirAt = static_cast<std::size_t>(CpmLayoutOf(s, 0).DirStart);
  // The directory now lists extents 2, 0, 1, so a reader that joined entries in disk order would
  // return the file's tail first.
  std::copy_n(all.begin() + dirAt + 3 * 32, 32, all.begin() + dirAt);
  // Frees the entry's old place; otherwise extent 2 would stand in the directory twice.
  std::fill_n(all.begin() + dirAt + 3 * 32, 32, 0xE5);
  ASSERT_TRUE(platform::writeWholeFile(drive(), all));
  EXPECT_EQ(get(s, "A:SPLIT"), data(40000, 3));
}

// ---------------------------------------------------------------------------
// Through the statements and the window

TEST_F(CpmDiskTest, OutputCpmWritesAndImportCpmReadsWithTheSourcesGeometry) {
  format(kSmall);
  // The same values as kSmall except for the user, so the direct calls and the statements see the
  // same disks. The user line must stay last, because src[7] is replaced below.
  const std::vector<std::string> geometry = {
      "Tarn_cpm_sec_per_track = 16", "Tarn_cpm_sec_per_block = 8", "Tarn_cpm_blocks_per_disk = 128",
      "Tarn_cpm_dir_cnt = 64",       "Tarn_cpm_res_tracks_0 = 2",  "Tarn_cpm_res_tracks_x = 1",
      "Tarn_cpm_disk_cnt = 3",       "Tarn_cpm_user = 3"};
  std::vector<std::string> src = geometry;
  src.insert(src.end(), {" org $8000", "start:", " ld hl,msg", " ret", "msg: db \"HELLO\",0",
                         "end_: output_cpm \"B:HELLO.COM\",start,end_-start"});
  ASSERT_TRUE(assemble(src));
  ASSERT_EQ(assembly->outputs.entry(1).Param1, 3u);
  OutputContext ctx(*assembly);
  ASSERT_TRUE(WriteAllOutputFiles(ctx));
  // The file is read with settings built by hand, which shows that the symbols of the source
  // reached the disk layout and the user byte.
  CpmSettings user3 = kSmall;
  user3.USER = 3;
  // "ld hl,msg" is 21 04 80, as msg lies 4 bytes after $8000; then come C9 for ret and the six
  // bytes of the text.
  const std::vector<uint8_t> code = {0x21, 0x04, 0x80, 0xC9, 'H', 'E', 'L', 'L', 'O', 0};
  EXPECT_EQ(get(user3, "B:HELLO.COM"), code);

  src = geometry;
  src.insert(src.end(), {" org $9000", " import_cpm \"B:HELLO.COM\"",
                         "after:", " import_cpm \"B:HELLO.COM\",$A000,4,0,6"});
  ASSERT_TRUE(assemble(src));
  EXPECT_EQ(bytes(0x9000, 10), code);
  // The plain import moves the address on by the file's length, 10 bytes from $9000.
  EXPECT_EQ(GetSymbolValue(assembly->symbols, "after", 0), 0x900A);
  // The second import takes 4 bytes from file offset 6 to $A000: offsets 4 and 5 are "HE", so
  // "LLO" and the closing zero remain.
  EXPECT_EQ(bytes(0xA000, 4), (std::vector<uint8_t>{'L', 'L', 'O', 0}));

  // Another user's area does not hold it.
  src[7] = "Tarn_cpm_user = 0";
  EXPECT_FALSE(assemble(src));
  EXPECT_TRUE(logHas("File Not Found"));
}

TEST_F(CpmDiskTest, ImportingAFileLargerThanTheBufferIsAnError) {
  format(kDefault2);
  // One byte over the limit must fail and exactly the limit must load, which pins the bound at
  // 524,288 bytes.
  ASSERT_TRUE(put(kDefault2, "A:HUGE.BIN", data(kCpmImportBufferSize + 1)));
  ASSERT_TRUE(put(kDefault2, "A:FITS.BIN", data(kCpmImportBufferSize)));
  EXPECT_FALSE(assemble({" org 0", " import_cpm \"A:HUGE.BIN\",$10000"}));
  EXPECT_TRUE(logHas("the CP/M file \"A:HUGE.BIN\" holds 524289 bytes, more than the 524288"));
  EXPECT_EQ(assembly->pass.nErrors, 1);
  EXPECT_TRUE(assemble({" org 0", " import_cpm \"A:FITS.BIN\",$10000"}));
  const auto fits = data(kCpmImportBufferSize);
  // The last four bytes show that the file was loaded to its very end and not cut short.
  EXPECT_EQ(bytes(0x10000 + kCpmImportBufferSize - 4, 4),
            std::vector<uint8_t>(fits.end() - 4, fits.end()));
}

TEST_F(CpmDiskTest, TheWriteButtonPutsHostFilesOnTheChosenDisk) {
  format(kDefault2);
  const auto a = data(3000, 2), b = data(70, 3);
  ASSERT_TRUE(platform::writeWholeFile(path("prog.com"), a));
  ASSERT_TRUE(platform::writeWholeFile(path("Read.Me"), b));
  ASSERT_TRUE(platform::writeWholeFile(path("big.bin"), data(kCpmHostFileLimit + 1)));
  ASSERT_TRUE(platform::writeWholeFile(path("toolongname.txt"), b));
  OutputContext ctx(*assembly);
  // The result counts the files written. A file that fails does not end the loop: the name error
  // of the last one is logged after the big and the missing file were passed over.
  EXPECT_EQ(WriteHostFilesToCpmImage(ctx,
                                     {path("prog.com"), path("Read.Me"), path("big.bin"),
                                      path("missing.bin"), path("toolongname.txt")},
                                     "b"),
            2);
  // The drive file holds two disks, and the default settings place A and B exactly as kDefault2
  // does, so they can read it.
  EXPECT_EQ(get(CpmSettings{}, "B:PROG.COM"), a);
  EXPECT_EQ(get(CpmSettings{}, "B:READ.ME"), b);
  EXPECT_TRUE(get(CpmSettings{}, "B:BIG.BIN").empty());
  EXPECT_TRUE(logHas("big.bin\" is larger than 524288 bytes and was not written"));
  // The drive letter is reported as it was given, while the host file's name is already in upper
  // case.
  EXPECT_TRUE(logHas("Error in CP/M filename: \"b:TOOLONGNAME.TXT\""));

  // A lower-case entry could never be opened from CP/M's command line, so
  // the name is upper-cased even without the window's option.
  window.model().cbForceCPMNamesToUpperCase = false;
  EXPECT_TRUE(WriteHostFileToCpmImage(ctx, path("Read.Me"), "A"));
  EXPECT_EQ(get(CpmSettings{}, "A:READ.ME"), b);
  // The disk must be a single letter, so "AB" is refused like the name "AB:X".
  EXPECT_FALSE(WriteHostFileToCpmImage(ctx, path("prog.com"), "AB"));
}

// ---------------------------------------------------------------------------
// The Morvo block transfers

TEST_F(CpmDiskTest, BlockTransfersMoveWholeBlocksOrNothing) {
  MemoryImage& mem = sharedImage();
  const std::string disk = path("morvo.img");
  ASSERT_TRUE(platform::writeWholeFile(disk, data(10000, 5)));
  // Cells with a known value show below that a read which comes up short leaves memory as it was.
  for (uint32_t i = 0; i < 4096; ++i) mem.MemCells[0x1000 + i].Value = 0x5A;
  EXPECT_FALSE(CpmReadBlock(mem, disk, 8192, 4096, 0x1000));  // 1,808 bytes there
  EXPECT_EQ(mem.MemCells[0x1000].Value, 0x5A);
  EXPECT_FALSE(CpmReadBlock(mem, path("none.img"), 0, 16, 0x1000));
  EXPECT_FALSE(CpmReadBlock(mem, disk, 0, kCpmBlockTransferLimit + 1, 0));
  // 16 bytes from 8 cells before the end of memory would run 8 cells past it.
  EXPECT_FALSE(CpmReadBlock(mem, disk, 0, 16, kMemCellCount - 8));
  ASSERT_TRUE(CpmReadBlock(mem, disk, 4096, 4096, 0x1000));
  EXPECT_EQ(mem.MemCells[0x1000].Value, data(10000, 5)[4096]);
  // The last cell of the block gets byte 4,096 + 4,095 = 8,191 of the file.
  EXPECT_EQ(mem.MemCells[0x1FFF].Value, data(10000, 5)[8191]);

  for (uint32_t i = 0; i < 4096; ++i) mem.MemCells[0x3000 + i].Value = static_cast<uint8_t>(i);
  ASSERT_TRUE(CpmWriteBlock(mem, disk, 16384, 4096, 0x3000));  // past the end: extends
  const auto after = fileBytes("morvo.img");
  ASSERT_EQ(after.size(), 20480u);
  // The source cells repeat every 256 bytes, so byte 300 of the block is 300 - 256 = 44.
  EXPECT_EQ(after[16384 + 300], static_cast<uint8_t>(300));
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 10000), data(10000, 5));
  // A write may extend an existing image but must not create one.
  EXPECT_FALSE(CpmWriteBlock(mem, path("none.img"), 0, 4096, 0x3000));
  EXPECT_FALSE(fs::exists(path("none.img")));
}

// ---------------------------------------------------------------------------
// cpmtools: an independent reader and writer of the same disks

class CpmToolsTest : public CpmDiskTest {
 protected:
  // cpmtools sees disk d of the drive file as an image of its own: the
  // disk-sized slice at the disk's offset, copied out to "disk.img" (and back
  // in after cpmtools wrote to it). The diskdefs file goes into the test
  // folder, where cpmtools looks first.
  void sliceOut(const CpmSettings& s, int d) {
    // cpmtools counts a disk in tracks: for kSmall 131,072 bytes over tracks of 2,048 give 64, for
    // kDefault2 8 MB over 16,384 give 512.
    const int64_t trackBytes = int64_t{s.SPT} * 128;
    const int64_t diskBytes = int64_t{s.BPD} * s.SPB * 128;
    // The definition must describe the same disk as s. "skew 0" means sectors in plain order, and
    // the boot tracks depend on d because disk A has a number of its own.
    const std::string def = "diskdef tarn\n  seclen 128\n  tracks " +
                            std::to_string(diskBytes / trackBytes) + "\n  sectrk " +
                            std::to_string(s.SPT) + "\n  blocksize " + std::to_string(s.SPB * 128) +
                            "\n  maxdir " + std::to_string(s.DIRCNT) + "\n  skew 0\n  boottrk " +
                            std::to_string(d == 0 ? s.RT0 : s.RTX) + "\n  os 2.2\nend\n";
    ASSERT_TRUE(platform::writeWholeFile(path("diskdefs"), def));
    const auto all = driveBytes();
    const auto at = static_cast<std::size_t>(CpmLayoutOf(s, d).DiskStart);
    // Keeps the span below within the drive's bytes when the file is shorter than s says.
    ASSERT_LE(at + diskBytes, all.size());
    ASSERT_TRUE(platform::writeWholeFile(path("disk.img"),
                                         std::span<const uint8_t>(all.data() + at, diskBytes)));
  }
  void sliceIn(const CpmSettings& s, int d) {
    const auto slice = fileBytes("disk.img");
    // Input and output mode together overwrite the disk in place; output alone would truncate the
    // file and lose the other disks.
    std::fstream f(drive(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(CpmLayoutOf(s, d).DiskStart);
    f.write(reinterpret_cast<const char*>(slice.data()),
            static_cast<std::streamsize>(slice.size()));
  }
  int tool(const std::string& args, std::string* out = nullptr) {
    // Running in the test folder lets cpmtools find diskdefs and disk.img by their bare names. The
    // arguments go to a shell, so patterns such as 0:*.* need quotes of their own. The callers
    // take 0 as success.
    return runCommand("cd '" + dir().string() + "' && " + args, out);
  }
};

TEST_F(CpmToolsTest, CpmtoolsListsAndCopiesOutWhatWeWrite) {
  TARN_REQUIRE_TOOL("cpmls");
  struct Disk {
    CpmSettings s;
    // The disk's index, 0 for A. Disks other than A are included because their offset and reserved
    // tracks differ.
    int d;
  } disks[] = {{kSmall, 0}, {kSmall, 2}, {kDefault2, 1}};
  for (const Disk& k : disks) {
    SCOPED_TRACE(std::to_string(k.s.SPB * 128) + "-byte blocks, disk " + std::to_string(k.d));
    format(k.s);
    const std::string dl(1, static_cast<char>('A' + k.d));
    ASSERT_TRUE(put(k.s, dl + ":ONE.COM", data(1000, 1)));
    ASSERT_TRUE(put(k.s, dl + ":TWO.BIN", data(40000, 2)));
    // The replacement and the deletion below leave freed blocks and entries behind, which fsck.cpm
    // would report if they were still in use.
    ASSERT_TRUE(put(k.s, dl + ":ONE.COM", data(300, 3)));  // replaced
    ASSERT_TRUE(put(k.s, dl + ":GONE", data(10)));
    ASSERT_TRUE(put(k.s, dl + ":GONE", {}));
    CpmSettings u7 = k.s;
    u7.USER = 7;
    ASSERT_TRUE(put(u7, dl + ":SEVEN.TXT", data(5000, 7)));

    // The slice is a copy, so it must be taken after the last put().
    sliceOut(k.s, k.d);
    std::string out;
    // With -n the checker repairs nothing, so it judges the disk just as we wrote it.
    ASSERT_EQ(tool("fsck.cpm -n -f tarn disk.img", &out), 0) << out;
    ASSERT_EQ(tool("cpmls -f tarn disk.img '0:*.*' '7:*.*'", &out), 0) << out;
    EXPECT_NE(out.find("one.com"), std::string::npos) << out;
    EXPECT_NE(out.find("two.bin"), std::string::npos) << out;
    EXPECT_NE(out.find("seven.txt"), std::string::npos) << out;
    EXPECT_EQ(out.find("gone"), std::string::npos) << out;
    ASSERT_EQ(tool("cpmcp -f tarn disk.img 0:ONE.COM 0:TWO.BIN 7:SEVEN.TXT .", &out), 0) << out;
    // cpmtools takes the length of the last record from byte 13 as we do.
    EXPECT_EQ(fileBytes("one.com"), data(300, 3));
    EXPECT_EQ(fileBytes("two.bin"), data(40000, 2));
    EXPECT_EQ(fileBytes("seven.txt"), data(5000, 7));
    // Removes the copies so that those of one disk cannot pass for the results of the next.
    for (const char* f : {"one.com", "two.bin", "seven.txt"}) fs::remove(path(f));
  }
}

// A lower-case name in the source still gives the upper-case entry that
// CP/M's command line can open and that fsck.cpm accepts.
TEST_F(CpmToolsTest, LowerCaseNamesAreWrittenUpperCased) {
  format(kDefault2);
  ASSERT_TRUE(assemble({" org $100", "start: ld hl,0", " ret",
                        "end_: output_cpm \"A:hello.com\",start,end_-start"}));
  OutputContext ctx(*assembly);
  ASSERT_TRUE(WriteAllOutputFiles(ctx));
  const std::vector<uint8_t> e = entry(kDefault2, 0, 0);
  // This check settles the case of the letters, as cpmls prints names in lower case whatever the
  // entry holds.
  EXPECT_EQ(std::string(e.begin() + 1, e.begin() + 12), "HELLO   COM");
  EXPECT_EQ(get(kDefault2, "A:HELLO.COM"), (std::vector<uint8_t>{0x21, 0, 0, 0xC9}));
  // Asked for here and not at the top, so that our own checks of the entry and the bytes come
  // first.
  TARN_REQUIRE_TOOL("fsck.cpm");
  sliceOut(kDefault2, 0);
  std::string out;
  ASSERT_EQ(tool("fsck.cpm -n -f tarn disk.img", &out), 0) << out;
  ASSERT_EQ(tool("cpmls -f tarn disk.img '0:*.*'", &out), 0) << out;
  EXPECT_NE(out.find("hello.com"), std::string::npos) << out;
}

TEST_F(CpmToolsTest, WeReadBackWhatCpmtoolsWrites) {
  TARN_REQUIRE_TOOL("cpmcp");
  struct Disk {
    CpmSettings s;
    int d;
  } disks[] = {{kSmall, 1}, {kDefault2, 0}, {kDefault2, 1}};
  for (const Disk& k : disks) {
    SCOPED_TRACE(std::to_string(k.s.SPB * 128) + "-byte blocks, disk " + std::to_string(k.d));
    format(k.s);
    sliceOut(k.s, k.d);
    // 128 * 400 + 17 = 51,217 bytes end 17 bytes into a record, which tests the exact length. Two
    // copies and the small file take 103 of the 124 data blocks of kSmall's disk B, leaving room
    // for the 9 of OURS.DAT.
    const auto small = data(300, 4), large = data(128 * 400 + 17, 5);
    ASSERT_TRUE(platform::writeWholeFile(path("small.com"), small));
    ASSERT_TRUE(platform::writeWholeFile(path("large.bin"), large));
    std::string out;
    ASSERT_EQ(tool("cpmcp -f tarn disk.img small.com large.bin 0:", &out), 0) << out;
    ASSERT_EQ(tool("cpmcp -f tarn disk.img large.bin 4:", &out), 0) << out;
    // get() reads the drive file, so what cpmtools wrote to the slice must be copied back first.
    sliceIn(k.s, k.d);
    const std::string dl(1, static_cast<char>('A' + k.d));
    EXPECT_EQ(get(k.s, dl + ":SMALL.COM"), small);
    EXPECT_EQ(get(k.s, dl + ":LARGE.BIN"), large);
    CpmSettings u4 = k.s;
    u4.USER = 4;
    // Read as user 4, this is the second copy of large.bin, found beside user 0's file of the same
    // name.
    EXPECT_EQ(get(u4, dl + ":LARGE.BIN"), large);
    // And the disk stays consistent when we add to it.
    ASSERT_TRUE(put(k.s, dl + ":OURS.DAT", data(9000, 6)));
    // The drive file has changed since the last slice, so fsck.cpm needs a new one to see the
    // added file among those of cpmtools.
    sliceOut(k.s, k.d);
    ASSERT_EQ(tool("fsck.cpm -n -f tarn disk.img", &out), 0) << out;
    EXPECT_EQ(get(k.s, dl + ":SMALL.COM"), small);
  }
}

}  // namespace
}  // namespace tarn
