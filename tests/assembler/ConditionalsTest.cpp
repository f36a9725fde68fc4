// IF chains, the assembly-time loops and SWITCH, through whole assemblies.
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

// Splits at each newline and keeps empty lines, so n newlines give n + 1 lines and an empty text
// gives one empty line. The line numbers expected by the error cases rest on this.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    const auto p = text.find('\n', start);
    lines.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return lines;
    start = p + 1;
  }
}

// One source and its outcome. The error field only points at its text. Many tables pass
// at(...).c_str(), whose temporary string lives until the end of the whole runTable statement;
// storing such a table in a variable first would leave those pointers dangling.
struct Case {
  const char* name;
  const char* source;
  std::vector<uint8_t> expected;  // from address 0, on success
  const char* error;              // a text the log must hold; null for success
};

class ConditionalsTest : public AsmFixture {
 protected:
  // Runs each case through the same assembler object, so a case also checks that nothing stays
  // behind from the one before it. Every success case must define the label fin after its last
  // byte.
  void runTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // logHas searches the whole log, so a message left from an earlier case would satisfy a
      // later one.
      window.model().mDebugMemo.clear();
      const bool ok = assemble(splitLines(c.source));
      if (c.error) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(logHas(c.error)) << logText();
      } else {
        // Fatal, so a success case that fails to assemble ends the whole table; a wrong outcome in
        // an error case lets the table go on.
        ASSERT_TRUE(ok) << logText();
        EXPECT_EQ(bytes(0, static_cast<int>(c.expected.size())), c.expected);
        // The comparison above reads only as many bytes as are expected. Since code starts at 0,
        // the address of fin is the number of bytes planted: for {2, 3} it must be 2. A missing
        // fin gives -1 and fails too.
        EXPECT_EQ(value("fin"), static_cast<int32_t>(c.expected.size()))
            << "bytes planted beyond the expected ones";
      }
    }
  }
  int32_t value(const std::string& name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    return r ? r->Val.Int() : -1;
  }
  std::string logText() {
    std::string all;
    for (const auto& l : log()) all += l + "\n";
    return all;
  }
  // The log line of an error at a line of the main source.
  static std::string at(int line, const std::string& text) {
    char num[8];
    std::snprintf(num, sizeof num, "%5d", line);
    return std::string("\"MAIN.ASM\":") + num + "  : " + text;
  }
};

TEST_F(ConditionalsTest, IfChains) {
  runTable({
      {"only the true ELSEIF part",
       " if 0\n db 1\n elseif 1\n db 2\n else\n db 3\n endif\nfin:",
       {2},
       nullptr},
      {"taken IF skips ELSEIF and ELSE",
       " if 1\n db 1\n elseif 1\n db 2\n else\n db 3\n endif\nfin:",
       {1},
       nullptr},
      {"ELIF chain",
       " if 0\n db 1\n elif 0\n db 2\n elif 7\n db 3\n else\n db 4\n endif\nfin:",
       {3},
       nullptr},
      {"ELSE after false ELSEIFs",
       " if 0\n db 1\n elseif 0\n db 2\n else\n db 3\n endif\nfin:",
       {3},
       nullptr},
      {"nested inside a skipped branch",
       " if 0\n if 1\n db 1\n else\n db 2\n endif\n else\n db 3\n endif\nfin:",
       {3},
       nullptr},
      {"nested inside a taken branch",
       " if 1\n if 0\n db 1\n else\n db 2\n endif\n else\n db 3\n endif\nfin:",
       {2},
       nullptr},
      {"one-line IF", " if 1 : db 5 : endif\n if 0 : db 6 : endif\nfin:", {5}, nullptr},
      {"second ELSE in a skipped IF",
       " if 0\n else\n else\n endif\n nop",
       {},
       at(3, "Syntax Error").c_str()},
      {"second ELSE in a taken ELSE",
       " if 0\n else\n nop\n else\n endif",
       {},
       at(4, "Syntax Error").c_str()},
      {"ELSEIF after ELSE", " if 1\n else\n elseif 1\n endif", {}, at(3, "Syntax Error").c_str()},
      {"ELSE without IF", " nop\n else", {}, at(2, "Missing If").c_str()},
      {"ELSEIF without IF", " elseif 1", {}, at(1, "Missing If").c_str()},
      {"ENDIF without IF", " endif", {}, at(1, "Missing If").c_str()},
  });
}

TEST_F(ConditionalsTest, IfLeftOpen) {
  // A true IF runs to the end of the source: reported once at the end of
  // the pass, at its own line.
  EXPECT_FALSE(assemble({" nop", " if 1", " nop"}));
  EXPECT_TRUE(logHas(at(2, "Missing a closing ENDIF")));
  // The closing message is the same in both halves; this text is what tells a pass that ran to its
  // end from one that was cut short.
  EXPECT_FALSE(logHas("ABORTED!"));
  window.model().mDebugMemo.clear();
  // A false IF's skip never ends: fatal, at the IF.
  EXPECT_FALSE(assemble({" nop", " if 0", " nop"}));
  EXPECT_TRUE(logHas(at(2, "Missing a closing ENDIF")));
  EXPECT_TRUE(logHas("ABORTED!"));
}

TEST_F(ConditionalsTest, IfNestingPastTheTableIsAnError) {
  // 255 levels are the most that fit: 255 must assemble, 256 is the first depth to fail, and 300
  // goes well past the limit.
  for (int depth : {255, 256, 300}) {
    SCOPED_TRACE(depth);
    std::vector<std::string> lines;
    for (int i = 0; i < depth; ++i) lines.push_back(" if 1");
    lines.push_back(" nop");
    for (int i = 0; i < depth; ++i) lines.push_back(" endif");
    window.model().mDebugMemo.clear();
    EXPECT_EQ(assemble(lines), depth <= 255);
    if (depth > 255) {
      EXPECT_TRUE(logHas("Ran out of resources"));
    }
  }
  // The same inside a skipped branch.
  std::vector<std::string> lines{" if 0"};
  // With the outer IF this makes 301 levels, none of which is ever assembled, so the skip must
  // keep to the limit as well.
  for (int i = 0; i < 300; ++i) lines.push_back(" if 1");
  for (int i = 0; i < 300; ++i) lines.push_back(" endif");
  lines.push_back(" endif");
  EXPECT_FALSE(assemble(lines));
  EXPECT_TRUE(logHas("Ran out of resources"));
}

// Loop variables count from 0, and the closing words LEND, ENDL and EDUP are accepted for the
// counted loops. REPEAT tests at its end and so runs at least once, whereas WHILE tests first and
// may run no round at all.
TEST_F(ConditionalsTest, Loops) {
  // In the nested LOOPs vi * 2 + vj goes through 0, 1, 2, 3. For LOOP 0 the skip must pair the
  // inner LOOP with the first LEND, so that it ends at the second and only 9 is planted. A counter
  // name already defined as a label is refused. A loop still open at the end shares the message
  // text of an open IF, at the line of the loop.
  runTable({
      {"LOOP with a variable", " loop 3, vi\n db vi\n lend\nfin:", {0, 1, 2}, nullptr},
      {"LOOP of 0 skips",
       " loop 0\n db 1\n loop 2\n db 2\n lend\n lend\n db 9\nfin:",
       {9},
       nullptr},
      {"DUP/EDUP and ENDL",
       " dup 2\n db 7\n edup\n loop 1\n db 8\n endl\nfin:",
       {7, 7, 8},
       nullptr},
      {"nested LOOPs",
       " loop 2, vi\n loop 2, vj\n db vi*2+vj\n lend\n lend\nfin:",
       {0, 1, 2, 3},
       nullptr},
      {"one-line LOOP", " loop 3 : nop : lend\nfin:", {0, 0, 0}, nullptr},
      {"REPT/LEND", " rept 2, k\n db k+5\n lend\nfin:", {5, 6}, nullptr},
      {"REPT of 0 ends at ENDM", " rept 0\n db 1\n endm\n db 9\nfin:", {9}, nullptr},
      {"LOOP variable that is a label",
       "lab: nop\n loop 2, lab\n lend",
       {},
       at(2, "Syntax Error").c_str()},
      {"LEND without LOOP", " lend", {}, at(1, "Missing Loop").c_str()},
      {"REPEAT/UNTIL", "n = 0\n repeat\n db n\nn = n + 1\n until n >= 3\nfin:", {0, 1, 2}, nullptr},
      {"REPEAT runs once", " repeat\n db 4\n until 1\nfin:", {4}, nullptr},
      {"UNTIL without REPEAT", " until 1", {}, at(1, "Missing Repeat").c_str()},
      {"WHILE/WEND", "n = 0\n while n < 3\n db n\nn = n + 1\n wend\nfin:", {0, 1, 2}, nullptr},
      {"WHILE 0 skips to ENDW",
       " while 0\n db 1\n while 1\n wend\n endw\n db 9\nfin:",
       {9},
       nullptr},
      {"WEND without WHILE", " wend", {}, at(1, "Missing While").c_str()},
      {"loop left open", " loop 2\n nop", {}, at(1, "Missing a closing ENDIF").c_str()},
      {"WHILE skip that never ends", " nop\n while 0\n nop", {}, "ABORTED!"},
  });
}

// An undefined name read as 0 in the early passes, and a condition whose
// error the once-per-line rule kept out of the count, once repeated their
// loops for ever, so the pass that reports the error never came. Such a
// condition ends its loop; one that resolves later still loops.
TEST_F(ConditionalsTest, LoopConditionsInErrorEndTheirLoop) {
  // In the last case lim is defined only after the loop, so early passes do not know it yet. Once
  // it is 2, the loop must run for n = 0 and n = 1, and fin must settle at 2. The other cases must
  // finish with their error reported at the line of the condition.
  runTable({
      {"WHILE on an undefined name",
       " while typo == 0\n db 1\n wend",
       {},
       at(1, "Label Not Found : \"typo\"").c_str()},
      {"UNTIL on an undefined name",
       " repeat\n db 1\n until typo",
       {},
       at(3, "Label Not Found : \"typo\"").c_str()},
      {"empty UNTIL after an error on its line",
       " repeat\n db n until",
       {},
       at(2, "Label Not Found").c_str()},
      {"WHILE on a later label",
       "n = 0\n while n < lim\n db n\nn = n + 1\n wend\nlim equ 2\nfin:",
       {0, 1},
       nullptr},
  });
}

// The end value is part of the range: 10 to 1 by -3 gives 10, 7, 4, 1. A range that is already
// past its end, or a step of 0, skips the body, and the skip pairs nested FOR and NEXT.
TEST_F(ConditionalsTest, ForLoops) {
  // A string loop cuts the end text into pieces of the step's length, here "ab", "cd" and the
  // shorter rest "e", each planted with a 0 after it; its start must be empty. The float steps
  // 0.25 and 0.5 are exact in binary, so the end value is really reached. In the loop up to
  // 0x7FFFFFFF a 32-bit counter would wrap to a negative number on the next step and never pass
  // the end, so exactly two rounds are expected.
  runTable({
      {"integers downwards",
       " for vi = 10 to 1 step -3\n db vi\n next\nfin:",
       {10, 7, 4, 1},
       nullptr},
      {"default step, FEND, :=", " for vi := 1 to 3\n db vi\n fend\nfin:", {1, 2, 3}, nullptr},
      {"step 0 never enters", " for vi = 1 to 3 step 0\n db vi\n next\n db 9\nfin:", {9}, nullptr},
      {"empty range", " for vi = 3 to 1\n db vi\n next\nfin:", {}, nullptr},
      {"nested skip",
       " for vi = 1 to 0\n for vj = 1 to 2\n db 1\n next\n next\n db 9\nfin:",
       {9},
       nullptr},
      {"string chunks",
       " for str = \"\" to \"abcde\" step 2\n db str, 0\n next\nfin:",
       {'a', 'b', 0, 'c', 'd', 0, 'e', 0},
       nullptr},
      {"floats upwards",
       "cnt = 0\n for fl = 0 to 1 step 0.25\n db cnt, int(fl*100)\ncnt = cnt + 1\n next\nfin:",
       {0, 0, 1, 25, 2, 50, 3, 75, 4, 100},
       nullptr},
      {"floats downwards",
       "cnt = 0\n for fl = 1 to 0 step -0.5\ncnt = cnt + 1\n next\n db cnt\nfin:",
       {3},
       nullptr},
      {"up to the largest integer",
       "cnt = 0\n for vi = 0x7FFFFFFE to 0x7FFFFFFF\ncnt = cnt + 1\n next\n db cnt\nfin:",
       {2},
       nullptr},
      {"string loop needs an empty start",
       " for str = \"x\" to \"ab\"\n next",
       {},
       at(1, "Syntax Error").c_str()},
      {"start and end of no common form",
       " for vi = \"\" to 5\n db 1\n next",
       {},
       at(1, "Type Mismatch").c_str()},
      {"missing TO", " for vi = 1, 3\n next", {}, at(1, "Syntax Error").c_str()},
      {"NEXT without FOR", " nop\n next", {}, at(2, "NEXT without FOR").c_str()},
  });
}

// A matching CASE runs on through later CASE and DEFAULT parts until ENDCASE, which continues
// after ENDSWITCH. With value 3, the range 1..2 is passed over, the list 3, 4 matches and plants
// 2, and DEFAULT then adds 3.
TEST_F(ConditionalsTest, Switch) {
  // The scan for a match must step over a whole nested SWITCH, or the inner ENDSWITCH would end
  // the outer one, and over block comments, or the commented CASE 1 would plant 7. CASE values
  // must have the type of the SWITCH value, and both ends of a range must agree. This holds even
  // for a CASE reached by falling through, where no comparison is needed.
  runTable({
      {"falls through to DEFAULT",
       " switch 3\n case 1..2\n db 1\n case 3, 4\n db 2\n default\n db 3\n endswitch\nfin:",
       {2, 3},
       nullptr},
      {"ENDCASE leaves",
       " switch 3\n case 3\n db 2\n endcase\n default\n db 3\n endswitch\n db 9\nfin:",
       {2, 9},
       nullptr},
      {"falls through later CASEs",
       " switch 1\n case 1\n db 1\n case 2\n db 2\n endcase\n case 3\n db 3\n endswitch\nfin:",
       {1, 2},
       nullptr},
      {"strings",
       " switch \"b\"\n case \"a\"\n db 1\n case \"B\", \"b\"\n db 2\n endswitch\nfin:",
       {2},
       nullptr},
      {"float range", " switch 1.5\n case 0.5..2.5\n db 1\n endswitch\nfin:", {1}, nullptr},
      {"no match, no DEFAULT", " switch 9\n case 1\n db 1\n endswitch\n db 9\nfin:", {9}, nullptr},
      {"nested SWITCH in a skipped case",
       " switch 2\n case 1\n switch 1\n case 1\n db 1\n endswitch\n case 2\n db 2\n "
       "endswitch\nfin:",
       {2},
       nullptr},
      {"block comment in the scan",
       " switch 1\n /* case 1\n db 7 */\n case 1\n db 5\n endswitch\nfin:",
       {5},
       nullptr},
      {"case of another type",
       " switch \"ab\"\n case 1\n endswitch",
       {},
       at(2, "Switch Type Mismatch").c_str()},
      {"range of mixed types",
       " switch 1\n case 0..1.5\n endswitch",
       {},
       at(2, "Switch Type Mismatch").c_str()},
      {"fallen-through CASE is type-checked",
       " switch 1\n case 1\n case \"x\"\n endswitch",
       {},
       at(3, "Switch Type Mismatch").c_str()},
      {"CASE without SWITCH", " case 1", {}, at(1, "Syntax Error").c_str()},
      {"DEFAULT without SWITCH", " default", {}, at(1, "Syntax Error").c_str()},
      {"ENDSWITCH without SWITCH", " endswitch", {}, at(1, "Syntax Error").c_str()},
      {"ENDCASE without its ENDSWITCH",
       " switch 1\n case 1\n endcase",
       {},
       at(3, "Syntax Error").c_str()},
      // The scan stops silently at the end of the source; the open level is
      // still reported, so such a source cannot pass.
      {"SWITCH left open",
       " nop\n switch 1\n case 2",
       {},
       at(2, "Missing a closing ENDIF").c_str()},
      {"SWITCH left open in a case",
       " switch 1\n case 1\n nop",
       {},
       at(1, "Missing a closing ENDIF").c_str()},
  });
}

TEST_F(ConditionalsTest, ClosedSwitchesDoNotFillTheStack) {
  std::vector<std::string> lines;
  // No CASE matches here, so each ENDSWITCH is reached by the scan and not by running a case. If
  // that route kept its level open, 300 of them would pile up.
  for (int i = 0; i < 300; ++i) {
    lines.push_back(" switch 9");
    lines.push_back(" case 1");
    lines.push_back(" db 1");
    lines.push_back(" endswitch");
  }
  lines.push_back("fin:");
  ASSERT_TRUE(assemble(lines)) << logText();
  // Zero shows that no db was assembled in any of the 300 blocks.
  EXPECT_EQ(value("fin"), 0);
}

// A REPT block ended by LEND left its iteration counted, so the ENDM of the
// next macro would have been taken for the end of a loop no longer running.
TEST_F(ConditionalsTest, ReptEndedByLendLeavesNoIterationOpen) {
  // Two blocks with different counts, both closed by LEND, so a leftover from either would show in
  // the count checked next.
  ASSERT_TRUE(assemble({" rept 3", " nop", " lend", " rept 1", " nop", " lend", "fin:"}));
  EXPECT_EQ(assembly->statements.blocks.OpenReptCount, 0);
  // False means that no REPT iteration is open, which leaves an ENDM free to end a macro.
  EXPECT_FALSE(assembly->cond.EndReptIteration());
  // The ENDM of a macro after such a block ends the macro.
  ASSERT_TRUE(assemble({" rept 2", " db 1", " lend", "two macro()", " db 2", " endm", " two()",
                        " rept 2, vk", " db vk + 5", " endm", "fin:"}))
      << logText();
  // The first REPT plants 1, 1 and the macro call 2. The last REPT, closed by ENDM this time,
  // plants vk + 5 for vk = 0 and 1.
  EXPECT_EQ(bytes(0, 5), (std::vector<uint8_t>{1, 1, 2, 5, 6}));
  EXPECT_EQ(value("fin"), 5);
}

// A macro expanded inside a REPT body had its own ENDM taken for the end of
// the REPT iteration, leaving the expansion open.
TEST_F(ConditionalsTest, MacroInsideReptEndsItsOwnExpansion) {
  // The first ENDM closes the definition. In each round the call plants 7, 8 and returns to the
  // REPT body, where db 9 must still run before the second ENDM ends the round.
  ASSERT_TRUE(assemble(
      {"pair macro()", " db 7, 8", " endm", " rept 2", " pair()", " db 9", " endm", "fin:"}))
      << logText();
  EXPECT_EQ(bytes(0, 6), (std::vector<uint8_t>{7, 8, 9, 7, 8, 9}));
  // Six bytes are two rounds of three, so no round was lost or repeated.
  EXPECT_EQ(value("fin"), 6);
}

TEST_F(ConditionalsTest, LoopsAssembleAsTheirHandExpansion) {
  const std::vector<std::string> looped{
      " org 0",         " for vi = 0 to 3",
      "  ld a, vi * 3", "  out (0xFE), a",
      " next",          " loop 3, k",
      "  if k == 1",    "   ld hl, 0x4000 + k",
      "  else",         "   inc hl",
      "  endif",        " lend",
      "n = 2",          " while n > 0",
      "  djnz $",       "n = n - 1",
      " wend",          " for str = \"\" to \"xyz\"",
      "  db str",       " next",
      "fin:",
  };
  // The loops written out by hand: vi * 3 gives 0, 3, 6, 9; only k = 1 of 0, 1, 2 takes the LD HL
  // branch, with 0x4001; n counts 2, 1 for two DJNZ; and the string loop, without a STEP, hands
  // out one character at a time. A change to the looped source needs the same change here.
  const std::vector<std::string> expanded{
      " org 0",         " ld a, 0", " out (0xFE), a", " ld a, 3",  " out (0xFE), a", " ld a, 6",
      " out (0xFE), a", " ld a, 9", " out (0xFE), a", " inc hl",   " ld hl, 0x4001", " inc hl",
      " djnz $",        " djnz $",  " db \"x\"",      " db \"y\"", " db \"z\"",      "fin:",
  };
  ASSERT_TRUE(assemble(expanded)) << logText();
  const int32_t length = value("fin");
  // Copied out now because the second assembly plants into the same image from address 0.
  const std::vector<uint8_t> want = bytes(0, length);
  ASSERT_TRUE(assemble(looped)) << logText();
  // The byte comparison below covers only this length, so extra bytes from the looped source would
  // show here alone.
  EXPECT_EQ(value("fin"), length);
  EXPECT_EQ(bytes(0, length), want);
}

}  // namespace
}  // namespace tarn
