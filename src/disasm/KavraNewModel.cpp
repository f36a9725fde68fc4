// Kavra New's grids, number and label texts, initialisation, Load/Reset and
// the number-format switch.
#include "assembler/CommonServices.h"
#include "disasm/KavraNew.h"
#include "memory/MemoryImage.h"
#include "platform/Files.h"
#include "platform/TextFormat.h"

namespace tarn {

namespace {

// Indexed by the grid's column constants, so the order here must follow theirs. The definition
// file numbers its columns differently.
const char* const kMainTitles[KavraNew::kColumns] = {"ADDR",   "DATA",    "TYPE",     "LABEL(C)",
                                                     "CODE",   "COMMENT", "LABEL(D)", "IX SET",
                                                     "IY SET", "GOTO",    "FLAGS"};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string KavraNewHex(uint64_t Value, int Digits) {
  return hexDigits(Value, Digits);
}

// Stops at the first character that is no hexadecimal digit and leaves Pos on it, so the caller
// can test for the separator: "1A:00" gives 26 with Pos on the colon. With no digit at Pos it
// returns -1 and Pos stays.
int64_t KavraNewParseHexRun(const std::string& Text, std::size_t& Pos) {
  if (Pos >= Text.size() || hexDigit(Text[Pos]) < 0) return -1;
  uint64_t v = 0;
  while (Pos < Text.size() && hexDigit(Text[Pos]) >= 0) {
    v = (v << 4) | static_cast<uint64_t>(hexDigit(Text[Pos]));
    ++Pos;
  }
  // Clearing the top bit keeps a long run of digits from giving a negative result, which would
  // look like the -1 for no number.
  return static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
}

KavraNew::KavraNew(const MemoryImage& memory) : memory_(memory) {
  KavraNewNumberFormatHex = options.cbKavraNewDefaultToHex ? 1 : 0;
}

uint8_t KavraNew::byteAt(uint32_t Address) const {
  return memory_.MemCells[memory_.MapAddressToCell(Address)].Value;
}

// Without the "$", for the grid's own columns. Digits has no effect in decimal.
std::string KavraNew::KavraNewNumberText(int64_t Value, int Digits) const {
  if (KavraNewNumberFormatHex) return KavraNewHex(static_cast<uint64_t>(Value), Digits);
  return std::to_string(Value);
}

std::string KavraNew::KavraNewPrefixedNumberText(int64_t Value, int Digits) {
  if (KavraNewNumberFormatHex) return "$" + KavraNewHex(static_cast<uint64_t>(Value), Digits);
  return std::to_string(Value);
}

// In hexadecimal the address is cut to 16 bits, so C000 gives LC000. In decimal the same address
// gives L49152.
std::string KavraNew::KavraNewLabelName(int64_t Address, bool Hex) {
  if (Hex) return "L" + KavraNewHex(static_cast<uint64_t>(Address) & 0xFFFF, 4);
  return "L" + std::to_string(Address);
}

std::string KavraNew::KavraNewAutoLabelName(int64_t Address) const {
  return KavraNewLabelName(Address, KavraNewNumberFormatHex != 0);
}

std::string KavraNew::KavraNewConditionSeparator() {
  return options.cbKavraUseCommaInConditionals ? "," : " ";
}

std::string KavraNew::KavraNewCodeLabel(int32_t Address) {
  const uint32_t a = static_cast<uint32_t>(Address) & 0xFFFF;
  // The wrapped address is recorded even when the text below is the unwrapped number. A target of
  // -3 gives the text -$0003 and the reference FFFD.
  KavraNewLastCodeRef = static_cast<int32_t>(a);
  if (Address < 0 || Address > 0xFFFF) {
    // A relative jump across the ends of the 64 KB: the Z80 wraps its
    // counter, the assembler does not, so the target stays the number the
    // displacement gives (the row to follow is still the wrapped one).
    if (Address < 0) return "-" + KavraNewPrefixedNumberText(-static_cast<int64_t>(Address), 4);
    return KavraNewPrefixedNumberText(Address, 4);
  }
  std::string& label = mainCell(kLabelC, a);
  // Asking for a label creates it: an empty cell is filled with the automatic name, while one that
  // holds text is left alone.
  if (label.empty()) label = KavraNewAutoLabelName(a);
  return label;
}

std::string KavraNew::KavraNewByteLabel(uint8_t Value) {
  KavraNewLastDataRef = Value;
  // The byte is looked up as an address from 0 to 255. Unlike a word operand it never creates a
  // label, so small constants stay numbers.
  if (!mainCell(kLabelD, Value).empty()) return mainCell(kLabelD, Value);
  if (!mainCell(kLabelC, Value).empty()) return mainCell(kLabelC, Value);
  return KavraNewPrefixedNumberText(Value, 2);
}

std::string KavraNew::KavraNewDataLabel(uint32_t Value) {
  const uint32_t v = Value & 0xFFFF;
  KavraNewLastDataRef = static_cast<int32_t>(v);
  if (!mainCell(kLabelD, v).empty()) return mainCell(kLabelD, v);
  if (!mainCell(kLabelC, v).empty()) return mainCell(kLabelC, v);
  // Only an address inside the loaded range gets an automatic label. The call also records it as
  // the last code reference.
  if (v >= KavraNewStart && v < KavraNewStart + KavraNewLength)
    return KavraNewCodeLabel(static_cast<int32_t>(v));
  return KavraNewPrefixedNumberText(v, 4);
}

std::string KavraNew::KavraNewGetCodeLabelForAddr(int32_t Address) const {
  return mainCell(kLabelC, static_cast<uint32_t>(Address) & 0xFFFF);
}

void KavraNew::beginDecode() {
  KavraNewNumberFormatHex = options.cbKavraNewDefaultToHex ? 1 : 0;
  KavraNewLastCodeRef = -1;
  KavraNewLastDataRef = -1;
}

std::string KavraNew::offsetName(int Register, int Displacement) {
  if (Displacement < -128 || Displacement > 127) return {};
  const int set = Register == 0 ? KavraNewIXSet : KavraNewIYSet;
  KavraNewGrid& grid = Register == 0 ? sgOffsetsIX : sgOffsetsIY;
  // Column 0 holds the displacements and row 0 the titles, so set 0 is column 1, -128 is row 1, 0
  // is row 129 and 127 is row 256.
  const std::string& name = grid.cell(set + 1, Displacement + 129);
  // An empty name leaves the decoder's plain number, which still assembles.
  if (name.empty()) return {};
  auto& used = Register == 0 ? KavraNewUsedIXOffsets : KavraNewUsedIYOffsets;
  // Marked only once a name is really handed out. The table starts at -128, hence the offset of
  // 128 and not the 129 of the grid.
  used[static_cast<std::size_t>(set)][static_cast<std::size_t>(Displacement + 128)] = 1;
  return name;
}

void KavraNew::KavraNewInitPatterns() {
  KavraNewGrid& g = sgPatterns;
  g.cell(0, 0) = "Index";
  g.cell(1, 0) = "Type pattern";
  for (int r = 1; r < kPatternRows; ++r) {
    g.cell(0, r) = "P" + KavraNewHex(static_cast<uint64_t>(r), 1);
    g.cell(1, r).clear();
  }
  g.cell(1, 1) = "BW";
  g.cell(1, 2) = "WBBBB";
  g.cell(1, 3) = "B";
  g.cell(1, 4) = "5S 3B";
  g.TopRow = 1;
}

void KavraNew::KavraNewInitOffsetGrid(KavraNewGrid& Grid) {
  for (int s = 0; s < 16; ++s)
    Grid.cell(s + 1, 0) = "SET " + KavraNewHex(static_cast<uint64_t>(s), 1);
  Grid.cell(0, 0).clear();
  // Both tables are cleared whichever grid is passed, so setting up one grid also forgets the
  // names used from the other.
  KavraNewUsedIXOffsets = {};
  KavraNewUsedIYOffsets = {};
  for (int r = 1; r < kOffsetRows; ++r) {
    const int d = r - 129;
    const int m = d < 0 ? -d : d;
    Grid.cell(0, r) = std::to_string(d);
    // Sets 0 and 1 hold magnitudes, because the decoder writes the sign: -5 is stored as 5 and
    // $05. Displacement 0 stays empty, which gives a plain (ix). The file writer starts at column
    // 3 and so leaves these two sets out.
    Grid.cell(1, r) = d == 0 ? std::string() : std::to_string(m);
    Grid.cell(2, r) = d == 0 ? std::string() : "$" + KavraNewHex(static_cast<uint64_t>(m), 2);
    for (int c = 3; c < kOffsetColumns; ++c) Grid.cell(c, r).clear();
  }
  // Puts displacement 0 at the top of the view.
  Grid.TopRow = 129;
}

void KavraNew::writeReturnStackHead() {
  jvSG_ReturnAddrs.cell(0, 0) = "ADDR";
  jvSG_ReturnAddrs.cell(1, 0) = "LABEL";
  jvSG_ReturnAddrs.cell(0, 1) = options.eKavraNewStart;
  jvSG_ReturnAddrs.cell(1, 1) = "$" + options.eKavraNewStart;
}

void KavraNew::rewriteAddressColumn() {
  for (uint32_t a = 0; a < 0x10000; ++a) mainCell(kAddr, a) = KavraNewNumberText(a, 4);
}

void KavraNew::KavraNewInit() {
  KavraNewInitPatterns();
  KavraNewInitOffsetGrid(sgOffsetsIX);
  KavraNewInitOffsetGrid(sgOffsetsIY);
  LastCurrentAddr = -1;
  for (int c = 0; c < kColumns; ++c) jvSG_Kavra.cell(c, 0) = kMainTitles[c];
  for (uint32_t a = 0; a < 0x10000; ++a) {
    mainCell(kAddr, a) = KavraNewNumberText(a, 4);
    mainCell(kData, a) = KavraNewHex(byteAt(a), 2);
    // Everything the user entered goes here, so a definition file has to be read after this and
    // not before.
    for (int c = kType; c < kColumns; ++c) mainCell(c, a).clear();
  }
  std::fill(RowHeights.begin(), RowHeights.end(), static_cast<uint8_t>(kNormalRowHeight));
  bKavraNewModified = false;
  jvSG_Kavra.TopRow = static_cast<int>(KavraNewStart) + 1;
  writeReturnStackHead();
  KavraNewUpdate();
}

void KavraNew::btnKavraNewLoadClick() {
  KavraNewStart = static_cast<uint32_t>(ParseHex(options.eKavraNewStart, 0)) & 0xFFFF;
  KavraNewLength = static_cast<uint32_t>(ParseHex(options.eKavraNewLength, 0)) & 0xFFFF;
  // Cuts the range off at the end of the 64 KB: start C000 with length 8000 becomes length 4000.
  if (KavraNewStart + KavraNewLength > 0xFFFF) KavraNewLength = 0x10000 - KavraNewStart;
  jvSG_Kavra.TopRow = static_cast<int>(KavraNewStart) + 1;
  // The whole column is written in the wide form first, then the loop below rewrites the range
  // with two digits. In decimal the two look alike.
  for (uint32_t a = 0; a < 0x10000; ++a) mainCell(kData, a) = KavraNewNumberText(byteAt(a), 4);
  for (uint32_t a = KavraNewStart; a < KavraNewStart + KavraNewLength; ++a) {
    // Types already present survive a reload; only empty rows become instructions.
    if (mainCell(kType, a).empty()) mainCell(kType, a) = "I";
    mainCell(kData, a) = KavraNewNumberText(byteAt(a), 2);
  }
  bKavraNewModified = false;
  // Held back while a definition is being read, so that nothing is decoded with types the file is
  // about to replace.
  if (!bNoUpdate_) KavraNewUpdate();
}

void KavraNew::eKavraNewStartChange() {
  btnKavraNewLoadClick();
  bKavraNewModified = true;
}

void KavraNew::tsKavraNewEnter(const std::string& InitialFile) {
  if (!bEntered_) {
    // Set before the file is loaded, which can throw, so a later entry does not wipe the grids
    // again.
    bEntered_ = true;
    KavraNewInit();
    KavraNewFileName = InitialFile;
    if (InitialFile != "NEWFILE.DFN" && !InitialFile.empty() && platform::fileExists(InitialFile))
      KavraNewLoadFromFile(InitialFile);
    btnKavraNewLoadClick();
  }
  KavraNewUpdate();
}

void KavraNew::cbKavraNewCollapseClick(bool Checked) {
  options.cbKavraNewCollapse = Checked;
  KavraNewUpdate();
}

void KavraNew::cbKavraNewCommentAddrClick(bool Checked) {
  options.cbKavraNewCommentAddr = Checked;
  KavraNewUpdate();
}

void KavraNew::clearAutoLabels() {
  for (uint32_t a = 0; a < 0x10000; ++a) {
    const std::string hex = KavraNewLabelName(a, true);
    const std::string dec = KavraNewLabelName(a, false);
    for (const int c : {int{kLabelC}, int{kLabelD}}) {
      std::string& label = mainCell(c, a);
      // Both spellings are tested because a label may date from the other number format. The name
      // must match its own row: LC000 is cleared at C000 but kept at C001. A label the user typed
      // in exactly that form goes too.
      if (!label.empty() && label[0] == 'L' && (label == hex || label == dec)) label.clear();
    }
  }
}

void KavraNew::cbKavraNewDefaultToHexClick(bool Checked) {
  options.cbKavraNewDefaultToHex = Checked;
  // The format has to change before the reload, which writes the DATA column in it.
  KavraNewNumberFormatHex = Checked ? 1 : 0;
  btnKavraNewLoadClick();
  rewriteAddressColumn();
  // Existing labels are never renamed, so the old automatic ones must go before the last update
  // can create them in the new format.
  clearAutoLabels();
  writeReturnStackHead();
  KavraNewUpdate();
}

}  // namespace tarn
