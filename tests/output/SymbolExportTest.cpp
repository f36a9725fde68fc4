// The symbol listing and the map lines: classes, value formats, the special
// forms, sorting, and the symbol tab's listing after an assembly.
#include "output/SymbolExport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

// The name column of the standard form.
std::string col(const std::string& name) {
  // The space goes in before the padding, so a name of 31 characters or more still stands one
  // space clear of its value. "start" becomes 6 characters and gets 26 more to fill the 32
  // columns.
  std::string s = name + " ";
  if (s.size() < 32) s.append(32 - s.size(), ' ');
  return s;
}

class SymbolExportTest : public AsmFixture {
 protected:
  Lines listing(uint32_t options) {
    // The vector starts with a stray line, so an expected listing also proves that the export
    // drops what the vector held before.
    Lines lines{"left over"};
    ExportSymbols(*assembly, lines, options);
    return lines;
  }
  Lines map(uint32_t maxLen) {
    Lines lines{"left over"};
    ExportNextMap(*assembly, lines, maxLen);
    return lines;
  }
  // Puts a label straight into the symbol table, without assembling source, so a test can choose
  // the name and value freely, brackets included.
  void addLabel(const std::string& name, int32_t value) {
    TRec* r = assembly->symbols.CreateRecord(name);
    assembly->symbols.LinkIntoBucket(r);
    assembly->symbols.DefineLabel(r, value);
  }
  const Lines& tab() { return window.model().mSymbols.lines(); }
};

TEST_F(SymbolExportTest, ALabelIsListedAfterItsPaddedName) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop"}));
  EXPECT_EQ(listing(0x80), Lines{"start                           EQU $8000"});
  EXPECT_TRUE(listing(0).empty());
}

TEST_F(SymbolExportTest, ValueFormats) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop"}));
  const std::string n = col("start");
  // The rows show how option bits combine. The low two bits choose the value's form, $20000 widens
  // hex to eight digits, and $10000 moves the value in front of the name, where the same low bits
  // give other forms: 2 means decimal after the name but 0x hex before it.
  const struct {
    uint32_t options;
    std::string line;
  } cases[] = {
      {0x80, n + "EQU $8000"},        {0x81, n + "$8000"},
      {0x82, n + "EQU 32768"},        {0x83, n + "32768"},
      {0x20080, n + "EQU $00008000"}, {0x10080, "8000 " + n},
      {0x10081, "$8000 " + n},        {0x10082, "0x8000 " + n},
      {0x30082, "0x00008000L " + n},  {0x10083, "32768 " + n},
  };
  for (const auto& c : cases) EXPECT_EQ(listing(c.options), Lines{c.line}) << std::hex << c.options;
}

TEST_F(SymbolExportTest, WideAndNegativeValuesGetEightDigits) {
  ASSERT_TRUE(assemble({"big = $12345", "minus = -2"}));
  EXPECT_EQ(listing(0x4), (Lines{col("big") + "EQU $12345", col("minus") + "EQU $FFFFFFFE"}));
  EXPECT_EQ(listing(0x10006), (Lines{"0x12345L " + col("big"), "0xFFFFFFFEL " + col("minus")}));
}

TEST_F(SymbolExportTest, NamesAreCutToTheExportLengthExceptForTheDisassembler) {
  ASSERT_TRUE(assemble({"TarnMaxSymbolExportLength = 4", " org $8000", "averylonglabel: nop"}));
  EXPECT_EQ(listing(0x80), Lines{col("aver") + "EQU $8000"});
  // The disassembler form, $4000, ignores the limit: the label that was cut to "aver" above keeps
  // its 14 characters here.
  EXPECT_EQ(listing(0x4000), (Lines{"L0004 TarnMaxSymbolExportLength", "L8000 averylonglabel"}));
}

TEST_F(SymbolExportTest, DisassemblerFormKeepsOneLabelPerAddress) {
  // The string equate and the dotted label are there to be left out: neither appears in the two
  // listings below.
  ASSERT_TRUE(assemble({" org $8000", "zed: nop", "mid: nop", "alpha equ $8000", "text equ \"abc\"",
                        "local.x: nop"}));
  // Unsorted, only neighbours in the chain can hide each other.
  EXPECT_EQ(listing(0x4000), (Lines{"L8000 zed", "L8001 mid", "L8000 alpha"}));
  // With the sort bit $8000 added, alpha is the name kept for $8000 and zed is gone, although mid
  // stood between them in the unsorted chain.
  EXPECT_EQ(listing(0xC000), (Lines{"L8000 alpha", "L8001 mid"}));
  ASSERT_TRUE(assemble({" org $8000", "zed:", "alpha: nop"}));
  EXPECT_EQ(listing(0x4000), Lines{"L8000 zed"});
}

TEST_F(SymbolExportTest, ClassesAndTheirLines) {
  ASSERT_TRUE(assemble({
      " SEGMENT code = $8000, $100",
      " SEGMENT code",
      "start: nop",
      "count = 3",
      "ratio equ 1.5",
      "title equ \"hi\"",
      "twice macro(pa, pb)",
      " db pa, pb",
      " endm",
      "[[",
      "FUNCTION add2(x, y) { RETURN x + y }",
      "]]",
      "pr proc",
      "inner: nop",
      " pend",
      " db add2(1, 2)",
  })) << testing::PrintToString(log());
  // The addresses follow from one-byte items: start at $8000, inner's nop at $8001 and the db at
  // $8002, which gives the final PC $8003 and the size 3. pr has the address of its first
  // instruction, and pr.pexit the one just after its last.
  const Lines want = {
      col("code") + "EQU $008000; Length = $000100, Final PC = $008003, Est. size = $000003",
      col("start") + "EQU $8000",
      col("count") + "EQU $0003",
      col("ratio") + "EQU 1.5",
      col("title") + "EQU \"hi\"",
      col("twice") + "MACRO (pa[],pb[])",
      col("add2") + "FUNCTION (x,y)",
      col("pr") + "EQU $8001",
      col("pr.inner") + "EQU $8001",
      col("pr.pexit") + "EQU $8002",
  };
  EXPECT_EQ(listing(0x3FC), want);
  // Each class has its own bit.
  EXPECT_EQ(listing(0x40), Lines{want[0]});
  EXPECT_EQ(listing(0x80), (Lines{want[1], want[7]}));
  EXPECT_EQ(listing(0x4), Lines{want[2]});
  EXPECT_EQ(listing(0x8), Lines{want[3]});
  EXPECT_EQ(listing(0x10), Lines{want[4]});
  EXPECT_EQ(listing(0x200), (Lines{want[5], want[6]}));
  EXPECT_EQ(listing(0x20), (Lines{want[8], want[9]}));
}

TEST_F(SymbolExportTest, AnAliasShowsWhereItPoints) {
  ASSERT_TRUE(assemble({"val alias 1+2", " db val"}));
  const Lines lines = listing(0x200);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(col("val") + "is an ALIAS. it points at this: ", 0), 0u) << lines[0];
  // The saved position is just after the first item of the text.
  EXPECT_NE(lines[0].find(" true [+2]"), std::string::npos) << lines[0];
}

TEST_F(SymbolExportTest, InternalSymbolsNeedAReferenceOrTheInternalBit) {
  ASSERT_TRUE(assemble({" db Tarn_cpm_user", "mine = 1"}));
  const Lines some = listing(0x4);
  EXPECT_EQ(some, (Lines{col("Tarn_cpm_user") + "EQU $0000", col("mine") + "EQU $0001"}))
      << testing::PrintToString(some);
  // Compared by size alone, so the test does not depend on how many internal symbols exist.
  EXPECT_GT(listing(0x1004).size(), some.size());
}

TEST_F(SymbolExportTest, AnonymousProcedureLabelsNeedTheirBit) {
  ASSERT_TRUE(assemble({" org $8000", " proc", "here: nop", " pend"}));
  // $24 holds $20, the bit for dotted procedure labels, but that is not enough for a procedure
  // without a name; $420 adds the bit $400.
  EXPECT_TRUE(listing(0x24).empty());
  EXPECT_EQ(listing(0x420),
            (Lines{col("TarnAP_0.here") + "EQU $8000", col("TarnAP_0.pexit") + "EQU $8001"}));
}

TEST_F(SymbolExportTest, VariablesFormAndSortingIgnoresCase) {
  ASSERT_TRUE(assemble({"Beta = 2", "alpha = $1234", "fixed equ 9", " org 4", "lab: nop"}));
  EXPECT_EQ(listing(0x2000), (Lines{"Beta,00000002", "alpha,00001234"}));
  // In plain character order "Beta" would come first, as capitals precede small letters in ASCII;
  // alpha leading shows that case is ignored.
  EXPECT_EQ(listing(0xA000), (Lines{"alpha,00001234", "Beta,00000002"}));
}

TEST_F(SymbolExportTest, UnreferencedLabelsAreAppended) {
  ASSERT_TRUE(assemble({" org $8000", "used: nop", "spare: jp used"}));
  // $100000 appends the report to the normal listing of $80. The jp refers to used, which keeps it
  // out of the report, while nothing refers to spare.
  const Lines lines = listing(0x100080);
  const Lines want = {col("used") + "EQU $8000",
                      col("spare") + "EQU $8001",
                      "",
                      "Unreferenced labels",
                      "",
                      "\"MAIN.ASM\":    3 :              spare"};
  EXPECT_EQ(lines, want);
}

TEST_F(SymbolExportTest, TheSymbolTabShowsTheLastExportAfterAnAssembly) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop", " export_sym \"\", $80"}));
  EXPECT_EQ(tab(), Lines{col("start") + "EQU $8000"});
  // Without EXPORT_SYM the tab is emptied.
  ASSERT_TRUE(assemble({" org $8000", "start: nop"}));
  EXPECT_TRUE(tab().empty());
  // A failed assembly lists what it has.
  EXPECT_FALSE(assemble({" org $8000", "start: nop", " export_sym \"\", $4000", " bogus"}));
  EXPECT_EQ(tab(), Lines{"L8000 start"});
}

TEST_F(SymbolExportTest, MapLinesOfLabelsAndConstants) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop", "count = 3", "ratio equ 1.5", "twice macro(pa)",
                        " db pa", " endm", " proc", "x: nop", " pend"}));
  // The third column is 00 for a label and 01 for a constant. The fraction, the macro and the
  // labels of the nameless procedure give no line.
  EXPECT_EQ(map(16), (Lines{"00008000 00008000 00 start", "00000003 00000003 01 count"}));
}

TEST_F(SymbolExportTest, MapNamesAreShortenedInTheMiddle) {
  addLabel("abcdefghijklmnopqrst", 1);       // 20 characters
  addLabel("ABCDEFGHIJKLMNOPQRSTUVWXY", 2);  // 25 characters
  addLabel("buffer[12]tail_of_it", 3);       // 20 characters, a bracketed part
  addLabel("short[1]", 4);
  // Names over the limit keep equal ends around two dots: 7 + 2 + 7 = 16. The bracketed part is
  // dropped first, and "buffertail_of_it" then has exactly 16 characters and needs no dots;
  // short[1] fits as it is and keeps its brackets.
  EXPECT_EQ(map(16),
            (Lines{"00000001 00000001 00 abcdefg..nopqrst", "00000002 00000002 00 ABCDEFG..STUVWXY",
                   "00000003 00000003 00 buffertail_of_it", "00000004 00000004 00 short[1]"}));
  EXPECT_EQ(map(20),
            (Lines{"00000001 00000001 00 abcdefghijklmnopqrst",
                   "00000002 00000002 00 ABCDEFGHI..QRSTUVWXY",
                   "00000003 00000003 00 buffer[12]tail_of_it", "00000004 00000004 00 short[1]"}));
}

}  // namespace
}  // namespace tarn
