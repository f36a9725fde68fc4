#include <cmath>
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "assembler/ErrorCodes.h"

namespace tarn {
namespace {

struct Got {
  TItem item;
  std::string txt;
  int32_t num;
  TToken tok;
};

class LexerTest : public AsmFixture {
 protected:
  Lexer& lex() { return assembly->lexer; }

  // Every item up to the end of the source, read as the statement handlers
  // read them (peek, then consume).
  std::vector<Got> readAll(int limit = 100) {
    std::vector<Got> out;
    for (int i = 0; i < limit; ++i) {
      lex().PeekItem();
      out.push_back({lex().Item, lex().ITxt, lex().INumVal, lex().ITokVal});
      if (lex().Item == I_Null) break;
      lex().NextItem();
    }
    return out;
  }

  // The first item of a one-line source.
  Got first(const std::string& text) {
    setSource({" " + text});
    lex().StatementLine = 1;
    lex().PeekItem();
    return {lex().Item, lex().ITxt, lex().INumVal, lex().ITokVal};
  }

  static std::string kinds(const std::vector<Got>& items) {
    std::string s;
    for (const Got& g : items) s += std::to_string(int(g.item)) + "{" + g.txt + "} ";
    return s;
  }
};

TEST_F(LexerTest, NumberFormsAndRadixes) {
  struct Case {
    const char* text;
    TItem item;
    int32_t value;
  };
  const Case cases[] = {
      {"$12 34", I_Integer, 0x1234},
      {"$", I_Char, 0},
      {"#FF", I_Integer, 255},
      {"#", I_Unknown, 0},
      {"0x1f", I_Integer, 31},
      {"0x", I_Integer, 0},
      {"%1010 1010", I_Integer, 0xAA},
      {"%1x1z_1", I_Integer, 0b10101},
      {"% 3", I_Char, 0},
      {"%2", I_Char, 0},
      {"0FFh", I_Integer, 255},
      {"101b", I_Integer, 5},
      {"17q", I_Integer, 15},
      {"17O", I_Integer, 15},
      {"07", I_Integer, 7},
      {"1_000", I_Integer, 1000},
      {"1X", I_Integer, 10},
      {"12AB", I_Unknown, 0},
      {"1E5", I_Unknown, 0},
      {"19q", I_Unknown, 0},
      {"0rmcmxciv", I_Integer, 1994},
      {"0rq", I_Unknown, 0},
      {"4294967297", I_Integer, 1},           // wraps at 32 bits
      {"1FFFFFFFFh", I_Integer, -1},          // wraps at 32 bits
      {"$123456789", I_Integer, 0x23456789},  // wraps at 32 bits
      {"'AB'", I_Integer, 0x4142},
      {"''''", I_Integer, 39},
      {"''", I_Integer, 0},
  };
  for (const Case& c : cases) {
    Got g = first(c.text);
    EXPECT_EQ(g.item, c.item) << c.text;
    if (c.item == I_Integer) {
      EXPECT_EQ(g.num, c.value) << c.text;
    }
  }
  EXPECT_EQ(first("$").txt, "$");
  EXPECT_EQ(first("#").txt, "#");
  // "0x" without digits: the number 0, and the x is read next.
  setSource({" 0x"});
  std::vector<Got> items = readAll();
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[1].item, I_Ident);
  EXPECT_EQ(items[1].txt, "x");
}

TEST_F(LexerTest, FloatsAndRanges) {
  Got g = first("1.5E-3");
  EXPECT_EQ(g.item, I_Float);
  EXPECT_NEAR(static_cast<double>(lex().IFloatVal), 0.0015, 1e-12);
  EXPECT_EQ(first("1.E+3").item, I_Unknown);  // "+" is no part of the exponent

  setSource({" 1..5"});
  std::vector<Got> items = readAll();
  ASSERT_EQ(items.size(), 4u) << kinds(items);
  EXPECT_EQ(items[0].item, I_Integer);
  EXPECT_EQ(items[0].num, 1);
  EXPECT_EQ(items[1].txt, "..");
  EXPECT_EQ(items[2].num, 5);
  EXPECT_EQ(items[3].item, I_Null);
}

// Numbers read straight from the line (plain decimals, hexadecimals) and
// those left to the general reader, at a line's last column and after tabs:
// their texts and values, and the same values when later passes replay
// what the first kept.
TEST_F(LexerTest, NumbersReadAndReplayedAlike) {
  setSource({"\t12,0,7\t99", " $ab,0xff,#1F\t$12 34", "\t0x1f_2 ,12h,0FFh,1_0,17q,12$,1..3",
             " 4294967297,5", "\t$"});
  const std::vector<Got> once = readAll();
  struct Want {
    const char* txt;
    int32_t num;
  };
  const Want want[] = {{"12", 12},         {"0", 0},      {"7", 7},      {"99", 99},
                       {"$AB", 0xAB},      {"0xFF", 255}, {"#1F", 31},   {"$12 34", 0x1234},
                       {"0x1F_2 ", 0x1F2}, {"12h", 0x12}, {"0FFh", 255}, {"1_0", 10},
                       {"17q", 15},        {"12", 12},    {"1", 1},      {"3", 3},
                       {"4294967297", 1},  {"5", 5}};
  std::vector<std::string> gotNumbers;
  std::vector<std::string> wantNumbers;
  for (const Got& g : once)
    if (g.item == I_Integer) gotNumbers.push_back(g.txt + "=" + std::to_string(g.num));
  for (const Want& w : want)
    wantNumbers.push_back(std::string(w.txt) + "=" + std::to_string(w.num));
  EXPECT_EQ(gotNumbers, wantNumbers) << kinds(once);
  ASSERT_GE(once.size(), 2u);
  EXPECT_EQ(once[once.size() - 2].txt, "$");  // the current address, at the last column

  ASSERT_TRUE(assemble({" org 0x100", "\tdb 12,0,7\t,99", " db $ab,0xff,#1F\t,$12 34",
                        "\tdw 0x1f_2 ,12h,0FFh,1_0,17q", " db 4294967297,5,9"}));
  EXPECT_EQ(bytes(0x100, 21),
            (std::vector<uint8_t>{12,   0,    7,    99,             // db 12,0,7,99
                                  0xAB, 0xFF, 0x1F, 0x34,           // db $ab,0xff,#1F,$12 34
                                  0xF2, 0x01, 0x12, 0,    0xFF, 0,  // dw 0x1f_2,12h,0FFh
                                  10,   0,    15,   0,              // dw 1_0,17q
                                  1,    5,    9}));
}

TEST_F(LexerTest, SetRadixReadsLeadingZeroNumbersInThatRadix) {
  setSource({" 0FF 10 FFh"});
  lex().bRadixSet = true;
  lex().ConstRadix = 16;
  std::vector<Got> items = readAll();
  ASSERT_EQ(items.size(), 4u) << kinds(items);
  EXPECT_EQ(items[0].num, 255);
  EXPECT_EQ(items[1].num, 10);
  EXPECT_EQ(items[2].item, I_Ident);
}

TEST_F(LexerTest, LeadingZeroWarnsWithTwoLines) {
  first("010");
  EXPECT_EQ(lex().INumVal, 8);
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(log()[0],
            "\"MAIN.ASM\":    1  : Warning! The leading-zero in \"010\" means it's an octal "
            "number...");
  EXPECT_EQ(log()[1], std::string(13, ' ') +
                          "To avoid this warning add an O (oh) or \"Q\" so I know it's "
                          "deliberate -> 10Q for example");

  window.model().mDebugMemo.clear();
  for (const char* quiet : {"07", "010q", "0"}) first(quiet);
  EXPECT_TRUE(log().empty());

  setSource({" 010"});
  lex().StatementLine = 1;
  lex().bSkipping = true;
  lex().PeekItem();
  *assembly->options.qoWarnLeadingZero = 0;
  first("010");
  EXPECT_TRUE(log().empty());
}

TEST_F(LexerTest, BinarySuffixWarnsWhenTheBitCountIsWrong) {
  struct Case {
    const char* text;
    const char* warning;  // null: none
  };
  const Case cases[] = {
      {"%1010b", "The binary byte value \"%1010b\" doesn't contain 8 bits"},
      {"%1010 1010B", nullptr},
      {"%1w", "The binary word value \"%1w\" doesn't contain 16 bits"},
      {"%1010101010101010W", nullptr},
      {"%1L", "The binary long value \"%1L\" doesn't contain 32 bits"},
  };
  for (const Case& c : cases) {
    window.model().mDebugMemo.clear();
    first(c.text);
    if (c.warning) {
      ASSERT_EQ(log().size(), 1u) << c.text;
      EXPECT_EQ(log()[0], std::string("\"MAIN.ASM\":    1  : Warning! ") + c.warning);
    } else {
      EXPECT_TRUE(log().empty()) << c.text;
    }
  }
  EXPECT_EQ(first("%1b").num, 1);  // the value is not truncated or padded
}

TEST_F(LexerTest, StringsCharactersAndEscapes) {
  struct Case {
    const char* text;
    bool escapes;
    TItem item;
    std::string result;  // the text of a string, or the characters of a constant
  };
  const Case cases[] = {
      {R"("a""b")", true, I_String, "a\"b"},
      {R"("\x41")", true, I_String, "A"},
      {R"("\101")", true, I_String, "A"},
      {R"("a\\b")", true, I_String, "a\\b"},
      {R"("\N\t\Z\e")", true, I_String, std::string("\n\t\0\x1b", 4)},
      {R"("\x")", true, I_String, std::string(1, '\0')},
      {R"("\q")", true, I_String, "q"},
      {R"("\x141")", true, I_String, "A"},  // the low 8 bits of all the digits
      {R"("\"q" )", true, I_String, "\"q"},
      {R"("abc\")", true, I_String, "abc"},  // no pair at the line's end; the lone backslash goes
      {R"("\x41")", false, I_String, "\\x41"},
      {R"(@"a\n""b")", true, I_String, "a\\n\"b"},
      {R"(@'it''s')", true, I_String, "it's"},
      {R"('\'' )", true, I_Integer, "'"},
      {R"('\n')", true, I_Integer, "\n"},
      {R"('\n')", false, I_Integer, "\\n"},
  };
  for (const Case& c : cases) {
    *assembly->options.qoSupportStringEscapes = c.escapes ? 1 : 0;
    Got g = first(c.text);
    EXPECT_EQ(g.item, c.item) << c.text;
    if (c.item == I_String) {
      EXPECT_EQ(g.txt, c.result) << c.text;
    } else {
      int32_t v = 0;
      for (unsigned char ch : c.result) v = v * 256 + ch;
      EXPECT_EQ(g.num, v) << c.text;
    }
  }
  EXPECT_TRUE(log().empty());
}

TEST_F(LexerTest, UnterminatedStringReportsAndEndsTheStatementAtItsLine) {
  for (const char* text : {" db \"abc", " db 'ab", " db @\"x"}) {
    setSource({text, " nop"});
    lex().StatementLine = 1;
    window.model().mDebugMemo.clear();
    std::vector<Got> items = readAll();
    ASSERT_EQ(log().size(), 1u) << text;
    EXPECT_EQ(log()[0], "\"MAIN.ASM\":    1  : Illegal String");
    // The statement ends at its own line; the next line reads as usual.
    ASSERT_GE(items.size(), 4u) << kinds(items);
    EXPECT_EQ(items[0].tok, tDB);
    EXPECT_EQ(items[1].item, I_EOL) << kinds(items);
    EXPECT_EQ(items[2].tok, tNOP);
    EXPECT_EQ(items.back().item, I_Null);
  }
}

TEST_F(LexerTest, KeywordsIdentifiersAndFunctionContext) {
  setSource({" ld Ld LD ex af,af' [[ return ld ]] return ]] ]] nop ok%$"});
  std::vector<Got> items = readAll();
  ASSERT_EQ(items.size(), 13u) << kinds(items);
  EXPECT_EQ(items[0].tok, tLD);
  EXPECT_EQ(items[1].item, I_Ident);
  EXPECT_EQ(items[2].tok, tLD);
  EXPECT_EQ(items[4].tok, tAF);
  EXPECT_EQ(items[6].tok, tAFPRIME);
  EXPECT_EQ(items[6].txt, "af");
  EXPECT_EQ(items[7].item, I_TokenN);  // between [[ and ]] RETURN is a keyword
  EXPECT_EQ(items[7].tok, tRETURN);
  EXPECT_EQ(items[8].item, I_Ident);  // and LD is not
  EXPECT_EQ(items[9].item, I_Ident);
  EXPECT_EQ(items[9].txt, "return");
  EXPECT_EQ(items[10].tok, tNOP);  // the surplus ]] is dropped
  EXPECT_EQ(lex().FunctionBlockLevel, 0);
  EXPECT_EQ(items[11].item, I_Ident);
  EXPECT_EQ(items[11].txt, "ok%$");
  EXPECT_EQ(items[12].item, I_Null);
}

TEST_F(LexerTest, PunctuationCommentsAndLineEnds) {
  setSource({" ; only a comment", "", " a<=b // note", " #define x", " c:=d/e"});
  std::vector<Got> items = readAll();
  // The comment line and the load of the next line are two line ends; the
  // register names a, b, c, d and e are keywords, x is not.
  const std::vector<std::string> want = {
      "1{} ",  "1{} ", "2{a} ", "4{<=} ", "2{b} ", "1{} ",  "1{} ",  "2{#define} ",
      "3{x} ", "1{} ", "2{c} ", "4{:=} ", "2{d} ", "4{/} ", "2{e} ", "0{} "};
  std::vector<std::string> got;
  for (const Got& g : items) got.push_back(kinds({g}));
  EXPECT_EQ(got, want);
}

// Blank runs of every length around eight, with tabs anywhere in them and
// runs that reach the line's end: each item ends where it ends in the text,
// read first and read again from a restored position (kept items replayed).
TEST_F(LexerTest, BlankRunsOfAnyLengthAndMixSeparateItems) {
  const std::vector<std::string> runs = {" ",
                                         "  ",
                                         "\t",
                                         " \t ",
                                         std::string(7, ' '),
                                         std::string(8, ' '),
                                         std::string(9, ' '),
                                         std::string(15, ' '),
                                         std::string(16, ' '),
                                         std::string(17, ' '),
                                         "       \t",
                                         "        \t ",
                                         "\t        ",
                                         "        \t        ",
                                         "   \t    \t   "};
  std::vector<std::string> lines;
  std::string want;
  std::size_t count = 0;
  for (const std::string& run : runs) {
    // run ld run a run , run b run: every separator and the line's tail.
    std::string line;
    for (const char* word : {"ld", "a", ",", "b"}) {
      line += run;
      line += word;
      want += std::string(word) + "@" + std::to_string(line.size() + 1) + " ";
      ++count;
    }
    line += run;
    lines.push_back(line);
    want += "EOL\n";
    ++count;
  }
  lines.push_back(" nop");  // the last line's end is the source's
  setSource(lines);
  lex().PeekItem();
  TLexPos saved;
  lex().SaveLexPos(saved);
  const auto readEnds = [&] {
    std::string got;
    for (std::size_t i = 0; i < count; ++i) {
      lex().PeekItem();
      got += lex().Item == I_EOL ? std::string("EOL\n")
                                 : lex().ITxt + "@" + std::to_string(lex().LPos) + " ";
      lex().NextItem();
    }
    return got;
  };
  EXPECT_EQ(readEnds(), want);
  lex().RestoreLexPos(saved, true);
  EXPECT_EQ(readEnds(), want);
}

TEST_F(LexerTest, RestoredPositionReadsTheSameItemsAgain) {
  setSource({" ld a,(ix+5) ; x", "", "lbl: db \"s\",'c',$10", " nop"});
  lex().PeekItem();
  lex().NextItem();
  lex().PeekItem();  // "a" current
  TLexPos saved;
  lex().SaveLexPos(saved);
  std::vector<Got> once = readAll();
  lex().RestoreLexPos(saved, true);
  std::vector<Got> again = readAll();
  EXPECT_EQ(kinds(once), kinds(again));
  EXPECT_EQ(once.size(), again.size());
  EXPECT_EQ(lex().LexPosText(saved), "Token {a} true [,(ix+5) ; x]");
}

// A replayed text is copied into ITxt by its length, over the text before
// it or, when longer, in its place: texts of every length up to past a
// string's own room, each after a line end (an empty text), after a shorter
// one and after a longer one, and strings kept apart from their line, read
// back in a later reading as the first gave them.
TEST_F(LexerTest, ReplayedTextsOfEveryLengthReadAsFirstRead) {
  std::vector<std::string> source;
  std::vector<std::string> want;
  auto word = [](std::size_t n) {
    std::string w = "w";
    for (std::size_t i = 1; i < n; ++i) w += static_cast<char>('0' + i % 10);
    return w;
  };
  for (std::size_t n = 1; n <= 20; ++n) {
    const std::string w = word(n), longer = word(n + 2), escaped = std::string(n, 'e') + "\\n";
    source.push_back(" " + w + " " + longer + "," + w + ",\"" + escaped + "\",(" + w);
    source.push_back(" " + longer + ")");
    for (const std::string& text : {w, longer, std::string(","), w, std::string(","),
                                    std::string(n, 'e') + "\n", std::string(","), std::string("("),
                                    w, std::string(""), longer, std::string(")"), std::string("")})
      want.push_back(text);
  }
  *assembly->options.qoSupportStringEscapes = 1;
  setSource(source);
  lex().StatementLine = 1;
  std::vector<std::string> once;
  for (const Got& g : readAll(1000)) once.push_back(g.txt);
  lex().StartSourceReading(0);
  lex().ResetLexer();
  std::vector<std::string> again;
  for (const Got& g : readAll(1000)) again.push_back(g.txt);
  EXPECT_EQ(once, want);
  EXPECT_EQ(again, want);
}

// A macro frame with one parameter whose argument text is "12" in the
// invoking line; the body line is read with that frame active.
TEST_F(LexerTest, MacroParameterIsReplacedByItsArgumentText) {
  setSource({" m 12,34", " ld a,prm+1"});
  lex().PeekItem();
  lex().NextItem();  // m
  TMacroParam p;
  p.Name = "prm";
  lex().SaveLexPos(p.Pos);
  lex().PeekItem();
  lex().NextItem();  // 12
  lex().PeekItem();
  lex().NextItem();  // ,
  p.LexTermLine = lex().LastTermLine;
  p.LexTermPos = lex().LastTermPos;
  p.LexTermSrc = lex().LastTermSrc;
  lex().PeekItem();
  lex().NextItem();  // 34
  lex().PeekItem();
  lex().NextItem();  // EOL
  lex().MacroStack[1].LocalParameterList.push_back(p);
  lex().MacroStackDepth = 1;
  lex().pActiveMacro = 1;
  std::vector<Got> items = readAll();
  ASSERT_EQ(items.size(), 7u) << kinds(items);
  EXPECT_EQ(items[2].txt, ",");
  EXPECT_EQ(items[3].num, 12);
  EXPECT_EQ(items[4].txt, "+");  // the item after the name in the body
  EXPECT_EQ(items[5].num, 1);
  EXPECT_EQ(lex().pParserParamStack, 0);
}

TEST_F(LexerTest, EndlessParameterSubstitutionIsAFatalError212) {
  setSource({" prm"});
  lex().StatementLine = 1;
  lex().MacroStackDepth = 1;
  lex().pActiveMacro = 1;
  TMacroParam p;
  p.Name = "prm";
  lex().SaveLexPos(p.Pos);  // the argument's text is the parameter's own name
  p.LexTermLine = -1;
  lex().MacroStack[1].LocalParameterList.push_back(p);
  lex().PeekItem();
  EXPECT_EQ(lex().pParserParamStack, kParamStackSize);
  EXPECT_TRUE(assembly->pass.bAbort);
  EXPECT_EQ(assembly->pass.nErrors, 1);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    1  : Ran out of resources - endless loop?");
}

class AliasTest : public LexerTest {
 protected:
  // Runs "name ALIAS text" as the statement dispatch does at the current line.
  void defineAlias() {
    lex().PeekItem();
    assembly->symbols.DeclareLabel(lex().ITxt);
    lex().NextItem();
    lex().PeekItem();
    ASSERT_EQ(lex().ITokVal, tALIAS);
    lex().NextItem();
    lex().Directive_Alias(assembly->symbols.PendingLabel);
    lex().NextItem();  // the line end
  }
};

TEST_F(AliasTest, AliasIsReplacedByTheRestOfItsLine) {
  setSource({"X alias ld a,5 ; note", " X", " nop X"});
  defineAlias();
  std::vector<Got> items = readAll();
  // The comment's line end, then the next line's.
  ASSERT_EQ(items.size(), 13u) << kinds(items);
  EXPECT_EQ(items[0].item, I_EOL);
  EXPECT_EQ(items[1].tok, tLD);
  EXPECT_EQ(items[4].num, 5);
  EXPECT_EQ(items[5].item, I_EOL);
  EXPECT_EQ(items[6].tok, tNOP);
  EXPECT_EQ(items[7].tok, tLD);
  EXPECT_EQ(lex().AliasDepth, 0);
}

TEST_F(AliasTest, AliasDefinedOnTheLastLineDoesNotEndTheSource) {
  setSource({" Y", " nop", "Y alias halt"}, 2);
  lex().PeekItem();
  lex().NextItem();
  lex().PeekItem();
  lex().NextItem();
  lex().PeekItem();
  lex().NextItem();
  lex().PeekItem();
  lex().NextItem();
  defineAlias();
  lex().ResetLexer();  // the next pass
  std::vector<Got> items = readAll();
  ASSERT_GE(items.size(), 4u) << kinds(items);
  EXPECT_EQ(items[0].tok, tHALT);
  EXPECT_EQ(items[1].item, I_EOL);
  EXPECT_EQ(items[2].tok, tNOP);
}

// Through the real statement loop: the text replaces the name, so val*2 is
// 1+2*2, not (1+2)*2.
TEST_F(AliasTest, DefineAndAliasSubstituteTextInAssembly) {
  ASSERT_TRUE(assemble({" org 0x8000", "#define SIX 6", "val alias 1+2", " db SIX, val*2"}));
  EXPECT_EQ(bytes(0x8000, 2), (std::vector<uint8_t>{6, 5}));
}

TEST_F(AliasTest, EndlessAliasIsAFatalError212) {
  setSource({"AA alias AA", " AA"});
  defineAlias();
  lex().StatementLine = 2;
  lex().PeekItem();
  EXPECT_TRUE(assembly->pass.bAbort);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    2  : Ran out of resources - endless loop?");
  EXPECT_LE(lex().AliasDepth, kAliasStackSize);
}

TEST_F(LexerTest, ReportErrorSkipsTheStatementThroughTheLexer) {
  setSource({" ld a,(1+", " 2) junk junk", " nop"});
  lex().StatementLine = 1;
  lex().PeekItem();
  lex().NextItem();
  lex().ParenDepth = 1;  // as the evaluator has it inside the parentheses
  assembly->report.ReportError(Syntax_Error);
  // The skip stops at the line end and keeps it, parentheses or not.
  lex().PeekItem();
  EXPECT_EQ(lex().Item, I_EOL);
  lex().ParenDepth = 0;
  lex().NextItem();
  lex().PeekItem();
  EXPECT_EQ(lex().Item, I_Integer);
  EXPECT_EQ(lex().ItemText(), "Integer {2}");
}

TEST_F(LexerTest, BackslashOutsideAMacroIsACharacter) {
  Got g = first("\\ x");
  EXPECT_EQ(g.item, I_Char);
  EXPECT_EQ(g.txt, "\\");
}

TEST_F(LexerTest, BackslashInAMacroTurnsAStringIntoAKeyword) {
  setSource({R"( \"ld" \"af'" ,)", R"( \"nonsense" , 1)", " nop"});
  lex().StatementLine = 1;
  lex().MacroStackDepth = 1;
  lex().pActiveMacro = 1;
  std::vector<Got> items = readAll(4);
  ASSERT_EQ(items.size(), 4u) << kinds(items);
  EXPECT_EQ(items[0].tok, tLD);
  EXPECT_EQ(items[0].txt, "ld");
  // The expression peeked at the second keyword; it is read again, not lost.
  EXPECT_EQ(items[1].tok, tAFPRIME);
  EXPECT_EQ(items[2].txt, ",");
  EXPECT_EQ(items[3].item, I_EOL);
  EXPECT_TRUE(log().empty());

  lex().StatementLine = 2;
  lex().PeekItem();
  EXPECT_EQ(lex().Item, I_Null);  // no keyword of that name
  // The error line, then the invocation line of the open macro level.
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    2  : Syntax Error");
}

}  // namespace
}  // namespace tarn
