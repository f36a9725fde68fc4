#include "disasm/ExprEval.h"

#include <cctype>
#include <limits>

namespace tarn {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool continuesIdent(char c) {
  return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '%';
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool sameNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (upper(a[i]) != b[i]) return false;
  return i == a.size() && !b[i];
}

// Arithmetic wraps at 64 bits, as the machine word does.
int64_t wrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

}  // namespace

TIntEval::TIntEval() : FSymbolNames(kMaxSymbols + 1), FSymbolValues(kMaxSymbols + 1, 0) {
  SetExpr("");
}

void TIntEval::AddSymbol(const std::string& Name, int64_t i64Value) {
  if (FnSymbols >= kMaxSymbols) return;
  FSymbolNames[static_cast<std::size_t>(FnSymbols)] = Name;
  FSymbolValues[static_cast<std::size_t>(FnSymbols)] = i64Value;
  ++FnSymbols;
}

bool TIntEval::LookupSymbol(const std::string& Name, int64_t& Result) const {
  for (int32_t i = 0; i < FnSymbols; ++i) {
    if (FSymbolNames[static_cast<std::size_t>(i)] == Name) {
      Result = FSymbolValues[static_cast<std::size_t>(i)];
      return true;
    }
  }
  return false;
}

void TIntEval::SetExpr(const std::string& Text) {
  FExpr = Text;
  FIndex = 1;
  FPreviousIndex = 1;
  FLength = static_cast<int32_t>(FExpr.size());
  FSValid = false;
  LookItem();
}

void TIntEval::SetDefRadix(int32_t Radix) {
  FDefRadix = Radix;
  FSValid = false;
  FIndex = FPreviousIndex;
  LookItem();
}

void TIntEval::SetIndex(int32_t Position) {
  FIndex = Position < 1 ? 1 : Position;
  FSValid = false;
  LookItem();
}

std::string TIntEval::GetRemainingStr() const {
  if (FPreviousIndex < 1 || FPreviousIndex > FLength) return {};
  return FExpr.substr(static_cast<std::size_t>(FPreviousIndex) - 1);
}

void TIntEval::SkipSpace() {
  FITxt.clear();
  while (FIndex <= FLength && (at(FIndex) == ' ' || at(FIndex) == '\t')) {
    if (FReportSpacesF) {
      FITxt = std::string(1, at(FIndex));
      FItem = eiChar;
      ++FIndex;
      return;
    }
    ++FIndex;
  }
  if (FIndex > FLength) FItem = eiEOL;
}

void TIntEval::LookItem() {
  if (FSValid) return;
  SkipSpace();
  NextItem();
  FSValid = true;
}

void TIntEval::GetItem() {
  if (!FSValid) NextItem();
  FSValid = false;
}

void TIntEval::SkipComma() {
  GetItem();
  if (!isChar(",")) FError = 201;
}
void TIntEval::SkipColon() {
  GetItem();
  if (!isChar(":")) FError = 201;
}
void TIntEval::SkipHash() {
  GetItem();
  if (!isChar("#")) FError = 201;
}
void TIntEval::SkipCommaIfPresent() {
  LookItem();
  if (isChar(",")) GetItem();
}

void TIntEval::scanHex() {
  FItem = eiInteger;
  FITxt = "$";
  if (FIndex > FLength || !isHexDigit(at(FIndex))) {
    FItem = eiUnknown;
    return;
  }
  while (FIndex <= FLength && isHexDigit(at(FIndex))) FITxt += upper(at(FIndex++));
}

void TIntEval::scanDecimal() {
  FItem = eiInteger;
  if (FIndex > FLength) {
    // "$" closing the text: nothing follows, which reads as 0 in radix 16.
    if (FDefRadix != 16) FItem = eiUnknown;
    return;
  }
  const char first = at(FIndex++);
  if (first != ' ') FITxt += first;
  while (FIndex <= FLength && isDigit(at(FIndex))) FITxt += at(FIndex++);
}

void TIntEval::scanLiteral(char Quote, TEvalItem Kind) {
  ++FIndex;
  for (;;) {
    if (FIndex > FLength) {
      // Unclosed: an item no expression accepts, so an evaluation meeting it fails.
      FError = 203;
      FItem = eiUnknown;
      return;
    }
    const char c = at(FIndex);
    if (c == Quote) {
      if (FIndex + 1 <= FLength && at(FIndex + 1) == Quote) {
        FITxt += Quote;
        FIndex += 2;
        continue;
      }
      ++FIndex;
      FItem = Kind;
      return;
    }
    FITxt += c;
    ++FIndex;
  }
}

void TIntEval::NextItem() {
  FITxt.clear();
  FPreviousIndex = FIndex;
  for (;;) {
    if (FIndex > FLength) {
      FItem = eiEOL;
      return;
    }
    const char c = at(FIndex);
    if (c == '\'') {
      FITxt = "'";
      scanLiteral('\'', eiInteger);
      return;
    }
    if (c == '"') {
      scanLiteral('"', eiString);
      return;
    }
    if (c == ' ' || c == '\t') {
      ++FIndex;
      if (FReportSpacesF) {
        FItem = eiChar;
        FITxt = std::string(1, c);
        return;
      }
      FPreviousIndex = FIndex;
      continue;
    }
    if (c == '$') {
      ++FIndex;
      if (FDefRadix == 16)
        scanDecimal();
      else
        scanHex();
      return;
    }
    if (c == '%') {
      FITxt = "%";
      ++FIndex;
      if (FIndex > FLength || (at(FIndex) != '0' && at(FIndex) != '1' && at(FIndex) != ' ')) {
        FItem = eiUnknown;
        return;
      }
      while (FIndex <= FLength && (at(FIndex) == '0' || at(FIndex) == '1' || at(FIndex) == ' ')) {
        if (at(FIndex) != ' ') FITxt += at(FIndex);
        ++FIndex;
      }
      FItem = eiInteger;
      return;
    }
    if (isDigit(c)) {
      if (FDefRadix == 16)
        scanHex();
      else
        scanDecimal();
      return;
    }
    if (c == ';') {
      FIndex = FLength + 1;
      FItem = eiEOL;
      return;
    }
    if (isLetter(c) || c == '_') {
      if (FDefRadix == 16) {
        int32_t end = FIndex;
        while (end <= FLength && isHexDigit(at(end))) ++end;
        if (end > FIndex && (end > FLength || !continuesIdent(at(end)))) {
          scanHex();
          return;
        }
      }
      while (FIndex <= FLength && continuesIdent(at(FIndex))) FITxt += at(FIndex++);
      FItem = eiIdent;
      return;
    }
    FItem = eiChar;
    FITxt = std::string(1, c);
    ++FIndex;
    if (FIndex <= FLength) {
      const char n = at(FIndex);
      if ((c == '(' && n == '*') || (c == '*' && n == ')') ||
          (c == '<' && (n == '=' || n == '>')) || (c == '>' && n == '=')) {
        FITxt += n;
        ++FIndex;
      }
    }
    return;
  }
}

int64_t TIntEval::ItemToInt64() const {
  enum { Dec, Hex, Bin, Chr } mode = Dec;
  uint64_t v = 0;
  for (const char raw : FITxt) {
    if (mode == Chr) {
      v = v * 256 + static_cast<uint8_t>(raw);
      continue;
    }
    const char c = upper(raw);
    if (c == '$') {
      mode = Hex;
    } else if (c == '%') {
      mode = Bin;
    } else if (c == '\'') {
      mode = Chr;
    } else if (isDigit(c)) {
      const uint64_t d = static_cast<uint64_t>(c - '0');
      v = mode == Hex ? v * 16 + d : mode == Bin ? v * 2 + d : v * 10 + d;
    } else if (c >= 'A' && c <= 'F' && mode == Hex) {
      v = v * 16 + static_cast<uint64_t>(c - 'A' + 10);
    }
  }
  return static_cast<int64_t>(v);
}

bool TIntEval::Evaluate() {
  FError = 0;
  const int64_t v = Get_IntExpr();
  Val64 = v;
  Value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  return FError == 0;
}

int64_t TIntEval::Get_IntExpr() {
  int64_t v = Get_IntSum();
  for (;;) {
    LookItem();
    if (FItem != eiChar) return v;
    const std::string op = FITxt;
    if (op != "=" && op != "<>" && op != ">" && op != "<" && op != ">=" && op != "<=") return v;
    GetItem();
    const int64_t r = Get_IntSum();
    bool t = false;
    if (op == "=")
      t = v == r;
    else if (op == "<>")
      t = v != r;
    else if (op == ">")
      t = v > r;
    else if (op == "<")
      t = v < r;
    else if (op == ">=")
      t = v >= r;
    else
      t = v <= r;
    v = t ? -1 : 0;
  }
}

int64_t TIntEval::Get_IntSum() {
  int64_t v = Get_IntTerm();
  for (;;) {
    LookItem();
    if (isChar("+")) {
      GetItem();
      v = wrapAdd(v, Get_IntTerm());
    } else if (isChar("-")) {
      GetItem();
      v = wrapSub(v, Get_IntTerm());
    } else {
      return v;
    }
  }
}

int64_t TIntEval::Get_IntTerm() {
  int64_t v = Get_IntLogic();
  for (;;) {
    LookItem();
    if (isChar("*")) {
      GetItem();
      v = wrapMul(v, Get_IntLogic());
    } else if (isChar("/")) {
      GetItem();
      const int64_t r = Get_IntLogic();
      if (r == 0)
        v = kDivideByZero;
      else if (!(r == -1 && v == std::numeric_limits<int64_t>::min()))
        v = v / r;  // the most negative value over -1 stays itself
    } else {
      return v;
    }
  }
}

int64_t TIntEval::Get_IntLogic() {
  int64_t v = Get_IntUnary();
  for (;;) {
    LookItem();
    if (FItem != eiIdent) return v;
    int op = 0;
    if (sameNoCase(FITxt, "AND"))
      op = 1;
    else if (sameNoCase(FITxt, "OR"))
      op = 2;
    else if (sameNoCase(FITxt, "XOR"))
      op = 3;
    else
      return v;
    GetItem();
    const int64_t r = Get_IntUnary();
    v = op == 1 ? (v & r) : op == 2 ? (v | r) : (v ^ r);
  }
}

int64_t TIntEval::Get_IntUnary() {
  LookItem();
  if (isChar("-")) {
    GetItem();
    return wrapSub(0, Get_IntUnary());
  }
  if (isChar("+")) {
    GetItem();
    return Get_IntUnary();
  }
  return Get_IntFactor();
}

int64_t TIntEval::Get_IntFactor() {
  LookItem();
  switch (FItem) {
    case eiIdent: {
      GetItem();
      int64_t v = 0;
      if (!LookupSymbol(FITxt, v)) {
        FError = 201;
        return 0;
      }
      return v;
    }
    case eiInteger:
      GetItem();
      return ItemToInt64();
    default:
      break;
  }
  if (isChar("(")) {
    GetItem();
    const int64_t v = Get_IntExpr();
    GetItem();
    if (!isChar(")")) FError = 201;
    return v;
  }
  FError = 201;
  return 0;
}

std::string TIntEval::ShowItem() const {
  switch (FItem) {
    case eiNull:
      return "Null";
    case eiEOL:
      return "EOL";
    case eiIdent:
      return "Ident{" + FITxt + "}";
    case eiChar:
      return "Char {" + FITxt + "}";
    case eiInteger:
      return "Integer {" + FITxt + "}";
    case eiString:
      return "String {" + FITxt + "}";
    case eiUnknown:
      return "Unknown";
    default:
      return "WTF ?";
  }
}

}  // namespace tarn
