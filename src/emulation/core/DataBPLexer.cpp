#include "emulation/core/DataBPLexer.h"

#include <charconv>

#include "window/Memo.h"

namespace tarn {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isIdentChar(char c) {
  return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '%';
}

// "^^" is the language's exclusive-or of truth values; read as one item it
// cannot be mistaken for two bitwise operators.
constexpr const char* kPairs[] = {"<=", "<>", ">=", "&&", "<<", ">>", "*/",
                                  "!=", "..", "==", ":=", "::", "||", "^^"};

}  // namespace

void DataBPLexer::LexStart(const Memo& source, const DataBPLexOptions& options) {
  source_ = &source;
  options_ = options;
  ITxt.clear();
  lTxt.assign(1, '\0');
  Line = 0;
  LPos = 1;
  LEnd = 0;
  Item = I_Null;
  INumVal = 0;
  SValid = false;
  LexNextItem();
}

void DataBPLexer::LexPeekItem() {
  do {
    if (!SValid) {
      readItem();
      SValid = Item != I_EOL;
    }
  } while (Item == I_EOL);
}

void DataBPLexer::LexNextItem() {
  if (!SValid) readItem();
  SValid = false;
}

void DataBPLexer::LexDumpItem(Memo& report) const {
  switch (Item) {
    case I_Null:
      report.add("Null");
      break;
    case I_EOL:
      report.add("EOL");
      break;
    case I_TokenN:
      report.add("Token {" + ITxt + "}");
      break;
    case I_Ident:
      report.add("Ident {" + ITxt + "}");
      break;
    case I_Char:
      report.add("Char {" + ITxt + "}");
      break;
    case I_Integer:
      report.add("Integer {" + ITxt + "}");
      break;
    case I_Float:
      report.add("Float {" + ITxt + "}");
      break;
    case I_Unknown:
      report.add("Unknown {" + ITxt + "}");
      break;
    case I_String:
      report.add("String \"" + ITxt + "\"");
      break;
    default:
      report.add("WTF ?");
      break;
  }
}

bool DataBPLexer::loadNextLine() {
  if (!source_) return false;
  while (static_cast<std::size_t>(Line) < source_->count()) {
    const std::string& text = source_->line(static_cast<std::size_t>(Line++));
    if (text.empty()) continue;
    lTxt.assign(text);
    lTxt += '\0';
    LEnd = static_cast<int32_t>(text.size());
    LPos = 1;
    return true;
  }
  return false;
}

void DataBPLexer::readItem() {
  while (LPos <= LEnd && (at(LPos) == ' ' || at(LPos) == '\t')) ++LPos;
  if (LPos > LEnd) {
    ITxt.clear();
    if (loadNextLine())
      Item = I_EOL;
    else
      Item = Item == I_EOL ? I_Null : I_EOL;
    return;
  }
  const char ch = at(LPos);
  const char next = at(LPos + 1);  // the appended 0 at the end of the line
  ITxt.assign(1, ch);
  INumVal = 0;
  switch (ch) {
    case ',':
    case ')':
      Item = I_Char;
      ++LPos;
      return;
    case '$':
    case '#':
      if (!readHex(LPos + 1)) {
        Item = ch == '$' ? I_Char : I_Unknown;
        ITxt.assign(1, ch);
        ++LPos;
      }
      return;
    case '%':
      if (next == '0' || next == '1' || next == 'X' || next == 'x') {
        uint32_t v = 0;
        int32_t p = LPos + 1;
        for (; p <= LEnd; ++p) {
          const char c = at(p);
          if (c == ' ') continue;
          if (c != '0' && c != '1' && c != 'X' && c != 'x') break;
          v = v * 2 + (c == '1');
          ITxt += c;
        }
        INumVal = static_cast<int32_t>(v);
        Item = I_Integer;
        LPos = p;
      } else {
        Item = I_Char;
        ++LPos;
      }
      return;
    case '"':
      readString();
      return;
    case '/':
      if (next == '/') {
        LPos = LEnd + 1;
        ITxt.clear();
        Item = I_EOL;
        return;
      }
      Item = I_Char;
      if (next == '*') {
        ITxt += '*';
        ++LPos;
      }
      ++LPos;
      return;
    case ';':
      LPos = LEnd + 1;
      ITxt.clear();
      Item = I_EOL;
      return;
    default:
      break;
  }
  if (isDigit(ch)) {
    readNumber();
    return;
  }
  if (isLetter(ch) || ch == '_') {
    int32_t p = LPos + 1;
    while (p <= LEnd && isIdentChar(at(p))) ++p;
    ITxt.assign(lTxt, static_cast<std::size_t>(LPos - 1), static_cast<std::size_t>(p - LPos));
    LPos = p;
    ITokVal = tokens_.FindToken(ITxt, 0xFF);
    Item = ITokVal != tNil ? I_TokenN : I_Ident;
    return;
  }
  Item = I_Char;
  for (const char* pair : kPairs) {
    if (pair[0] == ch && pair[1] == next) {
      ITxt += next;
      LPos += 2;
      return;
    }
  }
  ++LPos;
}

// Hexadecimal digits from start, with spaces between them ignored; the item
// false, with nothing read, when no digit follows.
bool DataBPLexer::readHex(int32_t start) {
  uint32_t v = 0;
  int digits = 0;
  int32_t p = start;
  for (; p <= LEnd; ++p) {
    const char c = at(p);
    if (c == ' ') continue;
    if (!isHexDigit(c)) break;
    v = v * 16 + static_cast<uint32_t>(hexValue(c));
    ++digits;
  }
  if (digits == 0) return false;
  ITxt.assign(lTxt, static_cast<std::size_t>(LPos - 1), static_cast<std::size_t>(p - LPos));
  while (!ITxt.empty() && ITxt.back() == ' ') ITxt.pop_back();
  INumVal = static_cast<int32_t>(v);
  Item = I_Integer;
  LPos = p;
  return true;
}

void DataBPLexer::readNumber() {
  const char next = at(LPos + 1);
  if (at(LPos) == '0' && (next == 'x' || next == 'X')) {
    if (!readHex(LPos + 2)) {
      ITxt = "0";
      INumVal = 0;
      Item = I_Integer;
      ++LPos;
    }
    return;
  }
  std::string run;
  int32_t p = LPos;
  while (p <= LEnd && isHexDigit(at(p))) run += upper(at(p++));
  const char suffix = upper(at(p));
  uint32_t v = 0;
  bool bad = false;
  auto digitsIn = [&](const std::string& s, uint32_t base) {
    for (char c : s) {
      const auto d = static_cast<uint32_t>(hexValue(c));
      if (d >= base) bad = true;
      v = v * base + d;
    }
  };
  ITxt = run;
  Item = I_Integer;
  if (suffix == 'H') {
    digitsIn(run, 16);
    ITxt += 'H';
    ++p;
  } else if (suffix == 'Q' || suffix == 'O') {
    digitsIn(run, 8);
    ITxt += suffix;
    ++p;
  } else if (run.back() == 'B') {
    digitsIn(run.substr(0, run.size() - 1), 2);
  } else if (run.size() >= 2 && run[0] == '0') {
    digitsIn(run, 8);
    if (!bad && v >= 8) {
      INumVal = static_cast<int32_t>(v);
      warnLeadingZero();
    }
  } else {
    digitsIn(run, 10);
    if (!bad && at(p) == '.' && at(p + 1) != '.') {
      ITxt += '.';
      ++p;
      while (p <= LEnd && isDigit(at(p))) ITxt += at(p++);
      Item = I_Float;
      // Always a "." decimal point, whatever the program's locale says.
      long double f = 0;
      std::from_chars(ITxt.data(), ITxt.data() + ITxt.size(), f);
      IFloatVal = f;
    }
  }
  if (bad) Item = I_Unknown;
  INumVal = static_cast<int32_t>(v);
  LPos = p;
}

void DataBPLexer::warnLeadingZero() {
  if (!options_.WarnLeadingZero || !options_.Warnings) return;
  const std::string pad(13, ' ');
  options_.Warnings->add(pad + "The leading-zero in \"" + ITxt +
                         "\" means it's an octal number...");
  options_.Warnings->add(pad +
                         "To avoid this warning add an O (oh) or \"Q\" so I know it's "
                         "deliberate -> " +
                         ITxt.substr(1) + "Q for example");
}

void DataBPLexer::readString() {
  ITxt.clear();
  int32_t p = LPos + 1;
  Item = I_String;
  while (p <= LEnd) {
    const char c = at(p);
    if (c == '"') {
      if (p + 1 <= LEnd && at(p + 1) == '"') {
        ITxt += '"';
        p += 2;
        continue;
      }
      LPos = p + 1;
      return;
    }
    if (options_.Escapes && c == '\\' && p + 1 < LEnd) {
      const char e = at(p + 1);
      if (e == '\\') {
        ITxt += "\\\\";
        p += 2;
        continue;
      }
      if (e == '"') {
        ITxt += '"';
        p += 2;
        continue;
      }
    }
    ITxt += c;
    ++p;
  }
  // Unterminated: the line's remaining characters are the string, which the
  // compiler refuses as it refuses every string.
  LPos = p;
}

}  // namespace tarn
