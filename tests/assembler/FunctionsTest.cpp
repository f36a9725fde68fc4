// User functions: declared between "[[" and "]]", run inside expressions and
// as statements, through whole assemblies.
#include <algorithm>

#include "AsmFixture.h"

namespace tarn {
namespace {

class FunctionsTest : public AsmFixture {
 protected:
  // Assembles the function definitions followed by " dw expr" at address 0
  // and gives the planted word, or -1 when the assembly failed.
  int32_t word(const std::vector<std::string>& defs, const std::string& expr,
               const std::vector<std::string>& before = {}) {
    std::vector<std::string> src = before;
    src.push_back("[[");
    src.insert(src.end(), defs.begin(), defs.end());
    src.push_back("]]");
    src.push_back(" org 0");
    src.push_back(" dw " + expr);
    if (!assemble(src)) return -1;
    const auto b = bytes(0, 2);
    return b[0] | b[1] << 8;
  }
  int count(const std::string& line) {
    return static_cast<int>(std::count(log().begin(), log().end(), line));
  }
};

struct ValueCase {
  const char* what;
  std::vector<std::string> defs;
  const char* expr;
  int32_t expected;
  std::vector<std::string> before = {};
};

TEST_F(FunctionsTest, BodiesComputeTheirResult) {
  const ValueCase cases[] = {
      {"result assigned", {"FUNCTION seven() { result = 7 }"}, "seven() + 1", 8},
      {"recursion",
       {"FUNCTION fact(n)", "{", "  IF n <= 1 RETURN 1", "  RETURN n * fact(n - 1)", "}"},
       "fact(7) / 8",
       630},
      {"RETURN leaves a WHILE and the call at once",
       {"FUNCTION firstsq(limit) {", " i := 0", " WHILE 1 { i = i + 1",
        "  IF i * i > limit RETURN i", " }", " result = 999", "}"},
       "firstsq(50)",
       8},
      {"REPEAT UNTIL",
       {"FUNCTION sum(n) { s = 0 REPEAT s = s + n n = n - 1 UNTIL n == 0", "RETURN s }"},
       "sum(10)",
       55},
      {"IF ELSE chains and line ends",
       {"FUNCTION cls(x)", "", "BEGIN", "  IF x < 10 RETURN 1", "  ELSE IF x < 100 RETURN 2",
        "  ELSE RETURN 3", "END"},
       "cls(5) * 100 + cls(50) * 10 + cls(500)",
       123},
      {"BEGIN and } mix", {"FUNCTION mix(a) BEGIN result = a * 2 }"}, "mix(21)", 42},
      {"parameters are local copies",
       {"FUNCTION fn(a) { a = a + 1 RETURN a }"},
       "fn(1) + fn(1)",
       4},
      {"strings and floats", {"FUNCTION len2(s) { RETURN LENGTH(s + s) }"}, "len2(\"abc\")", 6},
      {"function language words are names outside [[ ]]",
       {"FUNCTION id(x) { RETURN x }"},
       "id(print) + id(static)",
       5,
       {"print = 2", "static = 3"}},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(word(c.defs, c.expr, c.before), c.expected) << c.what;
    EXPECT_EQ(assembly->pass.nErrors, 0) << c.what;
  }
}

// Branches that are not taken are parsed, and the calls in them bind their
// arguments, but their bodies do not run.
TEST_F(FunctionsTest, SkippedBranchesRunNothing) {
  EXPECT_EQ(word({"FUNCTION bump() { STATIC count", " count = count + 1 RETURN count }",
                  "FUNCTION t() {", " IF 0 { x = bump() RETURN bump() } ELSE y = 1",
                  " WHILE 0 PRINT bump()", " RETURN bump() }"},
                 "t() * 10 + t()", {"count = 0"}),
            12);
  EXPECT_EQ(assembly->pass.nErrors, 0);
}

TEST_F(FunctionsTest, StaticVariablesKeepTheirValuesBetweenCalls) {
  const std::vector<std::string> defs = {"FUNCTION nxt() {", " STATIC counter",
                                         " counter = counter + 1", " RETURN counter }",
                                         "FUNCTION peek() { STATIC counter RETURN counter * 100 }"};
  // Three calls in one expression, then another function sharing the name.
  EXPECT_EQ(word(defs, "nxt() + nxt() * 10 + peek()", {"counter = 0"}), 1 + 20 + 200);
  // The name is the global variable of that name.
  ASSERT_TRUE(assemble({"counter = 5", "[[", defs[0], defs[1], defs[2], defs[3], "]]", " org 0",
                        " db nxt()", " db counter"}));
  EXPECT_EQ(bytes(0, 2), (std::vector<uint8_t>{6, 6}));
}

TEST_F(FunctionsTest, VarParametersWriteThroughToTheCallersVariable) {
  const std::vector<std::string> defs = {"FUNCTION addto(VAR v, by) { v = v + by }",
                                         "FUNCTION loc() { x = 5 r = addto(x, 2) r = addto(x, 3)",
                                         "RETURN x }"};
  EXPECT_EQ(word(defs, "loc()"), 10);
  // An assembler variable, from a statement-form call.
  std::vector<std::string> src = {"[[",     defs[0], "]]", "gv = 10", " addto(gv, 1)",
                                  " org 0", " db gv"};
  ASSERT_TRUE(assemble(src));
  EXPECT_EQ(bytes(0, 1), (std::vector<uint8_t>{11}));
  // A label is not a variable.
  EXPECT_FALSE(assemble({"[[", defs[0], "]]", "lab: nop", " db addto(lab, 1)"}));
  EXPECT_TRUE(logHas("\"MAIN.ASM\":    5  : Syntax Error"));
}

TEST_F(FunctionsTest, RecursionDepthIsLimitedToOneHundredFrames) {
  // A call in a branch not taken still opens a frame, so the innermost call
  // returns before reaching the recursive one.
  const std::vector<std::string> defs = {"FUNCTION depth(n) {", " IF n == 0 RETURN 0",
                                         " RETURN depth(n - 1) + 1 }"};
  EXPECT_EQ(word(defs, "depth(99)"), 99);  // 100 nested calls
  EXPECT_EQ(word(defs, "depth(100)"), -1);
  EXPECT_TRUE(logHas("\"MAIN.ASM\":    4  : Ran out of resources - endless loop?"));
  // The interpreter is ready again for the next assembly.
  EXPECT_EQ(word(defs, "depth(3)"), 3);
  EXPECT_EQ(assembly->funcs.FrameTop, -1);
}

TEST_F(FunctionsTest, PrintWritesOneLineInTheFinalPassOnly) {
  ASSERT_TRUE(assemble({"[[", "FUNCTION show(v) {", " PRINT 1, \"x\", 2.5", " PRINTHEX 255, v",
                        " TARNPRINT 1, nothing(), 3", " result = 0 }", "FUNCTION nothing() { }",
                        "]]", " db show(-1)"}));
  EXPECT_EQ(count("1 x2.5 "), 1);
  EXPECT_EQ(count("000000FF FFFFFFFF "), 1);
  EXPECT_EQ(count("[error]3 "), 1);
}

// PRINT took the item after its list with it, whatever it was, so an ELSE,
// a RETURN or the block's "}" on the same line vanished.
TEST_F(FunctionsTest, PrintLeavesTheRestOfItsLine) {
  ASSERT_TRUE(assemble({"[[", "FUNCTION pick(x) { IF x PRINT \"yes\" ELSE PRINT \"no\" RETURN 7 }",
                        "FUNCTION one() { result = 1 PRINT \"one\" }", "]]", " db pick(0)",
                        " db one() + 1"}));
  EXPECT_EQ(count("no"), 1);
  EXPECT_EQ(count("yes"), 0);
  EXPECT_EQ(count("one"), 1);
  EXPECT_EQ(bytes(0, 2), (std::vector<uint8_t>{7, 2}));
}

struct ErrorCase {
  const char* what;
  std::vector<std::string> lines;
  const char* report;
};

TEST_F(FunctionsTest, ErrorsAreReportedAtTheirLines) {
  const ErrorCase cases[] = {
      {"THEN after a condition",
       {"[[", "FUNCTION fn(x) {", " IF x THEN RETURN 1 }", "]]", " db fn(1)"},
       "\"MAIN.ASM\":    3  : Syntax Error"},
      {"ELSE without IF",
       {"[[", "FUNCTION fn(x) {", " ELSE }", "]]", " db fn(1)"},
       "\"MAIN.ASM\":    3  : Syntax Error"},
      {"name without assignment",
       {"[[", "FUNCTION fn(x) {", " x + 1 }", "]]", " db fn(1)"},
       "\"MAIN.ASM\":    3  : Syntax Error"},
      {"condition not an integer",
       {"[[", "FUNCTION fn() {", " IF \"s\" RETURN 1 }", "]]", " db fn()"},
       "\"MAIN.ASM\":    3  : Integer Expected"},
      {"no value returned",
       {"[[", "FUNCTION fn() { x = 1 }", "]]", " ld a,fn()"},
       "\"MAIN.ASM\":    4  : Integer Expected"},
      {"call without (",
       {"[[", "FUNCTION fn() { RETURN 1 }", "]]", " db fn"},
       "\"MAIN.ASM\":    4  : Ran out of resources - endless loop?"},
      {"too many arguments",
       {"[[", "FUNCTION fn(a) { RETURN a }", "]]", " db fn(1, 2)"},
       "\"MAIN.ASM\":    4  : Syntax Error"},
      {"duplicate parameter",
       {"[[", "FUNCTION fn(a, a) { RETURN a }", "]]", " nop"},
       "\"MAIN.ASM\":    2  : Parameter Duplicated"},
      {"parameter not a name",
       {"[[", "FUNCTION fn(1) { RETURN 1 }", "]]", " nop"},
       "\"MAIN.ASM\":    2  : I haven't implemented this yet, sorry :("},
      {"body without opener",
       {"[[", "FUNCTION fn() RETURN 1", "]]", " nop"},
       "\"MAIN.ASM\":    2  : Syntax Error"},
      {"body never closed",
       {"[[", "FUNCTION fn() {", " RETURN 1", "]]", " nop"},
       "\"MAIN.ASM\":    2  : Missing a closing ENDIF"},
      {"STATIC over a label",
       {"lab: nop", "[[", "FUNCTION fn() { STATIC lab", " lab = 3 }", "]]", " db fn()"},
       "\"MAIN.ASM\":    3  : Syntax Error"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_FALSE(assemble(c.lines)) << c.what;
    EXPECT_TRUE(logHas(c.report)) << c.what;
  }
  // The label kept its address.
  const TRec* lab = assembly->symbols.FindSymbol("lab");
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(lab->Mode, T_Addr);
  EXPECT_EQ(lab->Val.Int(), 0);
}

// Blocks nested thousands deep used to recurse until the stack ran out.
TEST_F(FunctionsTest, DeepNestingIsRefusedNotFatal) {
  const std::string open(1500, '{'), close(1500, '}');
  for (const std::string& body : {open + close, "IF 0 " + open + close + " RETURN 1"}) {
    EXPECT_FALSE(assemble({"[[", "FUNCTION fn() { " + body + " }", "]]", " db fn()"}));
    EXPECT_TRUE(logHas("\"MAIN.ASM\":    2  : Ran out of resources - endless loop?"));
  }
}

// A window whose Abort button is pressed during the n-th message pump.
class AbortingWindow : public RecordingWindow {
 public:
  void ProcessMessages() override {
    if (++pumps == abortAt) model().bAbortRequest = true;
  }
  int pumps = 0;
  int abortAt = 0;
};

TEST_F(FunctionsTest, EndlessLoopsEndWithTheAbortButton) {
  AbortingWindow w;
  // Pass 1 pumps once at its start; the watchdog's first pump presses Abort.
  w.abortAt = 2;
  w.model().cbReportEveryPass = true;
  Assembly a(w, sharedImage(), sharedTokens(), slots);
  a.symbols.InitSymbolTable();
  w.setMainSource("MAIN.ASM", {"[[", "FUNCTION spin() {", " WHILE 1 { }", " RETURN 1 }", "]]",
                               " db spin()", " db 7"});
  sharedImage().ResetMemoryMap(w.model(), &w);
  EXPECT_FALSE(a.driver.AssembleSource(0));
  EXPECT_EQ(w.pumps, 2);
  const auto& lines = w.model().mDebugMemo.lines();
  auto has = [&](const std::string& t) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(t) != std::string::npos; });
  };
  EXPECT_TRUE(has("\"MAIN.ASM\":    3  : User_Aborted"));
  EXPECT_TRUE(has("ABORTED!"));
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The IF and WHILE of a function body have no ENDIF or WEND, so a skipped
// assembler IF or loop around a definition counted them as opened blocks and
// ended the pass with "Missing a closing ENDIF...".
TEST_F(FunctionsTest, SkippedTextStepsOverDefinitions) {
  const std::vector<std::string> def = {"[[",
                                        "FUNCTION two(n) {",
                                        " IF n < 1 RETURN 1",
                                        " WHILE n > 9 { n = n - 1 }",
                                        " RETURN 2",
                                        "}",
                                        "]]"};
  for (const auto& [open, close] : {std::pair{" if 0", " endif"}, std::pair{" while 0", " wend"},
                                    std::pair{" loop 0", " lend"}}) {
    std::vector<std::string> src{open};
    src.insert(src.end(), def.begin(), def.end());
    src.insert(src.end(), {close, " db 5"});
    ASSERT_TRUE(assemble(src)) << open;
    EXPECT_EQ(bytes(0, 1), std::vector<uint8_t>{5}) << open;
  }
}

}  // namespace
}  // namespace tarn
