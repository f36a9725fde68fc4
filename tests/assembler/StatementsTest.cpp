// The line grammar and the statements the dispatch plants itself, through
// whole assemblies.
#include "AsmFixture.h"

namespace tarn {
namespace {

class StatementsTest : public AsmFixture {
 protected:
  int32_t value(const std::string& name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    EXPECT_NE(r, nullptr) << name;
    return r ? r->Val.Int() : -1;
  }
  bool defined(const std::string& name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    return r && r->Mode != T_Undef;
  }
};

TEST_F(StatementsTest, LabelsTakeTheAddressOfTheirStatement) {
  ASSERT_TRUE(assemble(
      {" nop", "start ld a,1", "lab: nop : nop", "upper org 0x8000", " nop", "::bare halt"}));
  EXPECT_EQ(value("start"), 1);
  EXPECT_EQ(value("lab"), 3);
  EXPECT_EQ(bytes(3, 2), (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(value("upper"), 0x8000);  // the PC after the ORG
  EXPECT_EQ(value("bare"), 0x8001);   // "::" names the symbol without a scope prefix
  EXPECT_EQ(assembly->pass.nErrors, 0);
}

TEST_F(StatementsTest, LabelAloneOnItsLineNeedsAColon) {
  EXPECT_FALSE(assemble({"alone", " nop"}));
  EXPECT_TRUE(logHas("\"MAIN.ASM\":    1  : Syntax Error"));
  EXPECT_TRUE(assemble({"alone:", " nop"}));
  window.model().cbAllowFloatingLabels = true;
  EXPECT_TRUE(assemble({" nop", "alone", " nop"}));
  EXPECT_EQ(value("alone"), 1);
}

// A label on the last line of a source was dropped with the end of the
// source, leaving it undefined.
TEST_F(StatementsTest, LabelOnTheLastLineIsDefined) {
  ASSERT_TRUE(assemble({" nop", " jr done", "done:"}));
  EXPECT_EQ(value("done"), 3);
  EXPECT_FALSE(assemble({" nop", "done"}));
}

TEST_F(StatementsTest, LocalLabelsHangOnTheLastMainLabel) {
  ASSERT_TRUE(assemble({"main: nop", "@lp: nop", "other:", "@nx nop"}));
  EXPECT_EQ(value("main.lp"), 1);
  // A label alone on its line does not become the main label.
  EXPECT_EQ(value("main.nx"), 2);
  EXPECT_FALSE(defined("other.nx"));
}

TEST_F(StatementsTest, BlockCommentsNest) {
  ASSERT_TRUE(assemble(
      {" /* outer /* inner */ still comment */ nop", "/*", " db 1", " /* */", " db 2", "*/ halt"}));
  EXPECT_EQ(bytes(0, 3), (std::vector<uint8_t>{0x00, 0x76, 0x00}));
  EXPECT_FALSE(assemble({" nop", "/* never closed", " nop"}));
  EXPECT_TRUE(logHas("Missing Block Comment"));
}

TEST_F(StatementsTest, EquAssignmentAndDefl) {
  ASSERT_TRUE(assemble({"five equ 5", "var1 = 1", "var1 = var1 + five", "w defl 7", "s equ \"abc\"",
                        "s equ \"abc\"", " db five, var1, w"}));
  EXPECT_EQ(bytes(0, 3), (std::vector<uint8_t>{5, 6, 7}));
  const char* failing[][2] = {
      {" equ 5", "EQU without a label"},
      {"s equ \"a\"\ns equ \"b\"", "string constant with another value"},
      {"lab: nop\nlab = 3", "assignment to a label"},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f[1]);
    std::vector<std::string> lines;
    std::string text = f[0];
    for (size_t p; (p = text.find('\n')) != std::string::npos; text.erase(0, p + 1))
      lines.push_back(text.substr(0, p));
    lines.push_back(text);
    EXPECT_FALSE(assemble(lines));
  }
}

TEST_F(StatementsTest, OperandLessInstructions) {
  ASSERT_TRUE(assemble({" ccf", " ldir", " reti", " neg", " exx"}));
  EXPECT_EQ(bytes(0, 8), (std::vector<uint8_t>{0x3F, 0xED, 0xB0, 0xED, 0x4D, 0xED, 0x44, 0xD9}));
  EXPECT_EQ(sharedImage().MemCells[sharedImage().MapAddressToCell(1)].Executable, 1);
}

TEST_F(StatementsTest, Z80NInstructionsNeedNextSupport) {
  ASSERT_TRUE(assemble({"qoSupportNext = 1", " mul", " mul d,e", " mul e,d", " swapnib",
                        " nextreg 7, 3", " nextreg 7, a", " test 0x80", " bsla de,b"}));
  EXPECT_EQ(bytes(0, 20),
            (std::vector<uint8_t>{0xED, 0x30, 0xED, 0x30, 0xED, 0x30, 0xED, 0x23, 0xED, 0x91,
                                  0x07, 0x03, 0xED, 0x92, 0x07, 0xED, 0x27, 0x80, 0xED, 0x28}));
  EXPECT_FALSE(assemble({"qoSupportNext = 1", " mul b,c"}));
  EXPECT_FALSE(assemble({" swapnib"}));
  EXPECT_FALSE(assemble({"qoSupportNext = 1", " strict", " swapnib"}));
}

TEST_F(StatementsTest, DebugTrapsNeedTheDebugOption) {
  ASSERT_TRUE(assemble({" dbgbreak", " halt"}));
  EXPECT_EQ(bytes(0, 1), (std::vector<uint8_t>{0x76}));
  EXPECT_FALSE(assemble({"qoDebug = 1", " dbgbreak"}));
  ASSERT_TRUE(assemble({"qoDebug = 1", "qoSupportNext = 1", " dbgbreak", " dbgexit"}));
  EXPECT_EQ(bytes(0, 4), (std::vector<uint8_t>{0xDD, 0x01, 0xDD, 0x00}));
}

TEST_F(StatementsTest, UndocumentedShiftIsRefusedInStrictMode) {
  ASSERT_TRUE(assemble({" sll a"}));
  EXPECT_EQ(bytes(0, 2), (std::vector<uint8_t>{0xCB, 0x37}));
  EXPECT_FALSE(assemble({" strict", " sll a"}));
}

TEST_F(StatementsTest, StatementsStillToComeAreErrorsNotCrashes) {
  EXPECT_TRUE(assemble({" tarnsprites \"a.spr\", \"s\", 1, 2, 3", " nop"}));
  EXPECT_FALSE(assemble({"m(1)"}));
}

TEST_F(StatementsTest, TokensOutsideTheVocabularyAreSyntaxErrors) {
  for (const char* line : {" hl", " 42", " \"text\"", " )"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(assemble({line}));
  }
}

TEST_F(StatementsTest, ClimbingPastTheOutermostScopeIsANestingError) {
  EXPECT_FALSE(assemble({" nop", " ^^ ^^ x nop", " db 1"}));
  EXPECT_TRUE(logHas("Nesting Error"));
}

TEST_F(StatementsTest, ZpushStackIsBounded) {
  std::string line = " zpush 0";
  for (int i = 1; i < 257; ++i) line += "," + std::to_string(i);
  EXPECT_FALSE(assemble({line}));
  EXPECT_TRUE(logHas("Out of stack resource"));
}

TEST_F(StatementsTest, OpenBlocksAreReportedOncePerLine) {
  setSource({"; the end of a pass"});
  StatementDispatcher& st = assembly->statements;
  st.RunStatementLoop();
  // Two IF levels opened on one line: one report.
  st.blocks.IfDepth = 2;
  st.ReportOpenBlocks();
  EXPECT_EQ(assembly->pass.nErrors, 1);
  EXPECT_EQ(st.blocks.IfDepth, 0);
  EXPECT_TRUE(logHas("Missing a closing ENDIF")) << ::testing::PrintToString(log());
}

TEST_F(StatementsTest, EvalPositiveIntRefusesNegatives) {
  setSource({" -5"});
  EXPECT_EQ(assembly->statements.EvalPositiveInt("length"), 0);
  EXPECT_TRUE(logHas("Range Error:length (was -5 or $FFFFFFFB)"));
}

// Every statement and every line end is one turn of the loop, whichever way
// the turn is taken: the pass's statement count (which decides when passes
// stop) and what was planted must come out the same for a line end after a
// keyword, after a label or a separator, after an error, and where END stops
// the source before its line end is reached.
TEST_F(StatementsTest, EveryStatementAndLineEndIsOneTurn) {
  struct Case {
    std::vector<std::string> lines;
    int32_t turns;
    uint32_t pc;
  };
  // The last line of a source ends with the source, not with a line end;
  // a line end inside parentheses is no turn of its own.
  const Case cases[] = {
      {{" nop", " nop"}, 3, 2},       {{"lbl: nop", " nop"}, 5, 2},
      {{" nop : nop", " nop"}, 5, 3}, {{"x equ 5", " nop"}, 4, 1},
      {{"alone:", " nop"}, 4, 1},     {{" nop", " end", " nop"}, 3, 1},
      {{" ld q,1", " nop"}, 3, 1},    {{" ld a,(1", " +2)", " nop"}, 3, 3},
  };
  for (const Case& c : cases) {
    assemble(c.lines);
    EXPECT_EQ(assembly->statements.StatementCount, c.turns) << c.lines[0];
    EXPECT_EQ(assembly->currentSegment().PC, c.pc) << c.lines[0];
  }
}

// A window whose Abort button is pressed during the first message pump.
class AbortingWindow : public RecordingWindow {
 public:
  void ProcessMessages() override {
    ++pumps;
    model().bAbortRequest = true;
  }
  int pumps = 0;
};

// The pump runs on a line end's turn here (every statement and every line
// end is a turn): the abort is seen before the next line is read.
TEST_F(StatementsTest, AbortPressedAtALineEndStopsBeforeTheNextLine) {
  AbortingWindow w;
  Assembly a(w, sharedImage(), sharedTokens(), slots);
  a.symbols.InitSymbolTable();
  const int32_t turns = StatementDispatcher::kStatementsPerMessagePump;
  std::vector<std::string> lines(static_cast<std::size_t>(turns / 2), " nop");
  lines.insert(lines.end(), {" halt", " halt"});
  auto shared = std::make_shared<const std::vector<std::string>>(lines);
  a.pass.startPass(2);
  a.lexer.StartSourceReading(0);
  a.lexer.AttachSource(0, shared, "MAIN.ASM", false);
  a.lexer.ResetLexer();
  StatementDispatcher& st = a.statements;
  st.StartPass();
  st.RunStatementLoop();
  EXPECT_EQ(w.pumps, 1);
  EXPECT_TRUE(a.pass.bAbort);
  EXPECT_EQ(st.StatementCount, turns);
  EXPECT_EQ(a.currentSegment().PC, static_cast<uint32_t>(turns / 2));
}

// Keywords without a handler of their own go to the fixed opcodes: those
// plant their bytes, the Z80N ones only outside strict mode, and any other
// keyword at the start of a statement is refused without a byte.
TEST_F(StatementsTest, KeywordsWithoutAHandlerAreFixedOpcodesOrRefused) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<uint8_t> planted;  // from address 0; "after" follows them
    bool ok;
  };
  const Case cases[] = {
      {{" nop", " exx", " ldir", " reti"}, {0x00, 0xD9, 0xED, 0xB0, 0xED, 0x4D}, true},
      {{" qoSupportNext = 1", " ldix"}, {0xED, 0xA4}, true},
      {{" qoSupportNext = 1", " qoStrict = 1", " ldix"}, {}, false},
      {{" hl"}, {}, false},
      {{" nz"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    std::vector<std::string> lines = c.lines;
    lines.push_back("after: nop");
    EXPECT_EQ(assemble(lines), c.ok);
    EXPECT_EQ(value("after"), static_cast<int32_t>(c.planted.size()));
    if (c.ok) {
      EXPECT_EQ(bytes(0, static_cast<int>(c.planted.size())), c.planted);
    } else {
      EXPECT_TRUE(logHas("Syntax Error"));
    }
  }
}

}  // namespace
}  // namespace tarn
