// The output, import, print and error statements: their checks, the entries
// they queue, the bytes the imports plant, and when the prints write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "assembler/CommonServices.h"
#include "assembler/OutputQueue.h"
#include "common/TempFolder.h"
#include "platform/Files.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Assembles short sources and then examines what the statements left behind: lines in the log,
// entries in the output queue, planted bytes and symbols. The assembler fixture supplies
// assemble(), the log and the memory bytes, while the temporary folder holds a real file for the
// imports to read. Queue entries are looked up by number in the order in which their statements
// first named a file, so adding a statement to a source shifts the numbers below it. A test that
// assembles more than once in a row keeps the same assembler and has to clear the log itself.
class OutputDirectivesTest : public AsmFixture, public TempFolder {
 protected:
  // Byte i of the file is A0h + i, so a planted value tells which offset it was read from: A8h can
  // only be the ninth byte.
  OutputDirectivesTest() : TempFolder("tarn-outdir") {
    std::vector<uint8_t> ten;
    for (uint8_t i = 0; i < 10; ++i) ten.push_back(static_cast<uint8_t>(0xA0 + i));
    platform::writeWholeFile(tenBytes(), ten);
  }

  std::string tenBytes() const { return (dir() / "ten.bin").string(); }
  // Expected names go through ResolveSourcePath with the window's own sources, so the tests hold
  // wherever they are run.
  std::string resolved(const std::string& name) {
    return ResolveSourcePath(window.sources(), name);
  }
  // Entries are numbered from 1, and OutputFileCount is one more than the number of the last
  // entry: a count of 2 means a single entry.
  OutputFileQueue& q() { return assembly->outputs; }
  // Ask only for names that the source has defined, because the record found is read directly.
  int32_t symbol(const char* name) { return assembly->symbols.FindSymbol(name)->Val.Int(); }
  // Counts log lines, not occurrences: a line that holds the text twice adds one.
  int count(const std::string& text) {
    int n = 0;
    for (const auto& l : log()) n += l.find(text) != std::string::npos;
    return n;
  }
};

// Each line fails the assembly with a message that names what is wrong.
TEST_F(OutputDirectivesTest, MalformedStatementsReportTheirErrors) {
  // Where src has several lines, the last is the one that must fail and the earlier ones only
  // prepare for it. A part of the message is enough for expected.
  struct Case {
    std::vector<std::string> src;
    std::string expected;
  };
  // Some neighbours belong together. output_c reports width 3 as a range error but has a message
  // of its own for width -1. output_tzx_auto takes its first number as the mode, so $8000 there is
  // refused as a mode. A block statement fails after a tape without a mode or with mode 1, whereas
  // the tape test below has one accepted after mode 3.
  const std::vector<Case> cases = {
      {{" output_bin 5,0,1"}, "Syntax Error"},
      {{" output_bin \"a.bin\",0"}, "Syntax Error"},
      {{" output_bin \"a.bin\",0,1,-3"}, "Offset must be positive (was -3"},
      {{" output_szx \"a.szx\",-1,0"}, "SP must be positive"},
      {{" output_z80 \"a.z80\",0,-2"}, "PC must be positive"},
      {{" output_hex \"a.hex\",0,1,-1"}, "Addr Width must be positive"},
      {{" output_hex \"a.hex\",0,1,4,-1"}, "Data Width must be positive"},
      {{" output_dh \"a.dh\",0,1,-1"}, "Data Width must be positive"},
      {{" output_c \"a.h\",\"G\",\"A\",\"\",0,4,3"}, "Range Error"},
      {{" output_c \"a.h\",\"G\",\"A\",\"\",0,4,-1"}, "Data Width must be 1,2 or 4"},
      {{" output_unit \"a.pas\",\"U\",5,\"\",0,1"}, "Syntax Error"},
      {{" output_kelo -1,1"}, "Base address must be positive"},
      {{" output_kelo 0,-1"}, "Length must be positive"},
      {{" output_kelo 0,1,-1"}, "Execute address must be positive"},
      {{" output_tap \"t.tap\",\"a\",\"b\",-1,1"}, "Start Address must be positive"},
      {{" output_tap \"t.tap\",\"a\",\"b\",$23C000,$1001"}, "Range Error"},
      {{" output_tap \"t.tap\",\"a\",\"b\",0,1,3,0,0,5,-1"}, "Block Length must be positive"},
      {{" output_tzx \"t.tzx\",\"a\",\"b\",$8000,1,5"}, ": there is no tape mode 5 (modes 0..4)"},
      {{" output_tzx_auto \"t.tzx\",\"a\",\"b\",$8000"},
       ": Mode must be in the range 0..3, have you forgotten the mode valueand put the "
       "execution address here?"},
      {{" output_tap \"t.tap\",\"a\",\"b\",0,1", " output_tap_block \"t.tap\",0,1"},
       "Syntax Error"},
      {{" output_tap \"t.tap\",\"a\",\"b\",0,1,1", " output_tap_block \"t.tap\",0,1"},
       "Syntax Error"},
      {{" output_tap_block \"none.tap\",0,1"}, "Syntax Error"},
      {{" output_text \"t.txt\",1.5"}, "Syntax Error"},
      {{" output_nex_data \"n.nex\","}, "Syntax Error"},
      {{" import_bin 7"}, "Syntax Error"},
      {{"qoSupportStringEscapes = 1", " import_bin \"" + (dir() / "missing.bin").string() + "\""},
       "File Not Found, looking for \"" + (dir() / "missing.bin").string() + "\" in " +
           dir().string() + " - qoSupportStringEscapes is enabled"},
      {{" import_bin \"x\",-1"}, "Start must be positive"},
      {{" import_comparison \"x\""}, "Syntax Error"},
      {{" import_hex \"" + (dir() / "missing.hex").string() + "\""},
       "File Not Found, looking for \"" + (dir() / "missing.hex").string() + "\" in " +
           dir().string()},
      {{" import_hex \"\""}, "Syntax Error"},
      {{" import_cpm \"A:X.COM\",0,1,-1"}, "User must be positive"},
      {{" import_cpm \"A:NONE.COM\""}, "File Not Found, looking for \"A:NONE.COM\""},
      {{" tarnerror \"boom \",3"}, "boom 3"},
      {{" tarnerrorhex 255"}, "000000FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src.back());
    // The same assembler and window serve every case, and many cases expect the same "Syntax
    // Error", so a message left from the case before would let this one pass.
    window.model().mDebugMemo.clear();
    EXPECT_FALSE(assemble(c.src));
    EXPECT_TRUE(logHas(c.expected));
  }
}

TEST_F(OutputDirectivesTest, DataOutputsQueueTheirFields) {
  ASSERT_TRUE(assemble({
      " output_hex \"a.hex\",$8000,16",
      " output_dh \"a.dh\",1,2",
      " output_c \"a.h\",\"GUARD\",\"arr\",\"note\",$8000,8",
      "Tarn_cpm_user = 3",
      " output_cpm \"a.com\",$100,$80",
      " output_srec \"a.s19\",0,1",
      " output_motorola \"a.s19\",0,2",
  }));
  // Six output statements make only five entries: output_srec and output_motorola name the same
  // file and share entry 5. The assignment to Tarn_cpm_user queues nothing.
  ASSERT_EQ(q().OutputFileCount, 6);
  const TFILE_Def& hex = q().entry(1);
  EXPECT_EQ(hex.Sort, ftRawHex);
  EXPECT_EQ(hex.FileName, resolved("a.hex"));
  // The statement ends after its second number, so the 4 is what the queue gets when the width is
  // left out.
  EXPECT_EQ(hex.Param1, 4u);
  EXPECT_EQ(hex.Param2, 16u);
  // The source gives only 1 and 2 here, so 32 is a default, and it differs from the one of
  // output_hex.
  EXPECT_EQ(q().entry(2).Param2, 32u);
  const TFILE_Def& c = q().entry(3);
  EXPECT_EQ(c.Sort, ftCrayonArray);
  EXPECT_EQ(c.UnitName, "GUARD");
  EXPECT_EQ(c.UnitVarName, "arr");
  EXPECT_EQ(c.Comment, "note");
  EXPECT_EQ(c.Param2, 1u);
  EXPECT_EQ(q().entry(4).Sort, ftCPM);
  // The number comes from the assignment to Tarn_cpm_user that stands before output_cpm in the
  // source, not from the statement itself.
  EXPECT_EQ(q().entry(4).Param1, 3u);
  EXPECT_EQ(q().entry(5).Sort, ftSrecHex);
  // The later statement for a.s19 wins: its length 2 has replaced the 1 given by output_srec.
  EXPECT_EQ(q().entry(5).Length, 2u);
}

TEST_F(OutputDirectivesTest, TapeBlocksComeFromTheRangeThePairsAndLaterStatements) {
  ASSERT_TRUE(assemble({
      " output_tap \"zero.tap\",\"n\",\"c\",$8000,16",
      " output_tap \"three.tap\",\"n\",\"c\",$8000,16,3,$8000,0,$9000,4,$A000,8",
      " output_tzx_block \"three.tap\",$B000,2",
      " output_tzx_auto \"auto.tzx\",\"n\",\"c\"",
  }));
  const TFILE_Def& zero = q().entry(1);
  // With no address and length pairs the entry has an empty block list; the main range does not
  // count as a block.
  EXPECT_EQ(zero.BlockCnt, 0);
  EXPECT_EQ(zero.Param4, 0x8000u);  // execute defaults to the start
  EXPECT_EQ(zero.Param5, 0x10001u);
  const TFILE_Def& three = q().entry(2);
  // The main range becomes block 0, the pairs $9000,4 and $A000,8 become blocks 1 and 2, and the
  // later block statement adds block 3. That statement finds its entry by file name, even though
  // it is a tzx statement and the file was opened by output_tap.
  ASSERT_EQ(three.BlockCnt, 4);
  EXPECT_EQ(three.BlockList[0].Base, 0x8000u);
  EXPECT_EQ(three.BlockList[1].Base, 0x9000u);
  EXPECT_EQ(three.BlockList[2].Length, 8u);
  EXPECT_EQ(three.BlockList[3].Base, 0xB000u);
  // This is entry 3 because the block statement before it joined entry 2 instead of taking a
  // number of its own.
  const TFILE_Def& automatic = q().entry(3);
  EXPECT_TRUE(automatic.bAuto);
  // No mode is written in the statement, so 3 is the default of the automatic form.
  EXPECT_EQ(automatic.Param3, 3u);
}

TEST_F(OutputDirectivesTest, ExecuteAddressesInTheTopBankWarnOn128KMachines) {
  // The value is an index in the window's machine list, where 2 stands for the 128K.
  window.model().combMachineType = 2;
  // $C000 is the lowest address that draws the warning, and a warning leaves the assembly
  // successful.
  ASSERT_TRUE(assemble({" output_tap \"t.tap\",\"n\",\"c\",$8000,16,0,$C000"}));
  EXPECT_TRUE(logHas("this execute address may fail. Try one below $C000"));
}

TEST_F(OutputDirectivesTest, TextStatementsForOneFileMakeOneTextOfLines) {
  ASSERT_TRUE(assemble({" output_text \"t.txt\",\"one\"", " output_text \"t.txt\",\"two\",13,\"x\"",
                        " output_text \"t.txt\",\"three\""}));
  ASSERT_EQ(q().OutputFileCount, 2);
  // A line end goes between the texts of two statements and none follows the last. Inside a
  // statement the number 13 becomes the character with that code, not the digits "13".
  EXPECT_EQ(q().entry(1).Comment, "one\r\ntwo\rx\r\nthree");
}

TEST_F(OutputDirectivesTest, CommandsAndFileOperationsGetEntriesOfTheirOwn) {
  ASSERT_TRUE(assemble({" tarninvoke \"make all\"", " tarninvoke \"make all\",\"sub\",0",
                        " tarncopyfile \"a\",\"b\"", " tarnmovefile \"a\",\"b\"",
                        " tarndeletefile \"a\"", " output_bin \"a\",0,1"}));
  // Six statements give six entries although the commands repeat their text and four statements
  // name "a": unlike the text statements above, these are not merged by name.
  ASSERT_EQ(q().OutputFileCount, 7);
  EXPECT_EQ(q().entry(1).FileName, "make all");  // commands are not resolved
  // The first command leaves out the last argument and gets 1; the second one writes 0 there.
  EXPECT_EQ(q().entry(1).Start, 1u);
  EXPECT_EQ(q().entry(2).Start, 0u);
  EXPECT_EQ(q().entry(2).Directory, resolved("sub"));
  EXPECT_EQ(q().entry(3).Sort, ftFileCopy);
  // For copies and moves the Directory field carries the resolved target name.
  EXPECT_EQ(q().entry(3).Directory, resolved("b"));
  EXPECT_EQ(q().entry(4).Sort, ftFileMove);
  EXPECT_EQ(q().entry(5).Sort, ftFileDelete);
  EXPECT_EQ(q().entry(6).Sort, ftBinary);  // a writer never takes over a file operation
}

TEST_F(OutputDirectivesTest, NexStatementsWarnAboutDoubtfulSettings) {
  // All of these mistakes are only warnings, so the assembly must still succeed.
  ASSERT_TRUE(assemble({" output_nex \"a.nex\",$FF00,$8000,\"1.2\",5",
                        " output_nex \"b.nex\",$FF00,$C000,\"0.0.0\",5",
                        " output_nex_palette \"b.nex\",\"\",0,100",
                        " output_nex_screen \"c.nex\",\"\",$4000,6912,0,0",
                        " output_nex_data \"b.nex\",1,ds 2:7,dbl 9,8,dw $1234"}));
  // Exactly one line, from a.nex with $8000. The $C000 of b.nex is the lowest address that passes.
  EXPECT_EQ(count("PC should be >=$C000"), 1);
  EXPECT_TRUE(logHas("Core string format error"));
  EXPECT_TRUE(logHas("Must have a screen before you can have a palette!"));
  EXPECT_TRUE(logHas("This isn't a recognised palette file type!"));
  // c.nex is named only by the screen statement; no output_nex opened it.
  EXPECT_TRUE(logHas("This file has no corresponding output_nex block!"));
  const TFILE_Def& b = q().entry(2);
  EXPECT_EQ(b.NEX_ENTRY_BANK, 5);
  // ds 2:7 writes the value 7 twice and dw puts the low byte first. The 4 that dbl puts ahead of 9
  // and 8 equals the number of bytes after it, the two of dw included.
  EXPECT_EQ(b.ExtraData, (std::vector<uint8_t>{1, 7, 7, 4, 9, 8, 0x34, 0x12}));
  EXPECT_EQ(b.ExtraCount, 8u);
}

TEST_F(OutputDirectivesTest, ImportBinPlantsTheSelectedPartOfTheFile) {
  const std::string f = tenBytes();
  ASSERT_TRUE(assemble({" org $8000", " import_bin \"" + f + "\",$9000,100,8",
                        " import_bin \"" + f + "\",$9100,100,10",
                        "after1:", " import_bin \"" + f + "\"", "after2:"}));
  // Offset 8 leaves two of the ten bytes, so the requested length of 100 is cut down and $9002
  // stays zero.
  EXPECT_EQ(bytes(0x9000, 3), (std::vector<uint8_t>{0xA8, 0xA9, 0x00}));
  // Offset 10 is the size of the file: nothing is left to plant, and that is no error.
  EXPECT_EQ(bytes(0x9100, 1), (std::vector<uint8_t>{0x00}));
  EXPECT_EQ(symbol("after1"), 0x8000);  // with a start the counter stays
  EXPECT_EQ(symbol("after2"), 0x800A);  // without one the file is planted at it
  EXPECT_EQ(bytes(0x8000, 2), (std::vector<uint8_t>{0xA0, 0xA1}));
}

TEST_F(OutputDirectivesTest, ImportComparisonFillsTheComparisonBytesOnly) {
  ASSERT_TRUE(
      assemble({" org $8000", " db 1,2", " import_comparison \"" + tenBytes() + "\",$8000,2"}));
  EXPECT_TRUE(assembly->outputDirectives.bComparisonData);
  // The planted values keep what db wrote, because the file goes into a second value of the same
  // cells.
  EXPECT_EQ(bytes(0x8000, 2), (std::vector<uint8_t>{1, 2}));
  // Cells are not indexed by address, so the address is mapped first. $8001 is one past the start
  // and takes the second byte of the file, A1h.
  const uint32_t cell = sharedImage().MapAddressToCell(0x8001);
  EXPECT_EQ(sharedImage().MemCells[cell].Value2, 0xA1);
}

TEST_F(OutputDirectivesTest, PrintsWriteOncePerSuccessfulAssembly) {
  ASSERT_TRUE(assemble({" tarnprinthex 255", " tarnprint \"n=\",12,1.5", " tarnprintroman 14"}));
  // A source is read in more than one pass, so a count of one shows that earlier passes stay
  // silent. A number is followed by a space, which is part of the expected text.
  EXPECT_EQ(count("000000FF "), 1);
  // The string "n=" gets no space after it, while each number does.
  EXPECT_EQ(count("n=12 1.5 "), 1);
  EXPECT_EQ(count("XIV "), 1);
  // The first assembly has already logged 000000FF, which would spoil the zero count below.
  window.model().mDebugMemo.clear();
  EXPECT_FALSE(assemble({" tarnprinthex 255", " foo bar"}));
  EXPECT_EQ(count("000000FF"), 0);
}

TEST_F(OutputDirectivesTest, CompressMovesTheCounterToTheOutputAddress) {
  // The labels after the statement take the address where the packed
  // block ends, in the first assembly already.
  ASSERT_TRUE(assemble({" org $8000", " tarncompress $8000,$8100,$8000", "after:"}));
  EXPECT_TRUE(assembly->driver.bCompressRequested);
  // The statement contains no $5B00, so this is the default destination.
  EXPECT_EQ(assembly->outputDirectives.Compress.Destination, 0x5B00u);
  // The packed size is left to the compressor, so only the lower bound is fixed here; the next
  // check ties the label to the exact end address.
  EXPECT_GT(symbol("after"), 0x5B00);
  EXPECT_EQ(static_cast<uint32_t>(symbol("after")),
            assembly->outputDirectives.CompressOutputAddress);
}

}  // namespace
}  // namespace tarn
