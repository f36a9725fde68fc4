/*
 * Checks the values and error reports that expression operands give: built-in functions, counters,
 * names, string and float constants, user functions. Most cases load one line of source into the
 * shared assembly, run the evaluator over it directly, then compare the result, the error and
 * undefined counters and the first log entry. Symbols, memory, segments and the value stack are
 * set up before the evaluation and carry over from one evaluation to the next within a test. One
 * test instead runs the whole assembler and compares the emitted bytes, and the last calls the
 * screen address functions without the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "ExpectValue.h"
#include "assembler/ErrorCodes.h"
#include "common/TempFolder.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

using ::testing::HasSubstr;

// The log is cleared on each new source, so firstReport() speaks for the latest evaluation and
// must be read before the next eval() or setSource().
class PrimariesTest : public AsmFixture {
 protected:
  // Each case starts with an empty log.
  void setSource(std::vector<std::string> Lines, int Pass = 2) {
    AsmFixture::setSource(std::move(Lines), Pass);
    window.model().mDebugMemo.clear();
  }
  // Loads the text as a one-line source and evaluates one expression from it. A test that must
  // change lexer state between those two steps calls setSource() and EvalExpression() itself.
  TExpRes eval(const std::string& text, int pass = 2) {
    setSource({text}, pass);
    TExpRes r;
    assembly->eval.EvalExpression(r);
    return r;
  }
  std::string firstReport() { return log().empty() ? std::string() : log()[0]; }
  // DeclareLabel leaves the new record in PendingLabel, which is saved here before the value is
  // defined. The record is returned so that a test can turn it into another kind of symbol by
  // changing Mode.
  TRec* label(const std::string& name, int32_t value) {
    assembly->symbols.DeclareLabel(name);
    TRec* rec = assembly->symbols.PendingLabel;
    assembly->symbols.DefineLabel(rec, value);
    return rec;
  }
};

TEST_F(PrimariesTest, BuiltinFunctions) {
  // Key rows are selected by low address bits, so several keys combine by AND: Q's row $FBFE and
  // A's row $FDFE give $F9FE. Masks combine by OR: SYM is bit 1 and M is bit 2, giving 6.
  // TARNKEYBIT returns a bit number, so it accepts one key and reports 203 for "EA"; a number
  // stands for a character code, 69 being "E".
  struct Case {
    const char* text;
    // The second argument of I() is the expected error number. Value and error are independent, as
    // the TARNMMU row shows by expecting both.
    Expect want;
  } cases[] = {
      {"TARNKEYADDR(\"QA\")", I(0xF9FE)},
      {"TARNKEYADDR(\"\")", I(0xFFFE)},
      {"TARNKEYBIT(\"E\")", I(2)},
      {"TARNKEYBIT(\"EA\")", I(5, 203)},
      {"TARNKEYMASK(\"[SYM]M\")", I(6)},
      {"TARNKEYMASK(\"[enter][sym]\")", I(3)},
      {"TARNKEYADDR(\"b \")", I(0x7FFE)},
      {"TARNKEYBIT(69)", I(2)},
      {"TARNKEYBIT(\"Q#\")", I(0, 203)},
      {"TARNKEYADDR(35)", I(0, 203)},
      {"TARNKEYADDR(1.5)", I(0, 201)},
      {"ZXPIXELADDR(0, 0)", I(16384)},
      {"ZXPIXELADDR(255, 191)", I(22527)},
      {"ZXATTRADDR(8, 8)", I(22561)},
      {"ZXATTRADDR(256, 0)", I(0, 206)},
      {"ZXPIXELADDR(0, -1)", I(0, 206)},
      {"ZXPIXELADDR(0 0)", I(0, 201)},
      {"SQRT(-1)", I(0)},
      {"LN(0)", I(0)},
      {"LOG(100)", F(2.0L)},
      {"EXP(100000)", I(0)},
      {"ASIN(2)", I(0)},
      {"SQRT(2.25)", F(1.5L)},
      {"ROUND(2.5)", I(2)},
      {"ROUND(3.5)", I(4)},
      {"ROUND(-2.5)", I(-2)},
      {"ROUND(1.0E30)", I(0)},
      {"INT(-2.5)", F(-2.0L)},
      {"FRAC(2.75)", F(0.75L)},
      {"FLT(3)", F(3.0L)},
      {"SIN(\"a\")", I(0, 201)},
      {"SIN 1", I(0, 201)},
      {"ABS(-5)", I(5)},
      {"ABS($80000000)", I(INT32_MIN)},
      {"ABS(-1.5)", F(1.5L)},
      {"ABS(\"x\")", I(0, 201)},
      {"LENGTH(\"abc\")", I(3)},
      {"ORD(\"\")", I(0)},
      {"ORD(\"AB\")", I(65)},
      {"ORD(5)", I(0, 201)},
      {"TARNGETFILELENGTH(\"/no/such/file/anywhere\")", I(-1)},
      {"LOW $12FF + 1", I(0)},
      {"LOW($12FF) + 1", I(0x100)},
      {"HIGH $1234", I(0x12)},
      {"WORD $12345678", I(0x5678)},
      {"HIGH \"A\"", I(0, 201)},
      {"TOHEX(255)", S("FF")},
      {"TOHEX(255, 4)", S("00FF")},
      {"TOHEX(-1)", S("FFFFFFFF")},
      {"TOHEX(0, 0)", S("0")},
      {"TOSTR(-5)", S("-5")},
      {"CHR(321)", S("A")},
      {"ROMAN(14)", S("XIV")},
      {"UPPERCASE(\"abc1z\")", S("ABC1Z")},
      {"LOWERCASE(\"ABC1Z\")", S("abc1z")},
      {"TITLECASE(\"hello wORLD o'neil\")", S("Hello World O'Neil")},
      {"BITMAP(\"..11..11\", 1)", I(0x33)},
      {"BITMAP(\"HLHLHLHL\", 0)", I(0xAA)},
      {"BITMAP(\"AAAABBBB\", 10)", I(0xF0)},
      {"BITMAP(\"123456789012\", 1)", I(0, 239)},
      {"BITMAP(\"1234567#\", 1)", I(0, 239)},
      {"INVBITMAP(\"11110000\", 1)", I(static_cast<int32_t>(0xFFFFFF0F))},
      {"INVBITMAP(\"1111000\", 1)", I(0, 206)},
      {"MORSE(\"SOS\")", S("... --- ... ")},
      {"MORSE(\"a b\")", S(".-   -... ")},
      {"MORSE(-1)", S("-....- .---- ")},
      {"MORSE(\"#\")", S("")},
      {"TARNROM(7)", I(0)},
      {"TARNROM(0)", I(0x1E0000)},
      {"TARNROM(-2)", I(0x238000)},
      {"TARNPAGE(8)", I(0)},
      {"TARNMMU(1)", I(0x42000, 230)},  // not a Next: reported, but the cell is given
      {"TOSTR(\"x\")", I(0, 201)},
      {"CHR 65", I(0, 201)},
      {"OUTPUT_NEX_DATA(\"x.bin\")", I(0, 245)},
  };
  for (const auto& c : cases) {
    TExpRes r = eval(c.text);
    checkValue(r, c.want, c.text);
    // A row without an error number must leave the error count at zero, so an unexpected report
    // fails even when the value is right.
    if (c.want.error) {
      EXPECT_THAT(firstReport(), HasSubstr(ErrorCodeText(c.want.error))) << c.text;
    } else {
      EXPECT_EQ(assembly->pass.nErrors, 0) << c.text << ": " << firstReport();
    }
  }
}

// Unlike SIN 1 in the table above, which reports 201, ABS without parentheses yields 0 and leaves
// the error count alone.
TEST_F(PrimariesTest, FunctionsOfAnyValueWithoutParenthesesGiveZeroSilently) {
  TExpRes r = eval("ABS 5");
  checkValue(r, I(0), "ABS 5");
  EXPECT_EQ(assembly->pass.nErrors, 0);
}

TEST_F(PrimariesTest, FileLengthOfAnExistingFile) {
  const TempFolder folder("tarn-eval");
  const std::filesystem::path path = folder.path("length.bin");
  {
    // The inner block closes the stream, so the buffered bytes are on disk before the length is
    // read.
    std::ofstream f(path, std::ios::binary);
    f << "12345";
  }
  TExpRes r = eval("TARNGETFILELENGTH(\"" + path.string() + "\")");
  checkValue(r, I(5), "five bytes");
}

TEST_F(PrimariesTest, MemorySumAndXor) {
  MemoryImage& m = assembly->memory;
  m.ResetMemoryMap(window.model(), &window);  // the default machine's layout
  const uint8_t bytes[] = {0x01, 0x02, 0xF0, 0x80};
  // The cells are written before any evaluation, and the functions read them back from the same
  // memory image.
  for (uint32_t i = 0; i < 4; ++i) m.WriteMemoryCell(0x8000 + i, bytes[i], false, 1, 0, {});
  // The sum isn't cut to a byte: $01 + $02 + $F0 + $80 = $173. A zero length gives 0.
  checkValue(eval("SUM_MEM($8000, 4)"), I(0x173), "sum");
  checkValue(eval("XOR_MEM($8000, 4)"), I(0x01 ^ 0x02 ^ 0xF0 ^ 0x80), "xor");
  checkValue(eval("SUM_MEM($8000, 0)"), I(0), "empty");
}

TEST_F(PrimariesTest, CountersAndLocation) {
  Assembly& a = *assembly;
  a.Segments[0].StmtStart = 0x8000;
  a.Segments[0].DataStart = 0x8003;
  a.Segments[0].Disp = -0x100;
  checkValue(eval("$"), I(0x8000), "$");
  checkValue(eval("."), I(0x8003), ".");
  checkValue(eval("*"), I(0x8003), "*");
  // The first star stands where an operand is due and means the location; the second stands
  // between operands and multiplies: $8003 * 2 = $10006.
  checkValue(eval("* * 2"), I(0x10006), "* * 2");
  checkValue(eval("$ - 1"), I(0x7FFF), "$ - 1");
  checkValue(eval("DISP"), I(-0x100), "DISP");
  checkValue(eval("TARNPASS", 3), I(3), "TARNPASS");
  a.pass.bOutputPass = true;
  checkValue(eval("TARNOUTPUTPASS"), I(1), "output pass");
  a.model.MultipassCnt = 4;
  checkValue(eval("MULTIPASS"), I(4), "MULTIPASS");

  // A second generator with the same seed supplies the expected numbers. Each TARNRAND must draw
  // exactly one number, and loading a new source must not reseed, or the second comparison fails.
  MT19937 ref;
  ref.MT_Seed(1234);
  a.eval.Random.MT_Seed(1234);
  const auto first = static_cast<int32_t>(ref.MT_Next());
  const auto second = static_cast<int32_t>(ref.MT_Next());
  checkValue(eval("TARNRAND"), I(first), "rand 1");
  checkValue(eval("TARNRAND"), I(second), "rand 2");

  // The stack outlives the change of source, so the first ZPOP finds the pushed string. The second
  // finds nothing, yields 0 and reports it.
  a.eval.ClearValueStack();
  a.eval.PushValue(TExpRes::string("top"));
  checkValue(eval("ZPOP"), S("top"), "ZPOP");
  checkValue(eval("ZPOP"), I(0), "empty ZPOP");
  EXPECT_THAT(firstReport(), HasSubstr("Out of stack resource"));
}

TEST_F(PrimariesTest, UndefinedSymbolsCountAndReportFromPassThree) {
  Assembly& a = *assembly;
  // An undefined name counts as 0, so the sum is 0 + 0 + 1. Each reading is counted, giving 2 for
  // the same name used twice, but in pass 2 nothing is reported, since the name may still be
  // defined further on.
  checkValue(eval("nowhere + nowhere + 1"), I(1), "pass 2");
  EXPECT_EQ(a.pass.nUndef, 2);
  EXPECT_EQ(a.pass.nErrors, 0);
  EXPECT_TRUE(log().empty());

  checkValue(eval("nowhere + 1", 3), I(1), "pass 3");
  EXPECT_EQ(a.pass.nUndef, 1);
  EXPECT_EQ(a.pass.nErrors, 1);
  EXPECT_THAT(firstReport(), HasSubstr("Label Not Found : \"nowhere\""));

  eval("Ld", 3);
  EXPECT_THAT(firstReport(),
              HasSubstr("Label Not Found : \"Ld\" - did you mean \"LD\" or \"ld\"?"));

  // The global and outer forms give no hint.
  window.model().mDebugMemo.clear();
  eval("::Ld", 3);
  EXPECT_THAT(firstReport(), HasSubstr("Label Not Found : \"Ld\""));
  EXPECT_THAT(firstReport(), ::testing::Not(HasSubstr("did you mean")));
}

// Names read the way the passes read them, through the whole driver: every
// pass after the first reads its items back from the item stream, and a
// name's value must still be decided afresh at each reading.
TEST_F(PrimariesTest, NamesThroughEveryPass) {
  const std::string longName(120, 'q');
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<uint8_t> want;
  } cases[] = {
      {"forward reference", {" db fwd, fwd+1", "fwd equ 7"}, {7, 8}},
      {"variable redefined between its uses",
       {"var = 1", " db var", "var = 2", " db var, var"},
       {1, 2, 2}},
      {"dotted name before its procedure",
       {" db pr.inner, pr.nest.deep", "pr proc", "inner: nop", "nest proc", "deep: ret", " pend",
        " pend"},
       {2, 3, 0x00, 0xC9}},
      {"local name shadowing a global one",
       {"x equ 9", "pr proc", "x equ 4", " db x, ::x", " pend", " db x"},
       {4, 9, 9}},
      {"name longer than the short room, plain and dotted",
       {" db " + longName + ", pr." + longName, longName + " equ 5", "pr proc", longName + ": nop",
        " pend"},
       {5, 2, 0}},
      {"name at a line end inside parentheses",
       {" db (pr", " ) + 1, (pr", ".x)", "pr proc", "x: nop", " pend"},
       {3, 2, 0x00}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(assemble(c.lines)) << c.what << ": " << ::testing::PrintToString(log());
    EXPECT_EQ(bytes(0, static_cast<int>(c.want.size())), c.want) << c.what;
  }
  // The report must carry the full dotted name and the source line of the use.
  EXPECT_FALSE(assemble({" nop", " db 1, nosuch.x + 1, nosuch"}));
  EXPECT_TRUE(logHas("\"MAIN.ASM\":    2  : Label Not Found : \"nosuch.x\""))
      << ::testing::PrintToString(log());
}

// With prefix "MAIN." a plain X finds MAIN.X first, giving 2, while Y has no such entry and falls
// back to the global 3. A leading :: skips the prefix, for LABEL("X") too. @here is completed from
// the last main label into MAIN.here.
TEST_F(PrimariesTest, ScopesAndDottedNames) {
  Assembly& a = *assembly;
  label("X", 1);
  label("MAIN.X", 2);
  label("Y", 3);
  label("MAIN.here", 4);
  label("Outer.Inner.deep", 5);
  struct Case {
    const char* text;
    const char* prefix;
    int32_t want;
    int undef;
    int error;
  } cases[] = {
      {"X", "MAIN.", 2, 0, 0},
      {"Y", "MAIN.", 3, 0, 0},
      {"::X", "MAIN.", 1, 0, 0},
      {"::nope", "MAIN.", 0, 1, 0},
      {"X", "", 1, 0, 0},
      {"@here", "", 4, 0, 0},
      {"Outer.Inner.deep", "", 5, 0, 0},
      {"Outer.", "", 0, 0, 201},
      {"@", "", 0, 0, 201},
      {"^^X", "MAIN.", 1, 0, 0},
      {"^^^^^^X", "MAIN.", 0, 0, 219},
      {"::5", "", 0, 0, 201},
      {"LABEL(\"X\")", "MAIN.", 2, 0, 0},
      {"::LABEL(\"X\")", "MAIN.", 1, 0, 0},
      {"VARIABLE(\"nope\")", "", 0, 1, 0},
      {"LABEL(5)", "", 0, 0, 201},
  };
  for (const auto& c : cases) {
    setSource({c.text});
    // The scope is set by hand as if inside one procedure whose outer prefix is empty. So ^^X
    // resolves to the global X, and the longer run of carets climbs past the single level and
    // reports 219.
    a.lexer.ProcPrefix = c.prefix;
    a.lexer.sLastMainLabel = "MAIN";
    a.ProcDepth = 1;
    a.AnonProcStack[1].PreviousPrefix = "";
    TExpRes r;
    a.eval.EvalExpression(r);
    checkValue(r, I(c.want), c.text);
    EXPECT_EQ(a.pass.nUndef, c.undef) << c.text;
    if (c.error) {
      EXPECT_THAT(firstReport(), HasSubstr(ErrorCodeText(c.error))) << c.text;
    } else {
      EXPECT_EQ(a.pass.nErrors, 0) << c.text << ": " << firstReport();
    }
  }
}

// DEFINED asks whether a symbol has a definition, ENABLED whether its value counts as true. Zero
// is therefore defined but not enabled, and Half is enabled because 0.5 isn't truncated to 0
// first. Neither test adds to the undefined count for an unknown name.
TEST_F(PrimariesTest, SymbolKindsAndTests) {
  Assembly& a = *assembly;
  label("Zero", 0);
  label("One", 1);
  a.symbols.DeclareLabel("Name");
  a.symbols.DefineStringConstant(a.symbols.PendingLabel, "abc");
  a.symbols.DeclareLabel("Empty");
  a.symbols.DefineStringConstant(a.symbols.PendingLabel, "");
  a.symbols.DeclareLabel("Half");
  a.symbols.DefineFloatConstant(a.symbols.PendingLabel, 0.5L);
  TRec* mac = label("Mac", 0);
  mac->Mode = T_Macro;
  a.symbols.DeclareLabel("Pending");  // declared, never defined

  checkValue(eval("Name + \"d\""), S("abcd"), "string constant");
  checkValue(eval("Half * 4"), F(2.0L), "float constant");
  checkValue(eval("Mac"), I(0), "macro");
  EXPECT_THAT(firstReport(), HasSubstr("Syntax Error"));

  struct Case {
    const char* text;
    int32_t want;
  } tests[] = {
      {"DEFINED Zero", 1}, {"DEFINED Pending", 0}, {"DEFINED nope", 0}, {"DEF One", 1},
      {"ENABLED Zero", 0}, {"ENABLED One", 1},     {"ENABLED Name", 1}, {"ENABLED Empty", 0},
      {"ENABLED Half", 1}, {"ENABLED Mac", 0},     {"ENABLED nope", 0},
  };
  for (const auto& c : tests) {
    checkValue(eval(c.text), I(c.want), c.text);
    EXPECT_EQ(a.pass.nErrors, 0) << c.text;
    EXPECT_EQ(a.pass.nUndef, 0) << c.text;
  }
  eval("DEFINED 5");
  EXPECT_THAT(firstReport(), HasSubstr("Syntax Error"));
}

// Stands in for the user-function interpreter.
class FakeFunctions : public UserFunctionHost {
 public:
  explicit FakeFunctions(Assembly& a) : a_(a) {}
  // Works on the same lexer and evaluator that are in the middle of the outer expression, so it
  // must consume exactly the argument list. Anything left over, or taken beyond the closing
  // parenthesis, would upset the rest of the expression.
  void CallUserFunction(TRec& Rec, TExpRes& R) override {
    calledWith = Rec.Name;
    sawOpenParen = a_.lexer.AtChar("(");
    // Consume "(" expr ")" as the interpreter would.
    a_.lexer.NextItem();
    TExpRes arg;
    a_.eval.EvalExpression(arg);
    a_.lexer.PeekItem();
    a_.lexer.NextItem();
    R = TExpRes::integer(arg.Int * 10);
  }
  // Returns a pointer into this object, so it's valid only as long as the host lives. Null means
  // the name isn't a frame variable.
  const TExpRes* FrameVariable(const std::string& Name) const override {
    return Name == "myvar" ? &local : nullptr;
  }
  TExpRes local = TExpRes::string("frame");
  std::string calledWith;
  bool sawOpenParen = false;

 private:
  Assembly& a_;
};

TEST_F(PrimariesTest, UserFunctionsAndFrameVariables) {
  Assembly& a = *assembly;
  TRec* f = label("twice", 0);
  f->Mode = T_Function;
  checkValue(eval("twice(4)"), I(0), "no interpreter");
  EXPECT_THAT(firstReport(), HasSubstr(ErrorCodeText(211)));

  FakeFunctions host(a);
  a.functions = &host;
  // The argument 4 becomes 40, and the + 1 after the call is still read, giving 41.
  checkValue(eval("twice(4) + 1"), I(41), "call");
  EXPECT_EQ(host.calledWith, "twice");
  EXPECT_TRUE(host.sawOpenParen);
  checkValue(eval("myvar"), S("frame"), "frame variable");
  EXPECT_EQ(a.pass.nUndef, 0);
  // The host is a local that dies at the end of this body, while the assembly belongs to the
  // fixture, so the pointer is cleared first.
  a.functions = nullptr;
}

TEST_F(PrimariesTest, KeywordsInsideAMacroAreText) {
  setSource({"HL = \"hl\""});
  // A nonzero depth makes the lexer hand over HL as text instead of a register. The result 1 also
  // shows that = ignores case between strings. The depth goes back to 0 before the second check,
  // which needs the register reading and its syntax error.
  assembly->lexer.MacroStackDepth = 1;
  TExpRes r;
  assembly->eval.EvalExpression(r);
  assembly->lexer.MacroStackDepth = 0;
  checkValue(r, I(1), "register name as text");

  checkValue(eval("HL"), I(0), "outside a macro");
  EXPECT_THAT(firstReport(), HasSubstr("Syntax Error"));
}

TEST_F(PrimariesTest, ParenthesesSpanLines) {
  // The open parenthesis carries the expression over the line end: 1 + 2 = 3, times 3 is 9. The
  // depth must be back at 0 afterwards.
  setSource({"(1 +", "  2) * 3", "nop"});
  TExpRes r;
  assembly->eval.EvalExpression(r);
  checkValue(r, I(9), "two lines");
  EXPECT_EQ(assembly->lexer.ParenDepth, 0);
  EXPECT_EQ(assembly->pass.nErrors, 0) << firstReport();
}

TEST(ScreenAddresses, MatchTheFunctionsAndGiveZeroOffScreen) {
  EXPECT_EQ(ZXPixelAddr(0, 0), 16384);
  EXPECT_EQ(ZXPixelAddr(255, 191), 22527);
  EXPECT_EQ(ZXPixelAddr(8, 9), 16384 + 256 + 32 + 1);
  EXPECT_EQ(ZXAttrAddr(8, 8), 22561);
  // Called directly, these functions signal a point outside 0..255 by 0..191 by returning 0, where
  // the expression forms report error 206.
  EXPECT_EQ(ZXPixelAddr(256, 0), 0);
  EXPECT_EQ(ZXAttrAddr(0, 192), 0);
}

}  // namespace
}  // namespace tarn
