#include "assembler/Evaluator.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

namespace {

constexpr int kTypeMismatch = 221;
constexpr int kIntegerExpected = 202;
constexpr int kDivideByZero = 218;
constexpr int kNestingLimit = 212;
constexpr int kLevelError = 219;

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

void Evaluator::EvalExpression(TExpRes& R) {
  R.setInteger(0);
  if (nesting_ >= kMaxNesting) {
    asm_.report.ReportError(kNestingLimit);
    return;
  }
  ++nesting_;
  // Most operands are one number or one name, followed by what ends an
  // expression. The descent through every operator level (a dozen calls,
  // each testing the item after the operand for its operators) is taken
  // only when an operator follows: the operand read first is then handed to
  // the descent as its first primary.
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item == I_Integer || lx.Item == I_Ident) {
    EvalPrimary(R);
    lx.PeekItem();
    if (endsOperand(lx)) {
      --nesting_;
      return;
    }
    seed_ = std::move(R);
    seeded_ = true;
  }
  evalConditional(R);
  --nesting_;
}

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

int32_t Evaluator::EvalInteger() {
  TExpRes R;
  EvalWithDataLabel(R);
  return integerOf(R);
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

void Evaluator::EvalWithDataLabel(TExpRes& R) {
  DataLabelName.clear();
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.AtChar("[")) {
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
        R = TExpRes::integer(0);
        return;
      }
      prefix = level < kProcStackSize
                   ? asm_.AnonProcStack[static_cast<size_t>(level)].PreviousPrefix
                   : lx.ProcPrefix;
    }
    if (lx.Item != I_Ident) {
      asm_.report.ReportError(Syntax_Error);
      R = TExpRes::integer(0);
      return;
    }
    std::string name = prefix + lx.ITxt;
    lx.NextItem();
    lx.PeekItem();
    if (!lx.AtChar("]")) {
      asm_.report.ReportError(Syntax_Error);
      R = TExpRes::integer(0);
      return;
    }
    lx.NextItem();
    DataLabelName = std::move(name);
  }
  EvalExpression(R);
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

void Evaluator::evalConditional(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  evalJoin(R);
  lx.PeekItem();
  if (!lx.AtChar("?")) return;
  lx.NextItem();
  if (R.Sort != erInteger) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // Both branches are read in full, so their side effects always happen.
  const bool cond = R.Int != 0;
  TExpRes scratch;
  EvalExpression(cond ? R : scratch);
  lx.PeekItem();
  if (!lx.AtChar(":")) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
  EvalExpression(cond ? scratch : R);
}

void Evaluator::evalJoin(TExpRes& L) {
  Lexer& lx = asm_.lexer;
  evalLevel3(L);
  bool mismatch = false;
  for (;;) {
    if (L.Sort != erInteger) break;
    lx.PeekItem();
    if (!lx.AtChar("!")) break;
    lx.NextItem();
    TExpRes R;
    evalLevel3(R);
    const int32_t shifted = wrapShl(L.Int, 8);
    if (isIntOrChar(R)) {
      L.Int = wrapAdd(shifted, intOrCode(R));
    } else if (R.Sort == erFloat) {
      setFloat(L, shifted + R.Float);
    } else {
      mismatch = true;
      break;
    }
  }
  if (mismatch) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalLevel3(TExpRes& L) {
  if (logicHighPriority())
    evalComparison(L, &Evaluator::evalAdditive);
  else
    evalBitwise(L, &Evaluator::evalAdditive, false);
}

void Evaluator::evalLevel7(TExpRes& L) {
  if (logicHighPriority())
    evalBitwise(L, &Evaluator::evalUnary, true);
  else
    evalComparison(L, &Evaluator::evalUnary);
}

void Evaluator::evalComparison(TExpRes& L, Level operand) {
  Lexer& lx = asm_.lexer;
  (this->*operand)(L);
  bool mismatch = false;
  for (;;) {
    lx.PeekItem();
    if (lx.Item != I_Char) break;
    enum { kEq, kNe, kGt, kLt, kGe, kLe } op;
    const std::string& t = lx.ITxt;
    // Every operand of every expression ends here: most items that follow
    // one (",", ")") start no comparison, and are let through at one test.
    if (t.empty() || (t[0] != '=' && t[0] != '<' && t[0] != '>' && t[0] != '!')) break;
    if (t == "=" || t == "==")
      op = kEq;
    else if (t == "<>" || t == "!=")
      op = kNe;
    else if (t == ">")
      op = kGt;
    else if (t == "<")
      op = kLt;
    else if (t == ">=")
      op = kGe;
    else if (t == "<=")
      op = kLe;
    else
      break;
    lx.NextItem();
    TExpRes R;
    (this->*operand)(R);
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
        continue;
      }
      cmp = L.Float < R.Float ? -1 : (L.Float > R.Float ? 1 : 0);
    } else if (L.Sort == erString && R.Sort == erString) {
      cmp = compareNoCase(L.Str, R.Str);
    } else {
      mismatch = true;
      break;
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
      case kLe:
        res = cmp <= 0;
        break;
    }
    L = TExpRes::integer(res ? 1 : 0);
  }
  if (mismatch) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalBitwise(TExpRes& L, Level operand, bool bAtIsOr) {
  Lexer& lx = asm_.lexer;
  (this->*operand)(L);
  bool mismatch = false;
  for (;;) {
    if (L.Sort == erFloat) break;  // not an operator after a float
    lx.PeekItem();
    enum { kAnd, kOr, kXor } op;
    if (lx.AtToken(tAND) || lx.AtChar("&"))
      op = kAnd;
    else if (lx.AtToken(tOR) || lx.AtChar("|") ||
             (bAtIsOr && L.Sort == erInteger && lx.AtChar("@")))
      op = kOr;
    else if (lx.AtToken(tXOR) || lx.AtChar("^"))
      op = kXor;
    else
      break;
    lx.NextItem();
    TExpRes R;
    (this->*operand)(R);
    if (!(L.Sort == erInteger || isChar(L)) || !isIntOrChar(R)) {
      mismatch = true;
      break;
    }
    const int32_t l = intOrCode(L), r = intOrCode(R);
    setInt(L, op == kAnd ? (l & r) : op == kOr ? (l | r) : (l ^ r));
  }
  if (mismatch) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalAdditive(TExpRes& L) {
  Lexer& lx = asm_.lexer;
  evalMultiplicative(L);
  bool mismatch = false;
  for (;;) {
    lx.PeekItem();
    bool plus;
    if (lx.AtChar("+"))
      plus = true;
    else if (lx.AtChar("-"))
      plus = false;
    else
      break;
    lx.NextItem();
    TExpRes R;
    evalMultiplicative(R);
    if (!applyAdditive(plus, L, R)) {
      mismatch = true;
      break;
    }
  }
  if (mismatch) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalMultiplicative(TExpRes& L) {
  Lexer& lx = asm_.lexer;
  evalShift(L);
  bool mismatch = false;
  for (;;) {
    lx.PeekItem();
    enum { kMul, kDiv, kRem } op;
    if (lx.AtChar("*"))
      op = kMul;
    else if (lx.AtChar("/"))
      op = kDiv;
    else if (lx.AtChar("%") || lx.AtToken(tMOD))
      op = kRem;
    else
      break;
    // Division is no operator after a string, remainder only after an integer.
    if (op == kDiv && L.Sort == erString) break;
    if (op == kRem && (L.Sort == erString || L.Sort == erFloat)) break;
    lx.NextItem();
    TExpRes R;
    evalShift(R);
    if (op == kMul) {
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
        mismatch = true;
        break;
      }
      continue;
    }
    if (op == kRem && R.Sort == erString && !isChar(R)) {
      mismatch = true;
      break;
    }
    const bool intRight = isIntOrChar(R);
    const bool fltRight = R.Sort == erFloat && op == kDiv;
    if ((L.Sort != erInteger && L.Sort != erFloat) || !(intRight || fltRight)) {
      mismatch = true;
      break;
    }
    if (isZero(R)) {
      asm_.report.ReportError(kDivideByZero);
      // The quotient is not computed; an integer divided by a float zero
      // still takes the float's sort.
      if (L.Sort == erInteger && fltRight) setFloat(L, L.Int);
      continue;
    }
    if (L.Sort == erInteger && intRight) {
      const int32_t r = intOrCode(R);
      L.Int = op == kDiv ? wrapDiv(L.Int, r) : wrapRem(L.Int, r);
    } else {
      setFloat(L, asFloat(L) / asFloat(R));
    }
  }
  if (mismatch) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalShift(TExpRes& L) {
  Lexer& lx = asm_.lexer;
  evalLevel7(L);
  bool mismatch = false;
  for (;;) {
    if (L.Sort != erInteger && L.Sort != erError) break;  // no operator after these
    lx.PeekItem();
    bool left;
    if (lx.AtChar("<<") || lx.AtToken(tSHL))
      left = true;
    else if (lx.AtChar(">>") || lx.AtToken(tSHR))
      left = false;
    else
      break;
    lx.NextItem();
    TExpRes R;
    evalLevel7(R);
    int32_t count;
    if (isIntOrChar(R))
      count = intOrCode(R);
    else if (R.Sort == erFloat)
      count = wrapInt64(roundToInt64(R.Float));
    else
      count = -1, mismatch = true;
    if (mismatch || L.Sort != erInteger) {
      mismatch = true;
      break;
    }
    L.Int = left ? wrapShl(L.Int, count) : wrapShr(L.Int, count);
  }
  if (mismatch) asm_.report.ReportError(kTypeMismatch);
}

void Evaluator::evalUnary(TExpRes& R) {
  if (seeded_) {  // the operand is read already: no unary operator before it
    evalIndexing(R);
    return;
  }
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  enum { kNone, kNeg, kPlus, kInv, kNot } op = kNone;
  if (lx.AtChar("-"))
    op = kNeg;
  else if (lx.AtChar("+"))
    op = kPlus;
  else if (lx.AtToken(tINV))
    op = kInv;
  else if (lx.AtToken(tNOT) || lx.AtChar("!"))
    op = kNot;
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
  Lexer& lx = asm_.lexer;
  EvalPrimary(R);
  for (;;) {
    if (R.Sort == erError) return;
    lx.PeekItem();
    if (!lx.AtChar("[")) return;
    lx.NextItem();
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
    if (!lx.AtChar("]")) {
      asm_.report.ReportError(Syntax_Error);
      return;
    }
    lx.NextItem();
  }
}

}  // namespace tarn
