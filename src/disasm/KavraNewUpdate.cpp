// The update: the TYPE letters of the range decoded into the CODE, GOTO and
// FLAGS cells, the continuation rows of multi-byte items and their heights.
#include "disasm/KavraNew.h"

namespace tarn {

namespace {

int setDigit(const std::string& cell) {
  const char c = cell[0];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// The type letter of a TYPE cell, upper case; 0 for anything but one letter.
char typeLetter(const std::string& cell) {
  if (cell.size() != 1) return 0;
  const char c = cell[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void KavraNew::continuation(uint32_t Address, int Distance) {
  mainCell(kType, Address) = "I";
  mainCell(kCode, Address) = "equ *-" + std::to_string(Distance);
  mainCell(kFlags, Address).clear();
  RowHeights[Address + 1] =
      static_cast<uint8_t>(options.cbKavraNewCollapse ? kCollapsedRowHeight : kNormalRowHeight);
}

void KavraNew::KavraNewUpdate() {
  KavraNewIXSet = 0;
  KavraNewIYSet = 0;
  // Data rows before the first instruction follow the option like the rest.
  KavraNewNumberFormatHex = options.cbKavraNewDefaultToHex ? 1 : 0;
  const uint32_t end = KavraNewStart + KavraNewLength;  // at most 0x10000
  uint32_t a = KavraNewStart;
  std::string text;
  while (a < end) {
    const char t = typeLetter(mainCell(kType, a));
    if (!mainCell(kIXSet, a).empty()) KavraNewIXSet = setDigit(mainCell(kIXSet, a));
    if (!mainCell(kIYSet, a).empty()) KavraNewIYSet = setDigit(mainCell(kIYSet, a));
    RowHeights[a + 1] = kNormalRowHeight;
    switch (t) {
      case 'I': {
        int n = 1, flags = 0, target = -1;
        KavraNewDecodeAt(memory_, *this, options.OutC0Value, static_cast<int32_t>(a), text, n,
                         flags, target);
        if (a + static_cast<uint32_t>(n) > 0x10000) {
          // The grid ends at FFFF: an instruction that would run past it is
          // shown as its first byte, and the next byte goes by its own type.
          text = "db " + KavraNewPrefixedNumberText(byteAt(a), 2);
          n = 1;
          flags = 0;
          target = -1;
          KavraNewLastDataRef = -1;
        }
        if (target >= 0)
          mainCell(kGoto, a) = KavraNewHex(static_cast<uint32_t>(target), 4);
        else if (KavraNewLastDataRef >= 0)
          mainCell(kGoto, a) = KavraNewHex(static_cast<uint32_t>(KavraNewLastDataRef), 4);
        mainCell(kCode, a) = text;
        if (flags != 0)
          mainCell(kFlags, a) = KavraNewHex(static_cast<uint32_t>(flags), 4);
        else
          mainCell(kFlags, a).clear();
        for (int k = 2; k <= n; ++k) continuation(a + static_cast<uint32_t>(k - 1), n - k + 1);
        a += static_cast<uint32_t>(n);
        break;
      }
      case 'A': {
        const uint8_t b = byteAt(a);
        if (b >= 32 && b <= 127 && b != 34 && b != 92)
          mainCell(kCode, a) = std::string("db \"") + static_cast<char>(b) + "\"";
        else
          mainCell(kCode, a) = "db " + KavraNewPrefixedNumberText(b, 2);
        ++a;
        break;
      }
      case 'B':
        mainCell(kCode, a) = "db " + KavraNewPrefixedNumberText(byteAt(a), 2);
        ++a;
        break;
      case 'H':
        mainCell(kCode, a) = "dh \"" + KavraNewHex(byteAt(a), 2) + "\"";
        ++a;
        break;
      case 'W':
      case 'L': {
        if (a + 1 >= 0x10000) {
          // A word needs the row after FFFF: its one byte stands alone.
          mainCell(kCode, a) = "db " + KavraNewPrefixedNumberText(byteAt(a), 2);
          ++a;
          break;
        }
        const uint32_t w = byteAt(a) + 256u * byteAt(a + 1);
        if (t == 'W') {
          mainCell(kCode, a) = "dw " + KavraNewPrefixedNumberText(w, 4);
        } else {
          mainCell(kCode, a) = "dw " + KavraNewCodeLabel(static_cast<int32_t>(w));
          mainCell(kGoto, a) = KavraNewHex(w, 4);
        }
        continuation(a + 1, 1);
        a += 2;
        break;
      }
      default:
        ++a;
        break;
    }
  }
  KavraNewUpdateGotos();
}

void KavraNew::KavraNewUpdateAutoLabelsClick() {
  bKavraNewModified = true;
  for (uint32_t a = 0; a < 0x10000; ++a) mainCell(kGoto, a).clear();
  clearAutoLabels();
  KavraNewUpdate();
}

}  // namespace tarn
