// "Copy To Tarn": the lines the grid turns into, and a real program
// disassembled interactively and assembled again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "disasm/KavraNew.h"
#include "common/TempFolder.h"

namespace tarn {
namespace {

// Turns grid rows into assembler source and checks the lines, then feeds such lines back to the
// assembler and compares the bytes. The grid and the assembler work on the same shared image, so
// an assembly can supply the bytes to disassemble and later overwrite them. A test plants or
// assembles bytes, opens the range, fills in types, labels or offset names, updates, and then
// reads KavraNewSourceLines. Edits made directly in cells reach the code text with the next
// update.
class KavraNewSourceTest : public AsmFixture {
 protected:
  KavraNewSourceTest() {
    sharedImage().ResetMemoryMap(window.model(), &window);
    k = std::make_unique<KavraNew>(sharedImage());
  }

  // Both arguments are hexadecimal text, so a length of "14" is 20 bytes. The load click also runs
  // an update, so code cells can be read straight afterwards. Bytes planted later need another
  // load.
  void open(const std::string& start, const std::string& length) {
    k->options.eKavraNewStart = start;
    k->options.eKavraNewLength = length;
    k->KavraNewInit();
    k->btnKavraNewLoadClick();
  }
  // Changes just the Value of each cell and leaves its other fields as they are.
  void plant(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      sharedImage()
          .MemCells[sharedImage().MapAddressToCell(address + static_cast<uint32_t>(i))]
          .Value = bytes[i];
  }
  // Row 0 is not an address: address 0 sits in row 1 and C000 in row C001h. The reference lets a
  // test write the cell as well as read it.
  std::string& cell(int column, uint32_t address) {
    return k->jvSG_Kavra.cell(column, static_cast<int>(address) + 1);
  }
  // Sets one letter per row without updating; code() or the test itself has to update before the
  // types take effect.
  void types(uint32_t address, const std::string& letters) {
    for (std::size_t i = 0; i < letters.size(); ++i)
      cell(KavraNew::kType, address + static_cast<uint32_t>(i)) = std::string(1, letters[i]);
  }
  // The code lines: everything after the org line and its blank.
  std::vector<std::string> code() {
    k->KavraNewUpdate();
    const std::vector<std::string> all = k->KavraNewSourceLines();
    auto org = std::find_if(all.begin(), all.end(), [](const std::string& l) {
      return l.find("org ") != std::string::npos;
    });
    EXPECT_NE(org, all.end());
    // Skips the org line and the blank after it.
    std::vector<std::string> out(org + 2, all.end());
    while (!out.empty() && out.back().empty()) out.pop_back();  // the labels' block end
    return out;
  }
  // A line as laid out with the default widths (label 24, comment at 56).
  static std::string line(const std::string& label, const std::string& text,
                          const std::string& comment = "") {
    // The blank is added before padding, so a label of 24 characters or more is still separated
    // from the text. Both resizes run only when the line is too short and so cannot cut it.
    std::string l = label + " ";
    if (l.size() < 24) l.resize(24, ' ');
    l += text;
    if (!comment.empty()) {
      if (l.size() < 56) l.resize(56, ' ');
      l += "; " + comment;
    }
    return l;
  }

  std::unique_ptr<KavraNew> k;
};

using Lines = std::vector<std::string>;

// Neighbouring rows of one type share a line until the type changes, a row carries a comment, or
// the operand text would grow too long. Seven $FF values take 3 + 21 + 6 = 30 characters, so 20
// bytes fall into lines of 7, 7 and 6.
TEST_F(KavraNewSourceTest, DataRowsMergeUntilTheLineIsFull) {
  plant(0xC000, {1, 2, 3, 'H', 'e', 'l', 'l', 'o'});
  open("C000", "8");
  types(0xC000, "BBBAAAAA");
  EXPECT_EQ(code(),
            (Lines{"", std::string(24, ' ') + "db $01,$02,$03", "", line("", "db \"Hello\"")}));

  // The commented row starts a new line, so the comment stays with the byte it was written for:
  // $01 stands alone and $02 opens the next line.
  cell(KavraNew::kComment, 0xC001) = "second";
  EXPECT_EQ(code()[1], line("", "db $01"));
  EXPECT_EQ(code()[2], line("", "db $02,$03", "second"));

  plant(0xC000, std::vector<uint8_t>(20, 0xFF));
  open("C000", "14");
  types(0xC000, std::string(20, 'B'));
  const Lines out = code();
  EXPECT_EQ(out[1], line("", "db $FF,$FF,$FF,$FF,$FF,$FF,$FF"));  // 30 characters; 34 is too long
  EXPECT_EQ(out[2], line("", "db $FF,$FF,$FF,$FF,$FF,$FF,$FF"));
  EXPECT_EQ(out[3], line("", "db $FF,$FF,$FF,$FF,$FF,$FF"));
}

TEST_F(KavraNewSourceTest, SpaceRunsSplitAtAnnotatedRows) {
  open("C000", "5");
  types(0xC000, "SSSSS");
  cell(KavraNew::kLabelC, 0xC000) = "Buffer";
  EXPECT_EQ(code(), (Lines{"", line("Buffer", "ds 5")}));
  // A label inside the run must get its own address, so the 5 bytes become 2 before C002 and 3
  // from there on.
  cell(KavraNew::kLabelD, 0xC002) = "Work";
  EXPECT_EQ(code(), (Lines{"", line("Buffer", "ds 2"), line("Work", "ds 3")}));
  cell(KavraNew::kLabelD, 0xC002).clear();
  // With two labels on one row a line can hold just one, so the other goes ahead of it as equ *,
  // before the ds moves the address.
  cell(KavraNew::kLabelD, 0xC000) = "Work";
  EXPECT_EQ(code(), (Lines{"", line("Work", "equ *"), line("Buffer", "ds 5")}));
}

TEST_F(KavraNewSourceTest, InstructionsBreakAfterFlowEndsAndNameContinuationBytes) {
  plant(0xC000, {0xC9, 0xCD, 0x00, 0xC0, 0x00});  // ret; call C000; nop
  open("C000", "5");
  // C003 is the last byte of the call at C001. The label cannot stand in the middle of an
  // instruction, so it follows it as equ *-1: the address is then C004, and C004 - 1 = C003.
  cell(KavraNew::kLabelC, 0xC003) = "Mid";
  EXPECT_EQ(code(), (Lines{line("LC000", "ret"), "", line("", "call LC000"), line("Mid", "equ *-1"),
                           "", line("", "nop")}));
}

TEST_F(KavraNewSourceTest, EquBlocksForLabelsOutsideAndOffsetsUsed) {
  plant(0xC000, {0xDD, 0x7E, 0xFE, 0xDD, 0x77, 0x05, 0xFD, 0x7E, 0x05});
  open("C000", "9");
  // The row is 129 + displacement and the column is the set number + 1, so column 4 belongs to set
  // 3 chosen below and column 3 to set 2.
  k->sgOffsetsIX.cell(4, 129 - 2) = "dBack";
  k->sgOffsetsIX.cell(4, 129 + 5) = "dNext";
  k->sgOffsetsIY.cell(3, 129 + 5) = "dExpr+1";  // used, but no plain name
  cell(KavraNew::kIXSet, 0xC000) = "3";
  cell(KavraNew::kIYSet, 0xC000) = "2";
  // Labels outside the range need an equ to be known to the assembler. Screen_Base+1 is an
  // expression and cannot be defined, so it gets none.
  cell(KavraNew::kLabelC, 0x4000) = "Screen_Base";
  cell(KavraNew::kLabelC, 0x4001) = "Screen_Base+1";
  cell(KavraNew::kLabelD, 0xD000) = "After";
  k->KavraNewUpdate();
  const Lines all = k->KavraNewSourceLines();
  const Lines head(all.begin(), all.begin() + 12);
  // dBack is defined as 2, not -2, because the operand keeps the sign: ix-dBack then gives -2
  // again.
  EXPECT_EQ(head, (Lines{"// Used IX offset defns", line("dBack", "equ 2"), line("dNext", "equ 5"),
                         "", "", "// Used IY offset defns", "", line("Screen_Base", "equ $4000"),
                         "", "; Code starts", line("", "org $C000"), ""}));
  EXPECT_EQ(all[12], line("", "ld a,(ix-dBack)"));
  EXPECT_EQ(all[14], line("", "ld a,(iy+dExpr+1)"));
  // A label above the range is defined after the code, while those below it come before the org.
  EXPECT_EQ(all.end()[-2], line("After", "equ $D000"));
  EXPECT_EQ(all.back(), "");
}

TEST_F(KavraNewSourceTest, CommentAddrPutsTheAddressFirst) {
  plant(0xC000, {0x00});
  open("C000", "1");
  k->options.cbKavraNewCommentAddr = true;
  cell(KavraNew::kComment, 0xC000) = "start";
  EXPECT_EQ(code(), (Lines{line("", "nop", "$C000 start")}));
}

// A program with code, text, a table of addresses, bytes, hexadecimal data,
// space and indexed operands, disassembled, saved as a definition, reloaded,
// copied to source and assembled again.
TEST_F(KavraNewSourceTest, CopiedSourceAssemblesToTheSameBytes) {
  const Lines program{" org $8000",
                      "start: ld hl,msg",
                      " call print",
                      " ld a,(ix-2)",
                      " ld (iy+5),a",
                      " ld de,(table)",
                      " jr start",
                      "print: ld a,(hl)",
                      " or a",
                      " ret z",
                      " out ($10),a",
                      " inc hl",
                      " jr print",
                      " org $8040",
                      "msg: db \"Hi there\",34,0",
                      " org $8050",
                      "table: dw start,print",
                      " org $8058",
                      " db 1,2,3",
                      " org $805C",
                      " dh \"ABCD\"",
                      " org $8068",
                      " ld bc,$1234",
                      " ret"};
  ASSERT_TRUE(assemble(program));
  // Taken now because the assembly at the end writes to the same image.
  const std::vector<uint8_t> original = bytes(0x8000, 0x70);

  open("8000", "70");
  types(0x8040,
        std::string(10, 'A') + "SSSSSS" + "LILI" + "SSSS" + "BBBS" + "HH" + std::string(10, 'S'));
  cell(KavraNew::kIXSet, 0x8000) = "3";
  k->sgOffsetsIX.cell(4, 129 - 2) = "dBack";
  cell(KavraNew::kComment, 0x8003) = "indexed";
  cell(KavraNew::kLabelD, 0x8060) = "Work";
  // The first update read the text and data as instructions; their targets
  // go with the automatic labels redone for the types now set.
  k->KavraNewUpdateAutoLabelsClick();
  const Lines first = k->KavraNewSourceLines();
  EXPECT_EQ(std::count(first.begin(), first.end(), line("L0000", "equ $0000")), 0);

  // Has to live until the file has been loaded again, since its destructor removes the folder with
  // the file in it.
  const TempFolder folder("tarn-kavranew");
  const std::string path = folder.path("program.dfn");
  k->KavraNewSaveToFile(path);
  const std::string saved = k->KavraNewDefinitionText();
  // A new grid, so that types, labels and offset names can come from the file alone; the bytes are
  // still read from the shared image.
  k = std::make_unique<KavraNew>(sharedImage());
  k->KavraNewInit();
  k->KavraNewLoadFromFile(path);
  k->KavraNewUpdate();
  const Lines again = k->KavraNewSourceLines();
  EXPECT_EQ(again, first);
  EXPECT_EQ(k->KavraNewDefinitionText(), saved);

  if (!assemble(again)) {
    std::string report;
    for (const std::string& l : log()) report += l + "\n";
    for (const std::string& l : again) report += l + "\n";
    FAIL() << report;
  }
  EXPECT_EQ(bytes(0x8000, 0x70), original);
}

// The code text keeps the target unwrapped while the Goto column wraps it to 16 bits. At FFFC,
// FFFE + 8 gives $10006 and Goto 0006; at 0, 2 - 4 gives -$0002 and Goto FFFE. The unwrapped form
// lets the assembler arrive at the same displacement again.
TEST_F(KavraNewSourceTest, RelativeJumpsAcrossTheEndsOfMemoryReassemble) {
  const std::vector<uint8_t> low{0x18, 0xFC, 0x10, 0x02, 0x00, 0x00};  // jr -2; djnz 6
  const std::vector<uint8_t> high{0x18, 0x08, 0x00, 0x00};             // jr 10006h at FFFC
  plant(0x0000, low);
  plant(0xFFFC, high);
  open("FFFC", "4");
  EXPECT_EQ(cell(KavraNew::kCode, 0xFFFC), "jr $10006");
  EXPECT_EQ(cell(KavraNew::kGoto, 0xFFFC), "0006");
  // Must be taken before the next open, which moves the same grid to another range.
  const Lines top = k->KavraNewSourceLines();
  open("0", "6");
  EXPECT_EQ(cell(KavraNew::kCode, 0), "jr -$0002");
  EXPECT_EQ(cell(KavraNew::kGoto, 0), "FFFE");
  const Lines bottom = k->KavraNewSourceLines();
  ASSERT_TRUE(assemble(top));
  EXPECT_EQ(bytes(0xFFFC, 4), high);
  ASSERT_TRUE(assemble(bottom));
  EXPECT_EQ(bytes(0, 6), low);
}

// Every byte of a real ROM read as instructions: continuation rows that
// became jump targets, undecodable bytes and labels outside the range.
TEST_F(KavraNewSourceTest, WholeRomAsInstructionsReassembles) {
  const std::string path = std::string(TARN_SHARED_DIR) + "/roms/48.rom";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(f),
                                 std::istreambuf_iterator<char>()};
  ASSERT_EQ(rom.size(), 0x4000u);
  // The second range ends at FFFF, where the last items are cut.
  for (const uint32_t base : {0x8000u, 0xC000u}) {
    // The previous round assembled into this image, so cells and map are reset before the ROM is
    // planted at the other base.
    sharedImage().ResetMemoryCells(true, nullptr);
    sharedImage().ResetMemoryMap(window.model(), &window);
    plant(base, rom);
    char start[8];
    std::snprintf(start, sizeof start, "%X", base);
    // Automatic labels of the first base would otherwise still be in the grid.
    k = std::make_unique<KavraNew>(sharedImage());
    open(start, "4000");
    const Lines source = k->KavraNewSourceLines();
    std::vector<std::string> program{"qoSupportNext = 1"};
    program.insert(program.end(), source.begin(), source.end());
    if (!assemble(program)) {
      std::string report;
      for (const std::string& l : log())
        if (l.find("Warning") == std::string::npos) report += l + "\n";
      FAIL() << report;
    }
    EXPECT_EQ(bytes(base, 0x4000), rom) << std::hex << base;
  }
}

}  // namespace
}  // namespace tarn
