// Kavra's symbols, number and label texts, output lines and data generators.
#include "assembler/CommonServices.h"
#include "disasm/Kavra.h"
#include "disasm/Z80Decoder.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {
// Folds the two low bytes into a bucket from 0 to 255: 8012 hex gives 80 xor 12, which is 92 hex.
// Higher bits don't count, so lookups must still compare the full value.
uint32_t valueHash(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return ((u >> 8) ^ u) & 255;
}
// Starts from the length and mixes in each character, so the order of letters matters. "AB" goes
// from 2 to 84 hex and then to 108 hex, cut to bucket 8.
uint32_t nameHash(const std::string& name) {
  uint32_t h = static_cast<uint32_t>(name.size());
  for (const char ch : name) {
    const uint32_t c = static_cast<uint8_t>(ch);
    h = ((h ^ c) + c) & 255;
  }
  return h;
}
bool inImage(int64_t a) {
  return a >= 0 && a < static_cast<int64_t>(kMemCellCount);
}
}  // namespace

Kavra::Kavra(MemoryImage& memory)
    : memory_(memory),
      marks_(kMemCellCount, 0),
      KavraSymbols_(kMaxSymbols),
      KavraOffsetNames_(static_cast<std::size_t>(2 * 32 * kOffsetSpan)) {
  KavraResetSymbols();
}

void Kavra::advance(int64_t n) {
  // Positions wrap at 32 bits rather than overflow.
  KavraPos = static_cast<int32_t>(static_cast<uint32_t>(KavraPos) + static_cast<uint32_t>(n));
}

void Kavra::ResetMarks() {
  std::fill(marks_.begin(), marks_.end(), 0);
}

bool Kavra::hasMark(int64_t a, uint8_t mark) const {
  if (!inImage(a)) return false;
  // Marks are kept by memory cell, not by address, so addresses mapped to the same cell share
  // them. Outside the image a mark reads as unset, and setting or clearing one does nothing.
  return (marks_[memory_.MapAddressToCell(static_cast<uint32_t>(a))] & mark) != 0;
}
void Kavra::setMark(int64_t a, uint8_t mark) {
  if (inImage(a)) marks_[memory_.MapAddressToCell(static_cast<uint32_t>(a))] |= mark;
}
void Kavra::clearMark(int64_t a, uint8_t mark) {
  if (inImage(a))
    marks_[memory_.MapAddressToCell(static_cast<uint32_t>(a))] &= static_cast<uint8_t>(~mark);
}

uint8_t Kavra::byteAt(int64_t a) const {
  // An address outside the image reads the discard cell, so callers may run past the end without a
  // check of their own.
  const uint32_t cell =
      inImage(a) ? memory_.MapAddressToCell(static_cast<uint32_t>(a)) : DiscardCell;
  return memory_.MemCells[cell].Value;
}

// Symbols.

void Kavra::KavraResetSymbols() {
  // Old entries stay in the table but can't be reached once the count is 0 and the chain heads are
  // -1, the end mark of a chain.
  KavraSymbolCount = 0;
  KavraValueHash_.fill(-1);
  KavraNameHash_.fill(-1);
}

int32_t Kavra::findSymbolByName(const std::string& name) const {
  for (int32_t i = KavraNameHash_[nameHash(name)]; i >= 0; i = symbol(i).NameNext)
    if (symbol(i).Name == name) return i;
  return -1;
}

int32_t Kavra::findSymbolByValue(int32_t value, uint8_t kind) const {
  for (int32_t i = KavraValueHash_[valueHash(value)]; i >= 0; i = symbol(i).ValueNext)
    if (symbol(i).Value == value && symbol(i).Kind == kind) return i;
  return -1;
}

void Kavra::KavraAddSymbol(const std::string& name, int32_t value, uint8_t kind) {
  // Names are unique whatever their kind: a second use reports an error and leaves the first
  // symbol as it was. Values may repeat.
  if (findSymbolByName(name) >= 0) {
    KavraMessage("Duplicate symbol \"" + name + "\"");
    KavraError = 1;
    return;
  }
  // The count is raised before it is used as an index, so the first symbol goes to slot 1. Past
  // kSymbolLimit the error is raised but the symbol is still stored while a slot is left; at
  // kMaxSymbols it is dropped and the count steps back to the last valid slot.
  ++KavraSymbolCount;
  if (KavraSymbolCount > kSymbolLimit) KavraError = 1;
  if (KavraSymbolCount >= kMaxSymbols) {
    KavraSymbolCount = kMaxSymbols - 1;
    return;
  }
  TKavraSymbol& s = KavraSymbols_[static_cast<std::size_t>(KavraSymbolCount)];
  s.Name = name;
  s.Value = value;
  s.Kind = kind;
  const uint32_t vh = valueHash(value), nh = nameHash(name);
  // New symbols go to the head of both chains, so a search by value meets the newest match first.
  // KavraWordText depends on this order.
  s.ValueNext = KavraValueHash_[vh];
  s.NameNext = KavraNameHash_[nh];
  KavraValueHash_[vh] = KavraSymbolCount;
  KavraNameHash_[nh] = KavraSymbolCount;
  if (kind == 1) {
    if (!inImage(value)) {
      KavraError = 1;
      KavraMessage("Out of range symbol \"" + name + "\"");
    } else {
      // A kind 1 symbol asks for its label at once, even if no decoded text refers to it.
      setMark(value, kLabelWanted);
    }
  }
}

// Texts.

std::string Kavra::KavraNumberTextBare(int digits, int64_t value) const {
  // Decimal text ignores the digit count and passes through a signed 32-bit value, so 3000000000
  // would show as -1294967296.
  if (!KavraDefaultToHex) return std::to_string(static_cast<int32_t>(value));
  DecodeText t;
  t.hex(static_cast<uint32_t>(value), digits);
  return t.str();
}

std::string Kavra::KavraNumberText(int digits, int64_t value) const {
  if (!KavraDefaultToHex) return std::to_string(static_cast<int32_t>(value));
  return "$" + KavraNumberTextBare(digits, value);
}

bool Kavra::KavraParseNumber(const std::string& line, int& index, int64_t& value) const {
  return KavraDefaultToHex ? ParseNumberHexDefault(line, index, value)
                           : ParseNumberDecDefault(line, index, value);
}

// Reads a length at a 1-based index, either as a plain number or after a prefix that derives it
// from KavraPos. The index moves past what was read, and false means that the number could not be
// parsed.
bool Kavra::KavraParseLength(const std::string& line, int& index, int64_t& value) const {
  SkipBlanks(line, index);
  if (index < 1 || static_cast<std::size_t>(index) > line.size())
    return KavraParseNumber(line, index, value);
  const char c = line[static_cast<std::size_t>(index) - 1];
  if (c == '@') {
    ++index;
    int64_t n = 0;
    if (!KavraParseNumber(line, index, n)) return false;
    // After '@' the number is an end address, itself not included: at position 8000 hex, an end of
    // 8100 hex gives a length of 100 hex.
    value = n - KavraPos;
    return true;
  }
  if (c == 'T') {
    ++index;
    int64_t n = 0;
    if (!KavraParseNumber(line, index, n)) return false;
    int64_t a = KavraPos;
    if (a < 0) a = 0;
    while (a <= 0xFFFFF && byteAt(a) != static_cast<uint8_t>(n)) ++a;
    // The byte searched for is part of the length: from 8000 hex with the match at 8005 hex, the
    // result is 6. If no match turns up through FFFFF hex, the length runs to the end of that
    // space and nothing is added.
    value = (a <= 0xFFFFF ? a + 1 : a) - KavraPos;
    return true;
  }
  if (c == '.') {
    ++index;
    value = KavraPos;
    return true;
  }
  return KavraParseNumber(line, index, value);
}

std::string Kavra::KavraConditionSeparator() const {
  return options.cbKavraUseCommaInConditionals ? "," : " ";
}

void Kavra::KavraMarkLabel(int64_t a) {
  setMark(a, kLabelWanted);
}

// Tries a kind 1 symbol, then kind 2, then an automatic name inside the auto label range, and
// falls back to the plain number. The fallback is why callers that need a label field check the
// result with isRealLabel.
std::string Kavra::KavraLabelText(int64_t a) {
  const auto v = static_cast<int32_t>(a);
  int32_t i = findSymbolByValue(v, 1);
  if (i < 0) i = findSymbolByValue(v, 2);
  if (i >= 0) return symbol(i).Name;
  if (KavraAutoLabelStart <= a && a <= KavraAutoLabelEnd) {
    // An automatic name has no symbol behind it, so the mark is what makes KavraEmitLine define it
    // where the address is output.
    setMark(a, kLabelWanted);
    return "L" + KavraNumberTextBare(4, a);
  }
  return KavraNumberText(4, a);
}

std::string Kavra::KavraByteText(uint8_t value) const {
  const int32_t i = findSymbolByValue(value, 2);
  return i >= 0 ? symbol(i).Name : KavraNumberText(2, value);
}

std::string Kavra::KavraWordText(int32_t value) {
  // The first data label in table order: the chain runs newest first.
  int32_t first = -1;
  for (int32_t i = KavraValueHash_[valueHash(value)]; i >= 0; i = symbol(i).ValueNext)
    if (symbol(i).Value == value && symbol(i).Kind == 2) first = i;
  if (first >= 0) return symbol(first).Name;
  // On a Spectrum, addresses below 4000 hex are ROM; they stay numbers and ask for no label.
  if (value < 0x4000 && KavraIsSpectrum) return KavraNumberText(4, value);
  KavraMarkLabel(value);
  return KavraLabelText(value);
}

std::string Kavra::KavraOffsetText(int reg, int d) {
  if ((reg != 0 && reg != 1) || d < -128 || d > 127) {
    KavraError = 1;
    return {};
  }
  const std::string r = reg == 0 ? "ix" : "iy";
  const std::string& name = offsetName(reg, KavraOffsetSet, d);
  // A name is joined with a plus sign even for a negative displacement, because plantOffsets gives
  // the name its signed value. Unnamed, -5 shows as "(ix-5)" and 0 as "(ix)".
  if (!name.empty()) return "(" + r + "+" + name + ")";
  if (d > 0) return "(" + r + "+" + std::to_string(d) + ")";
  if (d < 0) return "(" + r + "-" + std::to_string(-d) + ")";
  return "(" + r + ")";
}

bool Kavra::KavraIsLabelText(const std::string& text) {
  for (const char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  // Empty text passes, so isRealLabel tests for it separately.
  return true;
}

// A name an assembler takes for a label: label text that does not start with
// a digit, so "32768" or "$8000" never stand in a label field or before equ.
bool Kavra::isRealLabel(const std::string& name) const {
  if (name.empty() || !KavraIsLabelText(name)) return false;
  return !(name[0] >= '0' && name[0] <= '9');
}

// Output lines.

void Kavra::KavraWriteLine(const std::string& text) {
  // The first pass produces no text, yet the empty-line state is tracked in both, since
  // KavraEmitLine uses it to avoid double blanks.
  if (KavraPass == 2) mOutput.add(text);
  KavraLastLineEmpty = text.empty() ? 1 : 0;
}

void Kavra::KavraMessage(const std::string& text) {
  mOutput.add(text);
}

std::string Kavra::padTo(std::string line, int column) const {
  if (column > 0 && line.size() < static_cast<std::size_t>(column))
    line.append(static_cast<std::size_t>(column) - line.size(), ' ');
  return line;
}

std::string Kavra::nameField(const std::string& name) const {
  // At least one blank, so that a long name stays apart from its equ.
  return padTo(name + " ", options.TidyLabelWidth);
}

void Kavra::KavraAddNote(int32_t address, const std::string& text, uint8_t kind) {
  // Notes are gathered in pass 1 and used up by KavraEmitLine in pass 2. The list is kept in
  // address order; at the same address a kind 1 note goes ahead of kind 0 notes, and otherwise the
  // earlier note stays first.
  if (KavraPass != 1) return;
  auto it = KavraNotes_.begin();
  for (; it != KavraNotes_.end(); ++it) {
    if (it->Address > address) break;
    if (kind == 1 && it->Address == address && it->Kind == 0) break;
  }
  KavraNotes_.insert(it, TKavraNote{kind, address, text});
}

void Kavra::KavraEmitLine(int32_t address, int32_t length, const std::string& text,
                          std::string comment) {
  if (KavraPass != 2) return;
  const auto below = [this] {
    // The test uses KavraPos, not the address argument. The data generators advance before they
    // emit, so notes inside the line just built count as below.
    return !KavraNotes_.empty() && KavraNotes_.front().Address < KavraPos;
  };
  if (below() && KavraNotes_.front().Kind == 1 && !KavraNotes_.front().Text.empty() &&
      !KavraLastLineEmpty)
    KavraWriteLine("");
  // Kind 1 notes at the front become lines of their own above this one. An empty or single-blank
  // note is removed without output.
  while (below() && KavraNotes_.front().Kind == 1) {
    const std::string& t = KavraNotes_.front().Text;
    if (!t.empty() && t != " ") KavraWriteLine(t);
    KavraNotes_.pop_front();
  }
  // From the first note of another kind on, all that remain below the position are added to the
  // comment of this line.
  while (below()) {
    comment += KavraNotes_.front().Text;
    KavraNotes_.pop_front();
  }
  if (options.cbCommentAddr) comment = KavraNumberText(4, address) + " " + comment;
  std::string label;
  if (length > 0 && hasMark(address, kLabelWanted) && !hasMark(address, kNoLabel)) {
    label = KavraLabelText(address);
    // The label text may be a plain number when the address has no symbol and lies outside the
    // auto range; the field is then left blank.
    if (!isRealLabel(label)) label.clear();
  }
  // An org line is no line of the address 0 it passes: a label referenced
  // there still needs its equ line.
  if (length > 0) setMark(address, kEmitted);
  std::string line = padTo(label + " ", options.TidyLabelWidth) + text;
  if (!comment.empty()) line = padTo(std::move(line), options.TidyCommentColumn) + "; " + comment;
  KavraWriteLine(line);
  for (int32_t k = 1; k < length; ++k) {
    // A label inside the item can't start a line, so it is defined backwards from the end. For
    // three bytes at 8000 hex, a label at 8001 hex becomes "equ *-2", as the position is then 8003
    // hex.
    const int64_t a = static_cast<int64_t>(address) + k;
    if (hasMark(a, kLabelWanted) && !hasMark(a, kNoLabel))
      equStarLine(KavraLabelText(a), length - k, a);
  }
}

void Kavra::equStarLine(const std::string& name, int32_t k, int64_t a) {
  // The mark is set before the name is tested, so the address counts as emitted even when no line
  // is written.
  setMark(a, kEmitted);
  if (!isRealLabel(name)) return;
  KavraWriteLine(padTo(nameField(name) + "equ *-" + std::to_string(k), options.TidyCommentColumn) +
                 ";");
}

void Kavra::addressEquLine(int64_t a) {
  const std::string name = KavraLabelText(a);
  if (!isRealLabel(name)) return;
  KavraWriteLine(
      padTo(nameField(name) + "equ " + KavraNumberText(4, a), options.TidyCommentColumn) + ";");
}

void Kavra::dataEquLine(const std::string& name, int32_t value) {
  if (!isRealLabel(name)) return;
  KavraWriteLine(
      padTo(nameField(name) + "equ " + KavraNumberText(4, value), options.TidyCommentColumn) + ";");
}

void Kavra::plantOffsets() {
  if (KavraPass != 2 || !options.cbPlantOffsets) return;
  for (int reg = 0; reg < 2; ++reg)
    for (int set = 0; set < 32; ++set)
      for (int d = -128; d <= 127; ++d) {
        const std::string& name = offsetName(reg, set, d);
        if (name.empty()) continue;
        KavraWriteLine(
            padTo(nameField(name) + "equ " + std::to_string(d), options.TidyCommentColumn) + "; " +
            " ");
      }
}

// Data generators. Each ends its line when it is full or when the next byte
// wants a label, so that a label always starts a line.

namespace {
// Gathers one data line for the generators below. The start address is saved because KavraPos has
// moved past the bytes by the time the line is emitted.
struct LineCollector {
  explicit LineCollector(Kavra& owner) : k(owner) {}
  Kavra& k;
  int32_t start = 0;
  int32_t bytes = 0;
  int items = 0;
  std::string text;
  std::string comment;
  void begin() {
    start = k.KavraPos;
    bytes = 0;
    items = 0;
    text.clear();
    comment.clear();
  }
  bool wantsBreak(int perLine) const {
    // The test comes before the next item is read, with KavraPos already on it. Requiring an item
    // avoids emitting an empty line when the first byte itself wants a label.
    return items > 0 && (items == perLine || k.hasMark(k.KavraPos, Kavra::kLabelWanted));
  }
};
}  // namespace

void Kavra::KavraDefb(int64_t count, int perLine, bool useSymbols) {
  LineCollector line(*this);
  line.begin();
  const auto flush = [&] {
    if (line.items > 0) KavraEmitLine(line.start, line.bytes, "db " + line.text, line.comment);
    line.begin();
  };
  for (int64_t i = 0; i < count; ++i) {
    if (line.wantsBreak(perLine)) flush();
    const uint8_t b = byteAt(KavraPos);
    if (line.items) line.text += ',';
    line.text += useSymbols ? KavraByteText(b) : KavraNumberText(2, b);
    line.comment += PrintableChar(b);
    ++line.items;
    ++line.bytes;
    advance(1);
  }
  flush();
}

void Kavra::KavraDefbText(int64_t count, int perLine) {
  LineCollector line(*this);
  bool inString = false;
  line.begin();
  const auto flush = [&] {
    // An open string has to be closed before the line goes out, and inString reset so that the
    // next line opens its own.
    if (inString) line.text += '"';
    inString = false;
    while (!line.text.empty() && line.text.back() == ',') line.text.pop_back();
    if (line.items > 0) KavraEmitLine(line.start, line.bytes, "db " + line.text, "");
    line.begin();
  };
  for (int64_t i = 0; i < count; ++i) {
    if (line.wantsBreak(perLine)) flush();
    const uint8_t b = byteAt(KavraPos);
    // A double quote would end the string early, so it is written as a byte value like the
    // unprintable ones. Bytes 48, 69 and 0D hex give "Hi" in quotes, a comma and the value 0D.
    if (b >= 32 && b <= 127 && b != '"') {
      if (!inString) {
        // Checked only when a string opens: with 37 characters so far it still fits, with 38 it
        // goes to a new line. An open string is not cut here, only by perLine or a wanted label.
        if (line.items > 0 && line.text.size() + 3 > 40) flush();
        if (!line.text.empty()) line.text += ',';
        line.text += '"';
        inString = true;
      }
      line.text += static_cast<char>(b);
    } else {
      if (inString) line.text += '"';
      inString = false;
      if (!line.text.empty()) line.text += ',';
      line.text += KavraByteText(b);
    }
    ++line.items;
    ++line.bytes;
    advance(1);
  }
  flush();
}

void Kavra::KavraDefh(int64_t count, int64_t perLine, bool useSymbols) {
  LineCollector line(*this);
  line.begin();
  // wantsBreak counts in int, so a larger limit is capped rather than cut to a wrong value.
  const int per = perLine > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(perLine);
  const auto flush = [&] {
    if (line.items > 0)
      KavraEmitLine(line.start, line.bytes, "dh \"" + line.text + "\"", line.comment);
    line.begin();
  };
  for (int64_t i = 0; i < count; ++i) {
    if (line.wantsBreak(per)) flush();
    const uint8_t b = byteAt(KavraPos);
    line.text += useSymbols ? KavraByteText(b) : KavraNumberTextBare(2, b);
    line.comment += PrintableChar(b);
    ++line.items;
    ++line.bytes;
    advance(1);
  }
  flush();
}

void Kavra::KavraDefw(int64_t count, int perLine, bool useSymbols) {
  LineCollector line(*this);
  line.begin();
  const auto flush = [&] {
    if (line.items > 0) KavraEmitLine(line.start, line.bytes, "dw " + line.text, "");
    line.begin();
  };
  // With an odd count the last byte is not output, and KavraPos is left on it.
  for (int64_t i = 0; i < count / 2; ++i) {
    if (line.wantsBreak(perLine)) flush();
    // The low byte comes first: 34 and 12 hex make 1234 hex.
    const int32_t w = byteAt(KavraPos) | (byteAt(static_cast<int64_t>(KavraPos) + 1) << 8);
    if (line.items) line.text += ',';
    if (useSymbols) {
      // The mark is set even when a symbol already names the address, so that the word's target
      // gets its label line.
      KavraMarkLabel(w);
      line.text += KavraLabelText(w);
    } else {
      line.text += KavraNumberText(4, w);
    }
    ++line.items;
    line.bytes += 2;
    advance(2);
  }
  flush();
}

void Kavra::KavraDefg(int bytesPerItem, int64_t count) {
  LineCollector line(*this);
  line.begin();
  const auto flush = [&] {
    if (line.items > 0 && !line.text.empty())
      KavraEmitLine(line.start, line.bytes, "dg " + line.text, "");
    line.begin();
  };
  // Only whole items are drawn; leftover bytes stay at KavraPos. bytesPerItem must not be 0, as it
  // divides the count.
  for (int64_t i = 0; i < count / bytesPerItem; ++i) {
    if (line.wantsBreak(KavraGraphicsWidth)) flush();
    for (int b = 0; b < bytesPerItem; ++b) {
      const uint8_t v = byteAt(KavraPos);
      // The highest bit is the leftmost character: 81 hex gives one on, six off and one on.
      for (int bit = 7; bit >= 0; --bit)
        line.text += (v >> bit) & 1 ? KavraGraphicsOnChar : KavraGraphicsOffChar;
      advance(1);
      ++line.bytes;
    }
    ++line.items;
  }
  flush();
}

void Kavra::KavraDefs(int64_t count, uint8_t fill, bool checkFill) {
  const int32_t start = KavraPos;
  const auto length = static_cast<int32_t>(count);
  if (checkFill) {
    KavraEmitLine(start, length, "ds " + KavraNumberText(4, count) + "," + KavraNumberText(2, fill),
                  "");
    // The ds line claims the whole run is the fill value, so each byte that differs is reported in
    // a comment line after it.
    for (int64_t i = 0; i < count; ++i) {
      if (byteAt(KavraPos) != fill)
        KavraWriteLine("; Not fill value at " + KavraNumberText(4, KavraPos));
      advance(1);
    }
  } else {
    KavraEmitLine(start, length, "ds " + KavraNumberText(4, count), "");
    if (count > 0) advance(length);
  }
}

void Kavra::KavraSetOrigin(int32_t address, const std::string& comment) {
  // The position is set before the line is emitted, so notes below the new origin come out with
  // the org line. The length of 0 keeps it from taking a label or marking an address as emitted.
  KavraPos = address;
  KavraEmitLine(0, 0, "org " + KavraNumberText(4, address), comment);
}

}  // namespace tarn
