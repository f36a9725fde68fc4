// Macros, procedure scopes, structures and the named-label statements,
// through whole assemblies.
#include "AsmFixture.h"

namespace tarn {
namespace {

class MacrosTest : public AsmFixture {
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
  std::string logText() { return ::testing::PrintToString(log()); }
  // The log of this assembly only.
  bool assembleAfresh(std::vector<std::string> lines) {
    window.model().mDebugMemo.clear();
    return assemble(std::move(lines));
  }
};

struct FailingCase {
  const char* what;
  std::vector<std::string> lines;
  const char* message;
};

TEST_F(MacrosTest, FailingSourcesReportTheirError) {
  const std::vector<std::string> pair = {"pair macro(pa, qb)", " db pa, qb", " endm"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> l = pair;
    l.insert(l.end(), more.begin(), more.end());
    return l;
  };
  const FailingCase cases[] = {
      {"one argument for two", with({" pair(1)"}), "Not Enough Parameters"},
      {"three arguments for two", with({" pair(1, 2, 3)"}), "Too Many Parameters"},
      {"empty first argument", with({" pair(, 2)"}), "Syntax Error"},
      {"line ends inside the arguments", with({" pair(1, (2"}), "Syntax Error"},
      {"argument to a macro without parameters",
       {"none macro()", " nop", " endm", " none(1)"},
       "Too Many Parameters"},
      {"duplicated parameter", {"twin macro(a1, a1)", " endm"}, "Parameter Duplicated"},
      {"parameter that is not a name", {"num macro(1)", " endm"}, "I haven't implemented this yet"},
      {"macro defined inside a procedure",
       {"pr proc", "mm macro()", " endm", " pend"},
       "Nesting Error"},
      {"macro body without its end", {" nop", "mm macro()", " nop"}, "Missing a closing"},
      {"macro that is never defined", {" nowhere(1, 2)"}, "Missing Macro Definition"},
      {"ENDM outside a macro", {" nop", " endm"}, "Syntax Error"},
      {"invocation of a label", {"lab: nop", " lab(1)"}, "Syntax Error"},
      {"endless recursion",
       {"rec macro()", " rec()", " endm", " rec()"},
       "Ran out of resources - endless loop?"},
      {"SEND outside a structure", {" send"}, "Syntax Error"},
      {"bytes planted in a structure",
       {" struct", " db 1", " send"},
       "Not allowed to plant bytes in structure"},
      {"procedure left open", {" nop", "pr proc", " ret"}, "Missing a closing"},
      {"anonymous scope left open", {" {", " ret"}, "Missing a closing"},
      {"structure left open", {" nop", " struct", "a1 ds 1"}, "Missing a closing"},
      {"LABEL without parentheses", {" label \"x\""}, "Syntax Error"},
      {"LABEL with a string value", {" label(\"x\", \"y\")"}, "Syntax Error"},
  };
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(assembleAfresh(c.lines));
    EXPECT_TRUE(logHas(c.message)) << logText();
  }
}

TEST_F(MacrosTest, ArgumentsKeepCommasInsideParenthesesAndBraces) {
  ASSERT_TRUE(assemble({"second macro(unused, val)", " db val", " endm", " second({1, 2}, 3)",
                        " second((4, 5), (2 + 3) * 2)", " second(x, \"a,b\")"}))
      << logText();
  EXPECT_EQ(bytes(0, 5), (std::vector<uint8_t>{3, 10, 'a', ',', 'b'}));
}

// A macro without parameters still expands after the surplus argument is
// reported, and the line after an invocation goes on after it.
TEST_F(MacrosTest, InvocationLineContinuesAfterTheExpansion) {
  ASSERT_TRUE(
      assemble({"one macro(val)", " db val", " endm", " one(1) : db 2 ; comment", " db 3"}));
  EXPECT_EQ(bytes(0, 3), (std::vector<uint8_t>{1, 2, 3}));
}

// The statement form of a user-function call runs the function and drops
// its result.
TEST_F(MacrosTest, StatementFormCallsAUserFunction) {
  ASSERT_TRUE(assemble({"[[", "FUNCTION bump(VAR vr, by) { vr = vr + by }", "]]", "gv = 10",
                        " bump(gv, 2)", " db gv"}))
      << logText();
  EXPECT_EQ(bytes(0, 1), (std::vector<uint8_t>{12}));
}

TEST_F(MacrosTest, EveryExpansionHasItsOwnLabels) {
  ASSERT_TRUE(assemble({"org 0x100", "probe macro(val)", " or val", " jr z, skip", " inc a",
                        "skip: jr mexit", " nop", " endm", " probe(1)", " probe(2)"}))
      << logText();
  // or n (2), jr (2), inc a (1), jr (2), nop (1): 8 bytes per expansion.
  EXPECT_EQ(value("probe[000000].skip"), 0x105);
  EXPECT_EQ(value("probe[000001].skip"), 0x10D);
  EXPECT_EQ(value("probe[000000].mexit"), 0x108);
  EXPECT_EQ(value("probe[000001].mexit"), 0x110);
  EXPECT_EQ(bytes(0x100, 8),
            (std::vector<uint8_t>{0xF6, 0x01, 0x28, 0x01, 0x3C, 0x18, 0x01, 0x00}));
  EXPECT_EQ(bytes(0x108, 2), (std::vector<uint8_t>{0xF6, 0x02}));
}

// The n-th ENDM of a pass tries first the record the n-th one reached in
// the pass before. Here the first pass (lim still reads as 0) expands one
// invocation more than the later ones, so every ENDM after it names a
// different label than its ordinal did in pass 1; the second assembly in
// the same state runs over a table emptied and filled again. Each exit
// label must still be the one its name reaches, and nothing redefined.
TEST_F(MacrosTest, ExitLabelsFollowTheirNamesWhenPassesTakeOtherPaths) {
  const std::vector<std::string> source = {
      "org 0x100", "put macro(val)", " db val", " endm", " if lim == 0", " put(1)", " endif",
      " put(2)",   "pr proc",        " put(3)", " pend", " put(4)",      "lim: nop"};
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(assembleAfresh(source)) << run << logText();
    EXPECT_FALSE(logHas("edefined")) << run << logText();
    EXPECT_EQ(bytes(0x100, 4), (std::vector<uint8_t>{2, 3, 4, 0})) << run;
    // The procedure takes a number of the counter too; the final pass
    // numbers from 0 without the first invocation.
    EXPECT_EQ(value("put[000000].mexit"), 0x101) << run;
    EXPECT_EQ(value("pr.put[000002].mexit"), 0x102) << run;
    EXPECT_EQ(value("pr.pexit"), 0x102) << run;
    EXPECT_EQ(value("put[000003].mexit"), 0x103) << run;
    EXPECT_EQ(value("lim"), 0x103) << run;
  }
}

// An invocation tries the record the one before it found; a new assembly
// empties the table, so the same name must reach the new definition.
TEST_F(MacrosTest, InvocationsReachTheDefinitionOfThisAssembly) {
  ASSERT_TRUE(assembleAfresh({"put macro(val)", " db val", " endm", " put(1)", " put(2)"}))
      << logText();
  EXPECT_EQ(bytes(0, 2), (std::vector<uint8_t>{1, 2}));
  ASSERT_TRUE(assembleAfresh({"put macro(val)", " db val, val", " endm", " put(3)", " put(4)"}))
      << logText();
  EXPECT_EQ(bytes(0, 4), (std::vector<uint8_t>{3, 3, 4, 4}));
}

TEST_F(MacrosTest, MacroMayBeUsedBeforeItsDefinition) {
  ASSERT_TRUE(assemble({" early(7)", "after: nop", "early macro(n)", " ld a, n", " endm"}))
      << logText();
  EXPECT_EQ(bytes(0, 3), (std::vector<uint8_t>{0x3E, 0x07, 0x00}));
  EXPECT_EQ(value("after"), 2);
}

// Nested invocations, arguments passed on from one macro to another,
// expansion labels and a procedure inside an expansion give the bytes of
// the same program written out by hand.
TEST_F(MacrosTest, MacroSourceAssemblesLikeItsHandExpansion) {
  const std::vector<std::string> withMacros = {
      " org 0x8000",
      "fill macro(dst, count, val)",
      " ld hl, dst",
      " ld b, count",
      "again: ld (hl), val",
      " inc hl",
      " djnz again",
      " endm",
      "twice macro(dst, val)",
      " fill(dst, 2, val)",
      " fill(dst + 2, 2, val + 1)",
      " endm",
      "start: twice(0x9000, 0x41)",
      " fill(buffer, 4, 0)",
      " ret",
      "buffer: ds 4",
  };
  const std::vector<std::string> byHand = {
      " org 0x8000",
      "start: ld hl, 0x9000",
      " ld b, 2",
      "a1: ld (hl), 0x41",
      " inc hl",
      " djnz a1",
      " ld hl, 0x9000 + 2",
      " ld b, 2",
      "a2: ld (hl), 0x42",
      " inc hl",
      " djnz a2",
      " ld hl, buffer",
      " ld b, 4",
      "a3: ld (hl), 0",
      " inc hl",
      " djnz a3",
      " ret",
      "buffer: ds 4",
  };
  ASSERT_TRUE(assemble(withMacros)) << logText();
  const std::vector<uint8_t> expanded = bytes(0x8000, 40);
  const int32_t bufferWithMacros = value("buffer");
  ASSERT_TRUE(assemble(byHand)) << logText();
  EXPECT_EQ(expanded, bytes(0x8000, 40));
  EXPECT_EQ(bufferWithMacros, value("buffer"));
  EXPECT_EQ(bytes(0x8000, 3), (std::vector<uint8_t>{0x21, 0x00, 0x90}));
}

TEST_F(MacrosTest, ProceduresPrefixTheirLabels) {
  ASSERT_TRUE(assemble({
      "main proc",     // 0
      "lp: nop",       // main.lp = 0
      " {",            // main_0.
      "inner: nop",    // 1
      " ::glob: nop",  // 2, global
      " ^^up: nop",    // 3, one level out: main.up
      " }",            //
      " {",            // main_1.
      "inner: nop",    // 4
      " }",            //
      "nest proc",     // main.nest
      "deep: ret",     // 5
      " pend",         //
      " jr lp",        // 6
      " pend",         // main.pexit = 8
      " {",            // TarnAP_1.
      "x: ret",        // 8
      " }",            //
      "after: nop",    // 9
  })) << logText();
  EXPECT_EQ(value("main"), 0);
  EXPECT_EQ(value("main.lp"), 0);
  EXPECT_EQ(value("main_0.inner"), 1);
  EXPECT_EQ(value("glob"), 2);
  EXPECT_EQ(value("main.up"), 3);
  EXPECT_EQ(value("main_1.inner"), 4);
  EXPECT_EQ(value("main.nest.deep"), 5);
  EXPECT_EQ(value("main.pexit"), 8);
  // The scope counter moved for main, so the next outermost anonymous
  // procedure is number 1.
  EXPECT_EQ(value("TarnAP_1.x"), 8);
  EXPECT_EQ(value("after"), 9);
  EXPECT_EQ(bytes(6, 2), (std::vector<uint8_t>{0x18, 0xF8}));  // jr main.lp
}

// A procedure inside a macro body used to close back to the global scope,
// so the labels after it, "mexit" among them, were defined once per
// expansion under the same name (Label Redefined on the second use).
TEST_F(MacrosTest, ProcedureInsideAMacroClosesBackToTheExpansion) {
  ASSERT_TRUE(assemble({"wrap macro(val)", "body proc", " ld a, val", " ret", " pend", "tail: nop",
                        " endm", " wrap(1)", " wrap(2)"}))
      << logText();
  EXPECT_EQ(value("wrap[000000].body"), 0);
  EXPECT_EQ(value("wrap[000000].tail"), 3);
  // The procedure took a number of the same counter.
  EXPECT_EQ(value("wrap[000002].body"), 4);
  EXPECT_EQ(value("wrap[000002].tail"), 7);
  EXPECT_EQ(value("wrap[000002].mexit"), 8);
}

TEST_F(MacrosTest, GlobalNamesAreReachedFromInsideAProcedure) {
  ASSERT_TRUE(assemble({"count = 1", "pr proc", "count = 5", " ::count = 7", " db count, ::count",
                        " label(\"::g\")", " label(\"here\", 0x1234)", " variable(\"vv\", 9)",
                        " ret", " pend", " db pr.vv"}))
      << logText();
  EXPECT_EQ(bytes(0, 2), (std::vector<uint8_t>{5, 7}));
  EXPECT_EQ(value("count"), 7);
  EXPECT_EQ(value("pr.count"), 5);
  EXPECT_EQ(value("g"), 2);  // the statement's address
  EXPECT_FALSE(defined("pr.g"));
  EXPECT_EQ(value("pr.here"), 0x1234);
  EXPECT_EQ(bytes(3, 1), (std::vector<uint8_t>{9}));
}

TEST_F(MacrosTest, RetpPlantsTheReturnAtPexit) {
  ASSERT_TRUE(assemble({"fn proc", " jr z, pexit", " inc a", " retp", "g: nop"})) << logText();
  EXPECT_EQ(bytes(0, 4), (std::vector<uint8_t>{0x28, 0x01, 0x3C, 0xC9}));
  EXPECT_EQ(value("fn.pexit"), 3);
  EXPECT_EQ(value("g"), 4);  // the scope is closed
}

TEST_F(MacrosTest, PendOutsideAProcedureWarnsAfterFallThrough) {
  ASSERT_TRUE(assembleAfresh({" nop", " pend"}));
  EXPECT_TRUE(logHas("- pend doesn't include a RET instruction")) << logText();
  ASSERT_TRUE(assembleAfresh({" ret", " pend"}));
  EXPECT_FALSE(logHas("pend doesn't include"));
}

TEST_F(MacrosTest, SetprefixAndLocal) {
  ASSERT_TRUE(assemble(
      {" setprefix \"lib\"", "entry: nop", " setprefix \"\"", "top: nop", " local a1, b1", " nop"}))
      << logText();
  EXPECT_EQ(value("lib.entry"), 0);
  EXPECT_EQ(value("top"), 1);
  EXPECT_TRUE(assembly->statements.bPasmoSource);
}

TEST_F(MacrosTest, StructureMembersTakeOffsetsFromZero) {
  ASSERT_TRUE(assemble({" org 0x100", " nop", "point struct", "px ds 1", "py ds 1", "pcolour ds 2",
                        "psize send", "after: nop", " ld a, (ix + py)"}))
      << logText();
  EXPECT_EQ(value("point"), 0x101);
  EXPECT_EQ(value("px"), 0);
  EXPECT_EQ(value("py"), 1);
  EXPECT_EQ(value("pcolour"), 2);
  EXPECT_EQ(value("psize"), 4);
  EXPECT_EQ(value("after"), 0x101);
  EXPECT_EQ(bytes(0x101, 4), (std::vector<uint8_t>{0x00, 0xDD, 0x7E, 0x01}));
  EXPECT_FALSE(assembly->emit.bInStruct);
}

TEST_F(MacrosTest, NestedStructuresRestoreTheirOuterCounter) {
  ASSERT_TRUE(assemble(
      {" struct", "o1 ds 2", " struct", "i1 ds 1", " send", "o2 ds 1", " send", "here: nop"}))
      << logText();
  EXPECT_EQ(value("o1"), 0);
  EXPECT_EQ(value("i1"), 0);
  EXPECT_EQ(value("o2"), 2);
  EXPECT_EQ(value("here"), 0);
}

// Nesting past the fixed tables is refused instead of writing past them.
// A call read again (every round of a loop after the first, every pass
// after the first) takes its arguments from the items kept for its line.
// Each round must read the same arguments, end where the first did (the
// statement after the call on the same line), and fail as the first did.
TEST_F(MacrosTest, CallsReadAgainTakeTheSameArguments) {
  struct Case {
    const char* call;
    std::vector<uint8_t> round;  // the bytes of one round
  };
  const Case cases[] = {
      {"second({1, 2}, 3)", {3}},
      {"second((4, 5), (2 + 3) * 2)", {10}},
      {"second(x, \"a,b\")", {'a', ',', 'b'}},
      {"second(lab, lab + 1)", {1}},
      {"second(0, 1) : second(1, 2)", {1, 2}},
      // Arguments that name the invoking macro's own parameters are read
      // from its arguments in turn.
      {"wrap(7)", {8, 7}},
      {"wrap((2) + 1)", {4, 3}},
      // A parameter used more than once in a body line, the last time
      // before the line's comment, and passed on to another call.
      {"thrice(3)", {3, 6, 3}},
      {"thrice(1) : wrap(2) : thrice(2)", {1, 2, 1, 3, 2, 2, 4, 2}},
      // Parameters after blanks and tabs inside parentheses, one of them
      // in an expression going on over the body line's end, and arguments
      // ending after blanks.
      {"spread( 5 ,\t6 )", {11, 6, 5}},
      {"spread(lab + 1 , (2) )", {3, 2, 1}},
  };
  // Once an alias exists, any identifier may stand for one: the parameters'
  // uses and ends are then read the general way, to the same effect.
  for (const bool withAlias : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.call) + (withAlias ? " with an alias" : ""));
      std::vector<std::string> lines = {"second macro(unused, val)",
                                        " db val",
                                        " endm",
                                        "wrap macro(w)",
                                        " second(w, w + 1)",
                                        " second(w, (w))",
                                        " endm",
                                        "thrice macro(t)",
                                        " db t, t * 2, (t) ; t",
                                        " endm",
                                        "spread macro(s, u)",
                                        " db ( \t s +",
                                        "\t u ), (\tu\t), (  s)",
                                        " endm",
                                        "lab equ 0",
                                        " org 0x100",
                                        " rept 3",
                                        std::string(" ") + c.call + " : db 0xEE",
                                        " lend"};
      if (withAlias) lines.insert(lines.begin(), "ONE alias 1");
      ASSERT_TRUE(assembleAfresh(lines)) << logText();
      std::vector<uint8_t> expected;
      for (int round = 0; round < 3; ++round) {
        expected.insert(expected.end(), c.round.begin(), c.round.end());
        expected.push_back(0xEE);
      }
      EXPECT_EQ(bytes(0x100, static_cast<int>(expected.size())), expected);
    }
  }

  // Calls whose arguments end the invoking line, at two depths.
  ASSERT_TRUE(assembleAfresh({"duo macro(pa, qb)", " db qb, pa", " db pa + qb", " endm",
                              "nest macro(o)", " duo(o, o * 2)", " db o", " endm", " org 0x100",
                              " rept 2", " duo(1, 2)", " nest(3)", " lend"}))
      << logText();
  EXPECT_EQ(bytes(0x100, 14), (std::vector<uint8_t>{2, 1, 3, 6, 3, 9, 3, 2, 1, 3, 6, 3, 9, 3}));

  // "0B" is binary 0 without a radix, eleven in radix 16: the second round
  // reads the call's argument and the instruction's operand again.
  ASSERT_TRUE(assembleAfresh({" org 0x100", "uno macro(val)", " db val", " endm", " rept 2",
                              " uno(0B) : ld a, (0B)", " setradix 16", " lend"}))
      << logText();
  EXPECT_EQ(bytes(0x100, 8), (std::vector<uint8_t>{0, 0x3A, 0, 0, 11, 0x3A, 11, 0}));

  // A failing call is reported once a pass (one error a line), and only the
  // reported one skips the rest of its statement: the first round plants
  // 0x55, the others 0xEE (where it is not part of the call) and 0x55. A
  // failed assembly plants nothing, so the label after the loop tells.
  struct Failing {
    const char* what;
    const char* call;
    const char* message;
    int32_t after;
  };
  const Failing failing[] = {
      {"empty argument", " pair(, 2)", "Syntax Error", 0x105},
      {"empty last argument", " pair(1, )", "Syntax Error", 0x105},
      {"one argument for two", " pair(1)", "Not Enough Parameters", 0x105},
      {"three arguments for two", " pair(1, 2, 3)", "Too Many Parameters", 0x105},
      {"line ends inside the arguments", " pair(1, (2", "Syntax Error", 0x103},
      {"comment inside the arguments", " pair(1 ; 2)", "Syntax Error", 0x103},
  };
  for (const Failing& c : failing) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(
        assembleAfresh({"pair macro(pa, qb)", " db pa, qb", " endm", " org 0x100", " rept 3",
                        std::string(c.call) + " : db 0xEE", " db 0x55", " lend", "after: nop"}));
    EXPECT_TRUE(logHas(std::string("    6  : ") + c.message)) << logText();
    EXPECT_EQ(value("after"), c.after) << logText();
  }
}

TEST_F(MacrosTest, DeepNestingIsAResourceError) {
  std::vector<std::string> procs(256, " {");
  procs.insert(procs.end(), 256, " }");
  EXPECT_FALSE(assembleAfresh(procs));
  EXPECT_TRUE(logHas("Ran out of resources")) << logText();

  std::vector<std::string> fine(255, " {");
  fine.insert(fine.end(), 255, " }");
  EXPECT_TRUE(assemble(fine)) << logText();

  std::vector<std::string> structs(257, " struct");
  structs.insert(structs.end(), 257, " send");
  EXPECT_FALSE(assembleAfresh(structs));
  EXPECT_TRUE(logHas("Ran out of resources"));
}

}  // namespace
}  // namespace tarn
