// The built-in functions of expressions and the keyword counters.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "assembler/Evaluator.h"
#include "assembler/Tokens.h"
#include "memory/MemoryImage.h"
#include "platform/TextFormat.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kIllegalString = 203;
constexpr int kFileNotFound = 245;
constexpr int kBitMappingError = 239;
constexpr int kOutOfStack = 253;
// Zero padding of TOHEX beyond this many digits is not taken literally.
constexpr int32_t kMaxHexDigits = 65536;

// Spectrum keyboard: the half-row port and bit value of a key.
struct KeyInfo {
  // Port is the full 16-bit address to read; Bit is a mask with one bit set, not a bit number.
  uint16_t Port = 0;
  uint8_t Bit = 0;
};

constexpr uint16_t kHalfRowPorts[8] = {0xFEFE, 0xFDFE, 0xFBFE, 0xF7FE,
                                       0xEFFE, 0xDFFE, 0xBFFE, 0x7FFE};
// One letter per key, bit value 1 first; '^' shift, '~' symbol shift,
// '\n' enter, ' ' space.
constexpr std::string_view kHalfRowKeys[8] = {"^ZXCV", "ASDFG", "QWERT",  "12345",
                                              "09876", "POIUY", "\nLKJH", " ~MNB"};

// The row that holds the character gives the port and its position there gives the bit: 'C' is at
// position 3 of row 0, so port 0xFEFE and bit value 8. Letters must already be upper case. When
// the character is not found, k is left as it was.
bool keyOf(char c, KeyInfo& k) {
  for (int row = 0; row < 8; ++row) {
    const size_t pos = kHalfRowKeys[row].find(c);
    if (pos != std::string_view::npos) {
      k.Port = kHalfRowPorts[row];
      k.Bit = static_cast<uint8_t>(1u << pos);
      return true;
    }
  }
  return false;
}

// Works on ASCII only, whatever the locale; other bytes pass through unchanged.
char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads a key list; false when text is left over that names no key.
bool readKeyList(const std::string& text, uint32_t& ports, uint32_t& bits) {
  // The copy is put in upper case first, so that both the bracketed words and the letters match in
  // either case.
  std::string s = text;
  for (char& c : s) c = upperAscii(c);
  // No half-row is selected at the start, and each key pulls its own line low. "AP" gives 0xFDFE &
  // 0xDFFE = 0xDDFE, with bits 1 | 1 = 1. An empty list succeeds with 0xFFFE and no bits.
  ports = 0xFFFE;
  bits = 0;
  size_t i = 0;
  static constexpr struct {
    std::string_view word;
    char key;
  } kWords[] = {{"[SYM]", '~'}, {"[ENTER]", '\n'}, {"[SPACE]", ' '}, {"[SHIFT]", '^'}};
  while (i < s.size()) {
    char key = 0;
    size_t len = 1;
    for (const auto& w : kWords) {
      // Near the end of the text compare sees only the characters that remain, so a cut-off word
      // such as "[SY" does not match.
      if (s.compare(i, w.word.size(), w.word) == 0) {
        key = w.key;
        len = w.word.size();
        break;
      }
    }
    if (!key) {
      // The characters that stand for shift, symbol shift and enter in kHalfRowKeys are not
      // accepted when typed directly; those keys are reached only through their bracketed words.
      const char c = s[i];
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') key = c;
    }
    KeyInfo k;
    // Stopping here leaves i short of the end, which the return below turns into false. ports and
    // bits then hold the keys read so far.
    if (!key || !keyOf(key, k)) break;
    ports &= k.Port;
    bits |= k.Bit;
    i += len;
  }
  return i == s.size();
}

// Bit mask of a pattern; false for a bad pattern.
bool bitPattern(const std::string& pattern, int32_t n, bool bInverse, uint32_t& result) {
  const size_t len = pattern.size();
  // At most 64 characters, so that each has a bit of its own in the 64-bit mask and the shift
  // below stays in range.
  if (len == 0 || len > 64 || len % 8 != 0) return false;
  // The plain form starts from zeros and sets the bits that match n; the inverse starts from ones
  // and clears them. For "76543210" and n = 3 the '3' stands at i = 4, bit 8 - 1 - 4 = 3: the
  // plain result is 8, the inverse 0xFFFFFFF7.
  uint64_t mask = bInverse ? ~uint64_t{0} : 0;
  for (size_t i = 0; i < len; ++i) {
    const uint64_t bit = uint64_t{1} << (len - 1 - i);
    const char c = upperAscii(pattern[i]);
    int value;
    // Z and L force a 0 and H forces a 1, whatever n and bInverse are. They are tested before the
    // digits, so the values 35, 21 and 17 have no character of their own.
    if (c == 'Z' || c == 'L') {
      mask &= ~bit;
      continue;
    }
    if (c == 'H') {
      mask |= bit;
      continue;
    }
    // These leave the bit at its starting value: 0 in the plain form, 1 in the inverse.
    if (c == '.' || c == ' ') continue;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (c >= 'A' && c <= 'Z')
      value = c - 'A' + 10;
    else
      return false;
    if (value == n) {
      if (bInverse)
        mask &= ~bit;
      else
        mask |= bit;
    }
  }
  result = static_cast<uint32_t>(mask);
  return true;
}

// Returns null for a character without a code, which morseText relies on to drop it.
const char* morseOf(char ch) {
  static constexpr const char* kLetters[26] = {
      ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
      ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
      "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
  static constexpr const char* kDigits[10] = {"-----", ".----", "..---", "...--", "....-",
                                              ".....", "-....", "--...", "---..", "----."};
  const char c = upperAscii(ch);
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  switch (c) {
    case '!':
      return "-.-.--";
    case '"':
      return ".-..-.";
    case '$':
      return "...-..-";
    case '&':
      return ".-...";
    case '\'':
      return ".----.";
    case '(':
      return "-.--.";
    case ')':
      return "-.--.-";
    case '+':
      return ".-.-.";
    case ',':
      return "--..--";
    case '-':
      return "-....-";
    case '.':
      return ".-.-.-";
    case '/':
      return "-..-.";
    case ':':
      return "---...";
    case ';':
      return "-.-.-.";
    case '=':
      return "-...-";
    case '?':
      return "..--..";
    case '@':
      return ".--.-.";
    case '_':
      return "..--.-";
    default:
      return nullptr;
  }
}

// Every code is followed by one space and a space in the text adds two more, so words end up three
// spaces apart: "E T" gives ".   - ", with the trailing space kept.
std::string morseText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      out += "  ";
    } else if (const char* code = morseOf(c)) {
      out += code;
      out += ' ';
    }
  }
  return out;
}

// Nearest integer, ties to even; false when it does not fit 64 bits.
bool roundEven(long double x, int64_t& out) {
  // The range is tested before the cast, since converting a floating value that does not fit
  // int64_t is undefined. NaN and the infinities are refused here too.
  if (!std::isfinite(x) || x >= 9223372036854775807.0L || x < -9223372036854775808.0L) return false;
  long double r = std::nearbyintl(x);
  const long double lo = std::floor(x);
  // nearbyintl follows the current rounding mode, so exact halves are settled by hand from the
  // floor: 2.5 has the even floor 2 and gives 2, 3.5 has floor 3 and gives 4, -2.5 has floor -3
  // and gives -2.
  if (x - lo == 0.5L) r = std::fmod(lo, 2.0L) == 0 ? lo : lo + 1;
  out = static_cast<int64_t>(r);
  return true;
}

// Gives -1 only when the name is not found to exist; a directory, a file that cannot be opened or
// a failed size query gives 0. Sizes beyond the 32-bit range are capped at its maximum.
int32_t fileLength(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(name);
  if (!fs::exists(path, ec)) return -1;
  if (!fs::is_regular_file(path, ec)) return 0;
  // Opened only to find out whether it can be read; file_size alone does not need read access to
  // the file.
  std::ifstream f(path, std::ios::binary);
  if (!f) return 0;
  const auto size = fs::file_size(path, ec);
  if (ec) return 0;
  return size > static_cast<uintmax_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(size);
}

}  // namespace

// The address of the display byte holding pixel (x, y), or 0 outside the 256 x 192 screen. The
// display file is not linear: the line within a character row goes to address bits 8-10, the row
// within a third to bits 5-7 and the third to bits 11-12. For (10, 100) that is 16384 + 4 * 256 +
// 32 * 4 + 64 * 32 + 1 = 19585.
int32_t ZXPixelAddr(int32_t x, int32_t y) {
  if (x < 0 || x >= 256 || y < 0 || y >= 192) return 0;
  return 16384 + (y & 7) * 256 + (y & 56) * 4 + (y & 192) * 32 + x / 8;
}

// Attributes are linear, 32 to a row of 8 pixel lines: (10, 100) gives 22528 + 12 * 32 + 1 =
// 22913. Outside the screen the result is 0.
int32_t ZXAttrAddr(int32_t x, int32_t y) {
  if (x < 0 || x >= 256 || y < 0 || y >= 192) return 0;
  return 22528 + (y / 8) * 32 + x / 8;
}

// Evaluates the built-in at the lexer's current item into R. False means that the item is no
// built-in, and then nothing has been consumed; true means that it was handled, even if an error
// was reported. Many branches write only R.Int and leave the rest of R as the caller passed it.
bool Evaluator::evalBuiltin(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  // Kept in a local because NextItem moves the lexer off the function's name, while the helpers
  // still need to know which function was called.
  const TToken tok = lx.ITokVal;
  switch (tok) {
    case tDISP:
      lx.NextItem();
      R.Int = asm_.currentSegment().Disp;
      return true;
    case tTARNPASS:
      lx.NextItem();
      R.Int = asm_.pass.PassNumber;
      return true;
    case tTARNOUTPUTPASS:
      lx.NextItem();
      R.Int = asm_.pass.bOutputPass ? 1 : 0;
      return true;
    case tMULTIPASS:
      lx.NextItem();
      R.Int = static_cast<int32_t>(asm_.model.MultipassCnt);
      return true;
    case tTARNRAND:
      lx.NextItem();
      R.Int = static_cast<int32_t>(Random.MT_Next());
      return true;
    case tZPOP:
      lx.NextItem();
      // An empty stack is an error, yet the word was recognised and consumed, so the result is
      // still true.
      if (!PopValue(R)) asm_.report.ReportError(kOutOfStack);
      return true;
    case tDEF:
      evalSymbolTest(R, false);
      return true;
    case tENABLED:
      evalSymbolTest(R, true);
      return true;
    case tLABEL:
    case tVARIABLE:
      evalNamedValue(R, false);
      return true;
    case tROUND:
    case tFLT:
    case tINT:
    case tFRAC:
    case tSIN:
    case tCOS:
    case tTAN:
    case tASIN:
    case tACOS:
    case tATAN:
    case tLOG:
    case tLN:
    case tEXP:
    case tSQRT:
      evalFloatFunction(tok, R);
      return true;
    case tABS:
    case tLENGTH:
    case tORD:
    case tTARNGETFILELENGTH:
    case tZXPIXELADDR:
    case tZXATTRADDR:
    case tTARNKEYADDR:
    case tTARNKEYMASK:
    case tTARNKEYBIT:
      evalAnyValueFunction(tok, R);
      return true;
    case tLOW:
    case tHIGH:
    case tWORD:
      evalByteFunction(tok, R);
      return true;
    case tSUM_MEM:
    case tXOR_MEM:
    case tokBITMAP:
    case tINVBITMAP:
    case tMORSE:
    case tROMAN:
    case tTOSTR:
    case tCHR:
    case tTOHEX:
    case tLOWERCASE:
    case tUPPERCASE:
    case tTITLECASE:
    case tOUTPUT_NEX_DATA:
    case tTARNPAGE:
    case tTARNMMU:
    case tTARNROM:
      evalCallFunction(tok, R);
      return true;
    default:
      return false;
  }
}

// Takes one numeric argument in parentheses, widens an integer to long double and computes in that
// type. ROUND gives an integer; the other functions give a float, INT included. On any failure R
// stays as it came in.
void Evaluator::evalFloatFunction(int Token, TExpRes& R) {
  asm_.lexer.NextItem();
  if (!acceptArgOpen()) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TExpRes arg;
  EvalExpression(arg);
  if (!expectArgClose()) return;
  long double x;
  if (arg.Sort == erFloat)
    x = arg.Float;
  else if (arg.Sort == erInteger)
    x = arg.Int;
  else {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // A calculation that fails (domain, pole, overflow) gives the integer 0
  // without a message.
  if (!std::isfinite(x)) return;
  if (Token == tROUND) {
    int64_t v;
    // Only the low 32 bits of the rounded value are kept, so 4294967298.4 gives 2. A value too
    // large for 64 bits leaves R untouched.
    if (roundEven(x, v)) R.Int = static_cast<int32_t>(static_cast<uint32_t>(v));
    return;
  }
  long double y;
  switch (Token) {
    case tFLT:
      y = x;
      break;
    case tINT:
      // Truncation is towards zero, not downwards: -2.75 gives -2 here and -0.75 from FRAC, so the
      // two parts add up to the argument again.
      y = std::trunc(x);
      break;
    case tFRAC:
      y = x - std::trunc(x);
      break;
    case tSIN:
      y = std::sin(x);
      break;
    case tCOS:
      y = std::cos(x);
      break;
    case tTAN:
      y = std::tan(x);
      break;
    case tASIN:
      y = std::asin(x);
      break;
    case tACOS:
      y = std::acos(x);
      break;
    case tATAN:
      y = std::atan(x);
      break;
    case tLOG:
      // An argument outside the domain becomes NaN, which the finite test after the switch turns
      // into an unchanged R. LN and SQRT do the same.
      y = x > 0 ? std::log10(x) : std::numeric_limits<long double>::quiet_NaN();
      break;
    case tLN:
      y = x > 0 ? std::log(x) : std::numeric_limits<long double>::quiet_NaN();
      break;
    case tEXP:
      y = std::exp(x);
      break;
    case tSQRT:
      y = x >= 0 ? std::sqrt(x) : std::numeric_limits<long double>::quiet_NaN();
      break;
    default:
      return;
  }
  if (std::isfinite(y)) R = TExpRes::floating(y);
}

// Handles the functions whose argument may be of any sort: the arguments and the closing
// parenthesis are read first, and the sorts are checked per function afterwards. Only the two
// screen address functions take a second argument.
void Evaluator::evalAnyValueFunction(int Token, TExpRes& R) {
  asm_.lexer.NextItem();
  if (!acceptArgOpen()) return;  // these leave 0 without a message
  TExpRes a, b;
  EvalExpression(a);
  const bool twoArgs = Token == tZXPIXELADDR || Token == tZXATTRADDR;
  if (twoArgs) {
    if (!expectArgComma()) return;
    EvalExpression(b);
  }
  if (!expectArgClose()) return;
  switch (Token) {
    // The integer is negated as unsigned, because negating -2147483648 as a signed value would
    // overflow; that one value comes back unchanged.
    case tABS:
      if (a.Sort == erInteger)
        R.Int = a.Int < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a.Int)) : a.Int;
      else if (a.Sort == erFloat)
        R = TExpRes::floating(std::fabs(a.Float));
      else
        asm_.report.ReportError(Syntax_Error);
      return;
    case tLENGTH:
    case tORD:
    case tTARNGETFILELENGTH:
      if (a.Sort != erString) {
        asm_.report.ReportError(Syntax_Error);
        return;
      }
      // Lengths count bytes. ORD reads the first byte as unsigned, so it gives 0 to 255, and 0 for
      // an empty string.
      if (Token == tLENGTH)
        R.Int = static_cast<int32_t>(std::min<size_t>(a.Str.size(), INT32_MAX));
      else if (Token == tORD)
        R.Int = a.Str.empty() ? 0 : static_cast<uint8_t>(a.Str[0]);
      else
        R.Int = fileLength(a.Str);
      return;
    case tZXPIXELADDR:
    case tZXATTRADDR: {
      if (a.Sort != erInteger || b.Sort != erInteger) {
        asm_.report.ReportError(Syntax_Error);
        return;
      }
      // ZXPixelAddr and ZXAttrAddr would quietly give 0 for such coordinates; testing here makes
      // it a reported error.
      if (a.Int < 0 || a.Int >= 256 || b.Int < 0 || b.Int >= 192) {
        asm_.report.ReportError(Range_Error);
        return;
      }
      R.Int = Token == tZXPIXELADDR ? ZXPixelAddr(a.Int, b.Int) : ZXAttrAddr(a.Int, b.Int);
      return;
    }
    // What remains are the three keyboard functions, whose argument may be an integer or a string.
    default:
      evalKeyFunction(Token, a, R);
      return;
  }
}

// Turns the argument into a key list, lets readKeyList combine the keys, and picks the port, the
// mask or the bit number from the outcome.
void Evaluator::evalKeyFunction(int Token, const TExpRes& Arg, TExpRes& R) {
  std::string keys;
  if (Arg.Sort == erInteger) {
    // An integer stands for the one key whose character is its low byte.
    keys.assign(1, static_cast<char>(Arg.Int & 0xFF));
    // This lookup only validates the character; k is not used further, as readKeyList below works
    // out the port and bits again.
    KeyInfo k;
    const char c = upperAscii(keys[0]);
    const bool named = ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ');
    if (!named || !keyOf(c, k)) {
      asm_.report.ReportError(kIllegalString);
      return;
    }
  } else if (Arg.Sort == erString) {
    keys = Arg.Str;
  } else {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  uint32_t ports, bits;
  if (!readKeyList(keys, ports, bits)) {
    asm_.report.ReportError(kIllegalString);
    return;
  }
  if (Token == tTARNKEYADDR) {
    R.Int = static_cast<int32_t>(ports);
  } else if (Token == tTARNKEYMASK) {
    R.Int = static_cast<int32_t>(bits);
  } else {
    // R already holds the mask when the single-bit test fails, so it keeps that value after the
    // error.
    R.Int = static_cast<int32_t>(bits);
    // bits & (bits - 1) removes the lowest set bit, so anything left means several bits: "QW" has
    // 1 | 2 = 3 and is refused. Keys of different half-rows that share a bit pass, as "QA" does.
    // Refusing 0 also guarantees that the loop below ends.
    if (bits == 0 || (bits & (bits - 1)) != 0) {
      asm_.report.ReportError(kIllegalString);
      return;
    }
    // Counts up to the set bit: "D" has bit value 4, so the result is 2.
    int n = 0;
    while (!(bits & (1u << n))) ++n;
    R.Int = n;
  }
}

// Extracts bytes from an integer: for 300 LOW gives 44, HIGH gives 1 and WORD gives 300.
void Evaluator::evalByteFunction(int Token, TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  lx.PeekItem();
  // With parentheses the argument ends at ")"; without, it is the whole
  // expression that follows.
  TExpRes arg;
  if (lx.AtChar("("))
    evalParenthesised(arg);
  else
    EvalExpression(arg);
  if (arg.Sort != erInteger) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // Taken as unsigned, so that negative values are cut from their two's complement pattern: -1
  // gives 255, 255 and 65535.
  const auto v = static_cast<uint32_t>(arg.Int);
  R.Int = static_cast<int32_t>(Token == tLOW    ? (v & 0xFF)
                               : Token == tHIGH ? ((v >> 8) & 0xFF)
                                                : (v & 0xFFFF));
}

// All arguments and the closing parenthesis are read before any function does its work, so a
// malformed call never reaches the switch. The functions differ only in the sorts they accept and
// in whether they replace R by a string or just set R.Int.
void Evaluator::evalCallFunction(int Token, TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  if (!acceptArgOpen()) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TExpRes a, b;
  EvalExpression(a);
  bool hasB = false;
  const bool twoArgs =
      Token == tSUM_MEM || Token == tXOR_MEM || Token == tokBITMAP || Token == tINVBITMAP;
  if (twoArgs) {
    if (!expectArgComma()) return;
    EvalExpression(b);
    hasB = true;
  } else if (Token == tTOHEX) {
    // The digit count of TOHEX is optional; hasB records whether it was given, since b alone
    // cannot tell.
    lx.PeekItem();
    if (lx.AtComma()) {
      lx.NextItem();
      EvalExpression(b);
      hasB = true;
    }
  }
  if (!expectArgClose()) return;

  // Returns nothing, so the cases can report and leave in a single return statement.
  auto wrongSort = [&] { asm_.report.ReportError(Syntax_Error); };
  switch (Token) {
    case tSUM_MEM:
    case tXOR_MEM:
      if (a.Sort != erInteger || b.Sort != erInteger) return wrongSort();
      if (Token == tSUM_MEM)
        R.Int = static_cast<int32_t>(asm_.memory.MemSum(static_cast<uint32_t>(a.Int), b.Int));
      else
        R.Int = asm_.memory.MemXor(static_cast<uint32_t>(a.Int), b.Int) & 0xFF;
      return;
    case tokBITMAP:
    case tINVBITMAP: {
      if (a.Sort != erString || b.Sort != erInteger) return wrongSort();
      uint32_t mask;
      if (!bitPattern(a.Str, b.Int, Token == tINVBITMAP, mask)) {
        asm_.report.ReportError(Token == tokBITMAP ? kBitMappingError : Range_Error);
        return;
      }
      R.Int = static_cast<int32_t>(mask);
      return;
    }
    case tMORSE:
      // An integer is spelled out in decimal first: 15 gives ".---- ..... ".
      if (a.Sort == erString)
        R = TExpRes::string(morseText(a.Str));
      else if (a.Sort == erInteger)
        R = TExpRes::string(morseText(std::to_string(a.Int)));
      else
        wrongSort();
      return;
    case tROMAN:
    case tTOSTR:
    case tCHR:
      if (a.Sort != erInteger) return wrongSort();
      // CHR uses the low byte only, so 321 gives "A", the same as 65.
      if (Token == tROMAN)
        R = TExpRes::string(IntToRoman(a.Int));
      else if (Token == tTOSTR)
        R = TExpRes::string(std::to_string(a.Int));
      else
        R = TExpRes::string(std::string(1, static_cast<char>(a.Int & 0xFF)));
      return;
    case tTOHEX: {
      if (a.Sort != erInteger || (hasB && b.Sort != erInteger)) return wrongSort();
      // Two digits when no count is given. A negative count becomes 0, and the upper limit keeps a
      // huge one from building a huge string.
      const int32_t digits = std::clamp<int32_t>(hasB ? b.Int : 2, 0, kMaxHexDigits);
      R = TExpRes::string(hexDigits(static_cast<uint32_t>(a.Int), digits));
      return;
    }
    case tLOWERCASE:
    case tUPPERCASE:
    case tTITLECASE: {
      if (a.Sort != erString) return wrongSort();
      std::string s = std::move(a.Str);
      if (Token == tLOWERCASE) {
        for (char& c : s) c = lowerAscii(c);
      } else if (Token == tUPPERCASE) {
        for (char& c : s) c = upperAscii(c);
      } else {
        // A letter is a capital when no ASCII letter stands before it, so digits and punctuation
        // start a new word: "zx80a" becomes "Zx80A". Looking back at characters already converted
        // does no harm, as a change of case leaves a letter a letter.
        for (size_t i = 0; i < s.size(); ++i)
          s[i] = (i == 0 || !isAsciiLetter(s[i - 1])) ? upperAscii(s[i]) : lowerAscii(s[i]);
      }
      R = TExpRes::string(std::move(s));
      return;
    }
    case tOUTPUT_NEX_DATA: {
      if (a.Sort != erString) return wrongSort();
      const std::string path = ResolveSourcePath(asm_.window.sources(), a.Str);
      // Indices count from 1. Without a list of output files the index is 0, which takes the error
      // path and so keeps the null pointer from being used below.
      const int index = outputFiles ? outputFiles->FindOutputFile(path) : 0;
      if (index < 1) {
        asm_.report.ReportError(kFileNotFound);
        return;
      }
      R.Int = outputFiles->OutputFileExtraCount(index);
      return;
    }
    case tTARNPAGE:
    case tTARNMMU:
    case tTARNROM: {
      if (a.Sort != erInteger) return wrongSort();
      const int32_t n = a.Int;
      if (Token == tTARNPAGE) {
        // The test guards the array index; a bank outside 0 to 7 gives 0 without a message.
        R.Int = (n >= 0 && n <= 7)
                    ? static_cast<int32_t>(asm_.memory.BankBase16K[static_cast<size_t>(n)])
                    : 0;
      } else if (Token == tTARNMMU) {
        R.Int = static_cast<int32_t>(asm_.memory.NextPageToCell(n, &asm_.report));
      } else {
        static constexpr int32_t kRomCells[9] = {0x238000, 0x238800, 0x1E0000, 0x1E4000, 0x1E8000,
                                                 0x1EC000, 0x1F0000, 0x238000, 0x238800};
        // The table starts at n = -2, hence the offset: n = 0 picks the third entry, 0x1E0000. The
        // values 5 and 6 repeat the cells of -2 and -1, and anything outside the table gives 0.
        R.Int = (n >= -2 && n <= 6) ? kRomCells[n + 2] : 0;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace tarn
