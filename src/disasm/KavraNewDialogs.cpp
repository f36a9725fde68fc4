/*
 * Fills blocks of TYPE cells and jumps to preset addresses from the texts typed into two dialogs.
 * An overwrite button first parses its texts and returns a message on failure, before anything is
 * touched. It then prepares the type source, resets the row heights, writes one cell an address
 * and ends with an update of the grid. The source must be prepared before the first row is
 * written, since each row takes the next type from it.
 */
#include "disasm/KavraNewDialogs.h"

#include <algorithm>
#include <limits>

#include "disasm/KavraNew.h"

namespace tarn {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void appendType(std::string& out, char c) {
  out += c;
  if (upper(c) == 'W' || upper(c) == 'L') out += c;
}

const char* const kOutOfRange = "The start address must lie between 0 and FFFF";

}  // namespace

std::string OverwriteExpandPattern(const std::string& Pattern) {
  std::string out;
  std::size_t i = 0;
  while (i < Pattern.size()) {
    const char c = Pattern[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (!isDigit(c)) {
      appendType(out, c);
      ++i;
    } else {
      int64_t n = 0;
      while (i < Pattern.size() && isDigit(Pattern[i])) {
        // The cap keeps a long run of digits from overflowing and limits how far one count can
        // grow the result.
        n = std::min<int64_t>(n * 10 + (Pattern[i] - '0'), 65536);
        ++i;
      }
      // A number at the end with no character after it adds nothing.
      if (i >= Pattern.size()) break;
      const char t = Pattern[i++];
      // The count applies to the character right after it, and 0 drops that character. "2W" gives
      // "WWWW", since each W covers two bytes.
      for (int64_t k = 0; k < n; ++k) appendType(out, t);
    }
  }
  return out;
}

bool KavraNewStrToInt(const std::string& Text, int64_t& Value, std::string& Message) {
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the "$", so "-$10" is -16 while "$-10" is refused.
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
  int base = 10;
  if (i < Text.size() && Text[i] == '$') {
    base = 16;
    ++i;
  }
  uint64_t v = 0;
  bool any = false;
  bool ok = true;
  for (; i < Text.size(); ++i) {
    int d = -1;
    const char c = Text[i];
    if (isDigit(c)) d = c - '0';
    if (base == 16 && upper(c) >= 'A' && upper(c) <= 'F') d = upper(c) - 'A' + 10;
    if (d < 0) {
      ok = false;
      break;
    }
    // The division guards the unsigned product, and the second test keeps the magnitude within
    // INT64_MAX, so the negation below cannot overflow. The lowest 64-bit value is refused for
    // that reason.
    if (v > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / base ||
        v * base + static_cast<uint64_t>(d) > static_cast<uint64_t>(INT64_MAX)) {
      ok = false;
      break;
    }
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    any = true;
  }
  if (!ok || !any) {
    Message = "'" + Text + "' is not a valid integer value";
    return false;
  }
  Value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

void KavraNewOverwrite::showForRow(int Row) {
  Caption = "Overwrite TYPE";
  // Row 0 holds the titles, so row 1 is address 0. A click on the titles also gives $0000.
  eStartAddress = "$" + KavraNewHex(static_cast<uint32_t>(std::max(Row - 1, 0)), 4);
  Visible = true;
}

void KavraNewOverwrite::OverwritePrepareSource(const KavraNew& Tool) {
  sCurrType = eOverwriteString;
  if (rbUseString) return;
  int64_t index = 0;
  std::size_t i = 0;
  // Stopping at 100 prevents overflow and loses nothing, as the clamp below brings such a number
  // down to 16. A text without a leading digit picks pattern 1.
  while (i < ePattern.size() && isDigit(ePattern[i]) && index < 100)
    index = index * 10 + (ePattern[i++] - '0');
  if (i == 0) index = 1;
  index = std::clamp<int64_t>(index, 1, 16);
  sCurrType = OverwriteExpandPattern(Tool.sgPatterns.cell(1, static_cast<int>(index)));
  NextIndex = 1;
  MaxIndex = static_cast<int64_t>(sCurrType.size());
  // An empty pattern leaves this false, and OverwriteNextType then falls back to the plain type
  // text.
  bHaveValidPattern = MaxIndex > 0;
}

std::string KavraNewOverwrite::OverwriteNextType() {
  if (rbUseString) return sCurrType;
  if (!bHaveValidPattern) return eOverwriteString;
  const std::string t(1, sCurrType[static_cast<std::size_t>(NextIndex - 1)]);
  // NextIndex counts from 1 and wraps after the last letter, so "BWW" gives B, W, W, B and so on.
  NextIndex = NextIndex >= MaxIndex ? 1 : NextIndex + 1;
  return t;
}

std::string KavraNewOverwrite::startAddress(int64_t& Start) const {
  std::string message;
  if (!KavraNewStrToInt(eStartAddress, Start, message)) return message;
  if (Start < 0 || Start > 0xFFFF) return kOutOfRange;
  return {};
}

void KavraNewOverwrite::beginRows(KavraNew& Tool) {
  std::fill(Tool.RowHeights.begin(), Tool.RowHeights.end(),
            static_cast<uint8_t>(KavraNew::kNormalRowHeight));
}

void KavraNewOverwrite::writeRow(KavraNew& Tool, int64_t Address) {
  Tool.jvSG_Kavra.cell(KavraNew::kType, static_cast<int>(Address) + 1) = OverwriteNextType();
}

void KavraNewOverwrite::endRows(KavraNew& Tool) {
  Tool.bKavraNewModified = true;
  Tool.KavraNewUpdate();
  // Set again so that the block counts as an unsaved change whatever the update leaves in the
  // flag.
  Tool.bKavraNewModified = true;
  Visible = false;
}

std::string KavraNewOverwrite::btnOverwriteWithCountClick(KavraNew& Tool) {
  int64_t a = 0, n = 0;
  std::string message = startAddress(a);
  if (message.empty() && !KavraNewStrToInt(eCount, n, message)) return message;
  if (!message.empty()) return message;
  OverwritePrepareSource(Tool);
  beginRows(Tool);
  // The block stops at FFFF: start $FFFE with a count of 5 writes two rows. A count of 0 or less
  // writes none.
  for (; n > 0 && a < 0x10000; ++a, --n) writeRow(Tool, a);
  endRows(Tool);
  return {};
}

std::string KavraNewOverwrite::btnOverwriteWithEndClick(KavraNew& Tool) {
  int64_t a = 0, e = 0;
  std::string message = startAddress(a);
  // The "$" is added here, so the end is typed as bare hexadecimal digits.
  if (message.empty() && !KavraNewStrToInt("$" + eEnd, e, message)) return message;
  if (!message.empty()) return message;
  e &= 0xFFFF;
  OverwritePrepareSource(Tool);
  beginRows(Tool);
  // An end below the start fills downwards, with the pattern running in that direction too. The
  // loop leaves out the end row, which the check box adds: 4000 to 4003 writes three rows, or four
  // with it.
  const int64_t step = e > a ? 1 : -1;
  for (; a != e; a += step) writeRow(Tool, a);
  if (cbIncludeEnd) writeRow(Tool, e);
  endRows(Tool);
  return {};
}

std::string KavraNewOverwrite::btnPatternOverwriteWithCountClick(KavraNew& Tool) {
  int64_t a = 0, n = 0;
  std::string message = startAddress(a);
  if (message.empty() && !KavraNewStrToInt(ePatternCount, n, message)) return message;
  if (!message.empty()) return message;
  OverwritePrepareSource(Tool);
  // No block is longer than the grid, so the product is capped before it
  // could overflow.
  const int64_t length = static_cast<int64_t>(sCurrType.size());
  int64_t total = 0;
  // The length test also keeps the division from meeting an empty pattern. "5S 3B" is 8 letters
  // long, so a count of 4 fills 32 rows.
  if (n > 0 && length > 0) total = n > 0x10000 / length + 1 ? 0x10001 : n * length;
  beginRows(Tool);
  for (; total > 0 && a < 0x10000; ++a, --total) writeRow(Tool, a);
  endRows(Tool);
  return {};
}

std::string KavraNewGotoPresets::press(KavraNew& Tool, const std::string& Text) {
  int64_t v = 0;
  std::string message;
  if (!KavraNewStrToInt(Text, v, message)) return message;
  Tool.KavraNewGotoAndClose(v);
  Visible = false;
  return {};
}

std::string KavraNewGotoPresets::HexPress(KavraNew& Tool, int Index) {
  // The mask keeps the index within the four presets.
  return press(Tool, "$" + eHexAddr[Index & 3]);
}

std::string KavraNewGotoPresets::DecPress(KavraNew& Tool, int Index) {
  return press(Tool, eDecAddr[Index & 3]);
}

}  // namespace tarn
