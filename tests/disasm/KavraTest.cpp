// Kavra runs of small definitions over planted bytes, compared line by line
// with the runs of blanks squeezed to one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DisasmImage.h"
#include "disasm/Kavra.h"

namespace tarn {
namespace {

// Only the blank character is squeezed, so tabs stay as they are. The loop leaves at most one
// blank at each end; then the trailing one goes before the leading one, so a string of blanks
// alone ends up empty. For example "  nop   ;  " becomes "nop ;".
std::string squash(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

// Each test plants bytes, then calls run with definition lines and compares the output. The
// options belong to k, so a test that runs twice keeps what it set until it sets it again.
class KavraTest : public ::testing::Test {
 protected:
  // The image is shared with the other tests, so its first 64K are zeroed here; bytes planted by
  // an earlier test would otherwise show up in this one's output.
  KavraTest() : k(disasmImage()) {
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 before it ever reached
    // 0x10000.
    for (uint32_t a = 0; a < 0x10000; ++a)
      disasmImage().MemCells[disasmImage().MapAddressToCell(a)].Value = 0;
  }
  // Puts the definition in k, runs it and returns each output line through squash, so the tests
  // don't depend on column widths. KavraError stays in k for the test to check afterwards.
  std::vector<std::string> run(std::vector<std::string> definition) {
    k.mDefn.setLines(std::move(definition));
    k.KavraDisassemble();
    std::vector<std::string> out;
    for (const std::string& l : k.mOutput.lines()) out.push_back(squash(l));
    return out;
  }
  Kavra k;
};

using Lines = std::vector<std::string>;

// Seven bytes make three instructions of 3, 3 and 1 bytes. Operands are low byte first, so 34 12
// reads as $1234, and 00 80 is $8000, which the l line has named start. Both jp and ret are
// followed by an empty line.
TEST_F(KavraTest, InstructionsWithLabelsAndEmptyLineAfterAJump) {
  plantBytes(0x8000, {0x21, 0x34, 0x12, 0xC3, 0x00, 0x80, 0xC9});
  EXPECT_EQ(run({"o8000", "l8000 start", "i7"}),
            (Lines{"org $8000", "start ld hl,$1234 ;", "jp start ;", "", "ret ;", ""}));
  EXPECT_EQ(k.KavraError, 0);
}

// The one character after the address is dropped as a separator, whatever it is. The s is no hex
// digit, so it ends the number 8000 and is then lost itself.
TEST_F(KavraTest, NameLosesItsFirstCharacter) {
  plantBytes(0x8000, {0x00});
  EXPECT_EQ(run({"o8000", "l8000start", "i1"}), (Lines{"org $8000", "tart nop ;"}));
}

// The text after the value is put in place of the operand as it stands: bytes 01 40 are $4001, the
// value given to ScreenBase+1.
TEST_F(KavraTest, ExpressionLabelsStandForTheirValue) {
  plantBytes(0x8000, {0x21, 0x01, 0x40});
  EXPECT_EQ(run({"o8000", "e4001 ScreenBase+1", "i3"}),
            (Lines{"org $8000", "ld hl,ScreenBase+1 ;"}));
}

// T00 in place of a length means "up to and including the first byte 00". The run takes 3E 01 and
// the 00 at $8002, so b1 goes on at $8003 with 3C, whose character is <.
TEST_F(KavraTest, LengthUpToAByte) {
  plantBytes(0x8000, {0x3E, 0x01, 0x00, 0x3C});
  EXPECT_EQ(run({"o8000", "iT00", "b1"}),
            (Lines{"org $8000", "ld a,$01 ;", "nop ;", "db $3C ; <"}));
}

// The second d7 line neither replaces the first name nor raises an error. Values named by d lines
// aren't defined by the listing itself, so their equ lines follow the code.
TEST_F(KavraTest, DataLabelsKeepTheFirstName) {
  plantBytes(0x8000, {0x3E, 0x07, 0x21, 0x00, 0x40});
  EXPECT_EQ(run({"d7 seven", "d7 other", "d4000 screen", "o8000", "i5"}),
            (Lines{"org $8000", "ld a,seven ;", "ld hl,screen ;", "seven equ $0007 ;",
                   "screen equ $4000 ;"}));
}

// The G line sets a width of one byte, then the characters for clear and set bits as hex codes: 2D
// is - and 23 is #. The high bit comes first, so F0 gives ####----.
TEST_F(KavraTest, GraphicsCharacters) {
  plantBytes(0x8000, {0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x7E});
  const Lines out = run({"G 1 2D 23", "o8000", "g 8"});
  EXPECT_EQ(out, (Lines{"org $8000", "dg ####----", "dg ----####", "dg #-#-#-#-", "dg -#-#-#-#",
                        "dg ########", "dg --------", "dg #------#", "dg -######-"}));
}

// DD 40 comes out as one data line under a remark, while a DD before 00 or before another prefix
// is a data byte alone and decoding goes on with the next byte. The nine bytes split as 2+1+1+1+4.
// In the remarks a dot stands for a byte that isn't shown as a character.
TEST_F(KavraTest, UndecodableAndUnusedPrefixes) {
  plantBytes(0x8000, {0xDD, 0x40, 0xDD, 0x00, 0xDD, 0xFD, 0x21, 0x34, 0x12});
  EXPECT_EQ(run({"o8000", "i9"}), (Lines{"org $8000", "; Um???", "db $DD,$40 ; .@", "db $DD ; .",
                                         "nop ;", "db $DD ; .", "ld iy,$1234 ;"}));
}

// With the option on, the prefix gets a line of its own and the opcode is shown in its plain h
// form; with it off, both bytes make a single instruction that names ixh.
TEST_F(KavraTest, AncientTarnPlantsTheIndexPrefix) {
  plantBytes(0x8000, {0xDD, 0x44});
  k.options.cbDissForAncientTarn = true;
  EXPECT_EQ(run({"o8000", "i2"}), (Lines{"org $8000", "ix ;", "ld b,h ;"}));
  k.options.cbDissForAncientTarn = false;
  EXPECT_EQ(run({"o8000", "i2"}), (Lines{"org $8000", "ld b,ixh ;"}));
}

// Displacements are signed bytes, so FE is -2 and matches the y-2 line. With cbPlantOffsets set,
// the names are also written as equ lines ahead of the org line, which lets the listing define
// what it uses.
TEST_F(KavraTest, DisplacementNamesAndPlantedOffsets) {
  plantBytes(0x8000, {0xDD, 0x7E, 0x05, 0xFD, 0x77, 0xFE});
  k.options.cbPlantOffsets = true;
  EXPECT_EQ(run({"x5 speed", "y-2 back", "o8000", "i6"}),
            (Lines{"speed equ 5 ;", "back equ -2 ;", "org $8000", "ld a,(ix+speed) ;",
                   "ld (iy+back),a ;"}));
}

// Each definition must end with its message as the last line and with KavraError at 1. Only the
// last line is compared, since some cases may write output before they fail.
TEST_F(KavraTest, DefinitionErrorsStopTheRun) {
  const struct {
    Lines definition;
    std::string last;
  } cases[] = {
      {{"["}, "Didn't understand this : ["},
      {{" i10"}, "Didn't understand this : i10"},
      {{"]"}, "] without an open loop"},
      {{"[2", "z1"}, "The definition ends inside a loop"},
      {{"b"}, "b command without valid length"},
      {{"oXYZ"}, "o command without valid number"},
      {{". x", ". x"}, "Duplicate symbol \"x\""},
      {{"o-1", ". minus"}, "Out of range symbol \"minus\""},
      {{"G"}, "G command without valid width"},
  };
  // All cases share k, so each run follows one that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    const Lines out = run(c.definition);
    // This has to be an ASSERT: calling back() on an empty vector is undefined.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), c.last);
    EXPECT_EQ(k.KavraError, 1);
  }
}

// Loop counts are hex like the other numbers: E is 14 and 10 is 16. The inner body runs 14 * 16 =
// 224 times and each pass writes eight dg lines and one empty line, which makes 1792 and 224.
TEST_F(KavraTest, NestedLoopsRepeatTheirBodies) {
  const Lines out = run({"G 1 30 31", "[E", "[10", "g 8", "_", "]", "]"});
  int dg = 0, empty = 0;
  for (const std::string& l : out) {
    // rfind with position 0 can only match at the start of the line, so this is a prefix test.
    if (l.rfind("dg ", 0) == 0) ++dg;
    if (l.empty()) ++empty;
  }
  EXPECT_EQ(dg, 14 * 16 * 8);
  EXPECT_EQ(empty, 14 * 16);
  EXPECT_EQ(k.KavraError, 0);
}

// The 15 NOPs fill $8000 to $800E and ld hl starts at $800F, the last byte of the 16 asked for. It
// is still written whole, up to $8011, and the org line then sets the position back to $8010,
// where the length ended.
TEST_F(KavraTest, InstructionCrossingTheEndGetsAnOrgLine) {
  std::vector<uint8_t> bytes(15, 0x00);
  bytes.insert(bytes.end(), {0x21, 0x34, 0x12});
  plantBytes(0x8000, bytes);
  const Lines out = run({"o8000", "i10"});
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], "ld hl,$1234 ;");
  EXPECT_EQ(out.back(), "org $8010 ; Data size error!");
}

// Three bytes hold one word, 00 90 for $9000. The byte left over is not written; an org line moves
// past it to $8003.
TEST_F(KavraTest, OddWordLengthLeavesAByte) {
  plantBytes(0x8000, {0x00, 0x90, 0x01});
  EXPECT_EQ(run({"o8000", "W3"}), (Lines{"org $8000", "dw $9000", "org $8003 ; Data size error!"}));
}

// A label can't stand in front of the second byte of an instruction, so it is defined after it.
// There * is $8003, and $8003 - 2 gives $8001.
TEST_F(KavraTest, LabelInsideAnInstructionIsAnEquStar) {
  plantBytes(0x8000, {0x21, 0x34, 0x12});
  EXPECT_EQ(run({"o8000", "l8001 inner", "i3"}),
            (Lines{"org $8000", "ld hl,$1234 ;", "inner equ *-2 ;"}));
}

// Repeated H and C lines for one address add up in the order given instead of replacing each
// other. Headers stand on their own lines above the instruction, after an empty line, and comments
// are joined on its line.
TEST_F(KavraTest, HeadersAndCommentsGoWithTheirItem) {
  plantBytes(0x8000, {0x00, 0x00});
  EXPECT_EQ(run({"C8000 first", "H8000 ; one", "H8000 ; two", "C8000  second", "o8000", "i2"}),
            (Lines{"org $8000", "", "; one", "; two", "nop ; first second", "nop ;"}));
}

// Without cbDefaultToHex the definition is read as decimal too. The r line allows automatic labels
// from 32768 to 33023: the jump to 32771 gets L32771, while 36864 lies outside and stays a number.
TEST_F(KavraTest, DecimalNumbersAndAutomaticLabels) {
  plantBytes(0x8000, {0xC3, 0x03, 0x80, 0xC3, 0x00, 0x90});
  k.options.cbDefaultToHex = false;
  EXPECT_EQ(run({"r32768 33023", "o32768", "i6"}),
            (Lines{"org 32768", "jp L32771 ;", "", "L32771 jp 36864 ;", ""}));
}

TEST_F(KavraTest, ReferencedAddressOutsideTheRangeGetsNoNumberLabel) {
  // Out of the automatic range the number itself would be the label: an
  // assembler takes neither "$8003" nor "32771" as one, so none is written.
  plantBytes(0x8000, {0xC3, 0x03, 0x80, 0x00});
  EXPECT_EQ(run({"o8000", "i4"}), (Lines{"org $8000", "jp $8003 ;", "", "nop ;"}));
  k.options.cbDefaultToHex = false;
  EXPECT_EQ(run({"o32768", "i3"}), (Lines{"org 32768", "jp 32771 ;", ""}));
}

// The r line covers the whole 64K in both runs, so only the machine type decides. Under type 0 the
// address $0038 stays a number; under type 5 it gets a label, defined by an equ line because it
// isn't in the range listed.
TEST_F(KavraTest, SpectrumRomAddressesStayNumbers) {
  plantBytes(0x8000, {0x21, 0x38, 0x00});
  k.options.combMachineType = 0;
  EXPECT_EQ(run({"r0 FFFF", "o8000", "i3"}), (Lines{"org $8000", "ld hl,$0038 ;"}));
  k.options.combMachineType = 5;
  EXPECT_EQ(run({"r0 FFFF", "o8000", "i3"}),
            (Lines{"org $8000", "ld hl,L0038 ;", "L0038 equ $0038 ;"}));
}

// 3C is 60 letters, split into 56 and 4. In the mixed run of 2A, or 42, bytes the first line ends
// after 40 letters and the zero, so the c goes to the next one.
TEST_F(KavraTest, TextLinesBreakAtTheirLimits) {
  std::vector<uint8_t> text(60, 'a');
  plantBytes(0x8000, text);
  Lines out = run({"o8000", "a3C"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], "db \"" + std::string(56, 'a') + "\"");
  EXPECT_EQ(out[2], "db \"aaaa\"");

  std::vector<uint8_t> mixed(40, 'b');
  mixed.push_back(0);
  mixed.push_back('c');
  plantBytes(0x8000, mixed);
  out = run({"o8000", "a2A"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], "db \"" + std::string(40, 'b') + "\",$00");
  EXPECT_EQ(out[2], "db \"c\"");
}

// s4 E5 covers four bytes, but $8002 holds 00. The ds line is written all the same and a remark
// gives the address that differs, after which h2 goes on at $8004.
TEST_F(KavraTest, FillChecksAndHexLines) {
  plantBytes(0x8000, {0xE5, 0xE5, 0x00, 0xE5, 0x12, 0xAB});
  EXPECT_EQ(run({"o8000", "s4 E5", "h2"}),
            (Lines{"org $8000", "ds $0004,$E5", "; Not fill value at $8002", "dh \"12AB\" ; .."}));
}

// Loading doesn't move the position: a5 right after the f line still reads from $9000, where the
// file begins.
TEST_F(KavraTest, FileCommandLoadsAtThePosition) {
  const std::string path = testing::TempDir() + "/kavra_file.bin";
  {
    // The block closes the stream, so the five bytes are in the file before Kavra opens it.
    std::ofstream f(path, std::ios::binary);
    f << "HELLO";
  }
  EXPECT_EQ(run({"o9000", "f" + path, "a5"}), (Lines{"org $9000", "db \"HELLO\""}));
  std::remove(path.c_str());
  const Lines out = run({"f/no/such/file"});
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "File not found \"/no/such/file\"");
}

// Four bytes from 7FFFFFFE go past 7FFFFFFF, the largest signed 32-bit value, so the position must
// neither overflow nor keep a loop from ending.
TEST_F(KavraTest, PositionsAtTheTopOfTheRangeWrapWithoutRunningOn) {
  const Lines out = run({"o7FFFFFFE", "B4", "i4"});
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[1], "db $00,$00,$00,$00 ; ....");
  EXPECT_EQ(k.KavraError, 0);
  // A length past the end of the image is refused, not walked.
  EXPECT_EQ(run({"i7FFFFFFF"}).back(), "i command without valid length");
}

}  // namespace
}  // namespace tarn
