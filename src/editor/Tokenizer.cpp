/*
 * Splits an editor line into tokens while tracking how deep it stands in comments, nested blocks
 * and token sets. Compress runs a one-use Scan, which starts from the depths in ComLi, Nesti and
 * TokenSeti and leaves the resulting ones in ComLo, Nesto and TokenSeto. Words and symbols are
 * classified by the host's OnIdentSearch and OnSymbolSearch, and the symbol's class moves the
 * depths. Constants are first delimited by the scan and then converted by the StringTo methods,
 * which take 1-based positions with To just behind the last character. State-only mode follows the
 * same path but stores no tokens.
 */
#include "editor/Tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tarn {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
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
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
int8_t toState(int v) {
  return static_cast<int8_t>(std::clamp(v, -128, 127));
}

constexpr uint64_t kMax32 = 0xFFFFFFFFull;

// One run of Compress over a line: the scan position, the pending counts and
// the token output (none in state-only mode).
class Scan {
 public:
  // The position and counts start from their member defaults, so an object serves for a single
  // run.
  Scan(const LineTokenizer& T, TLine& L, bool Full) : t_(T), line_(L), full_(Full) {}
  void run();

 private:
  // The character at 1-based position k, 0 beyond the text.
  char ch(int k) const { return k >= 1 && k <= n_ ? s_[k - 1] : '\0'; }
  bool inComment() const { return comL_ != 0; }
  // Comment text is gathered as a count and becomes one token when something else is stored or the
  // line ends. Each store outside a comment calls this first, which keeps the tokens in line
  // order.
  void flushComment() {
    if (commentChars_ > 0 && full_) push(TTokenKind::Comment, commentChars_);
    commentChars_ = 0;
  }
  // The reference holds until the next push, which may move the vector's elements.
  TToken& push(TTokenKind Kind, int Length) {
    TToken& tok = out_.Tokens.emplace_back();
    tok.Kind = Kind;
    tok.Length = static_cast<uint32_t>(Length);
    return tok;
  }
  // Identifier, constant and error tokens: inside a comment their characters
  // are comment text. Returns the token when one was stored.
  TToken* storeCounted(TTokenKind Kind, int Start, int Length) {
    if (inComment()) {
      commentChars_ += Length;
      return nullptr;
    }
    flushComment();
    if (!full_) return nullptr;
    TToken& tok = push(Kind, Length);
    // Just identifiers take their text from the line; storeString adds its decoded characters
    // itself.
    if (Kind == TTokenKind::Identifier) setText(tok, s_.substr(Start - 1, Length));
    return &tok;
  }
  void setText(TToken& Tok, std::string_view Text) {
    Tok.TextPos = static_cast<uint32_t>(out_.Chars.size());
    Tok.TextLen = static_cast<uint32_t>(Text.size());
    out_.Chars.append(Text);
  }
  // A symbol where comment text stands (Hidden) counts as comment text;
  // elsewhere it is stored.
  void storeSymbolOrCount(bool Hidden, int Length, uint32_t Code) {
    if (Hidden)
      commentChars_ += Length;
    else
      storeSymbol(Length, Code);
  }
  void storeSymbol(int Length, uint32_t Code) {
    // Such a symbol joins the pending comment run, so a line comment's sign and the text behind it
    // can form a single token.
    if (Code & kSymbolShownAsComment) {
      commentChars_ += Length;
      return;
    }
    flushComment();
    if (full_) push(TTokenKind::Symbol, Length).Value = Code;
  }
  void storeInteger(int Start, int End) {
    bool err = false;
    int64_t value = 0;
    t_.StringToInt(s_, Start, err, value, End);
    // A malformed or too large constant still covers its characters, as an Error token of the same
    // length.
    TToken* tok = storeCounted(err ? TTokenKind::Error : TTokenKind::Integer, Start, End - Start);
    if (tok && !err) tok->Value = static_cast<uint32_t>(value);
  }
  void storeFloat(int Start, int End) {
    // The conversion is skipped when no token will be stored; the length alone is enough for the
    // comment count.
    if (inComment() || !full_) {
      storeCounted(TTokenKind::Float, Start, End - Start);
      return;
    }
    bool err = false;
    double value = 0;
    t_.StringToFloat(s_, Start, err, value, End);
    TToken* tok = storeCounted(err ? TTokenKind::Error : TTokenKind::Float, Start, End - Start);
    if (tok && !err) tok->Float = value;
  }
  void storeString(int Start, int End, bool Verbatim) {
    if (inComment() || !full_) {
      storeCounted(TTokenKind::String, Start, End - Start);
      return;
    }
    bool err = false;
    std::string res;
    t_.StringToStr(s_, Start, Verbatim, err, res, End);
    TToken* tok = storeCounted(err ? TTokenKind::Error : TTokenKind::String, Start, End - Start);
    if (tok && !err) setText(*tok, res);
  }
  // Returns false when the symbol ends the scan (a line comment).
  bool handleSymbol(int Length, uint32_t Code);
  void number(int Start);

  const LineTokenizer& t_;
  TLine& line_;
  bool full_;
  std::string_view s_;
  int n_ = 0;
  int i_ = 1;
  int comL_ = 0, nest_ = 0, tokSet_ = 0;
  int commentChars_ = 0;
  TTokenStream out_;
};

// The caller has already moved i_ behind the symbol, so the symbol starts at i_ - Length.
bool Scan::handleSymbol(int Length, uint32_t Code) {
  switch (SymbolClass(Code)) {
    case scLineComment:
      if (inComment()) {
        commentChars_ += Length;
        return true;
      }
      storeSymbol(Length, Code);
      // The rest of the line is comment. With n_ = 10 and a two-character sign at 3, i_ is 5 and 6
      // characters remain. Moving i_ past the end keeps them from being scanned.
      commentChars_ += n_ - i_ + 1;
      i_ = n_ + 1;
      return false;
    case scCommentOpen:
      // The open is stored before the depth rises and the close after it falls, so the outermost
      // pair become symbols and inner pairs are comment text.
      storeSymbolOrCount(inComment(), Length, Code);
      comL_ = std::min(comL_ + 1, 127);
      return true;
    case scCommentClose:
      if (comL_ >= 1) {
        --comL_;
        storeSymbolOrCount(inComment(), Length, Code);
      } else {
        storeCounted(TTokenKind::Error, i_ - Length, Length);
      }
      return true;
    case scNestOpen:
      if (inComment()) {
        commentChars_ += Length;
      } else {
        nest_ = std::min(nest_ + 1, 127);
        storeSymbol(Length, Code);
      }
      return true;
    case scNestClose:
      if (inComment()) {
        commentChars_ += Length;
      } else {
        if (nest_ > 0) --nest_;
        storeSymbol(Length, Code);
      }
      return true;
    case scSourceMarker:
      if (inComment()) {
        commentChars_ += Length;
      } else {
        // The low four bits give 1 to 16, which leaves 0 for a line without a marker. A later
        // marker on the line replaces an earlier one.
        line_.SMark = static_cast<uint8_t>((Code & 15) + 1);
        storeSymbol(Length, Code);
      }
      return true;
    case scTokenSetOpen:
      // The same order as for comments, but judged by tokSet_: an inner open or close counts as
      // comment text.
      storeSymbolOrCount(tokSet_ != 0, Length, Code);
      tokSet_ = std::min(tokSet_ + 1, 127);
      return true;
    case scTokenSetClose:
      if (tokSet_ >= 1) {
        --tokSet_;
        storeSymbolOrCount(tokSet_ != 0, Length, Code);
      } else {
        storeCounted(TTokenKind::Error, i_ - Length, Length);
      }
      return true;
    default:
      storeSymbolOrCount(inComment(), Length, Code);
      return true;
  }
}

// Finds the end of a number and picks its kind. ch gives 0 beyond the text, so the digit loops
// stop there without a bounds test. A malformed number becomes an Error over the part read so far,
// and scanning goes on behind it.
void Scan::number(int Start) {
  while (isDigit(ch(i_))) ++i_;
  if (ch(i_) == 'X' || ch(i_) == 'x') {
    // Hex needs exactly one 0 before the X. In "12x" the Error covers "12" and the x starts the
    // next token, while a bare "0x" is an Error of length 2.
    if (i_ - Start == 1 && ch(Start) == '0') {
      i_ = Start + 2;
      while (isHexDigit(ch(i_))) ++i_;
      if (i_ - Start <= 2)
        storeCounted(TTokenKind::Error, Start, i_ - Start);
      else
        storeInteger(Start, i_);
    } else {
      storeCounted(TTokenKind::Error, Start, i_ - Start);
    }
    return;
  }
  bool isFloat = false;
  if (ch(i_) == '.') {
    ++i_;
    isFloat = true;
    // A digit must follow the point, so "1." is an Error of length 2; likewise "1e+" is one of
    // length 3.
    if (!isDigit(ch(i_))) {
      storeCounted(TTokenKind::Error, Start, i_ - Start);
      return;
    }
    while (isDigit(ch(i_))) ++i_;
  }
  if (ch(i_) == 'E' || ch(i_) == 'e') {
    ++i_;
    isFloat = true;
    if (ch(i_) == '-' || ch(i_) == '+') ++i_;
    if (!isDigit(ch(i_))) {
      storeCounted(TTokenKind::Error, Start, i_ - Start);
      return;
    }
    while (isDigit(ch(i_))) ++i_;
  }
  if (isFloat)
    storeFloat(Start, i_);
  else
    storeInteger(Start, i_);
}

void Scan::run() {
  // The classifiers may read the character behind the end: a string's
  // characters are always followed by a 0.
  s_ = std::string_view(line_.Text);
  const std::string_view withZero(line_.Text.c_str(), line_.Text.size() + 1);
  n_ = static_cast<int>(line_.Text.size());
  line_.SMark = 0;
  comL_ = line_.ComLi;
  nest_ = line_.Nesti;
  tokSet_ = line_.TokenSeti;
  int blanks = 0;
  // Set by an @ stored as a Char token and cleared by the next token of another kind. Blanks in
  // between leave it set.
  bool verbatim = false;
  while (i_ <= n_) {
    const char c = ch(i_);
    if (c == ' ') {
      ++blanks;
      ++i_;
      continue;
    }
    // Blanks are settled when something follows them, so those at the end of the line yield no
    // token. Inside a comment they are part of its text.
    if (blanks > 0) {
      if (inComment()) {
        commentChars_ += blanks;
      } else {
        flushComment();
        if (full_) push(TTokenKind::Blanks, blanks);
      }
      blanks = 0;
    }
    const int start = i_;
    if (InSet(t_.FIdent1, c)) {
      verbatim = false;
      ++i_;
      while (i_ <= n_ && InSet(t_.FIdentN, ch(i_))) ++i_;
      int size = 0;
      uint32_t code = 0;
      if (t_.OnIdentSearch) t_.OnIdentSearch(withZero, start, i_ - start, tokSet_, size, code);
      // A size below 1 means the host does not know the word. Otherwise its size replaces the
      // word's length and may be shorter or longer, so scanning resumes at start + size, held
      // within the line.
      if (size < 1) {
        storeCounted(TTokenKind::Identifier, start, i_ - start);
        continue;
      }
      // AF' takes its apostrophe, so that no quote starts there.
      if (size == 2 && start + 2 <= n_ && ch(start + 2) == '\'' &&
          ((ch(start) == 'a' && ch(start + 1) == 'f') ||
           (ch(start) == 'A' && ch(start + 1) == 'F')))
        size = 3;
      size = std::min(size, n_ - start + 1);
      i_ = start + size;
      if (!handleSymbol(size, code)) break;
    } else if (isDigit(c)) {
      verbatim = false;
      number(start);
    } else if (c == t_.FBinPfx && [&] {
                 // The prefix character may also serve as an ordinary symbol. It starts a binary
                 // constant just when a 0, 1 or X follows, with blanks and dots between them
                 // allowed; otherwise the later branches get their turn.
                 int k = start + 1;
                 while (ch(k) == ' ' || ch(k) == '.') ++k;
                 const char d = ch(k);
                 return d == '0' || d == '1' || d == 'X' || d == 'x';
               }()) {
      verbatim = false;
      // The bound in the loop below is essential: beyond the text ch gives 0, and strchr finds the
      // terminating 0 of its list, so the loop would not end.
      ++i_;
      while (i_ <= n_ && std::strchr(" .01X_x", ch(i_)) != nullptr) ++i_;
      storeInteger(start, i_);
    } else if (InSet(t_.FHexPfx, c) &&
               (ch(i_ + 1) == ' ' || isHexDigit(ch(i_ + 1)) || ch(i_ + 1) == '_')) {
      verbatim = false;
      // Blanks and underscores may group the digits, so "$12 34" is one Integer of 0x1234.
      ++i_;
      while (i_ <= n_ && (ch(i_) == ' ' || isHexDigit(ch(i_)) || ch(i_) == '_')) ++i_;
      storeInteger(start, i_);
    } else if (t_.FChrPfx != '\0' && c == t_.FChrPfx) {
      verbatim = false;
      ++i_;
      bool found = false;
      while (i_ <= n_) {
        if (ch(i_) == c) {
          // A doubled delimiter stands for the character itself and does not close the constant.
          // One left open runs to the end of the line as an Error.
          if (ch(i_ + 1) == c && i_ + 1 <= n_) {
            i_ += 2;
            continue;
          }
          ++i_;
          found = true;
          break;
        }
        ++i_;
      }
      if (found)
        storeInteger(start, i_);
      else
        storeCounted(TTokenKind::Error, start, i_ - start);
    } else if (InSet(t_.FStrPfx, c)) {
      ++i_;
      bool found = false;
      while (i_ <= n_) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        if (ch(i_) == '\\' && i_ < n_) {
          i_ += 2;
          continue;
        }
        if (ch(i_) == c) {
          ++i_;
          found = true;
          break;
        }
        ++i_;
      }
      i_ = std::min(i_, n_ + 1);
      if (found)
        storeString(start, i_, verbatim);
      else
        storeCounted(TTokenKind::Error, start, i_ - start);
      verbatim = false;
    } else {
      verbatim = false;
      int size = 0;
      uint32_t code = 0;
      // The host sees the whole rest of the line and reports how much of it the symbol takes. If
      // it takes nothing, the character becomes a Char token or comment text.
      if (t_.OnSymbolSearch) t_.OnSymbolSearch(withZero, i_, n_ - i_ + 1, tokSet_, size, code);
      if (size >= 1) {
        size = std::min(size, n_ - start + 1);
        i_ = start + size;
        if (!handleSymbol(size, code)) break;
        continue;
      }
      if (!inComment()) {
        flushComment();
        if (full_) push(TTokenKind::Char, 1).Value = static_cast<uint8_t>(c);
        // An @ makes an immediately following string verbatim.
        if (c == '@') verbatim = true;
      } else {
        ++commentChars_;
      }
      ++i_;
    }
  }
  flushComment();
  line_.TokenSeto = toState(tokSet_);
  line_.ComLo = toState(comL_);
  // One line changes the outgoing nesting by at most 1: three opens from depth 0 count to 3 in
  // nest_ but leave Nesto at 1.
  line_.Nesto = toState(std::clamp(nest_, line_.Nesti - 1, line_.Nesti + 1));
  // In state-only mode Data keeps the tokens it had.
  if (full_) line_.Data = std::move(out_);
}

}  // namespace

TCharSet CharSetOf(std::string_view Chars) {
  TCharSet set;
  // Through uint8_t, since a char above 127 may be negative and would give a huge index.
  for (char c : Chars) set.set(static_cast<uint8_t>(c));
  return set;
}

LineTokenizer::LineTokenizer() {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // A word may contain digits and underscores but not start with them.
  FIdent1 = CharSetOf(letters);
  FIdentN = CharSetOf(letters + "0123456789_");
  FHexPfx = CharSetOf("$");
  FStrPfx = CharSetOf("\"");
}

void LineTokenizer::Compress(TLine& Line, bool bStateOnly) const {
  Scan scan(*this, Line, !bStateOnly);
  scan.run();
}

// The first character decides the notation. Value gets the low 32 bits of what was read even when
// Err is set, so callers must test Err first.
void LineTokenizer::StringToInt(std::string_view S, int From, bool& Err, int64_t& Value,
                                int To) const {
  Value = 0;
  Err = false;
  const auto ch = [&](int k) {
    return k >= 1 && k <= static_cast<int>(S.size()) ? S[k - 1] : '\0';
  };
  To = std::min(To, static_cast<int>(S.size()) + 1);
  if (From < 1 || From >= To) {
    Err = true;
    return;
  }
  uint64_t v = 0;
  const char first = ch(From);
  // Tested before each step, so v is at most 32 bits wide when it is multiplied by up to 256 and
  // cannot overflow 64 bits. It also stops the loops at the first bad character.
  const auto fits = [&] {
    if (v > kMax32) Err = true;
    return !Err;
  };
  int k = From + 1;
  if (isDigit(first)) {
    v = static_cast<uint64_t>(first - '0');
    bool hex = false;
    for (; k < To && fits(); ++k) {
      const char c = ch(k);
      if (hex) {
        if (isHexDigit(c))
          v = v * 16 + static_cast<uint64_t>(hexValue(c));
        else if (c != ' ' && c != '_')
          Err = true;
      } else if (isDigit(c)) {
        v = v * 10 + static_cast<uint64_t>(c - '0');
      } else if (k == From + 1 && first == '0') {
        hex = true;
      } else {
        Err = true;
      }
    }
  } else if (first == FBinPfx) {
    for (; k < To && fits(); ++k) {
      const char c = ch(k);
      // X counts as a 0 bit, so the digits 1x01 give 1, 2, 4 and then 9.
      if (c == '1')
        v = 2 * v + 1;
      else if (c == '0' || c == 'X' || c == 'x')
        v = 2 * v;
      else if (c != ' ' && c != '.' && c != '_')
        Err = true;
    }
  } else if (InSet(FHexPfx, first)) {
    for (; k < To && fits(); ++k) {
      const char c = ch(k);
      if (isHexDigit(c))
        v = 16 * v + static_cast<uint64_t>(hexValue(c));
      else if (c != ' ' && c != '_')
        Err = true;
    }
  } else if (FChrPfx != '\0' && first == FChrPfx) {
    // last is where the closing delimiter must stand. Characters are packed with the first one
    // highest: AB between delimiters gives 65 * 256 + 66 = 16706, and an empty constant gives 0.
    const int last = To - 1;
    bool closed = false;
    while (k <= last && fits()) {
      const char c = ch(k);
      if (c == first) {
        // This comes before the test for a doubled delimiter, so the final one closes the
        // constant. Three delimiters in a row are an error: the last two form a pair and nothing
        // closes.
        if (k == last) {
          closed = true;
          break;
        }
        if (ch(k + 1) != first) {
          Err = true;
          break;
        }
        v = 256 * v + static_cast<uint8_t>(first);
        k += 2;
      } else if (c == '\\') {
        uint32_t e = 0;
        if (!escapeValue(S, k, last, e)) {
          Err = true;
          break;
        }
        v = 256 * v + e;
      } else {
        v = 256 * v + static_cast<uint8_t>(c);
        ++k;
      }
    }
    if (!closed) Err = true;
    fits();
  } else {
    Err = true;
  }
  // The last digit is followed by no loop test, so 4294967296 is caught here.
  fits();
  Value = static_cast<int64_t>(v & kMax32);
}

// A character-constant escape at S[k] (a backslash) that must end before
// position Last; on success k moves behind it.
bool LineTokenizer::escapeValue(std::string_view S, int& k, int Last, uint32_t& Value) const {
  const auto ch = [&](int p) {
    // Positions from Last on read as 0, which keeps an escape from taking in the closing
    // delimiter.
    return p >= 1 && p <= static_cast<int>(S.size()) && p < Last ? S[p - 1] : '\0';
  };
  const char e = ch(k + 1);
  switch (upper(e)) {
    case '\\':
      Value = 92;
      break;
    case 'R':
      Value = 13;
      break;
    case 'N':
      Value = 10;
      break;
    case 'T':
      Value = 9;
      break;
    case 'B':
      Value = 8;
      break;
    case 'F':
      Value = 12;
      break;
    default:
      if (e != '\0' && InSet(FHexPfx, e) && isHexDigit(ch(k + 2)) && isHexDigit(ch(k + 3))) {
        Value = static_cast<uint32_t>(hexValue(ch(k + 2)) * 16 + hexValue(ch(k + 3)));
        k += 4;
        return true;
      }
      // Exactly three decimal digits, not octal: \065 is 65, and \256 fails because it exceeds a
      // byte.
      if (isDigit(e) && isDigit(ch(k + 2)) && isDigit(ch(k + 3))) {
        Value = static_cast<uint32_t>((e - '0') * 100 + (ch(k + 2) - '0') * 10 + ch(k + 3) - '0');
        k += 4;
        return Value <= 255;
      }
      return false;
  }
  k += 2;
  return true;
}

void LineTokenizer::StringToFloat(std::string_view S, int From, bool& Err, double& Value,
                                  int To) const {
  Err = false;
  Value = 0;
  To = std::min(To, static_cast<int>(S.size()) + 1);
  if (From < 1 || From >= To) {
    Err = true;
    return;
  }
  // The point is the decimal separator whatever the locale says.
  const char* first = S.data() + From - 1;
  const char* last = S.data() + To - 1;
  const auto res = std::from_chars(first, last, Value, std::chars_format::general);
  // The whole range must be used up. A partial match has already set Value, so it is put back to
  // 0.
  if (res.ec != std::errc() || res.ptr != last) {
    Err = true;
    Value = 0;
  }
}

// Both delimiters must be inside the range, so the shortest valid string is an empty pair of
// quotes. On an error Res may hold the characters decoded so far.
void LineTokenizer::StringToStr(std::string_view S, int From, bool bVerbatim, bool& Err,
                                std::string& Res, int To) const {
  Err = false;
  Res.clear();
  To = std::min(To, static_cast<int>(S.size()) + 1);
  const int last = To - 1;
  if (From < 1 || last <= From) {
    Err = true;
    return;
  }
  const char q = S[From - 1];
  if (!InSet(FStrPfx, q) || S[last - 1] != q) {
    Err = true;
    return;
  }
  // The closing quote reads as 0 here, so neither an escape nor a doubled quote can reach into it.
  const auto ch = [&](int p) { return p > From && p < last ? S[p - 1] : '\0'; };
  const bool decode = FbFormattedStrings && !bVerbatim;
  int k = From + 1;
  while (k < last) {
    const char c = S[k - 1];
    if (c == q) {
      if (ch(k + 1) != q) {
        Err = true;
        return;
      }
      Res.push_back(q);
      k += 2;
      continue;
    }
    if (c != '\\' || !decode) {
      Res.push_back(c);
      ++k;
      continue;
    }
    const char e = ch(k + 1);
    // -1 marks an escape not found below; 0 cannot, because \Z yields it.
    int value = -1;
    switch (upper(e)) {
      case '\\':
        value = 92;
        break;
      case '"':
        value = 34;
        break;
      case '\'':
        value = 39;
        break;
      case 'A':
        value = 7;
        break;
      case 'B':
        value = 8;
        break;
      case 'T':
        value = 9;
        break;
      case 'E':
        value = 27;
        break;
      case 'F':
        value = 12;
        break;
      case 'R':
        value = 13;
        break;
      case 'N':
        value = 10;
        break;
      case 'Z':
        value = 0;
        break;
      default:
        break;
    }
    if (value >= 0) {
      Res.push_back(static_cast<char>(value));
      k += 2;
      continue;
    }
    if (e != '\0' && InSet(FHexPfx, e) && isHexDigit(ch(k + 2)) && isHexDigit(ch(k + 3))) {
      Res.push_back(static_cast<char>(hexValue(ch(k + 2)) * 16 + hexValue(ch(k + 3))));
      k += 4;
      continue;
    }
    if (isDigit(e) && isDigit(ch(k + 2)) && isDigit(ch(k + 3))) {
      const int v = (e - '0') * 100 + (ch(k + 2) - '0') * 10 + (ch(k + 3) - '0');
      // A value over 255, like an unknown escape, fails the whole string, and storeString then
      // stores an Error.
      if (v > 255) {
        Err = true;
        return;
      }
      Res.push_back(static_cast<char>(v));
      k += 4;
      continue;
    }
    Err = true;
    return;
  }
}

}  // namespace tarn
