// The data directives: byte, word, long and float lists, length-prefixed and
// XOR-scrambled lists, hex strings, reserved space, bit-pattern graphics and
// the list of routines after whose call data may follow.
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/SpectrumFloat.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {

constexpr int kErrorListFull = 212;
constexpr uint8_t kDefaultDHTrans = 0xE3;
constexpr int32_t kSmallIntegerLimit = 65535;

// Nearest integer, ties to even. Values beyond 64 bits (and NaN) give the
// 64-bit minimum, as the processor's own conversion does, instead of the
// undefined result of a plain cast.
int64_t roundTiesEven(long double x) {
  const long double r = std::nearbyintl(x);
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  if (!(r >= -kLimit && r < kLimit)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// A long double beyond the range of a double becomes an infinity, which the
// Spectrum encoder rejects as out of range.
double toDouble(long double x) {
  if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<double>::max())
    return std::signbit(x) ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
  return static_cast<double>(x);
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The keywords that switch the element kind inside a list.
bool kindSwitch(TToken t, int& kind, bool& topBit) {
  switch (t) {
    case tDB:
    case tDEFB:
      kind = 0;
      topBit = false;
      return true;
    case tDBTB:
      kind = 0;
      topBit = true;
      return true;
    case tDW:
    case tDEFW:
      kind = 1;
      break;
    case tDL:
    case tDEFL:
      kind = 2;
      break;
    case tDF:
      kind = 3;
      break;
    case tDS:
      kind = 4;
      break;
    case tDEFV:
      kind = 5;
      break;
    case tDEFWBE:
      kind = 6;
      break;
    case tDEFLBE:
      kind = 7;
      break;
    default:
      return false;
  }
  topBit = false;
  return true;
}

}  // namespace

// Helpers ----------------------------------------------------------------------

void Emitter::flowCheck() {
  TSegment& seg = asm_.currentSegment();
  if (seg.bFlow) asm_.statements.WarnFlow();
  seg.bFlow = 0;
}

uint8_t Emitter::constDataWritable() const {
  return *asm_.options.qoConstData == 0 ? 1 : 0;
}

bool Emitter::defineDataLabel() {
  const std::string& name = asm_.eval.DataLabelName;
  if (name.empty()) return false;
  SymbolTable& symbols = asm_.symbols;
  // The statement's own label has been dealt with by now, but keep whatever
  // is pending: declaring goes through the pending-label slot.
  TRec* pending = symbols.PendingLabel;
  symbols.DeclareLabel(name);
  TRec* rec = symbols.PendingLabel;
  symbols.PendingLabel = pending;
  symbols.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
  return true;
}

void Emitter::plantData(uint8_t value, uint8_t writable, bool scramble) {
  if (scramble) {
    value ^= dbxValue_;
    dbxValue_ = static_cast<uint8_t>(dbxValue_ + dbxIncrement_);
  }
  EmitByte(value, false, false, writable);
}

uint32_t Emitter::integerBytes(int kind, uint32_t v, bool scramble, uint8_t* out) {
  auto b = [v](int shift) { return static_cast<uint8_t>(v >> shift); };
  uint32_t n = 0;
  switch (kind) {
    case kKindWord:
      out[n++] = b(0);
      out[n++] = b(8);
      break;
    case kKindLong:
      for (int s = 0; s < 32; s += 8) out[n++] = b(s);
      break;
    case kKindWordBE:
      out[n++] = b(8);
      out[n++] = b(0);
      break;
    case kKindLongBE:
      for (int s = 24; s >= 0; s -= 8) out[n++] = b(s);
      break;
    default:
      out[n++] = b(0);
      break;
  }
  if (scramble) {
    for (uint32_t i = 0; i < n; ++i) {
      out[i] ^= dbxValue_;
      dbxValue_ = static_cast<uint8_t>(dbxValue_ + dbxIncrement_);
    }
  }
  return n;
}

void Emitter::plantInteger(int kind, uint32_t v, uint8_t writable, bool scramble) {
  if (kind == kKindByte && !scramble) {
    EmitByte(static_cast<uint8_t>(v), false, false, writable);
    return;
  }
  std::array<uint8_t, 4> bytes;
  plantRun(bytes.data(), integerBytes(kind, v, scramble, bytes.data()), writable);
}

void Emitter::plantString(int kind, bool topBit, const std::string& text, uint8_t writable,
                          bool scramble) {
  // A byte string unscrambled is its own text, planted as one run (the
  // last character apart when it takes the top bit): a run plants what its
  // bytes one after another would, so the pieces need no particular size.
  if (kind == kKindByte && !scramble) {
    const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
    const uint32_t n = static_cast<uint32_t>(text.size());
    if (!topBit || n == 0) {
      plantRun(chars, n, writable);
      return;
    }
    plantRun(chars, n - 1, writable);
    const uint8_t last = static_cast<uint8_t>(chars[n - 1] | 0x80);
    plantRun(&last, 1, writable);
    return;
  }
  // In chunks of whole characters; a chunk's bytes are planted as the
  // characters' own would be, one after another.
  std::array<uint8_t, 256> bytes;
  uint32_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (topBit && i + 1 == text.size()) c |= 0x80;
    if (n + 4 > bytes.size()) {
      plantRun(bytes.data(), n, writable);
      n = 0;
    }
    n += integerBytes(kind, c, scramble, bytes.data() + n);
  }
  plantRun(bytes.data(), n, writable);
}

void Emitter::plantFloat(long double v, bool isInteger, uint8_t writable) {
  if (*asm_.options.qoSpectrumFloats == 0) {
    for (uint8_t byte : ieeeSingleBytes(v)) EmitByte(byte, false, false, writable);
    return;
  }
  SpectrumFloat bytes;
  if (isInteger && v >= -kSmallIntegerLimit && v <= kSmallIntegerLimit) {
    bytes = spectrumSmallInteger(static_cast<int32_t>(v));
  } else if (!spectrumFloatBytes(toDouble(v), bytes)) {
    asm_.report.ReportError(Range_Error);
  }
  for (uint8_t byte : bytes) EmitByte(byte, false, false, writable);
}

void Emitter::plantSpace(int32_t count, uint8_t fill, bool bVoid, bool scramble) {
  if (count < 1) return;
  TSegment& seg = asm_.currentSegment();
  if (bInStruct) {
    seg.PC += static_cast<uint32_t>(count);
    return;
  }
  // The bytes land at PC + Disp, so that is the range that must fit.
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const int64_t base = seg.Base;
  if (a < base || a + count > base + static_cast<int64_t>(seg.Size)) {
    asm_.report.ReportError(Address_Error);
    return;
  }
  const bool output = asm_.pass.bOutputPass;
  for (int32_t i = 0; i < count; ++i) {
    plantData(fill, bVoid ? 0 : 1, scramble);
    if (bVoid && output) {
      const uint32_t cell =
          asm_.memory.MapAddressToCell(static_cast<uint32_t>(seg.PC + seg.Disp - 1));
      // Unmapped addresses share one cell; marking it would make every
      // unmapped read trap.
      if (cell != DiscardCell) {
        TMemCell& c = asm_.memory.MemCells[cell];
        c.Readable = 0;
        c.Used = 0;
      }
    }
  }
}

void Emitter::parseDataList(int kind, bool topBit, bool scramble) {
  Lexer& lx = asm_.lexer;
  Evaluator& ev = asm_.eval;
  // One value for the whole list, so that a string element's text keeps its
  // storage: every evaluation sets all of it afresh.
  TExpRes r;
  auto plantWhole = [&](int32_t v, uint8_t writable) {
    if (kind == kKindFloat)
      plantFloat(v, true, writable);
    else
      plantInteger(kind, static_cast<uint32_t>(v), writable, scramble);
  };
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_TokenN && kindSwitch(lx.ITokVal, kind, topBit)) {
      lx.NextItem();
      lx.PeekItem();
    }
    if (lx.AtStatementEnd()) {
      asm_.report.ReportError(Syntax_Error);
      return;
    }
    TSegment& seg = asm_.currentSegment();
    seg.DataStart = seg.PC;
    if (kind == kKindSpace || kind == kKindVoid) {
      const int32_t count = ev.EvalInteger();
      defineDataLabel();
      uint8_t fill = 0;
      if (lx.AtColon()) {
        lx.NextItem();
        fill = static_cast<uint8_t>(ev.EvalByte());
      }
      plantSpace(count, fill, kind == kKindVoid, scramble);
    } else if (int32_t v; ev.EvalLoneIntegerThenComma(v)) {
      // No data label (that takes a prefix), and the comma is taken. A
      // message while planting skips the rest of the statement, leaving its
      // end current, where the list ends as at any item but a comma.
      plantWhole(v, constDataWritable());
      if (lx.SValid) return;
      continue;
    } else {
      // A string before its comma is read with the comma, as a lone integer.
      const bool commaTaken = ev.EvalLoneStringThenComma(r);
      if (!commaTaken) ev.EvalWithDataLabel(r);
      const uint8_t writable = defineDataLabel() ? 1 : constDataWritable();
      switch (r.Sort) {
        case erInteger:
          plantWhole(r.Int, writable);
          break;
        case erFloat:
          if (kind == kKindFloat)
            plantFloat(r.Float, false, writable);
          else
            plantInteger(kind, static_cast<uint32_t>(roundTiesEven(r.Float)), writable, scramble);
          break;
        case erString:
          if (kind != kKindFloat) {
            plantString(kind, topBit, r.Str, writable, scramble);
            break;
          }
          for (std::size_t i = 0; i < r.Str.size(); ++i) {
            uint8_t c = static_cast<uint8_t>(r.Str[i]);
            if (topBit && i + 1 == r.Str.size()) c |= 0x80;
            plantFloat(c, true, writable);
          }
          break;
        default:
          asm_.report.ReportError(Syntax_Error);
          return;
      }
      if (commaTaken) {
        if (lx.SValid) return;
        continue;
      }
    }
    if (!lx.AcceptComma()) return;
  }
}

void Emitter::lengthPrefixedList(int prefixBytes, uint32_t limit) {
  flowCheck();
  TSegment& seg = asm_.currentSegment();
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const uint8_t writable = constDataWritable();
  for (int i = 0; i < prefixBytes; ++i) EmitByte(0, false, false, writable);
  const uint32_t start = seg.PC;
  parseDataList(kKindByte, false, false);
  const uint32_t n = seg.PC - start;
  if (limit != 0 && n >= limit) asm_.report.ReportError(Range_Error);
  if (!asm_.pass.bOutputPass || bInStruct) return;
  const int64_t base = seg.Base;
  if (a < base || a + prefixBytes > base + static_cast<int64_t>(seg.Size)) return;
  for (int i = 0; i < prefixBytes; ++i)
    overwriteCell(static_cast<uint32_t>(a + i), static_cast<uint8_t>(n >> (8 * i)), writable);
}

uint8_t Emitter::dhTransValue() {
  static constexpr const char* kName = "TarnSetDHTrans";
  auto usable = [](const TRec* rec) {
    return rec && rec->Mode != T_Undef && rec->Val.Sort() == erInteger;
  };
  const std::string& prefix = asm_.lexer.ProcPrefix;
  if (!prefix.empty()) {
    const TRec* local = asm_.symbols.FindSymbol(prefix + kName, true);
    if (usable(local)) return static_cast<uint8_t>(local->Val.Int());
  }
  const TRec* global = asm_.symbols.FindSymbol(kName, true);
  if (usable(global)) return static_cast<uint8_t>(global->Val.Int());
  return kDefaultDHTrans;
}

// Directives -------------------------------------------------------------------

void Emitter::Handle_DBWL(int kind, bool topBit) {
  flowCheck();
  parseDataList(kind, topBit, false);
}

void Emitter::Directive_DBL() {
  lengthPrefixedList(1, 0x100);
}
void Emitter::Directive_DBLW() {
  lengthPrefixedList(2, 0x10000);
}
void Emitter::Directive_DBLL() {
  lengthPrefixedList(4, 0);
}

void Emitter::Directive_DH() {
  flowCheck();
  Lexer& lx = asm_.lexer;
  const uint8_t writable = constDataWritable();
  bool planted = false;
  for (;;) {
    const std::string text = asm_.eval.EvalString();
    std::size_t i = 0;
    auto next = [&]() -> int {
      while (i < text.size() && isBlank(text[i])) ++i;
      return i < text.size() ? static_cast<uint8_t>(text[i++]) : -1;
    };
    for (;;) {
      const int c1 = next();
      if (c1 < 0) break;
      const int c2 = next();
      uint8_t byte;
      if (hexDigit(c1) >= 0 && hexDigit(c2) >= 0) {
        byte = static_cast<uint8_t>(hexDigit(c1) << 4 | hexDigit(c2));
      } else if (c1 == '.' && c2 == '.') {
        byte = dhTransValue();
      } else if (c1 == c2 && (c1 == 'x' || c1 == 'X' || c1 == 'z' || c1 == 'Z')) {
        byte = 0;
      } else {
        asm_.report.ReportError(Syntax_Error);
        return;
      }
      EmitByte(byte, false, false, writable);
      planted = true;
    }
    if (!lx.AcceptComma()) break;
  }
  if (!planted) asm_.report.ReportError(Syntax_Error);
}

void Emitter::Directive_DBX(int kind, bool topBit) {
  flowCheck();
  dbxValue_ = static_cast<uint8_t>(asm_.eval.EvalInteger());
  if (!asm_.lexer.AcceptComma()) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  parseDataList(kind, topBit, true);
}

void Emitter::Directive_DBXO() {
  dbxIncrement_ = static_cast<uint8_t>(asm_.eval.EvalInteger());
}

void Emitter::Handle_DS(bool bVoid) {
  flowCheck();
  const int32_t count = asm_.eval.EvalInteger();
  defineDataLabel();
  uint8_t fill = 0;
  if (asm_.lexer.AcceptComma()) fill = static_cast<uint8_t>(asm_.eval.EvalByte());
  plantSpace(count, fill, bVoid, false);
}

void Emitter::Directive_DefineGraphic() {
  flowCheck();
  Lexer& lx = asm_.lexer;
  std::string pattern;
  lx.PeekItem();
  while (!lx.AtStatementEnd()) {
    for (char c : lx.ITxt)
      if (!isBlank(c)) pattern += c;
    lx.NextItem();
    lx.PeekItem();
  }
  const std::size_t whole = pattern.size() / 8 * 8;
  const uint8_t writable = constDataWritable();
  for (std::size_t g = 0; g < whole; g += 8) {
    uint8_t byte = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const char c = pattern[g + k];
      byte = static_cast<uint8_t>(byte << 1 | (c == '-' || c == '.' || c == '_' ? 0 : 1));
    }
    EmitByte(byte, false, false, writable);
  }
  if (pattern.empty() || whole != pattern.size()) asm_.report.ReportError(Syntax_Error);
}

void Emitter::Directive_DataFollows() {
  Lexer& lx = asm_.lexer;
  for (;;) {
    const auto address = static_cast<uint32_t>(asm_.eval.EvalInteger());
    bool known = false;
    for (int i = 0; i < collectingCount_ && !known; ++i)
      known = collecting_[static_cast<std::size_t>(i)] == address;
    if (!known) {
      if (collectingCount_ >= kDataFollowsMax) {
        asm_.report.ReportError(kErrorListFull);
        return;
      }
      collecting_[static_cast<std::size_t>(collectingCount_++)] = address;
    }
    if (!lx.AcceptComma()) return;
  }
}

}  // namespace tarn
