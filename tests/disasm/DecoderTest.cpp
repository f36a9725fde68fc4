// The one-line decoders and the interactive disassembler's decoder on the
// sequences whose handling differs between them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DisasmImage.h"
#include "disasm/KavraNewDecode.h"
#include "disasm/LineDisassembler.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"

namespace tarn {
namespace {

// Feeds byte sequences to DisassembleOne, which decodes bytes the caller passes, to
// LineDisassemble, which reads them from the memory image, and to KavraNewDecodeAt, which also
// reports flags and a target. Expected texts are compared to the character, including blanks. The
// tests that use memory share one static image, so planted bytes and source references outlive the
// test that set them; a test has to plant at an address before it decodes there.
MemoryImage& image() {
  return disasmImage();
}

// Blanks the whole range before writing the values, which also resets a SourceFile and SourceLine
// left on those cells by an earlier test. It finds cells with Z80AddressToCell, while plantBytes
// uses MapAddressToCell.
void plant(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    image().MemCells[image().Z80AddressToCell(address + static_cast<uint32_t>(i))] = TMemCell{};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    image().MemCells[image().Z80AddressToCell(address + static_cast<uint32_t>(i))].Value = bytes[i];
}

// Passes the exact number of bytes, so a sequence cut short here really does run out inside the
// decoder.
std::string one(const std::vector<uint8_t>& bytes, int& length, uint16_t address = 0x8000,
                const LineDisassemblerContext& c = {}) {
  std::string text;
  DisassembleOne(address, length, bytes.data(), bytes.size(), text, c);
  return text;
}

// length is what the decoder must report as consumed, which can be less than bytes.size(): DD ED
// 45 is to end after 2, leaving 45 for the next call.
struct OneCase {
  std::vector<uint8_t> bytes;
  const char* text;
  int length;
};

// A decoded text has its bytes padded to 12 characters before the mnemonic. Five bytes take 15
// characters, so there the mnemonic follows at once. A sequence that does not decode gives the
// bytes alone, with the trailing blank kept.
TEST(DisassembleOneTest, SequencesGiveTheirTexts) {
  const OneCase cases[] = {
      {{0xDD, 0x00}, "DD 00       NOP", 2},
      {{0xDD, 0x40}, "DD 40 ", 2},
      {{0xDD, 0x44}, "DD 44       LD B,IXH", 2},
      {{0xDD, 0x36, 0x05, 0x7F}, "DD 36 05 7F LD (IX+5),$7F", 4},
      {{0xDD, 0x26, 0x7F}, "DD 26 7F    LD IXH,$7F", 3},
      {{0xDD, 0xCB, 0xFE, 0x06}, "DD CB FE 06 RLC (IX-2)", 4},
      {{0xDD, 0xCB, 0x05, 0x00}, "DD CB 05 00 RLC B", 4},
      {{0xFD, 0xCB, 0x00, 0x7E}, "FD CB 00 7E BIT 7,(IY)", 4},
      {{0xDD, 0xFD, 0x21, 0x34, 0x12}, "DD FD 21 34 12 LD IY,$1234", 5},
      {{0xDD, 0xED, 0x45}, "DD ED ", 2},
      {{0xED, 0x4C}, "ED 4C ", 2},
      {{0xED, 0x70}, "ED 70       IN F,(C)", 2},
      {{0xED, 0x71}, "ED 71       OUT(C),$00", 2},
      {{0xED, 0x8A, 0x12, 0x34}, "ED 8A 12 34 PUSH $1234", 4},
      {{0xED, 0x91, 0x07, 0x02}, "ED 91 07 02 NEXTREG $07,$02", 4},
      {{0xED, 0x92, 0x07}, "ED 92 07    NEXTREG $07,a", 3},
      {{0xED, 0xA5}, "ED A5       LDWS", 2},
      {{0xED, 0xB6}, "ED B6       LDIRSCALE", 2},
      {{0xED, 0xB7}, "ED B7       LDPIRX", 2},
      {{0xED, 0x8B}, "ED 8B ", 2},
      {{0xED, 0xB5}, "ED B5 ", 2},
      {{0xDB, 0xFE}, "DB FE       IN A,($FE)", 2},
      {{0xFF}, "FF          RST $38", 1},
      {{0xC2, 0x34, 0x12}, "C2 34 12    JP NZ $1234", 3},
      {{0xCB, 0x30}, "CB 30       SLI B", 2},
      {{0xDD, 0xE9}, "DD E9       JP (IX)", 2},
      {{0x08}, "08          EX AF,AF'", 1},
      // Runs out of bytes: what there was, as data.
      {{0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}, "DD DD DD DD DD DD ", 6},
      {{0x21, 0x34}, "21 34 ", 2},
      {{}, "", 0},
  };
  for (const OneCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value no case expects, so a decoder that leaves length unwritten fails even for
    // the empty input, where 0 is due.
    int length = -1;
    EXPECT_EQ(one(c.bytes, length), c.text);
    EXPECT_EQ(length, c.length);
  }
}

// The target is address + 2 + signed displacement, kept wider than 16 bits. From 0 with 80h it is
// 2 - 128 = -126, shown as FFFFFF82; from FFF0 with 7Fh it is FFF2 + 7F = 10071.
TEST(DisassembleOneTest, RelativeTargetsAreNotWrapped) {
  int length = 0;
  EXPECT_EQ(one({0x18, 0x80}, length, 0x0000), "18 80       JR $FFFFFF82");
  EXPECT_EQ(one({0x18, 0x7F}, length, 0xFFF0), "18 7F       JR $10071");
}

TEST(DisassembleOneTest, OptionsChangeSeparatorAndOutC0) {
  LineDisassemblerContext c;
  c.cbKavraUseCommaInConditionals = true;
  c.OutC0Value = 255;
  int length = 0;
  EXPECT_EQ(one({0xC2, 0x34, 0x12}, length, 0x8000, c), "C2 34 12    JP NZ,$1234");
  EXPECT_EQ(one({0xED, 0x71}, length, 0x8000, c), "ED 71       OUT(C),$FF");
}

TEST(LineDisassembleTest, SourceLineStandsForTheBytesWhileTheyMatch) {
  SourceTable sources;
  sources.SourceFiles[0].bHasEditor = true;
  sources.SourceFiles[0].Lines.assign(12, "");
  sources.SourceFiles[0].Lines[11] = "  ld a,ten  ; the source";
  plant(0x9000, {0x3E, 0x0A});
  for (uint32_t i = 0; i < 2; ++i) {
    TMemCell& cell = image().MemCells[image().Z80AddressToCell(0x9000 + i)];
    cell.SourceFile = 0;
    // SourceLine counts from 1, so 12 names Lines[11].
    cell.SourceLine = 12;
  }
  LineDisassemblerContext c;
  c.memory = &image();
  c.sources = &sources;
  std::string text;
  LineDisassemble(0x9000, text, c);
  EXPECT_EQ(text, "  ld a,ten  ; the source");

  int length = 0;
  const uint8_t same[] = {0x3E, 0x0A}, other[] = {0x3E, 0x0B};
  DisassembleOne(0x9000, length, same, 2, text, c);
  EXPECT_EQ(text, "3E 0A       LD A,$0A");  // the option is not ticked
  // With the option on, the passed bytes are compared with memory. 3E 0A matches, so the source
  // line follows the byte column with its own two leading blanks; 3E 0B differs and is decoded
  // instead.
  c.cbDissUsesSourceCode = true;
  DisassembleOne(0x9000, length, same, 2, text, c);
  EXPECT_EQ(text, "3E 0A         ld a,ten  ; the source");
  DisassembleOne(0x9000, length, other, 2, text, c);
  EXPECT_EQ(text, "3E 0B       LD A,$0B");

  // Memory now holds other bytes: the line still names the source.
  image().MemCells[image().Z80AddressToCell(0x9001)].Value = 0x99;
  LineDisassemble(0x9000, text, c);
  EXPECT_EQ(text, "  ld a,ten  ; the source");
}

TEST(LineDisassembleTest, DecodesThroughTheLivePaging) {
  LineDisassemblerContext c;
  c.memory = &image();
  std::string text;
  plant(0xA000, {0xC2, 0x34, 0x12});
  c.cbKavraUseCommaInConditionals = true;  // always the blank here
  LineDisassemble(0xA000, text, c);
  EXPECT_EQ(text, "JP NZ $1234");
  plant(0xA010, {0xDD, 0x40});
  LineDisassemble(0xA010, text, c);
  EXPECT_EQ(text, "DD 40 ");
  // A long run of prefixes ends as data rather than scanning on.
  std::vector<uint8_t> run(40, 0xFD);
  plant(0xB000, run);
  LineDisassemble(0xB000, text, c);
  // The text ends after 17 bytes of two digits and a blank, 51 characters, although 40 prefixes
  // were planted.
  EXPECT_EQ(text.size(), 3u * 17);
}

// Unlike DisassembleOne, this decoder gives up a prefix it cannot use as a single DB byte of
// length 1, so the byte after it is decoded by itself next time.
TEST(KavraNewDecodeTest, ResultsAndFlags) {
  KavraNewPlainLabels labels;
  std::string text;
  int length = 0, flags = 0, target = 0;
  const auto at = [&](uint32_t a, const std::vector<uint8_t>& bytes) {
    plantBytes(a, bytes);
    KavraNewDecodeAt(image(), labels, 0, static_cast<int32_t>(a), text, length, flags, target);
  };
  at(0x8000, {0xDD, 0x00});
  EXPECT_EQ(text, "DB $DD");
  EXPECT_EQ(length, 1);
  at(0x8000, {0xC3, 0x00, 0x90});
  EXPECT_EQ(text, "jp $9000");
  // A jp, a conditional call and an rst set flags to 1, while a plain call leaves 0.
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(target, 0x9000);
  at(0x8000, {0xCD, 0x00, 0x90});
  EXPECT_EQ(flags, 0);
  at(0x8000, {0xC4, 0x00, 0x90});
  EXPECT_EQ(text, "call nz $9000");
  EXPECT_EQ(flags, 1);
  at(0x8000, {0xFD, 0x77, 0xFB});
  EXPECT_EQ(text, "ld (iy-5),a");
  at(0x8000, {0xED, 0x40});
  EXPECT_EQ(text, "in b,(C)");
  at(0x8000, {0xED, 0x4C});
  EXPECT_EQ(text, "DB $ED");
  // -1 stands for no target, since 0 is a valid address.
  EXPECT_EQ(target, -1);
  at(0x8000, {0xC7});
  EXPECT_EQ(text, "rst $00");
  EXPECT_EQ(flags, 1);
  at(0x8000, {0xDD, 0xFD, 0x21, 0x34, 0x12});
  EXPECT_EQ(text, "DB $DD");
  EXPECT_EQ(length, 1);
}

}  // namespace
}  // namespace tarn
