// Lines read again (in a loop, in a later pass, in a new assembly) must read
// as their text does now, whatever an earlier reading of them kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AsmFixture.h"
#include "assembler/ItemStream.h"

namespace tarn {
namespace {

class ItemStreamTest : public AsmFixture {
 protected:
  std::string logText() {
    std::string text;
    for (const auto& l : log()) text += l + "\n";
    return text;
  }
  // Every item of the current source as the parser sees it, from its start.
  std::string readAll() {
    Lexer& lexer = assembly->lexer;
    lexer.ResetLexer();
    std::string items;
    for (int guard = 0; guard < 1000; ++guard) {
      lexer.PeekItem();
      items += lexer.ItemText();
      if (lexer.Item == I_Integer) items += "=" + std::to_string(lexer.INumVal);
      if (lexer.Item == I_TokenN) items += "=" + std::to_string(lexer.ITokVal);
      items += ' ';
      if (lexer.Item == I_Null) break;
      lexer.NextItem();
    }
    return items;
  }
};

TEST_F(ItemStreamTest, ALoopBodyReadsUnderTheContextOfEachRound) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    std::vector<uint8_t> want;
  } cases[] = {
      // "0B" is binary 0 without a radix, eleven in radix 16.
      {"a radix set in the first round",
       {" org 0x100", " rept 2", " db 0B, 0x10", " setradix 16", " lend"},
       {0, 0x10, 11, 0x10}},
      {"string escapes turned on in the first round",
       {" org 0x100", "qoSupportStringEscapes = 0", " rept 2", " db \"\\n\"", " dw '\\t'",
        "qoSupportStringEscapes = 1", " lend"},
       {'\\', 'n', 't', '\\', 10, 9, 0}},
      {"a macro argument in a line read before",
       {" org 0x100", "duo macro(val)", " db val, val + 1", " endm", " rept 2, k", " duo(k * 4)",
        " lend"},
       {0, 1, 4, 5}},
      {"an alias inside and at the end of a line read before, among blanks",
       {" org 0x100", "four alias 4", " rept 2", "\t  db  four ,\t 2 ", " db four", " lend"},
       {4, 2, 4, 4, 2, 4}},
      // Each argument's end returns into the body line among the blanks
      // before a terminator, the replay going on from there.
      {"macro arguments ending in the middle of a body line",
       {" org 0x100", "duo macro(pp, qq)", " db  pp ,  qq\t, pp+qq", " endm", " rept 2, k",
        " duo( k , 2*k )", " lend"},
       {0, 0, 0, 1, 2, 3}},
      // Only the active macro's own parameters stand for other text: "w"
      // in inner's body is the symbol, in outer's the parameter.
      {"identifiers in macro bodies beside the parameters' names",
       {" org 0x100", "val equ 7", "va equ 1", "w equ 5", "duo macro(pv, valx)",
        " db pv, val, va, valx, pv+val", " endm", "inner macro(q)", " db q, w", " endm",
        "outer macro(w)", " inner(w+1)", " db w", " endm", " rept 2, k", " duo(k, 9)", " outer(k)",
        " lend"},
       {0, 7, 1, 9, 7, 1, 5, 0, 1, 7, 1, 9, 8, 2, 5, 1}},
      // Going to an argument's line and back, again and again: each use
      // re-enters a line the reading left, at the place it left it.
      {"parameters used on several body lines, arguments ending the invoking line",
       {" org 0x100", "tri macro(aa, bb)", " db aa, bb, aa", " db bb+aa, aa", " db 9", " endm",
        " rept 2, k", " tri(k, 3)", " tri(k+5, k*2)", " lend"},
       {0, 3, 0, 3, 0, 9, 5, 0, 5, 5, 5, 9, 1, 3, 1, 4, 1, 9, 6, 2, 6, 8, 6, 9}},
      {"nested calls whose arguments lie in the outer body",
       {" org 0x100", "inner macro(q)", " db q, q+1", " endm", "outer macro(w)", " inner( w )",
        " inner(w*2)", " db w", " endm", " rept 2, k", " outer(k+1)", " lend"},
       {1, 2, 2, 3, 1, 2, 3, 3, 4, 2}},
      {"parentheses left open over a line end",
       {" org 0x100", " rept 2", " db (1 +", "  2), 3", " lend"},
       {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(assemble(c.source)) << logText();
    EXPECT_EQ(bytes(0x100, static_cast<int>(c.want.size())), c.want);
  }
}

// A line end replayed from the kept lines must leave the reader where
// reading it did: the next line loaded, empty ones passed over, the source's
// end found, the positions the reports use set as they were.
TEST_F(ItemStreamTest, ReplayedLineEndsLeaveTheReaderAsReadingThem) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    int parenDepth;
    // Item, Line, ILine, LPos/LEnd, LastLine:LastLPos, LastLTxt, lTxt.
    const char* want;
  } cases[] = {
      {"empty and blank lines, trailing blanks and comments",
       {"", " ld a,1", "", "", "x: db 2,3 ; note", "  ", "\t dw $1f  ", "; only a comment", "last"},
       0,
       "Token {ld} line 2 2 pos 4/7 last 2:2 { ld a,1} { ld a,1}\n"
       "Token {a} line 2 2 pos 6/7 last 2:5 { ld a,1} { ld a,1}\n"
       "Char {,} line 2 2 pos 7/7 last 2:6 { ld a,1} { ld a,1}\n"
       "Integer {1} line 2 2 pos 8/7 last 2:7 { ld a,1} { ld a,1}\n"
       "EOL line 5 2 pos 1/16 last 2:8 { ld a,1} {x: db 2,3 ; note}\n"
       "Ident {x} line 5 5 pos 2/16 last 5:1 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "Char {:} line 5 5 pos 3/16 last 5:2 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "Token {db} line 5 5 pos 6/16 last 5:4 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "Integer {2} line 5 5 pos 8/16 last 5:7 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "Char {,} line 5 5 pos 9/16 last 5:8 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "Integer {3} line 5 5 pos 10/16 last 5:9 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "EOL line 5 5 pos 17/16 last 5:11 {x: db 2,3 ; note} {x: db 2,3 ; note}\n"
       "EOL line 6 5 pos 1/2 last 5:17 {x: db 2,3 ; note} {  }\n"
       "EOL line 7 6 pos 1/10 last 6:3 {  } {\t dw $1f  }\n"
       "Token {dw} line 7 7 pos 5/10 last 7:3 {\t dw $1f  } {\t dw $1f  }\n"
       "Integer {$1F  } line 7 7 pos 11/10 last 7:6 {\t dw $1f  } {\t dw $1f  }\n"
       "EOL line 8 7 pos 1/16 last 7:11 {\t dw $1f  } {; only a comment}\n"
       "EOL line 8 8 pos 17/16 last 8:1 {; only a comment} {; only a comment}\n"
       "EOL line 9 8 pos 1/4 last 8:17 {; only a comment} {last}\n"
       "Ident {last} line 9 9 pos 5/4 last 9:1 {last} {last}\n"
       "Null line 9 9 pos 1/0 last 9:5 {last} {}\n"},
      {"an empty last line",
       {" nop", " ld b,c", ""},
       0,
       "Token {nop} line 1 1 pos 5/4 last 1:2 { nop} { nop}\n"
       "EOL line 2 1 pos 1/7 last 1:5 { nop} { ld b,c}\n"
       "Token {ld} line 2 2 pos 4/7 last 2:2 { ld b,c} { ld b,c}\n"
       "Token {b} line 2 2 pos 6/7 last 2:5 { ld b,c} { ld b,c}\n"
       "Char {,} line 2 2 pos 7/7 last 2:6 { ld b,c} { ld b,c}\n"
       "Token {c} line 2 2 pos 8/7 last 2:7 { ld b,c} { ld b,c}\n"
       "Null line 3 2 pos 1/0 last 2:8 { ld b,c} {}\n"},
      {"a one-line source",
       {" halt"},
       0,
       "Token {halt} line 1 1 pos 6/5 last 1:2 { halt} { halt}\n"
       "Null line 1 1 pos 1/0 last 1:6 { halt} {}\n"},
      {"line ends inside parentheses",
       {" db 1,", "", " 2 ,3", "4"},
       1,
       "Token {db} line 1 1 pos 4/6 last 1:2 { db 1,} { db 1,}\n"
       "Integer {1} line 1 1 pos 6/6 last 1:5 { db 1,} { db 1,}\n"
       "Char {,} line 1 1 pos 7/6 last 1:6 { db 1,} { db 1,}\n"
       "Integer {2} line 3 3 pos 3/5 last 3:2 { 2 ,3} { 2 ,3}\n"
       "Char {,} line 3 3 pos 5/5 last 3:4 { 2 ,3} { 2 ,3}\n"
       "Integer {3} line 3 3 pos 6/5 last 3:5 { 2 ,3} { 2 ,3}\n"
       "Integer {4} line 4 4 pos 2/1 last 4:1 {4} {4}\n"
       "Null line 4 4 pos 1/0 last 4:2 {4} {}\n"},
  };
  Lexer& lexer = assembly->lexer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setSource(c.source);
    auto trace = [&] {
      lexer.ResetLexer();
      lexer.ParenDepth = c.parenDepth;
      std::string items;
      for (int guard = 0; guard < 100; ++guard) {
        lexer.PeekItem();
        items += lexer.ItemText() + " line " + std::to_string(lexer.Line) + " " +
                 std::to_string(lexer.ILine) + " pos " + std::to_string(lexer.LPos) + "/" +
                 std::to_string(lexer.LEnd) + " last " + std::to_string(lexer.LastLine) + ":" +
                 std::to_string(lexer.LastLPos) + " {" + std::string(lexer.LastLTxt) + "} {" +
                 std::string(lexer.lTxt) + "}\n";
        if (lexer.Item == I_Null) break;
        lexer.NextItem();
      }
      lexer.ParenDepth = 0;
      return items;
    };
    // Read twice: the first time from the text, the second from what the
    // first kept.
    EXPECT_EQ(trace(), c.want);
    EXPECT_EQ(trace(), c.want);
  }
}

TEST_F(ItemStreamTest, ANewAssemblyReadsItsOwnText) {
  // Same line lengths, same columns: only the text tells them apart.
  ASSERT_TRUE(assemble({" org 0x100", " db 1, a1", "a1 equ 3"})) << logText();
  EXPECT_EQ(bytes(0x100, 2), (std::vector<uint8_t>{1, 3}));
  ASSERT_TRUE(assemble({" org 0x100", " db 2, b1", "b1 equ 4"})) << logText();
  EXPECT_EQ(bytes(0x100, 2), (std::vector<uint8_t>{2, 4}));
}

TEST_F(ItemStreamTest, WarningsOfTheTextAreGivenInTheReportingPass) {
  // A number that warns is read from its text in every pass, so the final
  // pass reports it as the first did.
  ASSERT_TRUE(assemble({" org 0x100", " db 012", " db %101b"})) << logText();
  EXPECT_TRUE(logHas("octal")) << logText();
  EXPECT_TRUE(logHas("doesn't contain 8 bits")) << logText();
}

TEST_F(ItemStreamTest, ReplacedLinesAreReadFromTheirNewText) {
  // Same lengths, same columns: a replay of the old items would pass for
  // the new ones. Each text is read twice, the second time from what the
  // first kept.
  const std::vector<std::string> before = {" ld a,1", "x: db 2,3", " dw $1f"};
  const std::vector<std::string> after = {" ld b,4", "y: dw 5,6", " dw $2e"};
  setSource(before);
  const std::string first = readAll();
  EXPECT_EQ(readAll(), first);
  assembly->lexer.AttachSource(0, std::make_shared<const std::vector<std::string>>(after),
                               "MAIN.ASM", true);
  const std::string replaced = readAll();
  EXPECT_NE(replaced.find("Ident {y}"), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("Integer {$2E}=46"), std::string::npos) << replaced;
  EXPECT_EQ(readAll(), replaced);
  EXPECT_NE(replaced, first);
}

// A keyword kept from column Start, its text its own in the line, after one
// blank.
StreamItem keptWord(uint16_t Start, std::string_view Text) {
  StreamItem item{};
  item.start = Start;
  item.end = static_cast<uint16_t>(Start + Text.size());
  item.lead = static_cast<uint16_t>(Start - 1);
  item.kind = I_TokenN;
  item.flags = StreamItem::kLineText;
  item.textLength = static_cast<uint8_t>(Text.size());
  return item;
}

// A line left for a restored position is gone back into only while it is
// the same text of the same source, held with its items.
TEST(ItemStreamCursorTest, LeftLinesAreReenteredOnlyWhileTheirSourceHoldsThem) {
  auto lines =
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{" ld a,b", " nop"});
  auto stream = std::make_unique<ItemStream>();
  stream->enterLine(0, lines, 0);
  ASSERT_TRUE(stream->keep(0, 0, keptWord(2, "ld"), 0, "ld"));
  const StreamItem* kept = stream->locate(1);
  ASSERT_NE(kept, nullptr);
  const char* first = (*lines)[0].data();
  const char* second = (*lines)[1].data();
  stream->leaveLine();
  stream->enterLine(0, lines, 1);
  EXPECT_FALSE(stream->reenter(0, first, 7, 1)) << "another line's index";
  EXPECT_FALSE(stream->reenter(0, first, 3, 0)) << "part of the line";
  EXPECT_FALSE(stream->reenter(1, first, 7, 0)) << "another source";
  ASSERT_TRUE(stream->reenter(0, first, 7, 0));
  EXPECT_EQ(stream->enteredLine(0, first), 0);
  EXPECT_EQ(stream->locate(1), kept);
  // The line left by going back is remembered in turn.
  ASSERT_TRUE(stream->reenter(0, second, 4, 1));
  EXPECT_EQ(stream->locate(1), nullptr);
  stream->forget(0);
  stream->enterLine(0, lines, 1);
  EXPECT_FALSE(stream->reenter(0, first, 7, 0)) << "a source that forgot its items";
  stream->leaveLine();
  auto replaced = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{" ld a,c", " halt"});
  stream->enterLine(0, replaced, 0);
  EXPECT_FALSE(stream->reenter(0, second, 4, 1)) << "lines replaced since";
}

// A line end takes the next line from the lines and index entries the
// source holds: they must be the source's as they stand now, whichever line
// the cursor follows.
TEST(ItemStreamCursorTest, TheNextLineIsTheSourcesOwnAsItStandsNow) {
  auto lines = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{" ld a,b", "", " nop", " halt"});
  auto stream = std::make_unique<ItemStream>();
  // Entered before the source has kept anything: it has no index entries.
  stream->enterLine(0, lines, 0);
  // The source's first item makes its entries.
  ASSERT_TRUE(stream->keep(0, 3, keptWord(2, "halt"), 0, "halt"));
  const char* first = (*lines)[0].data();
  EXPECT_EQ(stream->enterSourceLine(0, lines.get(), 1), nullptr) << "an empty line";
  EXPECT_EQ(stream->enteredLine(0, first), 0) << "nothing changed";
  EXPECT_EQ(stream->enterSourceLine(1, lines.get(), 2), nullptr) << "a source holding nothing";
  EXPECT_EQ(stream->enterSourceLine(0, lines.get(), -1), nullptr) << "before the first line";
  EXPECT_EQ(stream->enterSourceLine(0, lines.get(), 4), nullptr) << "past the last line";
  ASSERT_EQ(stream->enterSourceLine(0, lines.get(), 2), &(*lines)[2]) << "from another line";
  EXPECT_EQ(stream->enteredLine(0, (*lines)[2].data()), 2);
  ASSERT_EQ(stream->enterSourceLine(0, lines.get(), 3), &(*lines)[3]);
  EXPECT_EQ(stream->enteredLine(0, (*lines)[3].data()), 3);
  const StreamItem* kept = stream->next(0, (*lines)[3].data(), 2);
  ASSERT_NE(kept, nullptr) << "the entries made after the line was entered";
  EXPECT_EQ(kept->end, 6);
  // Lines replaced: the old ones lead nowhere, the new ones to their own.
  auto replaced = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{" ld a,c", " halt"});
  stream->enterLine(0, lines, 2);
  stream->enterLine(0, replaced, 0);
  EXPECT_EQ(stream->enterSourceLine(0, lines.get(), 1), nullptr);
  ASSERT_EQ(stream->enterSourceLine(0, replaced.get(), 1), &(*replaced)[1]);
  EXPECT_EQ(stream->locate(1), nullptr) << "the old lines' items";
}

// Line ends reached after restored positions (a macro's parameter and its
// body, an alias, a loop's end, a function's return, an included file's end)
// must go on with the line after the one the reading is in, in every pass.
TEST_F(ItemStreamTest, LineEndsAfterRestoredPositionsGoOnInTheirOwnSource) {
  window.provideFile("TWO.ASM", {" db 20", " db 21"});
  window.provideFile("ONE.ASM", {" db 10", " include \"TWO.ASM\""});
  struct Case {
    const char* what;
    std::vector<std::string> source;
    std::vector<uint8_t> want;
  } cases[] = {
      {"a parameter ending the invoking line and body lines",
       {" org 0x100", "twin macro(pp)", " db pp", " db pp+1", " endm", " twin(7)", " db 9",
        " twin(3)"},
       {7, 8, 9, 3, 4}},
      {"an alias ending lines",
       {" org 0x100", "six alias 6", " db six", " db six", "", " db 1"},
       {6, 6, 1}},
      {"a loop's end with empty and comment lines after",
       {" org 0x100", " rept 2, k", " db k", "", "; note", " lend", "", " db 4"},
       {0, 1, 4}},
      {"a function's return at a line's end",
       {"[[", "FUNCTION two() { result = 2 }", "]]", " org 0x100", " db two()", " db two()+1",
        " db 5"},
       {2, 3, 5}},
      {"included files ending inside one another",
       {" org 0x100", " include \"ONE.ASM\"", " db 30", " include \"TWO.ASM\""},
       {10, 20, 21, 30, 20, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(assemble(c.source)) << logText();
    EXPECT_EQ(bytes(0x100, static_cast<int>(c.want.size())), c.want);
  }
}

TEST_F(ItemStreamTest, LongLinesAndTextsReadTheSameInEveryPass) {
  // Every line is read in each pass and in each round of the loop: what is
  // kept must read back as its text, what cannot be kept must be read anew.
  auto pattern = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    return text;
  };
  struct Case {
    const char* what;
    std::size_t width;  // a line's length, or a string's
    bool string;
  } cases[] = {
      {"the last column kept", 65534, false},    {"the first column past", 65535, false},
      {"a line past the columns", 65540, false}, {"the longest text kept", 255, true},
      {"a text too long to keep", 256, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> want;
    std::string line;
    if (c.string) {
      const std::string text = pattern(c.width);
      line = " db \"" + text + "\", 7";
      want.assign(text.begin(), text.end());
      want.push_back(7);
    } else {
      // The second value is the line's last character.
      line = " db 5," + std::string(c.width - 7, ' ') + "9";
      want = {5, 9};
    }
    ASSERT_TRUE(assemble({" org 0x100", " rept 2", line, " lend"})) << logText();
    std::vector<uint8_t> twice = want;
    twice.insert(twice.end(), want.begin(), want.end());
    EXPECT_EQ(bytes(0x100, static_cast<int>(twice.size())), twice);
  }
}

TEST_F(ItemStreamTest, ManyLinesReadTheSameInEveryPass) {
  // More items than one block of the stream holds, and more pooled texts
  // than one block of its pool, with lines of different lengths so that a
  // block ends inside a line.
  std::vector<std::string> source = {" org 0x100", " jp fin"};
  std::vector<uint8_t> want;
  for (int i = 0; i < 8000; ++i) {
    std::string line = " db " + std::to_string(i % 251);
    want.push_back(static_cast<uint8_t>(i % 251));
    for (int k = 0; k < i % 3; ++k) {
      line += "," + std::to_string((i + k) % 256);
      want.push_back(static_cast<uint8_t>((i + k) % 256));
    }
    source.push_back(line);
  }
  for (int i = 0; i < 6000; ++i) {
    source.push_back("e" + std::to_string(i) + " equ " + std::to_string(i % 200) + "+" +
                     std::to_string(i % 7) + "*2-" + std::to_string(i % 3));
    if (i % 50 == 0) {
      source.push_back(" db e" + std::to_string(i));
      want.push_back(static_cast<uint8_t>(i % 200 + i % 7 * 2 - i % 3));
    }
  }
  for (int i = 0; i < 1200; ++i) {
    // Hex numbers in lower case are pooled, their text being upper case.
    const char digit = "0123456789abcdef"[i % 16];
    source.push_back(" db $" + std::string(50, '0') + "a" + digit);
    want.push_back(static_cast<uint8_t>(0xA0 + i % 16));
  }
  source.push_back("fin: nop");
  ASSERT_TRUE(assemble(source)) << logText();
  EXPECT_EQ(bytes(0x103, static_cast<int>(want.size())), want);
}

TEST_F(ItemStreamTest, ABigIncludedSourceStartsANewBlock) {
  // The main source's items start a block of small pages; the big file's
  // arrival ends it (its items go on in a block of large pages) while the
  // INCLUDE line is being read; every pass reads both blocks alike.
  std::vector<std::string> part;
  std::vector<uint8_t> want = {0xAA};
  for (int i = 0; i < 2500; ++i) {
    part.push_back(" db " + std::to_string(i % 256) + ", lab + " + std::to_string(i % 5));
    want.push_back(static_cast<uint8_t>(i % 256));
    want.push_back(static_cast<uint8_t>(0x10 + i % 5));
  }
  want.push_back(0x55);
  window.provideFile("part.asm", part);
  ASSERT_TRUE(assemble(
      {"lab equ 0x10", " org 0x100", " db 0xAA", " include \"part.asm\" ; part", " db 0x55"}))
      << logText();
  EXPECT_EQ(bytes(0x100, static_cast<int>(want.size())), want);
}

TEST_F(ItemStreamTest, ReplayedFirstItemsOfALineHaveTheirWholeText) {
  // A line's first item is handed over into the text the line end emptied:
  // every length around the short copies' limit of 15 must come back whole,
  // also after a longer or a shorter item of the line before.
  std::vector<std::string> source;
  std::vector<std::string> want;
  for (std::size_t n : {1, 2, 3, 8, 14, 15, 16, 17, 40, 15, 1, 16, 2}) {
    // "k" starts no keyword.
    std::string name = "k";
    for (std::size_t i = 1; i < n; ++i) name += static_cast<char>('a' + (i * 5 + n) % 26);
    source.push_back(name + " " + std::string(n % 4 + 1, 'q'));
    want.push_back("{" + name + "} ");
  }
  setSource(source);
  const std::string first = readAll();
  for (const std::string& item : want) EXPECT_NE(first.find(item), std::string::npos) << item;
  EXPECT_EQ(readAll(), first);
  EXPECT_EQ(readAll(), first);
}

}  // namespace
}  // namespace tarn
