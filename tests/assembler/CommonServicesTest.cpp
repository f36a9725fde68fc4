/*
 * Exercises the assembler's small shared helpers: Roman numerals, number parsing, rounding, text
 * clean-up, window logging, value slots, path resolution, rotating backups and mapped files. The
 * parser tests feed tables through one checker that looks at the success flag, the value and the
 * end index together. Tests that touch the disk share a fixture that owns a temporary folder, so
 * they work on real files named relative to it. In the rotation tests the order of calls matters:
 * the file is rewritten before each save, and the numbered copies are read afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "assembler/CommonServices.h"
#include "assembler/MappedFile.h"
#include "assembler/ValueSlots.h"
#include "common/TempFolder.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, with files written and read by name.
class TempFolderTest : public ::testing::Test, public TempFolder {
 protected:
  TempFolderTest() : TempFolder("tarn-common") {}

  // Gives back the full path, so a call can stand as the argument of the code under test. Binary
  // mode keeps zero bytes and line ends exactly as given.
  std::string write(const std::string& name, const std::string& text) {
    // An ofstream creates no folders, so names such as src/game.asm need theirs made first.
    fs::create_directories(fs::path(path(name)).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // caller opens the path.
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  // A missing file reads as an empty string, so a comparison with non-empty text also proves that
  // the file exists.
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST(Roman, IntToRoman) {
  EXPECT_EQ(IntToRoman(1994), "MCMXCIV");
  EXPECT_EQ(IntToRoman(0), "nihil");
  EXPECT_EQ(IntToRoman(-1), "Ego operor non agnosco");
  EXPECT_EQ(IntToRoman(100001), "\"Romans they go houses?\"");
  EXPECT_EQ(IntToRoman(4000), "MMMM");
  // The largest symbol is M, so 100000 is still written out as 100 times 1000, while 100001
  // already gives the fixed text.
  EXPECT_EQ(IntToRoman(100000), std::string(100, 'M'));
  EXPECT_EQ(IntToRoman(49), "XLIX");
}

TEST(Roman, RomanToIntReadsFromTheRight) {
  EXPECT_EQ(RomanToInt("mcmxciv"), 1994);
  EXPECT_EQ(RomanToInt("IIX"), 10);
  EXPECT_EQ(RomanToInt(""), 0);
  EXPECT_EQ(RomanToInt("MMMM"), 4000);
  // Together these values hold all six subtractive pairs: IV, IX, XL, XC, CD and, in 1994, CM.
  for (int n : {1, 4, 9, 14, 40, 90, 400, 1994, 3999}) EXPECT_EQ(RomanToInt(IntToRoman(n)), n) << n;
}

TEST(Roman, RomanToIntRejectsOtherCharacters) {
  try {
    RomanToInt("XA");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid character: A");
  }
  // A blank inside the numeral is refused, not skipped.
  EXPECT_THROW(RomanToInt("X I"), std::invalid_argument);
}

TEST(Numbers, ParseDecimalAndHex) {
  // Reading stops at the first character that is no digit and keeps what it has; the second
  // argument comes back only when there is no digit at the front.
  EXPECT_EQ(ParseDecimal("12ab", 7), 12);
  EXPECT_EQ(ParseDecimal("x", 7), 7);
  EXPECT_EQ(ParseDecimal("", 7), 7);
  EXPECT_EQ(ParseDecimal("-5", 7), 7);  // no sign is recognised
  EXPECT_EQ(ParseHex("1fz", 0), 31);
  EXPECT_EQ(ParseHex("FFfe", 0), 0xfffe);
  EXPECT_EQ(ParseHex("g", -1), -1);
  // 64-bit arithmetic wraps.
  EXPECT_EQ(ParseHex("1ffffffffffffffff", 0), -1);
  // The text is 2^64 + 1, which leaves 1 after wrapping.
  EXPECT_EQ(ParseDecimal("18446744073709551617", 0), 1);
}

// One parser call and its expected outcome. Indexes are 1-based: in "$10" the prefix is at 1, and
// 4 means one past the end. A value of 99 means that the parser did not write to its output.
struct ParseCase {
  const char* text;
  int index;
  bool ok;
  int64_t value;
  int indexAfter;
};

void checkParse(bool (*parse)(std::string_view, int&, int64_t&), const ParseCase& c) {
  int index = c.index;
  int64_t value = 99;  // left untouched when nothing is read
  EXPECT_EQ(parse(c.text, index, value), c.ok) << '"' << c.text << '"';
  EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  EXPECT_EQ(index, c.indexAfter) << '"' << c.text << '"';
}

// Bare digits are hexadecimal here, and a $ or % prefix switches to decimal. For "  -10" two
// blanks and the sign are passed, 10 reads as 16 and is negated, and the index ends at 6. Minus
// signs cancel in pairs, so "--++a" is 10 and "-++a" is -10.
TEST(Numbers, ParseNumberHexDefault) {
  // clang-format off
  const ParseCase cases[] = {
      {"  -10", 1, true, -16, 6},
      {"$10", 1, true, 10, 4},
      {"%10", 1, true, 10, 4},
      {"1F,2", 1, true, 31, 3},
      {"1F,2", 4, true, 2, 5},
      {"--++a", 1, true, 10, 6},
      {"-++a", 1, true, -10, 5},
      {"+-1", 1, false, 99, 2},    // a "-" after a "+" is no sign
      {"$", 1, true, 0, 2},        // decimal without digits still reads 0
      {"zz", 1, false, 99, 1},     // no hex digit: value untouched
      {"\t- x", 1, false, 99, 3},  // a sign is no digit
      {"   ", 1, false, 99, 4},     // only blanks: the end is reached
      {"12", 3, false, 99, 3},
      {"-", 1, false, 99, 2},
  };
  // clang-format on
  for (const ParseCase& c : cases) checkParse(ParseNumberHexDefault, c);
}

// The prefixes work the other way round here: bare digits are decimal and $10 is 16. In the last
// case the digits wrap to INT64_MIN, which negation leaves unchanged.
TEST(Numbers, ParseNumberDecDefault) {
  const ParseCase cases[] = {
      {"$10", 1, true, 16, 4},
      {"--5", 1, true, 5, 4},
      {" -12x", 1, true, -12, 5},
      {"x", 1, true, 0, 1},  // decimal always succeeds
      {"-", 1, true, 0, 2},
      {"$g", 1, false, 0, 2},  // after a prefix the value has been cleared
      {"%", 1, false, 0, 2},
      {"", 1, false, 99, 1},
      {"-9223372036854775808", 1, true, INT64_MIN, 21},
  };
  for (const ParseCase& c : cases) checkParse(ParseNumberDecDefault, c);
}

TEST(Numbers, SkipBlanksStopsAtTheEnd) {
  int index = 1;
  SkipBlanks(" \t x", index);
  EXPECT_EQ(index, 4);
  index = 2;
  SkipBlanks("a  ", index);
  // One past the end of the three-character text, the same end position the parsers report.
  EXPECT_EQ(index, 4);
}

// The results fit adding 0.000001 before rounding to nearest: 2.4999995 becomes 2.5000005 and
// gives 3, while 2.499998 becomes 2.499999 and gives 2.
TEST(Numbers, SafeRound) {
  EXPECT_EQ(SafeRound(2.5L), 3);
  EXPECT_EQ(SafeRound(2.4999995L), 3);
  EXPECT_EQ(SafeRound(2.499998L), 2);
  EXPECT_EQ(SafeRound(3.5L), 4);
  EXPECT_EQ(SafeRound(-2.5L), -2);  // -2.499999 rounds toward zero
  EXPECT_EQ(SafeRound(-1.6L), -2);
  EXPECT_EQ(SafeRound(1e30L), INT64_MIN);
}

TEST(Text, CollapseSpacesAndPrintableChar) {
  // Only runs of spaces shrink. The tab stays and separates two runs, and single blanks at both
  // ends survive.
  EXPECT_EQ(CollapseSpaces("  ld   a, \t  b "), " ld a, \t b ");
  EXPECT_EQ(CollapseSpaces(""), "");
  EXPECT_EQ(PrintableChar(31), '.');
  EXPECT_EQ(PrintableChar(32), ' ');
  EXPECT_EQ(PrintableChar(127), '\x7f');
  EXPECT_EQ(PrintableChar(128), '.');
}

TEST(Logging, WindowServices) {
  WindowModel window;
  EXPECT_EQ(LabelColumnIndent(window), std::string(24, ' '));
  window.jceTTR_Label = 8;
  EXPECT_EQ(LabelColumnIndent(window), std::string(8, ' '));

  // Text sent while the tab is off is dropped, not kept for later: the count is 1 after the second
  // call.
  UserDebugLog(window, "hidden");
  EXPECT_TRUE(window.mUserDebug.empty());
  window.cbExtraDebuggingTab = true;
  UserDebugLog(window, "shown");
  ASSERT_EQ(window.mUserDebug.count(), 1u);
  EXPECT_EQ(window.mUserDebug.line(0), "shown");

  EXPECT_EQ(ReportTZXAddressError(window), 0);
  ASSERT_EQ(window.mDebugMemo.count(), 1u);
  EXPECT_EQ(window.mDebugMemo.line(0), "Address error in TZX parameters");

  // The total is beyond 32 bits, so it shows that the counter is not cut on its way to the text.
  ShowEmulatorCounters(window, 12345678901234ull, 69887);
  EXPECT_EQ(window.eProfileTotalTime, "12345678901234");
  EXPECT_EQ(window.eProfileTState, "69887");
}

TEST(ValueSlotsTest, IntegersOnlyAndIndexChecked) {
  ValueSlots slots;
  EXPECT_EQ(slots.GetValueSlotInt(0, 5), 5);
  EXPECT_TRUE(slots.setValueSlot(0, TExpRes::integer(42)));
  EXPECT_TRUE(slots.setValueSlot(15, TExpRes::integer(-3)));
  // Storing a string succeeds, yet reading that slot as an integer gives the caller's default.
  // Only the indexes outside 0..15 are refused.
  EXPECT_TRUE(slots.setValueSlot(1, TExpRes::string("x")));
  EXPECT_FALSE(slots.setValueSlot(16, TExpRes::integer(1)));
  EXPECT_FALSE(slots.setValueSlot(-1, TExpRes::integer(1)));
  EXPECT_EQ(slots.GetValueSlotInt(0, 5), 42);
  EXPECT_EQ(slots.GetValueSlotInt(15, 5), -3);
  EXPECT_EQ(slots.GetValueSlotInt(1, 5), 5);
  EXPECT_EQ(slots.GetValueSlotInt(16, 5), 5);
  EXPECT_EQ(slots.GetValueSlotInt(-1, 5), 5);
  slots.ClearValueSlots();
  EXPECT_EQ(slots.GetValueSlotInt(0, 5), 5);
  EXPECT_EQ(slots.GetValueSlotInt(15, 5), 5);
}

using Paths = TempFolderTest;

TEST_F(Paths, ResolveSourcePath) {
  SourceTable sources;
  sources.SourceFiles[0].FileName = write("src/game.asm", "nop");
  const std::string src = path("src/");
  EXPECT_EQ(SourceFolder(sources), src);
  EXPECT_EQ(ResolveSourcePath(sources, "data/level.bin"), src + "data/level.bin");
  EXPECT_EQ(ResolveSourcePath(sources, "level.bin"), src + "level.bin");
  EXPECT_EQ(ResolveSourcePath(sources, "D:\\x.bin"), "D:/x.bin");
  // A relative name with a backslash gets its slashes turned but no folder in front, unlike
  // data/level.bin above. SourceRelativePath below does add the folder.
  EXPECT_EQ(ResolveSourcePath(sources, "data\\level.bin"), "data/level.bin");
  EXPECT_EQ(ResolveSourcePath(sources, "/abs/x.bin"), "/abs/x.bin");
  std::string name = "a.bin";
  ResolveSourcePathInPlace(sources, name);
  EXPECT_EQ(name, src + "a.bin");
  EXPECT_EQ(SourceRelativePath(sources, "sub\\b.bin"), src + "sub/b.bin");
}

TEST_F(Paths, WithoutAMainSourceNamesAreProgramRelative) {
  SourceTable sources;
  sources.SourceFiles[0].FileName = path("missing.asm");
  EXPECT_EQ(SourceFolder(sources), "");
  // The link /proc/self/exe is Linux's name for the running program, so this check depends on that
  // platform.
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const std::string folder = ExeFolder();
  // Fatal on purpose, because back() on an empty string is undefined.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder + fs::path(exe).filename().string(), exe);
  EXPECT_EQ(ExeRelativePath("roms\\48.rom"), folder + "roms/48.rom");
  EXPECT_EQ(ResolveSourcePath(sources, "x.bin"), folder + "x.bin");
}

TEST_F(Paths, ForceFileDirCreatesEveryFolder) {
  ForceFileDir(path("a/b\\c/out.bin"));
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  EXPECT_FALSE(fs::exists(path("a/b/c/out.bin")));
  // A plain file now stands where a folder would be needed.
  write("file", "x");
  ForceFileDir(path("file/sub/out.bin"));  // cannot succeed; must not throw
}

using Backups = TempFolderTest;

TEST_F(Backups, RotationKeepsNewestFirst) {
  WindowModel window;
  const std::string f = write("game.asm", "v1");
  // After v2 the first copy is v2 and the second v1; saving v3 moves both up by one number.
  for (const char* v : {"v1", "v2", "v3"}) {
    write("game.asm", v);
    SaveBackups(window, f, 12);
  }
  EXPECT_EQ(read("TarnBak/b01_game.asm"), "v3");
  EXPECT_EQ(read("TarnBak/b02_game.asm"), "v2");
  EXPECT_EQ(read("TarnBak/b03_game.asm"), "v1");
  EXPECT_FALSE(fs::exists(path("TarnBak/b04_game.asm")));
  EXPECT_EQ(read("game.asm"), "v3");

  // With two backups the oldest falls off.
  for (const char* v : {"w1", "w2", "w3"}) {
    write("two.asm", v);
    SaveBackups(window, path("two.asm"), 2);
  }
  EXPECT_EQ(read("TarnBak/b1_two.asm"), "w3");
  EXPECT_EQ(read("TarnBak/b2_two.asm"), "w2");
  EXPECT_FALSE(fs::exists(path("TarnBak/b3_two.asm")));
}

TEST_F(Backups, NumberPadding) {
  WindowModel window;
  // The number is as wide as the digits of the count, up to three: 10 gives b01 and 100 gives
  // b001, but 1000 falls back to one digit.
  const struct {
    int count;
    const char* first;
  } cases[] = {{1, "b1_p.asm"},     {9, "b1_p.asm"},     {10, "b01_p.asm"},
               {100, "b001_p.asm"}, {999, "b001_p.asm"}, {1000, "b1_p.asm"}};
  for (const auto& c : cases) {
    // Counts 1, 9 and 1000 share the name b1_p.asm, so a leftover copy could make a later case
    // pass.
    fs::remove_all(path("TarnBak"));
    SaveBackups(window, write("p.asm", "x"), c.count);
    EXPECT_EQ(read(std::string("TarnBak/") + c.first), "x") << c.count;
  }
}

TEST_F(Backups, SeparateFolders) {
  WindowModel window;
  window.cbSeparateDirs = true;
  const std::string f = write("game.asm", "v1");
  SaveBackups(window, f, 12);
  write("game.asm", "v2");
  SaveBackups(window, f, 12);
  EXPECT_EQ(read("TarnBak/b01/game.asm"), "v2");
  EXPECT_EQ(read("TarnBak/b02/game.asm"), "v1");
  // A single separate-folder backup needs its folder too.
  SaveBackups(window, write("one.asm", "o"), 1);
  EXPECT_EQ(read("TarnBak/b1/one.asm"), "o");
}

TEST_F(Backups, BackupOfABackupDoesNotStackThePrefix) {
  WindowModel window;
  SaveBackups(window, write("b03_game.asm", "x"), 12);
  EXPECT_EQ(read("TarnBak/b01_game.asm"), "x");
  SaveBackups(window, write("b12345_game.asm", "y"), 12);  // five digits is no prefix
  EXPECT_EQ(read("TarnBak/b01_b12345_game.asm"), "y");
}

TEST_F(Backups, NothingHappensWithoutCountOrFile) {
  WindowModel window;
  SaveBackups(window, write("game.asm", "x"), 0);
  SaveBackups(window, path("missing.asm"), 5);
  EXPECT_FALSE(fs::exists(path("TarnBak")));
}

using MappedFileTest = TempFolderTest;

TEST_F(MappedFileTest, MapsTheWholeFile) {
  // The explicit length is needed because the first byte is zero, which would otherwise end the
  // literal at once.
  const std::string bytes("\x00\x01\xfe\xff z80", 8);
  TMappedFile file(write("data.bin", bytes));
  ASSERT_NE(file.FContent(), nullptr);
  ASSERT_EQ(file.FSize(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.FContent()), 8), bytes);

  TMappedFile empty(write("empty.bin", ""));
  EXPECT_EQ(empty.FContent(), nullptr);
  EXPECT_EQ(empty.FSize(), 0);
}

TEST_F(MappedFileTest, MissingFilesAndFoldersThrow) {
  fs::create_directory(path("folder"));
  // The last name is relative and bare; the message must repeat each name just as it was passed.
  for (const std::string& name : {path("missing.bin"), path("folder"), std::string("x")}) {
    try {
      TMappedFile file(name);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "File \"" + name + "\" does not exist.");
    }
  }
}

}  // namespace
}  // namespace tarn
