// The interactive disassembler's grid model over planted bytes: the range,
// the update's rows, navigation with the return stack, row insert and
// delete, definition files and the two dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "disasm/DisasmImage.h"
#include "disasm/KavraNew.h"
#include "disasm/KavraNewDialogs.h"
#include "common/TempFolder.h"

namespace tarn {
namespace {

// Drives the KavraNew grid without a window: a test plants bytes, sets the range or cell contents,
// calls the handler a click or key would reach, and reads the cells back. Loading copies the image
// into the grid and updates it, and an update derives code, Goto and label texts from types and
// data. Some of these texts survive later updates, so the order of edits and updates matters. The
// memory image is shared by the tests, while the grid is new for each.
class KavraNewTest : public ::testing::Test {
 protected:
  // All 64 KB are zeroed first because the image is static and keeps what earlier tests planted;
  // zero bytes read as nop. The load must come last, as it copies the bytes into the grid. The
  // default range it loads is C000 with length 4000h.
  KavraNewTest() {
    for (uint32_t a = 0; a < 0x10000; ++a) plantBytes(a, {0});
    k = std::make_unique<KavraNew>(disasmImage());
    k->KavraNewInit();
    k->btnKavraNewLoadClick();
  }

  // Plants bytes and reloads them into the grid (the range as it is).
  void plant(uint32_t address, const std::vector<uint8_t>& bytes) {
    plantBytes(address, bytes);
    k->btnKavraNewLoadClick();
  }
  // Takes hexadecimal text, which has no effect until the load click reads it.
  void range(const std::string& start, const std::string& length) {
    k->options.eKavraNewStart = start;
    k->options.eKavraNewLength = length;
    k->btnKavraNewLoadClick();
  }
  // Rows are one above their address, so handlers that take a row are given 0xC001 for C000.
  std::string& cell(int column, uint32_t address) {
    return k->jvSG_Kavra.cell(column, static_cast<int>(address) + 1);
  }
  // Updates at once, and the update may overwrite a letter just given: the row after an L or W
  // becomes I.
  void types(uint32_t address, const std::string& letters) {
    for (std::size_t i = 0; i < letters.size(); ++i)
      cell(KavraNew::kType, address + static_cast<uint32_t>(i)) = std::string(1, letters[i]);
    k->KavraNewUpdate();
  }
  std::string code(uint32_t address) { return cell(KavraNew::kCode, address); }
  int height(uint32_t address) { return k->RowHeights[address + 1]; }

  std::unique_ptr<KavraNew> k;
};

// F000 + 4000h would pass the end of memory, so the length is cut to 1000h. With length 0 the load
// gives no row a type.
TEST_F(KavraNewTest, RangeIsCutAtFFFFAndLengthZeroIsEmpty) {
  range("F000", "4000");
  EXPECT_EQ(k->KavraNewStart, 0xF000u);
  EXPECT_EQ(k->KavraNewLength, 0x1000u);

  auto fresh = std::make_unique<KavraNew>(disasmImage());
  fresh->options.eKavraNewLength = "0";
  fresh->KavraNewInit();
  fresh->btnKavraNewLoadClick();
  EXPECT_EQ(fresh->KavraNewLength, 0u);
  for (uint32_t a = 0xC000; a < 0xC010; ++a)
    EXPECT_TRUE(fresh->jvSG_Kavra.cell(KavraNew::kType, static_cast<int>(a) + 1).empty());
}

TEST_F(KavraNewTest, DataColumnDigitsFollowRangeAndFormat) {
  plantBytes(0xC000, {0xC3});
  plantBytes(0x1000, {0xC3});
  k->btnKavraNewLoadClick();
  EXPECT_EQ(cell(KavraNew::kData, 0xC000), "C3");
  // Rows outside the range show their byte too, with four digits instead of two, but in decimal
  // both look the same.
  EXPECT_EQ(cell(KavraNew::kData, 0x1000), "00C3");
  k->cbKavraNewDefaultToHexClick(false);
  EXPECT_EQ(cell(KavraNew::kData, 0xC000), "195");
  EXPECT_EQ(cell(KavraNew::kData, 0x1000), "195");
  EXPECT_EQ(cell(KavraNew::kAddr, 0xC000), "49152");
}

// An address inside the range gets an automatic label written to its row. One outside comes back
// as a plain number and its row is left alone.
TEST_F(KavraNewTest, DataLabelsInsideAndOutsideTheRange) {
  EXPECT_EQ(k->KavraNewDataLabel(0xC123), "LC123");
  EXPECT_EQ(cell(KavraNew::kLabelC, 0xC123), "LC123");
  EXPECT_EQ(k->KavraNewDataLabel(0x1234), "$1234");
  EXPECT_TRUE(cell(KavraNew::kLabelC, 0x1234).empty());
  // A name already in the second label column is used for a port or byte value as well, and the
  // value is remembered as the last data reference.
  cell(KavraNew::kLabelD, 0xFF) = "Port";
  EXPECT_EQ(k->KavraNewByteLabel(0xFF), "Port");
  EXPECT_EQ(k->KavraNewLastDataRef, 0xFF);
  k->options.cbKavraNewDefaultToHex = false;
  // The option and this number format are set by hand together, because the click handler that
  // normally changes the format would also redo the grid texts.
  k->KavraNewNumberFormatHex = 0;
  EXPECT_EQ(k->KavraNewDataLabel(0x1234), "4660");
}

TEST_F(KavraNewTest, ThreeByteInstructionGetsCollapsedContinuationRows) {
  plant(0xC000, {0xCD, 0x34, 0x12});  // call 1234h
  EXPECT_EQ(code(0xC000), "call L1234");
  EXPECT_EQ(cell(KavraNew::kGoto, 0xC000), "1234");
  // A call target gets its label even outside the range, unlike a data address passed to
  // KavraNewDataLabel.
  EXPECT_EQ(cell(KavraNew::kLabelC, 0x1234), "L1234");
  EXPECT_EQ(cell(KavraNew::kType, 0xC001), "I");
  // Continuation rows count back from the end of the instruction: it ends at C003, so C001 is *-2
  // and C002 is *-1.
  EXPECT_EQ(code(0xC001), "equ *-2");
  EXPECT_EQ(code(0xC002), "equ *-1");
  EXPECT_TRUE(cell(KavraNew::kFlags, 0xC001).empty());
  EXPECT_EQ(height(0xC000), KavraNew::kNormalRowHeight);
  EXPECT_EQ(height(0xC001), KavraNew::kCollapsedRowHeight);
  EXPECT_EQ(height(0xC002), KavraNew::kCollapsedRowHeight);
  k->options.cbKavraNewCollapse = false;
  k->KavraNewUpdate();
  EXPECT_EQ(height(0xC001), KavraNew::kNormalRowHeight);
}

// Words are read low byte first, so 34 12 is L1234. In text rows a quote (22), a backslash (5C)
// and bytes from 80h such as AB are given as numbers, while 7F still appears as a character.
TEST_F(KavraNewTest, DataTypesShowTheirDirectives) {
  plant(0xC010, {0x34, 0x12, 0x41, 0x22, 0x5C, 0x7F, 0xAB, 0xCD, 0xEF});
  types(0xC010, "LIAAAABHW");
  EXPECT_EQ(code(0xC010), "dw L1234");
  EXPECT_EQ(cell(KavraNew::kLabelC, 0x1234), "L1234");
  EXPECT_EQ(cell(KavraNew::kGoto, 0xC010), "1234");
  EXPECT_EQ(cell(KavraNew::kType, 0xC011), "I");
  EXPECT_EQ(code(0xC011), "equ *-1");
  EXPECT_EQ(code(0xC012), "db \"A\"");
  EXPECT_EQ(code(0xC013), "db $22");
  EXPECT_EQ(code(0xC014), "db $5C");
  EXPECT_EQ(code(0xC015), "db \"\x7F\"");
  EXPECT_EQ(code(0xC016), "db $AB");
  EXPECT_EQ(code(0xC017), "dh \"CD\"");
  // The word's second byte (C019) lies past the types given, so it is read too.
  EXPECT_EQ(code(0xC018), "dw $00EF");
  // The switch changes numbers and automatic labels alike: 22h becomes 34 and L1234 becomes L4660.
  k->cbKavraNewDefaultToHexClick(false);
  EXPECT_EQ(code(0xC013), "db 34");
  EXPECT_EQ(code(0xC010), "dw L4660");
}

TEST_F(KavraNewTest, OffsetSetHoldsUntilTheNextSelection) {
  plant(0xC000, {0xDD, 0x7E, 0xFE});
  plant(0xC100, {0xDD, 0x7E, 0xFE});
  k->sgOffsetsIX.cell(3 + 1, 129 - 2) = "dBack";  // set 3, displacement -2
  cell(KavraNew::kIXSet, 0xC000) = "3";
  // A chosen set applies to the rows below until another is chosen, so set 3 from C000 would still
  // hold here; 0 returns to plain numbers.
  cell(KavraNew::kIXSet, 0xC100) = "0";
  k->KavraNewUpdate();
  EXPECT_EQ(code(0xC000), "ld a,(ix-dBack)");
  EXPECT_EQ(code(0xC100), "ld a,(ix-2)");
  // This table is indexed by 128 + displacement, one less than the grid row: -2 is 126 here and
  // row 127 there.
  EXPECT_EQ(k->KavraNewUsedIXOffsets[3][126], 1);
}

TEST_F(KavraNewTest, RetypingTheFirstRowSplitsAnInstruction) {
  plant(0xC000, {0x3E, 0x05});  // ld a,5
  EXPECT_EQ(code(0xC000), "ld a,$05");
  EXPECT_EQ(code(0xC001), "equ *-1");
  // Once 3E is a data byte, 05 is no longer its operand and is decoded by itself as dec b.
  types(0xC000, "B");
  EXPECT_EQ(code(0xC000), "db $3E");
  EXPECT_EQ(code(0xC001), "dec b");
}

TEST_F(KavraNewTest, GotoTextStaysUntilAutoLabelsAreRedone) {
  plant(0xC000, {0xC3, 0x00, 0xD0});  // jp D000
  EXPECT_EQ(cell(KavraNew::kGoto, 0xC000), "D000");
  // The jump is overwritten with nops, but an update does not clear the Goto text or the label the
  // jump left behind.
  plant(0xC000, {0x00, 0x00, 0x00});
  EXPECT_EQ(code(0xC000), "nop");
  EXPECT_EQ(cell(KavraNew::kGoto, 0xC000), "D000");
  EXPECT_EQ(cell(KavraNew::kLabelC, 0xD000), "LD000");
  cell(KavraNew::kLabelC, 0xC005) = "Start";
  // Drops automatic labels and Goto texts and derives them again from the present bytes. Nothing
  // jumps to D000 any more, so both go, while the typed Start stays.
  k->KavraNewUpdateAutoLabelsClick();
  EXPECT_TRUE(cell(KavraNew::kGoto, 0xC000).empty());
  EXPECT_TRUE(cell(KavraNew::kLabelC, 0xD000).empty());
  EXPECT_EQ(cell(KavraNew::kLabelC, 0xC005), "Start");
  EXPECT_TRUE(k->bKavraNewModified);
}

TEST_F(KavraNewTest, FormatSwitchRenamesAutomaticLabelsOnly) {
  plant(0xC010, {0xC3, 0x00, 0xC0});  // jp C000
  cell(KavraNew::kLabelC, 0xC020) = "Start";
  k->KavraNewUpdate();
  EXPECT_EQ(cell(KavraNew::kLabelC, 0xC000), "LC000");
  k->cbKavraNewDefaultToHexClick(false);
  // C000h is 49152; the jp operand below must change with the label, or it would name one that is
  // gone.
  EXPECT_EQ(cell(KavraNew::kLabelC, 0xC000), "L49152");
  EXPECT_EQ(cell(KavraNew::kLabelC, 0xC020), "Start");
  EXPECT_EQ(code(0xC010), "jp L49152");
}

TEST_F(KavraNewTest, ItemsAtTheTopOfMemoryStopAtFFFF) {
  range("FF00", "100");
  plant(0xFFFE, {0xCD, 0x3E});
  // Planted at the bottom so that a read wrapping past FFFF would pick up 11 or 22 and show in the
  // texts.
  plantBytes(0, {0x11, 0x22});
  k->btnKavraNewLoadClick();
  // A call would need bytes past FFFF: its first byte stands alone and the
  // next byte decodes by itself (3E wants one more byte too).
  EXPECT_EQ(code(0xFFFE), "db $CD");
  EXPECT_EQ(code(0xFFFF), "db $3E");
  EXPECT_EQ(cell(KavraNew::kType, 0xFFFF), "I");
  EXPECT_EQ(k->RowHeights.size(), static_cast<std::size_t>(KavraNew::kMainRows));
  // A word needs two bytes, so at FFFF it falls back to a single db. At FFFE it just fits: CD 3E
  // gives $3ECD, and FFFF becomes its continuation.
  types(0xFFFF, "W");
  EXPECT_EQ(code(0xFFFF), "db $3E");
  types(0xFFFE, "W");
  EXPECT_EQ(code(0xFFFE), "dw $3ECD");
  EXPECT_EQ(code(0xFFFF), "equ *-1");
  // Nothing was written at the bottom of the grid.
  EXPECT_TRUE(code(0).empty());
  EXPECT_TRUE(cell(KavraNew::kType, 0).empty());
}

TEST_F(KavraNewTest, EmptyRangeChangesOnlyReturnStackLabels) {
  range("C000", "0");
  cell(KavraNew::kLabelC, 0xC000) = "Here";
  cell(KavraNew::kCode, 0xC000) = "old";
  // The range is empty, so the code text is not recomputed, but the label beside the return
  // address C000 is still looked up again.
  k->KavraNewUpdate();
  EXPECT_EQ(code(0xC000), "old");
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(1, 1), "Here");
}

// Navigation.

TEST_F(KavraNewTest, FollowingAGotoPushesTheReturnAddressOnce) {
  cell(KavraNew::kGoto, 0xC000) = "1234";
  cell(KavraNew::kLabelC, 0xC000) = "Main";
  k->jvSG_KavraMouseDown(KavraNew::kLabelC, 0xC001, false);  // no Ctrl: nothing
  EXPECT_TRUE(k->jvSG_ReturnAddrs.cell(0, 2).empty());
  k->jvSG_KavraMouseDown(KavraNew::kCode, 0xC001, false);
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 2), "C000");
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(1, 2), "Main");
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0x1235);
  EXPECT_EQ(k->CurrentRow, 0x1235);
  EXPECT_EQ(k->CurrentColumn, KavraNew::kLabelC);
  EXPECT_EQ(k->sbKavraNewAddr, 0x1234);
  k->jvSG_KavraMouseDown(KavraNew::kCode, 0xC001, false);
  EXPECT_TRUE(k->jvSG_ReturnAddrs.cell(0, 3).empty());
  k->jvSG_KavraMouseDown(KavraNew::kComment, 0xC001, true);  // Ctrl: any column
  EXPECT_TRUE(k->jvSG_ReturnAddrs.cell(0, 3).empty());       // same from again
  // Back from the stack: no push.
  k->jvSG_ReturnAddrsMouseDown(2);
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0xC001);
  EXPECT_TRUE(k->jvSG_ReturnAddrs.cell(0, 3).empty());
}

// The arguments are the target, the address left, and whether to push it. The pushes run from 1000
// to 101B (1000h + 27). One more finds the stack full, so the rows move up by one, the start C000
// falls out, and 2000 takes row 29.
TEST_F(KavraNewTest, FullReturnStackDropsItsOldestEntry) {
  // Row 1 holds the start; 28 pushes fill rows 2..29.
  for (int i = 0; i < 28; ++i) k->KavraNewGoto(0x100, 0x1000 + i, true);
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 1), "C000");
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 29), "101B");
  k->KavraNewGoto(0x100, 0x2000, true);
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 1), "1000");
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 28), "101B");
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 29), "2000");
  k->btnKavraNewClearReturnAddrsClick();
  EXPECT_TRUE(k->jvSG_ReturnAddrs.cell(0, 0).empty());
  // Clearing the rows does not forget the last address pushed.
  EXPECT_EQ(k->LastCurrentAddr, 0x2000);
}

TEST_F(KavraNewTest, InsertAndDeleteMoveOnlyTypes) {
  types(0xC000, "IBW");
  cell(KavraNew::kComment, 0xC001) = "stays";
  cell(KavraNew::kType, 0xFFFF) = "S";
  k->CurrentRow = 0xC001;
  KavraNew::KeyAction action;
  EXPECT_TRUE(k->jvSG_KavraKeyPress(9, action));
  EXPECT_EQ(cell(KavraNew::kType, 0xC000), "I");
  EXPECT_EQ(cell(KavraNew::kType, 0xC001), "I");
  EXPECT_EQ(cell(KavraNew::kType, 0xC002), "B");
  EXPECT_EQ(cell(KavraNew::kType, 0xC003), "W");
  EXPECT_EQ(cell(KavraNew::kComment, 0xC001), "stays");
  EXPECT_TRUE(k->jvSG_KavraKeyPress(4, action));
  EXPECT_EQ(cell(KavraNew::kType, 0xC001), "B");
  EXPECT_EQ(cell(KavraNew::kType, 0xC002), "W");
  EXPECT_EQ(cell(KavraNew::kType, 0xFFFF), "I");  // the range's own type, kept
  // False leaves the key to the caller. For key 7 the handler returns true and asks the caller,
  // through action, to show the Goto dialog.
  EXPECT_FALSE(k->jvSG_KavraKeyPress(13, action));
  EXPECT_TRUE(k->jvSG_KavraKeyPress(7, action));
  EXPECT_EQ(action, KavraNew::KeyAction::ShowGoto);
  EXPECT_TRUE(k->bKavraNewModified);
}

// Editing a type or comment updates the grid at once, while a label edit does not. The type
// written directly into the cell therefore takes effect only with the comment edit that follows.
TEST_F(KavraNewTest, EditsOfLabelsWaitForEnter) {
  plant(0xC000, {0x3E, 0x05});
  k->jvSG_KavraSetEditText(KavraNew::kType, 0xC001, "B");
  EXPECT_EQ(code(0xC000), "db $3E");
  cell(KavraNew::kType, 0xC000) = "I";
  k->jvSG_KavraSetEditText(KavraNew::kLabelC, 0xC001, "X");
  EXPECT_EQ(code(0xC000), "db $3E");
  k->jvSG_KavraSetEditText(KavraNew::kComment, 0xC001, "c");
  EXPECT_EQ(code(0xC000), "ld a,$05");
  // Code and Goto texts are derived by the update, so these columns cannot be selected for
  // editing.
  EXPECT_FALSE(KavraNew::jvSG_KavraSelectCell(KavraNew::kCode));
  EXPECT_FALSE(KavraNew::jvSG_KavraSelectCell(KavraNew::kGoto));
}

// Definition files.

std::string goldenFile() {
  // An FF line gives a section's top row; the others are column,row:text. Numbers are hexadecimal
  // and rows are one above their address, so C000 is row C001 and FFFF is row 10000. Data and code
  // are absent although the grid shows them, since the load and update produce them again. FF:81
  // puts the offset grids at row 129, displacement 0.
  std::string s =
      "[Version]\r\n0:00\r\n[Addresses]\r\n0:C000\r\n1:4000\r\n[Main grid]\r\nFF:C001\r\n";
  char line[32];
  for (int r = 0xC001; r <= 0x10000; ++r) {
    std::snprintf(line, sizeof line, "1,%X:I\r\n", r);
    s += line;
  }
  s += "[Return Stack]\r\nFF:1\r\n0,1:C000\r\n1,1:$C000\r\n";
  s += "[Offset IX]\r\nFF:81\r\n[Offset IY]\r\nFF:81\r\n";
  s += "[Patterns]\r\nFF:1\r\n1,1:BW\r\n1,2:WBBBB\r\n1,3:B\r\n1,4:5S 3B\r\n[End]\r\n";
  return s;
}

TEST_F(KavraNewTest, DefaultDefinitionMatchesTheGoldenFile) {
  EXPECT_EQ(k->KavraNewDefinitionText(), goldenFile());
}

TEST_F(KavraNewTest, DefinitionRoundTripIsByteIdentical) {
  plant(0xC000, {0xCD, 0x34, 0x12, 0xC9});
  types(0xC004, "BBSSW");
  cell(KavraNew::kLabelC, 0xC000) = "Start";
  // The text holds the characters that separate fields in the file, so the reader must split at
  // the first comma and colon and leave the rest alone.
  cell(KavraNew::kComment, 0xC000) = "a,b:c ; comma, colon";
  cell(KavraNew::kLabelD, 0xC006) = "Buffer";
  cell(KavraNew::kIXSet, 0xC000) = "2";
  k->sgOffsetsIX.cell(3, 10) = "dFar";
  k->sgOffsetsIY.cell(16, 200) = "dNear+1";
  k->sgPatterns.cell(1, 9) = "3A W";
  // Scroll positions and the return stack are part of the definition, so they are moved off their
  // defaults to be compared too.
  k->sgOffsetsIX.TopRow = 12;
  k->KavraNewGoto(0xD000, 0xC000, true);
  k->KavraNewUpdate();
  const TempFolder folder("tarn-kavranew");
  const std::string path = folder.path("roundtrip.dfn");
  k->KavraNewSaveToFile(path);
  EXPECT_FALSE(k->bKavraNewModified);
  const std::string first = k->KavraNewDefinitionText();

  auto fresh = std::make_unique<KavraNew>(disasmImage());
  fresh->KavraNewInit();
  fresh->KavraNewLoadFromFile(path);
  EXPECT_EQ(fresh->KavraNewDefinitionText(), first);
  EXPECT_EQ(fresh->jvSG_Kavra.cell(KavraNew::kComment, 0xC001), "a,b:c ; comma, colon");
  std::filesystem::remove(path);
  // A missing file throws instead of leaving the old definition in place silently.
  EXPECT_THROW(fresh->KavraNewLoadFromFile(path), std::runtime_error);
}

// Text before the first header is ignored. A line with a bad column, X,1, gives up the rest of its
// section, so C002 gets no comment, but reading resumes at the next header. An unknown header ends
// the reading altogether, so the second Patterns section has no effect. Hexadecimal digits may be
// lower case.
TEST_F(KavraNewTest, ReaderSkipsMalformedSectionsAndStopsAtUnknownHeaders) {
  cell(KavraNew::kComment, 0x2000) = "kept";
  k->KavraNewReadDefinition(
      "ignored before any header\r\n"
      "[Main grid]\r\n"
      "5,C001:a,b:c\r\n"
      "ff:c101\r\n"
      "2,C002:data goes to DATA\r\n"
      "X,1:abc\r\n"
      "5,C003:skipped\r\n"
      "[Patterns]\r\n"
      "1,5:4B\r\n"
      "1,99:outside\r\n"
      "FF:\r\n"
      "1,6:skipped too\r\n"
      "[Return Stack]\r\n"
      "FF:123\r\n"
      "0,2:ABCD\r\n"
      "[Comments]\r\n"
      "[Patterns]\r\n"
      "1,7:after the stop\r\n");
  EXPECT_EQ(cell(KavraNew::kComment, 0xC000), "a,b:c");
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0xC101);
  EXPECT_EQ(cell(KavraNew::kData, 0xC001), "data goes to DATA");
  EXPECT_TRUE(cell(KavraNew::kComment, 0xC002).empty());
  EXPECT_EQ(k->sgPatterns.cell(1, 5), "4B");
  EXPECT_TRUE(k->sgPatterns.cell(1, 6).empty());
  EXPECT_TRUE(k->sgPatterns.cell(1, 7).empty());
  EXPECT_EQ(k->sgPatterns.TopRow, 1);        // "FF:" without a number moves nothing
  EXPECT_EQ(k->jvSG_ReturnAddrs.TopRow, 1);  // row 123 is off the grid
  EXPECT_EQ(k->jvSG_ReturnAddrs.cell(0, 2), "ABCD");
  // Reading writes over the grid without clearing it first, so cells the text does not mention
  // keep their contents.
  EXPECT_EQ(cell(KavraNew::kComment, 0x2000), "kept");
  EXPECT_FALSE(k->bKavraNewModified);
}

// Reading the two address lines is enough to load the new range: its rows have types without a
// load click.
TEST_F(KavraNewTest, AddressLinesReloadTheRange) {
  k->KavraNewReadDefinition("[Addresses]\r\n0:8000\r\n1:10\r\n[End]\r\n");
  EXPECT_EQ(k->KavraNewStart, 0x8000u);
  EXPECT_EQ(k->KavraNewLength, 0x10u);
  EXPECT_EQ(cell(KavraNew::kType, 0x8000), "I");
  EXPECT_FALSE(k->bKavraNewModified);
}

// The first entry loads the grid and reads the file on top of it; nop shows that the update ran as
// well. A later entry must not read the file again, as that would discard what was typed since.
TEST_F(KavraNewTest, FirstTabEntryReadsTheStartUpDefinition) {
  const TempFolder folder("tarn-kavranew");
  const std::string path = folder.path("start.dfn");
  k->KavraNewReadDefinition("[Main grid]\r\n5,C001:from the file\r\n");
  k->KavraNewSaveToFile(path);
  auto fresh = std::make_unique<KavraNew>(disasmImage());
  fresh->tsKavraNewEnter(path);
  EXPECT_EQ(fresh->KavraNewFileName, path);
  EXPECT_EQ(fresh->jvSG_Kavra.cell(KavraNew::kComment, 0xC001), "from the file");
  EXPECT_EQ(fresh->jvSG_Kavra.cell(KavraNew::kCode, 0xC001), "nop");
  fresh->jvSG_Kavra.cell(KavraNew::kComment, 0xC001) = "typed";
  fresh->tsKavraNewEnter(path);  // later entries only update
  EXPECT_EQ(fresh->jvSG_Kavra.cell(KavraNew::kComment, 0xC001), "typed");

  auto none = std::make_unique<KavraNew>(disasmImage());
  none->tsKavraNewEnter("NEWFILE.DFN");
  // A file that does not exist is no error: its name is kept and the grid starts with the default
  // range.
  EXPECT_EQ(none->KavraNewFileName, "NEWFILE.DFN");
  EXPECT_EQ(none->jvSG_Kavra.cell(KavraNew::kType, 0xC001), "I");
}

// Dialogs.

TEST(KavraNewPatternTest, Expansion) {
  const std::pair<const char*, const char*> cases[] = {
      {"5S 3B", "SSSSSBBB"}, {"BW", "BWW"}, {"WBBBB", "WWBBBB"},
      {"2W", "WWWW"},        {"0B", ""},    {"a3l", "allllll"},
      {"B\t7", "B"},         {"", ""}};
  for (const auto& [pattern, expanded] : cases)
    EXPECT_EQ(OverwriteExpandPattern(pattern), expanded) << pattern;
  EXPECT_EQ(OverwriteExpandPattern("99999999B").size(), 65536u);
}

TEST_F(KavraNewTest, OverwriteModes) {
  KavraNewOverwrite d;
  d.showForRow(0xC001);
  EXPECT_EQ(d.Caption, "Overwrite TYPE");
  // The dialog is given a grid row, and the start address is one less.
  EXPECT_EQ(d.eStartAddress, "$C000");
  d.eCount = "16";
  // An empty result means success and closes the dialog; otherwise the text is the complaint and
  // the dialog stays open.
  EXPECT_EQ(d.btnOverwriteWithCountClick(*k), "");
  EXPECT_FALSE(d.Visible);
  for (uint32_t a = 0xC000; a < 0xC010; ++a) EXPECT_EQ(cell(KavraNew::kType, a), "S");
  EXPECT_EQ(cell(KavraNew::kType, 0xC010), "I");

  // The end is hexadecimal even without a $ and may lie below the start, in which case the fill
  // runs downwards. It is left out unless cbIncludeEnd is set, so BFF1 is the last row written at
  // first.
  d.eEnd = "BFF0";
  d.eOverwriteString = "B";
  EXPECT_EQ(d.btnOverwriteWithEndClick(*k), "");
  EXPECT_EQ(cell(KavraNew::kType, 0xBFF1), "B");
  EXPECT_TRUE(cell(KavraNew::kType, 0xBFF0).empty());
  d.cbIncludeEnd = true;
  EXPECT_EQ(d.btnOverwriteWithEndClick(*k), "");
  EXPECT_EQ(cell(KavraNew::kType, 0xBFF0), "B");

  d.tsPatternEnter();
  d.ePattern = "2";
  // Here the count is of whole patterns: pattern 2, WBBBB, expands to six rows, so three of them
  // fill D000 to D011 and D012 keeps its I.
  d.ePatternCount = "3";
  d.eStartAddress = "$D000";
  EXPECT_EQ(d.btnPatternOverwriteWithCountClick(*k), "");
  std::string written;
  for (uint32_t a = 0xD000; a < 0xD013; ++a) written += cell(KavraNew::kType, a);
  // The update gives each word's second row the continuation type.
  EXPECT_EQ(written, "WIBBBBWIBBBBWIBBBBI");

  d.ePattern = "4";
  // With this button the count is of rows: the eight rows of SSSSSBBB are followed by the first
  // two of a second round, and the eleventh row is untouched.
  d.eCount = "10";
  // A start address without $ is decimal.
  d.eStartAddress = "57344";  // E000
  EXPECT_EQ(d.btnOverwriteWithCountClick(*k), "");
  written.clear();
  for (uint32_t a = 0xE000; a < 0xE00B; ++a) written += cell(KavraNew::kType, a);
  EXPECT_EQ(written, "SSSSSBBBSSI");

  d.ePattern = "12";  // empty pattern: the string for every row
  d.eOverwriteString = "H";
  d.eCount = "2";
  EXPECT_EQ(d.btnOverwriteWithCountClick(*k), "");
  EXPECT_EQ(cell(KavraNew::kType, 0xE001), "H");

  d.rbUseStringClick();
  // The string is written whole into each cell and not spread over rows as a pattern is.
  d.eOverwriteString = "BW";
  EXPECT_EQ(d.btnOverwriteWithCountClick(*k), "");
  EXPECT_EQ(cell(KavraNew::kType, 0xE000), "BW");
  EXPECT_EQ(code(0xE000), "dh \"00\"");  // no type: the old text stays
  EXPECT_TRUE(k->bKavraNewModified);
}

TEST_F(KavraNewTest, OverwriteRefusesBadNumbersAndKeepsTheRows) {
  KavraNewOverwrite d;
  // Set again before each click because a successful one hides the dialog.
  d.Visible = true;
  // Larger than 32 bits but still a valid number, so it is accepted and the writing ends at the
  // last row.
  d.eCount = "99999999999";
  d.eStartAddress = "$FFFE";
  EXPECT_EQ(d.btnOverwriteWithCountClick(*k), "");  // stops at FFFF
  EXPECT_EQ(cell(KavraNew::kType, 0xFFFF), "S");
  d.Visible = true;
  d.ePatternCount = "9223372036854775807";
  d.eOverwriteString = "BB";
  EXPECT_EQ(d.btnPatternOverwriteWithCountClick(*k), "");
  EXPECT_EQ(cell(KavraNew::kType, 0xFFFF), "BB");
  const std::pair<const char*, const char*> refused[] = {
      {"$10000", "1"}, {"-1", "1"}, {"abc", "1"}, {"", "1"}, {"$C000", "x"}, {"$", "1"}};
  for (const auto& [start, count] : refused) {
    d.Visible = true;
    d.eStartAddress = start;
    d.eCount = count;
    // The end button does not read the count, so for the row with a good start the end itself has
    // to be bad; G is not a hexadecimal digit.
    d.eEnd = count[0] == 'x' ? "G" : "C010";
    d.ePatternCount = count;
    EXPECT_NE(d.btnOverwriteWithCountClick(*k), "") << start;
    EXPECT_NE(d.btnOverwriteWithEndClick(*k), "") << start;
    EXPECT_NE(d.btnPatternOverwriteWithCountClick(*k), "") << start;
    EXPECT_TRUE(d.Visible);
  }
  EXPECT_EQ(cell(KavraNew::kType, 0xC000), "I");
}

// Each preset goes to its address, showing row address + 1, and hides the dialog. Text that is not
// a number returns a message, keeps the dialog open and leaves the grid where it was.
TEST_F(KavraNewTest, GotoDialogPresets) {
  KavraNewGotoPresets g;
  g.Visible = true;
  EXPECT_EQ(g.DecPress(*k, 0), "");
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0x4001);
  EXPECT_FALSE(g.Visible);
  EXPECT_EQ(g.HexPress(*k, 1), "");
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0xC001);
  g.Visible = true;
  g.eHexAddr[2] = "XYZ";
  EXPECT_NE(g.HexPress(*k, 2), "");
  EXPECT_TRUE(g.Visible);
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0xC001);
  g.eDecAddr[3] = "99999";
  EXPECT_EQ(g.DecPress(*k, 3), "");
  // A decimal address too large for 16 bits is wrapped, not refused: 99999 - 65536 = 34463, so the
  // top row is 34464.
  EXPECT_EQ(k->jvSG_Kavra.TopRow, (99999 & 0xFFFF) + 1);
}

}  // namespace
}  // namespace tarn
