/*
 * Checks LineTokenizer, which splits one line into tokens and works out the state the next line
 * starts with. installHost supplies the keywords and symbols through two callbacks, describe turns
 * a token stream into a short string, and the case table pairs line texts with such strings and
 * end states. Compress reads the start state from the TLine (ComLi, Nesti) and writes the end
 * state back (ComLo, Nesto, TokenSeto, SMark). Carrying the state from one line to the next is the
 * caller's job.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/Tokenizer.h"

namespace tarn {
namespace {

// The assembler-like host of the cases: ";" a line comment, "/*" "*/" block
// comments (all shown as comment), "{" "}" nesting, "[" "]" token sets, "#"
// source marker 3, and the keyword ld.
constexpr uint32_t kLd = 0x80000000u;
// SPosn counts from 1, hence the - 1 in both callbacks. A word or symbol that is not known leaves
// Size and Code untouched, and the tokenizer then makes a plain identifier or a Char token of it.
void installHost(LineTokenizer& t) {
  t.OnIdentSearch = [](std::string_view S, int SPosn, int Length, int, int& Size, uint32_t& Code) {
    const std::string_view word = S.substr(SPosn - 1, Length);
    if (word == "ld") {
      Size = Length;
      Code = kLd;
    } else if (word == "af") {
      Size = Length;
      Code = 1;
    }
  };
  t.OnSymbolSearch = [](std::string_view S, int SPosn, int Length, int, int& Size, uint32_t& Code) {
    const std::string_view rest = S.substr(SPosn - 1, Length);
    struct Sym {
      std::string_view text;
      uint32_t code;
    };
    static const Sym kSyms[] = {{"/*", 0x240001}, {"*/", 0x340002}, {";", 0x140000},
                                {"{", 0x400000},  {"}", 0x500000},  {"[", 0x800000},
                                {"]", 0x900000},  {"#", 0x600003}};
    // The first entry that starts the remaining text wins, so if one symbol began with another,
    // the longer one would have to come first.
    for (const Sym& s : kSyms)
      if (rest.substr(0, s.text.size()) == s.text) {
        Size = static_cast<int>(s.text.size());
        Code = s.code;
        return;
      }
  };
}

// Writes each token as a kind letter, its length in the source and, where it has them, its value
// and text: "ld a,10" gives S2#80000000 B1 I1:a C, N2=10. Char tokens show the character instead
// of a length. Unprintable bytes in the text become a backslash and two hex digits, so a decoded
// line feed reads \0a.
std::string describe(const TTokenStream& D) {
  std::string out;
  char buf[64];
  for (const TToken& t : D.Tokens) {
    if (!out.empty()) out += ' ';
    switch (t.Kind) {
      case TTokenKind::Blanks:
        std::snprintf(buf, sizeof buf, "B%u", t.Length);
        break;
      case TTokenKind::Identifier:
        std::snprintf(buf, sizeof buf, "I%u:", t.Length);
        break;
      case TTokenKind::Integer:
        std::snprintf(buf, sizeof buf, "N%u=%u", t.Length, t.Value);
        break;
      case TTokenKind::Float:
        std::snprintf(buf, sizeof buf, "F%u=%g", t.Length, t.Float);
        break;
      case TTokenKind::String:
        std::snprintf(buf, sizeof buf, "T%u:", t.Length);
        break;
      case TTokenKind::Error:
        std::snprintf(buf, sizeof buf, "E%u", t.Length);
        break;
      case TTokenKind::Comment:
        std::snprintf(buf, sizeof buf, "M%u", t.Length);
        break;
      case TTokenKind::Symbol:
        std::snprintf(buf, sizeof buf, "S%u#%x", t.Length, t.Value);
        break;
      case TTokenKind::Char:
        if (t.Value >= 32 && t.Value < 127)
          std::snprintf(buf, sizeof buf, "C%c", static_cast<char>(t.Value));
        else
          std::snprintf(buf, sizeof buf, "C#%02x", t.Value);
        break;
    }
    out += buf;
    for (char c : D.text(t)) {
      if (c >= 32 && c < 127) {
        out += c;
      } else {
        std::snprintf(buf, sizeof buf, "\\%02x", static_cast<uint8_t>(c));
        out += buf;
      }
    }
  }
  return out;
}

// comLi and strPfx are inputs, the other numbers are expected end states. The expected comLo comes
// before the input comLi, which is easy to swap in the positional initializers below.
struct TokenCase {
  const char* text;
  const char* tokens;
  int comLo = 0;
  int comLi = 0;
  int nesto = 0;
  int tokenSeto = 0;
  int sMark = 0;
  const char* strPfx = "\"";
};

// Lengths count source characters, values are decoded: 'AB' is 4 long and worth 65 * 256 + 66 =
// 16706, and %0101 1010 is 10 long with its blank and worth 90. A bad constant becomes one Error
// token and scanning goes on behind it, as in 12x, which gives E2 and then the identifier x.
const TokenCase kCases[] = {
    {"ld a,10", "S2#80000000 B1 I1:a C, N2=10"},
    {"  x  ; note", "B2 I1:x B2 M6"},
    {"ld   ", "S2#80000000"},
    {"     ", ""},
    {"", ""},
    {"0x", "E2"},
    {"0x1F", "N4=31"},
    {"12x", "E2 I1:x"},
    {"1.5e", "E4"},
    {"1.", "E2"},
    {"1e5", "F3=100000"},
    {"2.5", "F3=2.5"},
    {"%0101 1010", "N10=90"},
    {"$1F_0", "N5=496"},
    {"'AB'", "N4=16706"},
    {"'ABCDE'", "E7"},
    {"''''", "N4=39"},
    {"'\\n'", "N4=10"},
    {"'\\$41'", "N6=65"},
    {"'\\300'", "E6"},
    {"'ab", "E3"},
    {"\"ab", "E3"},
    {"/* a */ b", "M7 B1 I1:b"},
    {"/* a", "M4", 1},
    {"x y", "M3", 1, 1},
    {"*/ b", "E2 B1 I1:b"},
    {"/* ; */", "M7"},
    {"/* /* */", "M8", 1},
    {"\"a\\n\"", "T5:a\\0a"},
    {"@\"a\\n\"", "C@ T5:a\\n"},
    {"\"a\"\"b\"", "T3:a T3:b"},  // the scan ends at the first quote
    {"\"\\999\"", "E6"},
    {"{{{ x", "S1#400000 S1#400000 S1#400000 B1 I1:x", 0, 0, 1},
    {"} }", "S1#500000 B1 S1#500000"},
    {"[ x ]", "S1#800000 B1 I1:x B1 S1#900000"},
    {"[ [", "S1#800000 B1 M1", 0, 0, 0, 2},
    {"]", "E1"},
    {"# here", "S1#600003 B1 I4:here", 0, 0, 0, 0, 4},
    {"ex af,af'", "I2:ex B1 S2#1 C, S3#1"},
    {"ld af',x", "S2#80000000 B1 S3#1 C, I1:x"},
    {"/* it's */", "M10", 1, 0, 0, 0, 0, "\"'"},
    {"\x01\x02\x08 \x05", "C#01 C#02 C#08 B1 C#05"},
};

TEST(Tokenizer, CasesGiveTheirTokensAndEndStates) {
  LineTokenizer t;
  installHost(t);
  for (const TokenCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Set for every case because the tokenizer is shared; the quote set of one case would
    // otherwise stay in force for the next.
    t.FStrPfx = CharSetOf(c.strPfx);
    TLine line;
    line.Text = c.text;
    line.ComLi = static_cast<int8_t>(c.comLi);
    t.Compress(line, false);
    EXPECT_EQ(describe(line.Data), c.tokens);
    EXPECT_EQ(line.ComLo, c.comLo);
    EXPECT_EQ(line.Nesto, c.nesto);
    EXPECT_EQ(line.TokenSeto, c.tokenSeto);
    EXPECT_EQ(line.SMark, c.sMark);
    // The tokens cover every character but the trailing blanks.
    size_t covered = 0;
    // For "  x  ; note" the lengths are 2 + 1 + 2 + 6 = 11, the whole line; for "ld   " only the 2
    // of ld count.
    for (const TToken& tok : line.Data.Tokens) covered += tok.Length;
    const size_t end = line.Text.find_last_not_of(' ');
    // npos means an empty or all-blank line, which must give no tokens.
    EXPECT_EQ(covered, end == std::string::npos ? 0 : end + 1);
    // The state-only mode reaches the same end states and leaves Data alone.
    TLine quick;
    quick.Text = c.text;
    quick.ComLi = line.ComLi;
    // Data is filled beforehand so that the last comparison notices if the state-only mode clears
    // or rewrites it.
    quick.Data = line.Data;
    t.Compress(quick, true);
    EXPECT_EQ(quick.ComLo, line.ComLo);
    EXPECT_EQ(quick.Nesto, line.Nesto);
    EXPECT_EQ(quick.TokenSeto, line.TokenSeto);
    EXPECT_EQ(quick.SMark, line.SMark);
    EXPECT_EQ(quick.Data, line.Data);
  }
}

// An unclosed quote inside a block comment runs to the end of the line, so
// the comment stays open for the next line too.
TEST(Tokenizer, EndStateCarriesIntoTheNextLine) {
  LineTokenizer t;
  installHost(t);
  TLine first, second;
  first.Text = "/* start";
  t.Compress(first, false);
  second.Text = "ld a */ ld";
  // This hand-over is what keeps the comment open: the first 7 characters, up to and including the
  // closing sign, are comment, so only the second ld is a keyword.
  second.ComLi = first.ComLo;
  t.Compress(second, false);
  EXPECT_EQ(describe(second.Data), "M7 B1 S2#80000000");
  EXPECT_EQ(second.ComLo, 0);
}

TEST(Tokenizer, NestingMovesAtMostOneLevelPerLine) {
  LineTokenizer t;
  installHost(t);
  TLine line;
  line.Text = "}}}}";
  line.Nesti = 3;
  t.Compress(line, true);
  EXPECT_EQ(line.Nesto, 2);
  line.Text = "{{{{";
  // Nesti is still 3, so four openers give 4, just as four closers gave 2 above.
  t.Compress(line, true);
  EXPECT_EQ(line.Nesto, 4);
}

// Lengths and counts do not wrap however long the line or the run.
TEST(Tokenizer, LongLinesAndRunsKeepTheirLengths) {
  LineTokenizer t;
  installHost(t);
  TLine line;
  // 70000 and 66002 are both above 65535, so a length kept in 16 bits would come out wrong.
  line.Text = std::string(70000, 'w') + std::string(70000, ' ') + "; " + std::string(66000, 'c');
  t.Compress(line, false);
  ASSERT_EQ(line.Data.Tokens.size(), 3u);
  EXPECT_EQ(line.Data.Tokens[0].Length, 70000u);
  EXPECT_EQ(line.Data.text(line.Data.Tokens[0]).size(), 70000u);
  EXPECT_EQ(line.Data.Tokens[1].Length, 70000u);
  EXPECT_EQ(line.Data.Tokens[2].Kind, TTokenKind::Comment);
  EXPECT_EQ(line.Data.Tokens[2].Length, 66002u);
}

// The 1 is the start position counted from 1, and the last argument is the position just behind
// the constant: 11 for ten digits.
TEST(Tokenizer, ConstantParsers) {
  LineTokenizer t;
  bool err = false;
  int64_t v = 0;
  t.StringToInt("4294967295", 1, err, v, 11);
  EXPECT_FALSE(err);
  EXPECT_EQ(v, 4294967295);
  // One above the largest unsigned 32-bit value is an error, although v could hold it.
  t.StringToInt("4294967296", 1, err, v, 11);
  EXPECT_TRUE(err);
  // The x stands for a 0 digit here, so the value is binary 101, or 5.
  t.StringToInt("%1x1", 1, err, v, 5);
  EXPECT_FALSE(err);
  EXPECT_EQ(v, 5);
  t.StringToInt("'a", 1, err, v, 3);
  EXPECT_TRUE(err);
  t.StringToInt("'\\q'", 1, err, v, 5);
  EXPECT_TRUE(err);

  double d = 0;
  t.StringToFloat("1.25", 1, err, d, 5);
  EXPECT_FALSE(err);
  EXPECT_EQ(d, 1.25);
  t.StringToFloat("1,25", 1, err, d, 5);
  EXPECT_TRUE(err);

  std::string s;
  t.StringToStr("\"\\z\\x\"", 1, false, err, s, 7);
  EXPECT_TRUE(err);
  // The four escapes give the bytes 0, 1B, 7F and decimal 65, which is A.
  t.StringToStr("\"\\z\\e\\$7F\\065\"", 1, false, err, s, 15);
  EXPECT_FALSE(err);
  // The explicit length 4 is needed because the first byte is 0 and would end the string at once.
  // The literal is split so that A is not read as another digit of the hex escape.
  EXPECT_EQ(s, std::string("\0\x1b\x7f"
                           "A",
                           4));
  // With formatting off the backslash is kept, so the result is two characters and not a line
  // feed.
  t.FbFormattedStrings = false;
  t.StringToStr("\"\\n\"", 1, false, err, s, 5);
  EXPECT_FALSE(err);
  EXPECT_EQ(s, "\\n");
}

}  // namespace
}  // namespace tarn
