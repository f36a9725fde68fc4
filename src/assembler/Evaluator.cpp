#include "assembler/Evaluator.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/EvaluatorScope.h"

namespace tarn {

namespace {

constexpr int kTypeMismatch = 221;
constexpr int kIntegerExpected = 202;
constexpr int kDivideByZero = 218;
constexpr int kNestingLimit = 212;
constexpr int kLevelError = 219;

// The binary operator levels, loosest first (the table is at evalLevels).
constexpr int kJoinLevel = 2;
constexpr int kLevel3 = 3;
constexpr int kAdditiveLevel = 4;
constexpr int kMultiplicativeLevel = 5;
constexpr int kShiftLevel = 6;
constexpr int kLevel7 = 7;

bool isChar(const TExpRes& V) {
  return V.Sort == erString && V.Str.size() == 1;
}
int32_t charCode(const TExpRes& V) {
  return static_cast<uint8_t>(V.Str[0]);
}

// Integer arithmetic of the assembler wraps at 32 bits; doing it unsigned
// keeps the compiler from assuming it cannot.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t wrapShl(int32_t a, int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << (n & 31));
}
int32_t wrapShr(int32_t a, int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) >> (n & 31));
}
// -2147483648 / -1 does not fit; it stays -2147483648 with remainder 0.
int32_t wrapDiv(int32_t a, int32_t b) {
  if (b == -1) return wrapSub(0, a);
  return a / b;
}
int32_t wrapRem(int32_t a, int32_t b) {
  if (b == -1) return 0;
  return a % b;
}

// Nearest integer with ties to the even neighbour, saturated to 64 bits; NaN
// gives 0.
int64_t roundToInt64(long double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
  long double r = std::nearbyintl(x);
  // nearbyintl follows the current rounding mode; the assembler never changes
  // it, but guard ties explicitly so the result does not depend on it.
  long double diff = x - std::floor(x);
  if (diff == 0.5L) {
    long double lo = std::floor(x);
    r = std::fmod(lo, 2.0L) == 0 ? lo : lo + 1;
  }
  return static_cast<int64_t>(r);
}

int32_t wrapInt64(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

bool isSingleChar(const Lexer& lx, char c) {
  return lx.Item == I_Char && lx.ITxt.size() == 1 && lx.ITxt[0] == c;
}

char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Ordinal comparison of the character codes with a..z read as A..Z.
int compareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<uint8_t>(upperAscii(a[i]));
    const auto y = static_cast<uint8_t>(upperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Removes R from the end of L when it matches there, "?" matching anything.
void removeSuffix(std::string& l, const std::string& r) {
  if (r.size() > l.size()) return;
  const size_t base = l.size() - r.size();
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i] != '?' && r[i] != l[base + i]) return;
  }
  l.resize(base);
}

long double asFloat(const TExpRes& V) {
  if (V.Sort == erFloat) return V.Float;
  if (V.Sort == erInteger) return static_cast<long double>(V.Int);
  return static_cast<long double>(charCode(V));
}

void setInt(TExpRes& V, int32_t x) {
  V.Sort = erInteger;
  V.Int = x;
}
void setFloat(TExpRes& V, long double x) {
  V.Sort = erFloat;
  V.Float = x;
}

// A numeric right operand of the arithmetic operators: integer, one
// character, or float.
bool isNumber(const TExpRes& V) {
  return V.Sort == erInteger || V.Sort == erFloat || isChar(V);
}
bool isIntOrChar(const TExpRes& V) {
  return V.Sort == erInteger || isChar(V);
}
int32_t intOrCode(const TExpRes& V) {
  return V.Sort == erInteger ? V.Int : charCode(V);
}

bool isZero(const TExpRes& V) {
  if (V.Sort == erFloat) return V.Float == 0;
  return intOrCode(V) == 0;
}

// IEEE single of a float value; out-of-range values become infinities
// rather than relying on the conversion's undefined behaviour.
float toSingle(long double x) {
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (x < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

bool applyAdditive(bool bPlus, TExpRes& L, const TExpRes& R) {
  if (L.Sort == erInteger) {
    if (isIntOrChar(R)) {
      setInt(L, bPlus ? wrapAdd(L.Int, intOrCode(R)) : wrapSub(L.Int, intOrCode(R)));
      return true;
    }
    if (R.Sort == erFloat) {
      const long double l = L.Int;
      setFloat(L, bPlus ? l + R.Float : l - R.Float);
      return true;
    }
    return false;
  }
  if (L.Sort == erFloat) {
    if (!isNumber(R)) return false;
    setFloat(L, bPlus ? L.Float + asFloat(R) : L.Float - asFloat(R));
    return true;
  }
  if (L.Sort != erString) return false;
  const bool lChar = isChar(L);
  if (bPlus) {
    if (lChar && R.Sort == erInteger) {
      setInt(L, wrapAdd(charCode(L), R.Int));
      return true;
    }
    if (lChar && R.Sort == erFloat) {
      setFloat(L, charCode(L) + R.Float);
      return true;
    }
    if (R.Sort == erString) {
      L.Str += R.Str;
      return true;
    }
    return false;
  }
  if (lChar && R.Sort == erInteger) {
    setInt(L, wrapSub(charCode(L), R.Int));
    return true;
  }
  if (lChar && R.Sort == erFloat) {
    setFloat(L, charCode(L) - R.Float);
    return true;
  }
  if (lChar && isChar(R)) {
    setInt(L, charCode(L) - charCode(R));
    return true;
  }
  if (R.Sort == erString) {
    removeSuffix(L.Str, R.Str);
    return true;
  }
  return false;
}

}  // namespace

Evaluator::Evaluator(Assembly& assembly) : asm_(assembly) {}

bool Evaluator::logicHighPriority() const {
  const int32_t* opt = asm_.options.qoLogicOperatorsHighPri;
  return opt == nullptr || *opt != 0;
}

// ---------------------------------------------------------------------------
// Entry points

bool Evaluator::endsOperand(const Lexer& lx) {
  if (lx.Item == I_EOL || lx.Item == I_Null) return true;
  if (lx.Item != I_Char || lx.ITxt.size() != 1) return false;
  const char c = lx.ITxt[0];
  return c == ',' || c == ')' || c == ']' || c == ':';
}

int32_t Evaluator::integerOf(const TExpRes& V) {
  switch (V.Sort) {
    case erInteger:
      return V.Int;
    case erString:
      if (V.Str.size() == 1) return charCode(V);
      asm_.report.ReportError(Syntax_Error);
      return 0;
    case erFloat:
      return wrapInt64(roundToInt64(V.Float));
    default:
      asm_.report.ReportError(kIntegerExpected);
      return 0;
  }
}

// Most integer operands are one number or one address name followed by
// what ends an expression. Those are read here as EvalWithDataLabel and
// EvalExpression read them (the same items consumed and looked at, in the
// same order, at the same nesting), but the value stays a plain integer:
// no typed result is built or dropped. An operator after such an operand
// goes on the integer way (see below); anything else (a data-label prefix, a
// unary operator, a name that is no address) continues on the general way
// from the point reached.
int32_t Evaluator::EvalInteger() {
  DataLabelName.clear();
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (nesting_ >= kMaxNesting || (lx.Item != I_Integer && lx.Item != I_Ident) ||
      (lx.Item == I_Ident && userFrameOpen(asm_))) [[unlikely]]
    return evalIntegerGeneral();
  ++nesting_;
  int32_t v;
  if (lx.Item == I_Integer) {
    v = lx.INumVal;
    lx.NextItem();
  } else {
    SymbolName name;
    name.append(lx.ITxt);
    lx.NextItem();
    lx.PeekItem();
    const bool dotted = lx.Item == I_Char && lx.ITxt.size() == 1 && lx.ITxt[0] == '.';
    TRec* rec = dotted ? nullptr : findSymbolInScope(asm_, name.view());
    if (dotted || !rec || rec->Mode != T_Addr) [[unlikely]]
      return integerAfterName(name, rec, dotted);
    v = rec->Val.Int();
  }
  lx.PeekItem();
  if (endsOperand(lx)) [[likely]] {
    --nesting_;
    return v;
  }
  return integerAfterInteger(v);
}

[[gnu::noinline]] int32_t Evaluator::evalIntegerGeneral() {
  TExpRes R;
  EvalWithDataLabel(R);
  return R.Sort == erInteger ? R.Int : integerOf(R);
}

// The rest of evalSymbol for a name read by EvalInteger that is no plain
// address, then the rest of the expression.
[[gnu::noinline]] int32_t Evaluator::integerAfterName(SymbolName& name, TRec* rec, bool dotted) {
  TExpRes R;
  if (dotted) {
    dottedSymbol(name, R);
  } else {
    R.setInteger(0);
    valueOfSymbol(rec, name.view(), true, R);
  }
  asm_.lexer.PeekItem();
  if (endsOperand(asm_.lexer)) {
    --nesting_;
    return R.Sort == erInteger ? R.Int : integerOf(R);
  }
  return integerAfterOperand(R);
}

// EvalExpression's way on from a first operand that something follows,
// for EvalInteger, which has counted the nesting.
[[gnu::noinline]] int32_t Evaluator::integerAfterOperand(TExpRes& R) {
  expressionAfterOperand(R);
  --nesting_;
  return R.Sort == erInteger ? R.Int : integerOf(R);
}

int32_t Evaluator::evalIntegerPlain() {
  TExpRes R;
  EvalExpression(R);
  return integerOf(R);
}

std::string Evaluator::EvalString() {
  TExpRes R;
  EvalWithDataLabel(R);
  if (R.Sort == erString) return std::move(R.Str);
  asm_.report.ReportError(Syntax_Error);
  return {};
}

long double Evaluator::EvalFloat() {
  TExpRes R;
  EvalWithDataLabel(R);
  if (R.Sort == erFloat) return R.Float;
  if (R.Sort == erInteger) return R.Int;
  asm_.report.ReportError(Syntax_Error);
  return 0;
}

namespace {
int32_t inRangeOrError(int32_t v, int32_t lo, int32_t hi, Reporter& report) {
  if (v < lo || v > hi) {
    report.ReportError(Range_Error);
    return 0;
  }
  return v;
}
int32_t inRangeOrFlag(int32_t v, int32_t lo, int32_t hi, bool& bad) {
  bad = v < lo || v > hi;
  return bad ? 0 : v;
}
}  // namespace

int32_t Evaluator::EvalByte() {
  return inRangeOrError(EvalInteger(), -128, 255, asm_.report);
}
int32_t Evaluator::EvalSignedByte() {
  return inRangeOrError(EvalInteger(), -128, 127, asm_.report);
}
int32_t Evaluator::EvalUnsignedByte() {
  return inRangeOrError(EvalInteger(), 0, 255, asm_.report);
}
int32_t Evaluator::EvalWord() {
  return inRangeOrError(EvalInteger(), -32768, 65535, asm_.report);
}
int32_t Evaluator::EvalBitNumber() {
  return inRangeOrError(EvalInteger(), 0, 7, asm_.report);
}

int32_t Evaluator::EvalSignedByteFlag(bool& bad) {
  return inRangeOrFlag(EvalInteger(), -128, 127, bad);
}
int32_t Evaluator::EvalSignedBytePlusOneFlag(bool& bad) {
  return inRangeOrFlag(EvalInteger(), -127, 128, bad);
}
int32_t Evaluator::EvalWordFlag(bool& bad) {
  return inRangeOrFlag(EvalInteger(), -32768, 65535, bad);
}

bool Evaluator::EvalBoolean() {
  return EvalInteger() != 0;
}

// Nearly every operand has no data-label prefix: the test for its "[" is
// all this does before the expression, and the prefix's reading, with the
// strings it builds, is out of line so that its frame is not paid for every
// operand.
//
// A list of values is mostly numbers and names, each alone before its
// comma: an expression starting with one is read here as EvalExpression
// reads it (the nesting counted alike), without the call.
void Evaluator::EvalWithDataLabel(TExpRes& R) {
  DataLabelName.clear();
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if ((lx.Item == I_Integer || lx.Item == I_Ident) && integerWay && nesting_ < kMaxNesting)
      [[likely]] {
    ++nesting_;
    int32_t v;
    if (intFromPrimary(v, R)) R.setInteger(v);
    --nesting_;
    return;
  }
  if (isSingleChar(lx, '[') && !readDataLabelPrefix()) [[unlikely]] {
    R = TExpRes::integer(0);
    return;
  }
  EvalExpression(R);
}

// The kept "," the reading after the current item would hand over, when
// the item (of a kind the caller reads alone: KindFits) is read on the
// integer way with room to nest; else null.
[[gnu::always_inline]] inline const StreamItem* Evaluator::loneElementComma(bool KindFits) const {
  if (!KindFits || !integerWay || nesting_ >= kMaxNesting) return nullptr;
  const Lexer& lx = asm_.lexer;
  const StreamItem* comma = lx.PeekKept();
  return comma && lx.IsKeptChar(*comma, ',') ? comma : nullptr;
}

// The element read alone leaves no data label, and its comma is taken.
[[gnu::always_inline]] inline void Evaluator::takeLoneElement(const StreamItem& Comma) {
  DataLabelName.clear();
  asm_.lexer.TakeKeptChar(Comma, ',');
}

// Most elements of a data list are a number or a label before a comma. The
// reading that gives the comma after the element is then known without
// moving (Lexer::PeekKept), and the element and its comma are taken at once
// (Lexer::TakeKeptChar) rather than the comma handed over to end the operand
// and then consumed. The value is what EvalWithDataLabel gives (no prefix,
// no operator, the same look-up); a name that is no known address, whose
// reading may report, takes the full way.
bool Evaluator::EvalLoneIntegerThenComma(int32_t& V) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  const StreamItem* comma = loneElementComma(lx.Item == I_Integer || lx.Item == I_Ident);
  if (!comma) return false;
  if (lx.Item == I_Integer) {
    V = lx.INumVal;
  } else {
    if (userFrameOpen(asm_)) return false;
    TRec* rec = findSymbolInScope<false>(asm_, lx.ITxt);
    if (!rec || rec->Mode != T_Addr) return false;
    ++rec->RefCount;  // the one count of the reading
    V = rec->Val.Int();
  }
  takeLoneElement(*comma);
  return true;
}

// A string alone before its comma is what the literal primary makes of it:
// no indexing, no operator follows.
bool Evaluator::EvalLoneStringThenComma(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  const StreamItem* comma = loneElementComma(lx.Item == I_String);
  if (!comma) return false;
  R.Sort = erString;
  R.Str = lx.ITxt;
  R.Int = 0;
  R.Float = 0;
  takeLoneElement(*comma);
  return true;
}

// "[name]" with its scope prefix ("::" for none, "^^" for each enclosing
// procedure), the "[" current; false after its message.
[[gnu::noinline]] bool Evaluator::readDataLabelPrefix() {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  lx.PeekItem();
  std::string prefix = lx.ProcPrefix;
  if (lx.AtChar("::")) {
    lx.NextItem();
    lx.PeekItem();
    prefix.clear();
  } else if (lx.AtChar("^^")) {
    int level = asm_.ProcDepth + 1;
    while (lx.AtChar("^^")) {
      lx.NextItem();
      lx.PeekItem();
      --level;
    }
    if (level < 0) {
      asm_.report.ReportError(kLevelError);
      return false;
    }
    prefix = level < kProcStackSize ? asm_.AnonProcStack[static_cast<size_t>(level)].PreviousPrefix
                                    : lx.ProcPrefix;
  }
  if (lx.Item != I_Ident) {
    asm_.report.ReportError(Syntax_Error);
    return false;
  }
  std::string name = prefix + lx.ITxt;
  lx.NextItem();
  lx.PeekItem();
  if (!lx.AtChar("]")) {
    asm_.report.ReportError(Syntax_Error);
    return false;
  }
  lx.NextItem();
  DataLabelName = std::move(name);
  return true;
}

bool Evaluator::PushValue(const TExpRes& V) {
  if (valueCount_ >= kValueStackSize) return false;
  valueStack_[static_cast<std::size_t>(valueCount_++)] = V;
  return true;
}

bool Evaluator::PopValue(TExpRes& V) {
  if (valueCount_ <= 0) {
    V = TExpRes::integer(0);
    return false;
  }
  V = valueStack_[static_cast<std::size_t>(--valueCount_)];
  return true;
}

// ---------------------------------------------------------------------------
// Operator levels
//
// The binary operators are read by precedence climbing. evalLevels takes an
// operand read already and, while the item after it is an operator of a
// level the call handles, applies that operator, reading its right operand
// and then, only when the item after that is an operator of a tighter level,
// a call for the levels above the operator's. Each item is classified once
// (binaryOperatorAt) and its level taken from kLevelOf, where the
// logic-priority option swaps the comparisons and the bitwise operators:
//
//   level  high layout                      low layout
//     1    ? :  (evalConditionalTail, around everything below)
//     2    !  (left * 256 + right)          !
//     3    = == <> != < > <= >=             & | ^ AND OR XOR
//     4    + -                              + -
//     5    * / % MOD                        * / % MOD
//     6    << >> SHL SHR                    << >> SHL SHR
//     7    & | ^ AND OR XOR, "@" as OR      = == <> != < > <= >=
//     8    unary - + INV NOT !, then indexing [ ] (evalUnary)
//
// The messages, the moments items are read and which item ends an
// expression follow the rules of one loop per level, each nested in the one
// below it, which is what the language's rules are stated in:
// - One call stands for the loops of every level from MinLevel up. Once an
//   operator of level p is applied, the loops above p are over (the right
//   operand's own call ran them), so the ceiling drops to p. A type mismatch
//   at level p ends the loop of p as well: its one message is given and the
//   ceiling drops below p, while the levels under p go on.
// - An operator refused for the sort of its left operand ("!" after
//   anything but an integer, shifts after a string or float, "/" after a
//   string, "%" and MOD after a string or float, "&" "|" "^" after a float,
//   "@" except after an integer in the high layout) ends the call: no other
//   level of the same layout takes that item.
// - A call returns what the item it stopped at is, and its caller goes on
//   from that without looking again: nothing between can change the item
//   but a message (a message ends the statement, moving the reader to the
//   line end), and after one the item is looked at afresh. The "?" of a
//   conditional is handed out to EvalExpression the same way.
// - The join, the shifts and the bitwise level look at the next item only
//   after some sorts (peeksAfter). The indexing after a primary reads that
//   item anyway unless the primary gave the error sort, and then a call may
//   end without reading it: a message given by the operator below (a
//   mismatch) comes before that item is read, as it must.
// - The layout is read once per call, where each level loop of the call
//   reads it: before the call's first operand, or, for the primary that
//   EvalExpression reads before it knows an operator follows, after that
//   primary and before its indexing (a user function called in an operand
//   may change the option).

namespace {

enum BinOp : uint8_t {
  kNoOp,
  kJoin,
  kEq,
  kNe,
  kGt,
  kLt,
  kGe,
  kLe,
  kAnd,
  kOr,
  kXor,
  kAtOr,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kRem,
  kShl,
  kShr,
  kOpCount,
  // No binary operator either, but the items the callers look for next.
  kCondition = kOpCount,  // "?"
  kUnread,                // the item after the operand was not looked at
};

// The level of each operator, [0] in the low layout, [1] in the high one;
// 0 for no operator ("@" is none in the low layout).
constexpr uint8_t kLevelOf[2][kOpCount + 1] = {
    // none ! = <> > < >= <= & | ^ @ + - * / % << >> ?
    {0, 2, 7, 7, 7, 7, 7, 7, 3, 3, 3, 0, 4, 4, 5, 5, 5, 6, 6, 0},
    {0, 2, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 4, 4, 5, 5, 5, 6, 6, 0},
};

// The binary operator each one-character item is, kCondition for "?".
constexpr std::array<uint8_t, 256> kCharOperators = [] {
  std::array<uint8_t, 256> t{};
  t['!'] = kJoin;
  t['='] = kEq;
  t['>'] = kGt;
  t['<'] = kLt;
  t['&'] = kAnd;
  t['|'] = kOr;
  t['^'] = kXor;
  t['@'] = kAtOr;
  t['+'] = kAdd;
  t['-'] = kSub;
  t['*'] = kMul;
  t['/'] = kDiv;
  t['%'] = kRem;
  t['?'] = kCondition;
  return t;
}();

// The operators of two characters and the word operators.
[[gnu::noinline]] BinOp longerOperatorAt(const Lexer& lx) {
  if (lx.Item == I_Char) {
    const std::string& t = lx.ITxt;
    if (t.size() != 2) return kNoOp;
    const char a = t[0], b = t[1];
    if (a == '=' && b == '=') return kEq;
    if ((a == '<' && b == '>') || (a == '!' && b == '=')) return kNe;
    if (a == '>' && b == '=') return kGe;
    if (a == '<' && b == '=') return kLe;
    if (a == '<' && b == '<') return kShl;
    if (a == '>' && b == '>') return kShr;
    return kNoOp;
  }
  if (lx.Item != I_TokenN) return kNoOp;
  switch (lx.ITokVal) {
    case tAND:
      return kAnd;
    case tOR:
      return kOr;
    case tXOR:
      return kXor;
    case tMOD:
      return kRem;
    case tSHL:
      return kShl;
    case tSHR:
      return kShr;
    default:
      return kNoOp;
  }
}

// The binary operator the current item is, whatever the left operand, or
// kCondition for "?".
inline BinOp binaryOperatorAt(const Lexer& lx) {
  if (lx.Item == I_Char && lx.ITxt.size() == 1) [[likely]]
    return static_cast<BinOp>(kCharOperators[static_cast<uint8_t>(lx.ITxt[0])]);
  return longerOperatorAt(lx);
}

// Whether Op is an operator after a left operand of L's sort.
bool appliesAfter(BinOp op, const TExpRes& L) {
  switch (op) {
    case kJoin:
    case kAtOr:
      return L.Sort == erInteger;
    case kAnd:
    case kOr:
    case kXor:
      return L.Sort != erFloat;
    case kDiv:
      return L.Sort != erString;
    case kRem:
      return L.Sort != erString && L.Sort != erFloat;
    case kShl:
    case kShr:
      return L.Sort == erInteger || L.Sort == erError;
    default:
      return true;
  }
}

// Whether one of the levels MinLevel..Ceiling reads the item after a left
// operand of L's sort: the join only after an integer, the shifts after an
// integer or an error, the bitwise level after anything but a float, the
// others always.
bool peeksAfter(const TExpRes& L, int minLevel, int ceiling, bool high) {
  if (minLevel > ceiling) return false;
  if (L.Sort == erInteger) return true;
  for (int k = minLevel; k <= ceiling; ++k) {
    switch (k) {
      case kJoinLevel:
        break;
      case kShiftLevel:
        if (L.Sort == erError) return true;
        break;
      case kAdditiveLevel:
      case kMultiplicativeLevel:
        return true;
      default:  // kLevel3 or kLevel7
        if ((k == kLevel3) == high || L.Sort != erFloat) return true;
    }
  }
  return false;
}

bool applyJoin(TExpRes& L, const TExpRes& R) {
  const int32_t shifted = wrapShl(L.Int, 8);
  if (isIntOrChar(R)) {
    L.Int = wrapAdd(shifted, intOrCode(R));
  } else if (R.Sort == erFloat) {
    setFloat(L, shifted + R.Float);
  } else {
    return false;
  }
  return true;
}

bool applyComparison(BinOp op, TExpRes& L, const TExpRes& R) {
  int cmp;
  if (L.Sort == erInteger && R.Sort == erInteger) {
    cmp = L.Int < R.Int ? -1 : (L.Int > R.Int ? 1 : 0);
  } else if (L.Sort == erInteger && R.Sort == erFloat) {
    const int64_t r = roundToInt64(R.Float);
    cmp = L.Int < r ? -1 : (L.Int > r ? 1 : 0);
  } else if (L.Sort == erFloat && R.Sort == erInteger) {
    const int64_t l = roundToInt64(L.Float);
    cmp = l < R.Int ? -1 : (l > R.Int ? 1 : 0);
  } else if (L.Sort == erFloat && R.Sort == erFloat) {
    // NaN compares unequal to everything and neither above nor below.
    if (std::isnan(L.Float) || std::isnan(R.Float)) {
      setInt(L, op == kNe ? 1 : 0);
      return true;
    }
    cmp = L.Float < R.Float ? -1 : (L.Float > R.Float ? 1 : 0);
  } else if (L.Sort == erString && R.Sort == erString) {
    cmp = compareNoCase(L.Str, R.Str);
  } else {
    return false;
  }
  bool res = false;
  switch (op) {
    case kEq:
      res = cmp == 0;
      break;
    case kNe:
      res = cmp != 0;
      break;
    case kGt:
      res = cmp > 0;
      break;
    case kLt:
      res = cmp < 0;
      break;
    case kGe:
      res = cmp >= 0;
      break;
    default:  // kLe
      res = cmp <= 0;
      break;
  }
  L.setInteger(res ? 1 : 0);
  return true;
}

bool applyBitwise(BinOp op, TExpRes& L, const TExpRes& R) {
  if (!(L.Sort == erInteger || isChar(L)) || !isIntOrChar(R)) return false;
  const int32_t l = intOrCode(L), r = intOrCode(R);
  setInt(L, op == kAnd ? (l & r) : op == kXor ? (l ^ r) : (l | r));
  return true;
}

bool isComparison(int op) {
  return op >= kEq && op <= kLe;
}

// Two integers under any operator but "/" and "%", whose zero divisor has a
// message: the rarer operators by their switch, out of line.
[[gnu::noinline]] int32_t otherIntegerResult(int op, int32_t l, int32_t r) {
  switch (op) {
    case kJoin:
      return wrapAdd(wrapShl(l, 8), r);
    case kEq:
      return l == r ? 1 : 0;
    case kNe:
      return l != r ? 1 : 0;
    case kGt:
      return l > r ? 1 : 0;
    case kLt:
      return l < r ? 1 : 0;
    case kGe:
      return l >= r ? 1 : 0;
    case kLe:
      return l <= r ? 1 : 0;
    case kAnd:
      return l & r;
    case kXor:
      return l ^ r;
    case kAdd:
      return wrapAdd(l, r);
    case kSub:
      return wrapSub(l, r);
    case kMul:
      return wrapMul(l, r);
    case kShl:
      return wrapShl(l, r);
    case kShr:
      return wrapShr(l, r);
    default:  // kOr, kAtOr
      return l | r;
  }
}

// "+", "-" and "&", most of the operators met, are each one test on the way
// in: the switch's one jump, taken by operators of every kind in turn, is
// mispredicted far more often than these tests, which follow the pattern of
// the source. They test one bit each, so that the compiler keeps them tests
// and folds them into no jump table.
inline int32_t integerResult(int op, int32_t l, int32_t r) {
  const uint32_t bit = 1u << op;
  if (bit & (1u << kAdd)) return wrapAdd(l, r);
  if (bit & (1u << kAnd)) return l & r;
  if (bit & (1u << kSub)) return wrapSub(l, r);
  return otherIntegerResult(op, l, r);
}

bool applyShift(BinOp op, TExpRes& L, const TExpRes& R) {
  int32_t count;
  if (isIntOrChar(R))
    count = intOrCode(R);
  else if (R.Sort == erFloat)
    count = wrapInt64(roundToInt64(R.Float));
  else
    return false;
  if (L.Sort != erInteger) return false;
  L.Int = op == kShl ? wrapShl(L.Int, count) : wrapShr(L.Int, count);
  return true;
}

}  // namespace

// kMismatch on a type mismatch. A division by zero is reported here and is
// no mismatch: the left operand stays (an integer divided by a float zero
// takes the float's sort).
Evaluator::Applied Evaluator::applyMultiplicative(int Op, TExpRes& L, const TExpRes& R) {
  if (Op == kMul) {
    if (L.Sort == erInteger && isIntOrChar(R)) {
      L.Int = wrapMul(L.Int, intOrCode(R));
    } else if (L.Sort == erInteger && R.Sort == erFloat) {
      setFloat(L, L.Int * R.Float);
    } else if (isChar(L) && R.Sort == erInteger) {
      setInt(L, wrapMul(charCode(L), R.Int));
    } else if (isChar(L) && R.Sort == erFloat) {
      setFloat(L, charCode(L) * R.Float);
    } else if (L.Sort == erFloat && isNumber(R)) {
      L.Float *= asFloat(R);
    } else {
      return Applied::kMismatch;
    }
    return Applied::kDone;
  }
  if (Op == kRem && R.Sort == erString && !isChar(R)) return Applied::kMismatch;
  const bool intRight = isIntOrChar(R);
  const bool fltRight = R.Sort == erFloat && Op == kDiv;
  if ((L.Sort != erInteger && L.Sort != erFloat) || !(intRight || fltRight))
    return Applied::kMismatch;
  if (isZero(R)) {
    asm_.report.ReportError(kDivideByZero);
    if (L.Sort == erInteger && fltRight) setFloat(L, L.Int);
    return Applied::kReported;
  }
  if (L.Sort == erInteger && intRight) {
    const int32_t r = intOrCode(R);
    L.Int = Op == kDiv ? wrapDiv(L.Int, r) : wrapRem(L.Int, r);
  } else {
    setFloat(L, asFloat(L) / asFloat(R));
  }
  return Applied::kDone;
}

Evaluator::Applied Evaluator::applyBinary(int Op, TExpRes& L, const TExpRes& R) {
  // Two integers, the common case, as the sort rules below compute them.
  if (L.Sort == erInteger && R.Sort == erInteger && Op != kDiv && Op != kRem) {
    const int32_t v = integerResult(Op, L.Int, R.Int);
    if (isComparison(Op))
      L.setInteger(v);
    else
      L.Int = v;
    return Applied::kDone;
  }
  bool ok;
  switch (Op) {
    case kJoin:
      ok = applyJoin(L, R);
      break;
    case kEq:
    case kNe:
    case kGt:
    case kLt:
    case kGe:
    case kLe:
      ok = applyComparison(static_cast<BinOp>(Op), L, R);
      break;
    case kAnd:
    case kOr:
    case kXor:
    case kAtOr:
      ok = applyBitwise(static_cast<BinOp>(Op), L, R);
      break;
    case kAdd:
    case kSub:
      ok = applyAdditive(Op == kAdd, L, R);
      break;
    case kShl:
    case kShr:
      ok = applyShift(static_cast<BinOp>(Op), L, R);
      break;
    default:
      return applyMultiplicative(Op, L, R);
  }
  return ok ? Applied::kDone : Applied::kMismatch;
}

// evalUnary, with its three commonest operands, a number, a name and a
// parenthesised expression, read here: with no unary operator before them,
// evalUnary would only pass them on through evalIndexing to primaryAtItem
// (and for "(" EvalPrimary) and indexTail, a frame each.
[[gnu::always_inline]] inline void Evaluator::evalOperand(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item == I_Integer || lx.Item == I_Ident) {
    primaryAtItem(R);
    indexTail(R);
    return;
  }
  if (isSingleChar(lx, '(')) {
    evalParenthesised(R);
    indexTail(R);
    return;
  }
  evalUnary(R);
}

int Evaluator::evalLevels(TExpRes& L, int MinLevel, bool High, int Next) {
  return levelsFrom(L, MinLevel, kLevel7, High, Next);
}

// The loop of evalLevels from a ceiling lowered already.
int Evaluator::levelsFrom(TExpRes& L, int MinLevel, int Ceiling, bool High, int Next) {
  Lexer& lx = asm_.lexer;
  const uint8_t* levelOf = kLevelOf[High ? 1 : 0];
  for (;;) {
    if (Next == kUnread) {
      if (!peeksAfter(L, MinLevel, Ceiling, High)) return kUnread;
      lx.PeekItem();
      Next = binaryOperatorAt(lx);
    }
    const int op = Next;
    const int level = levelOf[op];
    if (level < MinLevel || level > Ceiling || !appliesAfter(static_cast<BinOp>(op), L)) return op;
    lx.NextItem();
    TExpRes R;
    if (level == kLevel7) {
      evalOperand(R);
      Next = kUnread;
    } else {
      // What the call for the levels above this operator's does before it
      // reads its operand.
      const bool high = logicHighPriority();
      evalOperand(R);
      Next = levelsAbove(R, level, high);
    }
    Next = applyStep(op, level, L, R, Ceiling, Next);
  }
}

// After the right operand R of an operator of Level (below the tightest):
// the call for the levels above it, made only when the item after R is one
// of its operators. What that item is, if it was looked at.
int Evaluator::levelsAbove(TExpRes& R, int Level, bool High) {
  if (!peeksAfter(R, Level + 1, kLevel7, High)) return kUnread;
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  const int next = binaryOperatorAt(lx);
  if (kLevelOf[High ? 1 : 0][next] > Level && appliesAfter(static_cast<BinOp>(next), R))
    return evalLevels(R, Level + 1, High, next);
  return next;
}

// The operator applied, the ceiling lowered after it, and what the item
// after its right operand is (Next, unless a message may have moved on).
int Evaluator::applyStep(int Op, int Level, TExpRes& L, const TExpRes& R, int& Ceiling, int Next) {
  switch (applyBinary(Op, L, R)) {
    case Applied::kDone:
      Ceiling = Level;
      return Next;
    case Applied::kReported:  // the message may have moved the reader on
      Ceiling = Level;
      return kUnread;
    case Applied::kMismatch:
      asm_.report.ReportError(kTypeMismatch);
      Ceiling = Level - 1;
      return kUnread;
  }
  return kUnread;
}

// R is not cleared first: every way through sets all of it, as the operand
// the levels start from is read by primaryAtItem or evalUnary, and each of
// those sets R afresh (a number, or EvalPrimary's integer 0 to start from).
void Evaluator::EvalExpression(TExpRes& R) {
  if (integerWay) [[likely]] {
    int32_t v;
    if (intExpression(v, R)) R.setInteger(v);
    return;
  }
  if (nesting_ >= kMaxNesting) [[unlikely]] {
    R.setInteger(0);
    asm_.report.ReportError(kNestingLimit);
    return;
  }
  ++nesting_;
  // Most operands are one number or one name, followed by what ends an
  // expression: the operator levels are entered only when something else
  // follows, with the operand read as their first.
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item == I_Integer || lx.Item == I_Ident) {
    primaryAtItem(R);
    lx.PeekItem();
    if (!endsOperand(lx)) expressionAfterOperand(R);
  } else {
    const bool high = logicHighPriority();
    evalUnary(R);
    conditionalAfter(R, evalLevels(R, kJoinLevel, high, kUnread));
  }
  --nesting_;
}

// A first operand read (a number or a name) and something after it that
// does not end the expression: its indexing, the operators, a conditional.
void Evaluator::expressionAfterOperand(TExpRes& R) {
  if (integerWay && R.Sort == erInteger) {
    int32_t v = R.Int;
    if (intAfterOperand(v, R)) R.setInteger(v);
    return;
  }
  const bool high = logicHighPriority();
  indexTail(R);
  conditionalAfter(R, evalLevels(R, kJoinLevel, high, kUnread));
}

// next: what the item after the operators is, if it was looked at.
void Evaluator::conditionalAfter(TExpRes& R, int next) {
  if (next == kUnread) {
    Lexer& lx = asm_.lexer;
    lx.PeekItem();
    next = binaryOperatorAt(lx);
  }
  if (next == kCondition) evalConditionalTail(R);
}

// ---------------------------------------------------------------------------
// The integer way
//
// Nearly every expression is made of numbers, address names and
// parentheses under the binary operators, and its value is an integer at
// every step. intExpression reads it as EvalExpression would, call for call
// (intLevels for evalLevels, intOperand for evalOperand, intName for
// evalSymbol, intParenthesised for evalParenthesised): the same items peeked
// and consumed in the same order, the layout read at the same moments, the
// nesting counted alike, the same look-ups, the same messages (an undefined
// name, a zero divisor, a missing ")"). Only the values are plain integers
// rather than typed results, and for integers the sort tests of the general
// way (peeksAfter, appliesAfter) always pass, so they are not made.
//
// At the first value that is no integer (a string, a float, an error, or
// whatever a function gives), the step that met it carries on the general
// way from the same point: the operand read into G, and the frame's left
// operand, ceiling and the item it looked at handed to the general loop
// (spillLevels). Its result then stays in G, and every enclosing frame
// carries on the same way with G as its right operand, marking what it
// returns with kSpilled. An operand read the general way that turns out to be
// an integer (a unary operator, a constant, indexing) goes on the integer
// way, which is the general way's own course for an integer operand.
// Conditionals and indexing, rare here, are left to the general way.

namespace {
// Marks what intLevels returns when the value went the general way.
constexpr int kSpilled = 0x40;
static_assert(kUnread < kSpilled);

bool integerIn(const TExpRes& G, int32_t& V) {
  if (G.Sort != erInteger) return false;
  V = G.Int;
  return true;
}
}  // namespace

bool Evaluator::intExpression(int32_t& V, TExpRes& G) {
  if (nesting_ >= kMaxNesting) [[unlikely]] {
    asm_.report.ReportError(kNestingLimit);
    V = 0;
    return true;
  }
  ++nesting_;
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  bool ok;
  if (lx.Item == I_Integer || lx.Item == I_Ident) {
    ok = intFromPrimary(V, G);
  } else {
    const bool high = logicHighPriority();
    ok = intOperand(V, G);
    if (ok) {
      ok = intLevelsThenConditional(V, G, high);
    } else {
      // From the loosest level the operators look at the next item after
      // an operand of any sort; what ends an expression is none of theirs.
      lx.PeekItem();
      if (!endsOperand(lx)) conditionalAfter(G, evalLevels(G, kJoinLevel, high, kUnread));
    }
  }
  --nesting_;
  return ok;
}

// The rest of intExpression from a number or a name, the current item.
[[gnu::always_inline]] inline bool Evaluator::intFromPrimary(int32_t& V, TExpRes& G) {
  Lexer& lx = asm_.lexer;
  bool ok;
  if (lx.Item == I_Integer) {
    V = lx.INumVal;
    lx.NextItem();
    ok = true;
  } else {
    ok = intName(V, G);
  }
  lx.PeekItem();
  if (endsOperand(lx)) return ok;
  if (ok) return intAfterOperand(V, G);
  expressionAfterOperand(G);
  return false;
}

// expressionAfterOperand for an integer first operand.
[[gnu::always_inline]] inline bool Evaluator::intAfterOperand(int32_t& V, TExpRes& G) {
  const bool high = logicHighPriority();
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (isSingleChar(lx, '[')) [[unlikely]] {
    G.setInteger(V);
    indexLoop(G);
    if (!integerIn(G, V)) {
      conditionalAfter(G, evalLevels(G, kJoinLevel, high, kUnread));
      return false;
    }
  }
  return intLevelsThenConditional(V, G, high);
}

[[gnu::always_inline]] inline bool Evaluator::intLevelsThenConditional(int32_t& V, TExpRes& G,
                                                                       bool High) {
  return intConditionalAfter(V, G, intLevels(V, G, kJoinLevel, High, kUnread, kLevel7));
}

// The end of intLevelsThenConditional from what the levels returned.
[[gnu::always_inline]] inline bool Evaluator::intConditionalAfter(int32_t& V, TExpRes& G,
                                                                  int next) {
  if (next & kSpilled) [[unlikely]] {
    conditionalAfter(G, next & ~kSpilled);
    return false;
  }
  if (next == kUnread) {
    Lexer& lx = asm_.lexer;
    lx.PeekItem();
    next = binaryOperatorAt(lx);
  }
  if (next != kCondition) [[likely]]
    return true;
  G.setInteger(V);
  evalConditionalTail(G);
  return false;
}

[[gnu::always_inline]] inline bool Evaluator::intOperand(int32_t& V, TExpRes& G) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  bool ok;
  if (lx.Item == I_Integer) {
    V = lx.INumVal;
    lx.NextItem();
    ok = true;
  } else if (lx.Item == I_Ident) {
    ok = intName(V, G);
  } else if (isSingleChar(lx, '(')) {
    ok = intParenthesised(V, G);
  } else {
    evalUnary(G);
    return integerIn(G, V);
  }
  if (ok) return intOperandTail(V, G);
  indexTail(G);
  return integerIn(G, V);
}

// The end of intOperand after an integer operand V.
[[gnu::always_inline]] inline bool Evaluator::intOperandTail(int32_t& V, TExpRes& G) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!isSingleChar(lx, '[')) [[likely]]
    return true;
  G.setInteger(V);
  indexLoop(G);
  return integerIn(G, V);
}

// evalSymbol with the name current.
[[gnu::always_inline]] inline bool Evaluator::intName(int32_t& V, TExpRes& G) {
  Lexer& lx = asm_.lexer;
  if (userFrameOpen(asm_)) [[unlikely]] {
    evalSymbolRead(G);
    return integerIn(G, V);
  }
  SymbolName name;
  name.append(lx.ITxt);
  lx.NextItem();
  lx.PeekItem();
  if (isSingleChar(lx, '.')) [[unlikely]] {
    dottedSymbol(name, G);
    return integerIn(G, V);
  }
  TRec* rec = findSymbolInScope(asm_, name.view());
  if (rec && rec->Mode == T_Addr) [[likely]] {
    V = rec->Val.Int();
    return true;
  }
  if (!rec || rec->Mode == T_Undef) {
    undefinedSymbol(name.view(), true);
    V = 0;
    return true;
  }
  G.setInteger(0);
  valueOfSymbol(rec, name.view(), true, G);
  return integerIn(G, V);
}

// evalParenthesised with the "(" current.
bool Evaluator::intParenthesised(int32_t& V, TExpRes& G) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // "("
  const int32_t outerDepth = lx.ParenDepth;
  lx.ParenDepth = outerDepth + 1;
  const bool ok = intExpression(V, G);
  lx.PeekItem();  // still inside: line ends before ")" are skipped
  lx.ParenDepth = outerDepth;
  if (!lx.AtChar(")")) {
    asm_.report.ReportError(Syntax_Error);
    return ok;
  }
  lx.NextItem();
  return ok;
}

// evalLevels with an integer left operand L; what it returns, marked with
// kSpilled when the value went on the general way and is in G. Ceiling is
// the frame's ceiling when it takes over from a step already made.
int Evaluator::intLevels(int32_t& L, TExpRes& G, int MinLevel, bool High, int Next, int Ceiling) {
  Lexer& lx = asm_.lexer;
  const uint8_t* levelOf = kLevelOf[High ? 1 : 0];
  for (;;) {
    if (Next == kUnread) {
      if (MinLevel > Ceiling) return kUnread;
      lx.PeekItem();
      Next = binaryOperatorAt(lx);
    }
    const int op = Next;
    const int level = levelOf[op];
    if (level < MinLevel || level > Ceiling) return op;
    lx.NextItem();
    const bool high = level == kLevel7 ? High : logicHighPriority();
    int32_t r;
    if (!intOperand(r, G)) [[unlikely]]
      return spillLevels(L, G, op, MinLevel, Ceiling, High, high, kUnread, true);
    Next = intStep(L, r, G, op, level, MinLevel, Ceiling, High, high);
    if (Next & kSpilled) [[unlikely]]
      return Next;
  }
}

// One step of intLevels once the right operand R of Op (at Level) is read,
// the item after it current: the tighter levels applied to R, then Op to L.
// What it gives is the item it looked at last (kUnread for none), marked
// with kSpilled when the value went on the general way.
[[gnu::always_inline]] inline int Evaluator::intStep(int32_t& L, int32_t R, TExpRes& G, int Op,
                                                     int Level, int MinLevel, int& Ceiling,
                                                     bool High, bool high) {
  int next = kUnread;
  if (Level != kLevel7) {
    Lexer& lx = asm_.lexer;
    lx.PeekItem();
    next = binaryOperatorAt(lx);
    if (kLevelOf[high ? 1 : 0][next] > Level) {
      next = intLevels(R, G, Level + 1, high, next, kLevel7);
      if (next & kSpilled) [[unlikely]]
        return spillLevels(L, G, Op, MinLevel, Ceiling, High, high, next & ~kSpilled, false);
    }
  }
  Ceiling = Level;
  if ((Op == kDiv || Op == kRem) && R == 0) [[unlikely]] {
    asm_.report.ReportError(kDivideByZero);
    return kUnread;  // the message may have moved the reader on
  }
  if (Op == kDiv) {
    L = wrapDiv(L, R);
  } else if (Op == kRem) {
    L = wrapRem(L, R);
  } else {
    L = integerResult(Op, L, R);
  }
  return next;
}

// EvalExpression's way on from a first operand that is an integer and that
// something follows. Mostly that is one operator and a number that ends the
// expression ("blk0 + 4", "COUNT % 5"): those are read here as intLevels
// reads them, with no frame of the levels or typed result for the rare ways.
[[gnu::noinline]] int32_t Evaluator::integerAfterInteger(int32_t v) {
  if (!integerWay) {
    TExpRes R;
    R.setInteger(v);
    return integerAfterOperand(R);
  }
  Lexer& lx = asm_.lexer;
  // The layout is read and the item looked at where intAfterOperand does;
  // a "[" after the operand, rare, indexes it there.
  const bool high = logicHighPriority();
  lx.PeekItem();
  if (isSingleChar(lx, '[')) [[unlikely]]
    return integerAfterOperator(v, kUnread, 0, high, false, 0);
  const int op = binaryOperatorAt(lx);
  const int level = kLevelOf[high ? 1 : 0][op];
  if (level < kJoinLevel) [[unlikely]]
    return integerAfterOperator(v, op, 0, high, false, 0);
  lx.NextItem();
  lx.PeekItem();
  if (lx.Item != I_Integer) return integerAfterOperator(v, op, level, high, false, 0);
  const int32_t r = lx.INumVal;
  lx.NextItem();
  lx.PeekItem();
  if (!endsOperand(lx) || ((op == kDiv || op == kRem) && r == 0)) [[unlikely]]
    return integerAfterOperator(v, op, level, high, true, r);
  --nesting_;
  if (op == kDiv) return wrapDiv(v, r);
  if (op == kRem) return wrapRem(v, r);
  return integerResult(op, v, r);
}

// intLevels' loop on after its first step, the way intLevels takes it, but
// with no frame of its own when the next item ends the expression, as
// mostly it does.
[[gnu::always_inline]] inline int Evaluator::levelsAfterStep(int32_t& V, TExpRes& G, bool high,
                                                             int next, int ceiling) {
  if (next == kUnread) {
    Lexer& lx = asm_.lexer;
    lx.PeekItem();
    next = binaryOperatorAt(lx);
  }
  if (kLevelOf[high ? 1 : 0][next] < kJoinLevel) return next;
  return intLevels(V, G, kJoinLevel, high, next, ceiling);
}

// The rest of integerAfterInteger's reading. With Level 0 nothing has been
// consumed after the first operand V and Op is what the current item is
// (kUnread for a "["); otherwise Op has been consumed and its right operand
// is still to be read, or when Read is the number R, the item after it
// current.
[[gnu::noinline]] int32_t Evaluator::integerAfterOperator(int32_t V, int Op, int Level, bool high,
                                                          bool Read, int32_t R) {
  TExpRes G;
  bool ok;
  if (Level == 0) {
    ok = Op == kUnread ? intAfterOperand(V, G) : intConditionalAfter(V, G, Op);
  } else {
    int ceiling = kLevel7;
    int next;
    if (Read ? intOperandTail(R, G) : intOperand(R, G)) {
      next = intStep(V, R, G, Op, Level, kJoinLevel, ceiling, high, high);
      if (!(next & kSpilled)) next = levelsAfterStep(V, G, high, next, ceiling);
    } else {
      next = spillLevels(V, G, Op, kJoinLevel, ceiling, high, high, kUnread, true);
    }
    ok = intConditionalAfter(V, G, next);
  }
  --nesting_;
  return ok ? V : integerOf(G);
}

// The rest of an intLevels frame the general way, from the point where its
// right operand, in G, was found to be no integer: before the levels above
// the operator when Above, after them otherwise.
[[gnu::noinline]] int Evaluator::spillLevels(int32_t L, TExpRes& G, int Op, int MinLevel,
                                             int Ceiling, bool High, bool high, int Next,
                                             bool Above) {
  TExpRes R = std::move(G);
  const int level = kLevelOf[High ? 1 : 0][Op];
  if (Above && level != kLevel7) Next = levelsAbove(R, level, high);
  G.setInteger(L);
  Next = applyStep(Op, level, G, R, Ceiling, Next);
  return levelsFrom(G, MinLevel, Ceiling, High, Next) | kSpilled;
}

void Evaluator::evalConditionalTail(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // "?"
  if (R.Sort != erInteger) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // Both branches are read in full, so their side effects always happen.
  const bool cond = R.Int != 0;
  TExpRes scratch;
  EvalExpression(cond ? R : scratch);
  lx.PeekItem();
  if (!isSingleChar(lx, ':')) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
  EvalExpression(cond ? scratch : R);
}

void Evaluator::evalUnary(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  enum { kNone, kNeg, kPlus, kInv, kNot } op = kNone;
  if (lx.Item == I_Char) {
    if (lx.ITxt.size() == 1) {
      const char c = lx.ITxt[0];
      op = c == '-' ? kNeg : c == '+' ? kPlus : c == '!' ? kNot : kNone;
    }
  } else if (lx.Item == I_TokenN) {
    op = lx.ITokVal == tINV ? kInv : lx.ITokVal == tNOT ? kNot : kNone;
  }
  if (op == kNone) {
    evalIndexing(R);
    return;
  }
  lx.NextItem();
  if (nesting_ >= kMaxNesting) {
    asm_.report.ReportError(kNestingLimit);
    R = TExpRes::integer(0);
    return;
  }
  ++nesting_;
  evalUnary(R);
  --nesting_;
  bool ok = true;
  switch (op) {
    case kNeg:
      if (R.Sort == erInteger)
        R.Int = wrapSub(0, R.Int);
      else if (R.Sort == erFloat)
        R.Float = -R.Float;
      else if (isChar(R))
        setInt(R, -charCode(R));
      else
        ok = false;
      break;
    case kPlus:
      if (isChar(R))
        setInt(R, charCode(R));
      else
        ok = R.Sort == erInteger || R.Sort == erFloat;
      break;
    case kInv:
      if (R.Sort == erInteger)
        R.Int = ~R.Int;
      else
        ok = false;
      break;
    case kNot:
      if (R.Sort == erInteger)
        setInt(R, R.Int == 0 ? 1 : 0);
      else if (R.Sort == erFloat)
        setInt(R, R.Float == 0 ? 1 : 0);
      else
        ok = false;
      break;
    case kNone:
      break;
  }
  if (!ok) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalIndexing(TExpRes& R) {
  primaryAtItem(R);
  indexTail(R);
}

// EvalPrimary with the current item read already; a number and a name, the
// most common primaries, are taken here as EvalPrimary takes them. A name
// goes to evalSymbol straight away: it sets all of R on each of its ways, so
// EvalPrimary's start from integer 0 is not needed for it.
void Evaluator::primaryAtItem(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  if (lx.Item == I_Integer) {
    R.setInteger(lx.INumVal);
    lx.NextItem();
    return;
  }
  if (lx.Item == I_Ident) {
    evalSymbol(R);
    return;
  }
  EvalPrimary(R);
}

// Every operand passes here; the indexing itself is rare, and kept apart so
// that its frame is not paid for every operand.
void Evaluator::indexTail(TExpRes& R) {
  if (R.Sort == erError) return;
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (isSingleChar(lx, '[')) indexLoop(R);
}

[[gnu::noinline]] void Evaluator::indexLoop(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  for (;;) {
    lx.NextItem();  // "["
    const int32_t a = evalIntegerPlain();
    if (R.Sort == erString) {
      int32_t b = a;
      lx.PeekItem();
      if (lx.AtRange()) {
        lx.NextItem();
        b = evalIntegerPlain();
      }
      // Positions become 1-based; a start before the first counts as the
      // first without shortening the slice, which is then cut at the end.
      const bool fromZero =
          asm_.options.qoStringIndexFromZero && *asm_.options.qoStringIndexFromZero != 0;
      int64_t start = static_cast<int64_t>(a) + (fromZero ? 1 : 0);
      const int64_t count = static_cast<int64_t>(b) - a + 1;
      const auto len = static_cast<int64_t>(R.Str.size());
      if (start < 1) start = 1;
      std::string part;
      if (count > 0 && start <= len)
        part = R.Str.substr(static_cast<size_t>(start - 1),
                            static_cast<size_t>(std::min(count, len - start + 1)));
      R.Str = std::move(part);
    } else {
      uint8_t bytes[4];
      if (R.Sort == erInteger) {
        const auto v = static_cast<uint32_t>(R.Int);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
      } else {
        const float f = toSingle(R.Float);
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
      }
      // Bytes the value does not hold read as 0.
      setInt(R, (a >= 0 && a < 4) ? bytes[a] : 0);
    }
    lx.PeekItem();
    if (!isSingleChar(lx, ']')) {
      asm_.report.ReportError(Syntax_Error);
      return;
    }
    lx.NextItem();
    if (R.Sort == erError) return;
    lx.PeekItem();
    if (!isSingleChar(lx, '[')) return;
  }
}

}  // namespace tarn
