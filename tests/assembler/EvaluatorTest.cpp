#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "ExpectValue.h"
#include "assembler/ErrorCodes.h"

namespace tarn {
namespace {

class EvaluatorTest : public AsmFixture {
 protected:
  // Each case starts with an empty log.
  void setSource(std::vector<std::string> Lines, int Pass = 2) {
    AsmFixture::setSource(std::move(Lines), Pass);
    window.model().mDebugMemo.clear();
  }
  // Reads Text as one expression, with the logic operators binding tightly
  // (the default) or loosely.
  TExpRes eval(const std::string& text, bool logicHigh = true) {
    setSource({text});
    *assembly->options.qoLogicOperatorsHighPri = logicHigh ? 1 : 0;
    TExpRes r;
    assembly->eval.EvalExpression(r);
    return r;
  }
  // The first report line, or "" when nothing was reported.
  std::string firstReport() { return log().empty() ? std::string() : log()[0]; }
  bool atLineEnd() {
    assembly->lexer.PeekItem();
    return assembly->lexer.Item == I_EOL || assembly->lexer.Item == I_Null;
  }
};

// A lone operand ends the expression at what cannot follow it as an
// operator; before an operator it is the operator's left side.
TEST_F(EvaluatorTest, AnOperandBeforeItsFollower) {
  struct Case {
    const char* text;
    int32_t want;
    const char* rest;  // the item left current, "" for the line end
  } cases[] = {
      {"7", 7, ""},         {"7, 8", 7, ","},     {"7) + 1", 7, ")"},     {"7] + 1", 7, "]"},
      {"7 : nop", 7, ":"},  {"7 + 1", 8, ""},     {"7 MOD 4", 3, ""},     {"7 % 4", 3, ""},
      {"7 << 1", 14, ""},   {"7 AND 3", 3, ""},   {"7 = 7", 1, ""},       {"7 ! 1", 0x701, ""},
      {"7 ? 1 : 2", 1, ""}, {"1 ? 7 : 2", 7, ""}, {"$1234[1]", 0x12, ""}, {"'A' + 1", 0x42, ""},
      {"2 * 3 + 1", 7, ""}, {"1 + 2 * 3", 7, ""},
  };
  for (const Case& c : cases) {
    checkValue(eval(c.text), I(c.want), c.text);
    assembly->lexer.PeekItem();
    if (*c.rest)
      EXPECT_TRUE(assembly->lexer.AtChar(c.rest)) << c.text;
    else
      EXPECT_TRUE(atLineEnd()) << c.text;
  }
}

TEST_F(EvaluatorTest, BothPriorityLayouts) {
  struct Case {
    const char* text;
    int32_t high, low;
  } cases[] = {
      {"2 = 2 + 1", 0, 2},
      {"1 << 2 * 3", 12, 12},
      {"6 & 3 + 1", 3, 4},
      {"2 | 1 = 1", 0, 3},
      {"1 + 2 < 4", 1, 2},
      {"3 XOR 1 << 1", 4, 1},
      {"$12 ! $34", 0x1234, 0x1234},
      {"1 ! 2 ! 3", 0x10203, 0x10203},
      {"1 ? 2 : 3", 2, 2},
      {"0 ? 2 : 3", 3, 3},
      {"1 ? 0 ? 4 : 5 : 6", 5, 5},
      {"0 ? 4 : 1 ? 5 : 6", 5, 5},
      {"- -5", 5, 5},
      {"-INV 0", 1, 1},
      {"NOT 0 + !7", 1, 1},
      {"NOT 0.0", 1, 1},
      {"1 << 33", 2, 2},
      {"-16 >> 1", 0x7FFFFFF8, 0x7FFFFFF8},
      {"1 SHL 4 SHR 2", 4, 4},
      {"-7 % 3", -1, -1},
      {"7 MOD -3", 1, 1},
      {"-7 / 2", -3, -3},
      {"$7FFFFFFF + 1", INT32_MIN, INT32_MIN},
      {"$80000000 / -1", INT32_MIN, INT32_MIN},
      {"$80000000 % -1", 0, 0},
      {"$10000 * $10000 + 3", 3, 3},
      {"$1234[0]", 0x34, 0x34},
      {"$1234[1]", 0x12, 0x12},
      {"$1234[9]", 0, 0},
      {"$12345678[5]", 0, 0},
      {"$1234[-1]", 0, 0},
      {"1.0[3] ! 1.0[2]", 0x3F80, 0x3F80},
      {"1.5 = 1.5", 1, 1},
      {"2 = 2.4", 1, 1},
      {"2.6 <> 3", 0, 0},
      {"\"abc\" = \"ABC\"", 1, 1},
      {"\"AB\" < \"ABC\"", 1, 1},
      {"\"b\" >= \"A\"", 1, 1},
      {"(1 + 2) * 3", 9, 9},
  };
  for (const auto& c : cases) {
    for (bool high : {true, false}) {
      const std::string where = std::string(c.text) + (high ? " (high)" : " (low)");
      TExpRes r = eval(c.text, high);
      checkValue(r, I(high ? c.high : c.low), where);
      EXPECT_EQ(assembly->pass.nErrors, 0) << where << ": " << firstReport();
      EXPECT_TRUE(atLineEnd()) << where;
    }
  }
}

// Every level in both layouts, with type mismatches at each: the value left,
// how many messages were given (one per operator level whose loop met a
// mismatch, though the log shows one per line) and the item left current.
TEST_F(EvaluatorTest, LevelsMismatchesAndAtInBothLayouts) {
  struct Layout {
    Expect want;
    int messages;
    const char* rest;  // "" for the line end
  };
  struct Case {
    const char* text;
    Layout high, low;
  } cases[] = {
      {"1 + 2 * 3 << 1 | 6 = 6 ! 1", {I(1), 0, ""}, {I(3329), 0, ""}},
      {"2 * 3 = 6 | 1", {I(0), 0, ""}, {I(1), 0, ""}},
      {"1 ! 2 + 3 = 5", {I(0x101), 0, ""}, {I(0x102), 0, ""}},
      {"1 = \"A\" + 1", {I(0), 0, ""}, {I(1, 221), 1, ""}},
      {"1 & 1.0 + 2", {I(1, 221), 1, ""}, {I(1, 221), 1, ""}},
      {"\"AB\" & 1", {S("AB", 221), 1, ""}, {S("AB", 221), 1, ""}},
      {"1 + \"AB\" * 2", {I(1, 221), 2, ""}, {I(1, 221), 2, ""}},
      {"\"AB\" + 1 = 2", {S("AB", 221), 1, ""}, {S("AB", 221), 1, ""}},
      {"7 / \"AB\"", {I(7, 221), 1, ""}, {I(7, 221), 1, ""}},
      // A message moves the reader to the line end: the operator after the
      // operand it was given for is not applied.
      {"7 / 0 + 1", {I(7, 218), 1, ""}, {I(7, 218), 1, ""}},
      {"2 + 7 / 0.0 = 7", {F(9.0L, 218), 1, ""}, {I(9, 218), 1, ""}},
      {"1 << \"AB\"", {I(1, 221), 1, ""}, {I(1, 221), 1, ""}},
      {"2 ! \"AB\"", {I(2, 221), 1, ""}, {I(2, 221), 1, ""}},
      {"1 ! 2 = \"A\"", {I(0x102, 221), 1, ""}, {I(0x102, 221), 1, ""}},
      // Operators refused after the left operand's sort end the expression.
      {"1.5 ! 2", {F(1.5L), 0, "!"}, {F(1.5L), 0, "!"}},
      {"1.0 & 1", {F(1.0L), 0, "&"}, {F(1.0L), 0, "&"}},
      {"1 + 1.5 << 1", {F(2.5L), 0, "<<"}, {F(2.5L), 0, "<<"}},
      {"\"AB\" + \"C\" / 2", {S("ABC"), 0, "/"}, {S("ABC"), 0, "/"}},
      {"2 * 1.5 % 2 + 1", {F(3.0L), 0, "%"}, {F(3.0L), 0, "%"}},
      // "@" is OR only in the high layout and only after an integer.
      {"5 @ 2 = 7", {I(1), 0, ""}, {I(5), 0, "@"}},
      {"\"A\" @ 1", {S("A"), 0, "@"}, {S("A"), 0, "@"}},
      {"'B' @ 1", {I(67), 0, ""}, {I(66), 0, "@"}},
      {"1 ? \"A\" + 1 : 2 @ 1", {I(66), 0, ""}, {I(66), 0, "@"}},
  };
  for (const Case& c : cases) {
    for (bool high : {true, false}) {
      const std::string where = std::string(c.text) + (high ? " (high)" : " (low)");
      const Layout& want = high ? c.high : c.low;
      const int before = assembly->pass.ErrorsMet;
      TExpRes r = eval(c.text, high);
      checkValue(r, want.want, where);
      EXPECT_EQ(assembly->pass.ErrorsMet - before, want.messages) << where;
      if (want.want.error) {
        EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(want.want.error))) << where;
      }
      if (*want.rest)
        EXPECT_TRUE(assembly->lexer.AtChar(want.rest)) << where;
      else
        EXPECT_TRUE(atLineEnd()) << where;
    }
  }
}

TEST_F(EvaluatorTest, AtIsOrOnlyWithLogicHighAfterAnInteger) {
  checkValue(eval("5 @ 2"), I(7), "high");
  checkValue(eval("5 @ 2", false), I(5), "low");
  EXPECT_TRUE(assembly->lexer.AtChar("@"));  // left for the caller
}

TEST_F(EvaluatorTest, TypeRulesAndErrors) {
  struct Case {
    const char* text;
    Expect want;
  } cases[] = {
      {"\"A\" + 1", I(66)},
      {"\"AB\" + 1", S("AB", 221)},
      {"\"AB\" + \"C\"", S("ABC")},
      {"\"A\" + \"B\"", S("AB")},
      {"\"A\" + 0.5", F(65.5L)},
      {"1 + \"A\"", I(66)},
      {"1 + \"AB\"", I(1, 221)},
      {"\"HELLO.ASM\" - \".ASM\"", S("HELLO")},
      {"\"HELLO\" - \"L?\"", S("HEL")},
      {"\"HELLO\" - \"x\"", S("HELLO")},
      {"\"LO\" - \"HELLO\"", S("LO")},
      {"\"B\" - \"A\"", I(1)},
      {"\"B\" - 1", I(65)},
      {"\"A\" * 2", I(130)},
      {"\"A\" * \"A\"", S("A", 221)},
      {"2 * 1.5", F(3.0L)},
      {"1.5 * \"A\"", F(97.5L)},
      {"3.0 / 2", F(1.5L)},
      {"7 / 2.0", F(3.5L)},
      {"7 / 0", I(7, 218)},
      {"7 % 0", I(7, 218)},
      {"7 / \"\\0\"", I(7, 218)},
      {"7.5 / 0", F(7.5L, 218)},
      {"7 / 0.0", F(7.0L, 218)},
      {"7 % \"ab\"", I(7, 221)},
      {"7 % 2.0", I(7, 221)},
      {"8 >> 1.6", I(2)},
      {"8 >> \"AB\"", I(8, 221)},
      {"1 = \"A\"", I(1, 221)},
      {"1.0 = \"A\"", F(1.0L, 221)},
      {"\"A\" = 65", S("A", 221)},
      {"\"a\" & $DF", I(0x41)},
      {"$60 | \"A\"", I(0x61)},
      {"\"AB\" & 1", S("AB", 221)},
      {"1 & 1.0", I(1, 221)},
      {"1 ! \"A\"", I(0x141)},
      {"1 ! 0.5", F(256.5L)},
      {"1 ! \"AB\"", I(1, 221)},
      {"-\"A\"", I(-65)},
      {"+\"A\"", I(65)},
      {"-\"AB\"", S("AB", 221)},
      {"INV 1.0", F(1.0L, 221)},
      {"NOT \"A\"", S("A", 221)},
      {"-2.5", F(-2.5L)},
      {"\"ABCDEF\"[2..3]", S("BC")},
      {"\"ABCDEF\"[2]", S("B")},
      {"\"ABCDEF\"[0..2]", S("ABC")},
      {"\"ABC\"[2..9]", S("BC")},
      {"\"ABC\"[3..2]", S("")},
      {"\"ABC\"[7]", S("")},
      {"\"ABC\"[1", S("A", 201)},
      {"\"A\" ? 1 : 2", S("A", 201)},
      {"1 ? 2", I(2, 201)},
      {"(1 + 2", I(3, 201)},
      {")", I(0, 201)},
  };
  for (const auto& c : cases) {
    TExpRes r = eval(c.text);
    checkValue(r, c.want, c.text);
    if (c.want.error) {
      EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(c.want.error))) << c.text;
      EXPECT_EQ(assembly->pass.nErrors, 1) << c.text;
    } else {
      EXPECT_EQ(assembly->pass.nErrors, 0) << c.text << ": " << firstReport();
    }
  }
}

TEST_F(EvaluatorTest, StringIndexFromZero) {
  setSource({"\"ABCDEF\"[2..3]"});
  *assembly->options.qoStringIndexFromZero = 1;
  TExpRes r;
  assembly->eval.EvalExpression(r);
  checkValue(r, S("CD"), "from zero");
}

TEST_F(EvaluatorTest, LeftOperandIsKeptWhereTheOperatorDoesNotApply) {
  // "/" after a string, "%" and shifts after a float end the expression
  // without a message and leave the operator to the caller.
  for (const char* text : {"\"AB\" / 2", "1.5 % 2", "1.5 << 2", "1.5 & 1"}) {
    TExpRes r = eval(text);
    EXPECT_NE(r.Sort, erInteger) << text;
    EXPECT_EQ(assembly->pass.nErrors, 0) << text;
    EXPECT_FALSE(atLineEnd()) << text;
  }
}

TEST_F(EvaluatorTest, BothBranchesOfAConditionalAreEvaluated) {
  setSource({"1 ? ZPOP : ZPOP"});
  TExpRes a = TExpRes::integer(10), b = TExpRes::integer(20);
  ASSERT_TRUE(assembly->eval.PushValue(a));
  ASSERT_TRUE(assembly->eval.PushValue(b));
  TExpRes r;
  assembly->eval.EvalExpression(r);
  checkValue(r, I(20), "then-branch pops first");
  TExpRes rest;
  EXPECT_FALSE(assembly->eval.PopValue(rest));  // the else-branch took the other
  checkValue(rest, I(0), "empty pop");
}

TEST_F(EvaluatorTest, TypedEntryPoints) {
  struct Case {
    const char* text;
    int32_t (Evaluator::*fn)();
    int32_t want;
    int error;
  } cases[] = {
      {"\"A\"", &Evaluator::EvalInteger, 65, 0},    {"\"AB\"", &Evaluator::EvalInteger, 0, 201},
      {"2.5", &Evaluator::EvalInteger, 2, 0},       {"3.5", &Evaluator::EvalInteger, 4, 0},
      {"-2.5", &Evaluator::EvalInteger, -2, 0},     {"255", &Evaluator::EvalByte, 255, 0},
      {"-128", &Evaluator::EvalByte, -128, 0},      {"256", &Evaluator::EvalByte, 0, 206},
      {"-129", &Evaluator::EvalByte, 0, 206},       {"128", &Evaluator::EvalSignedByte, 0, 206},
      {"-1", &Evaluator::EvalUnsignedByte, 0, 206}, {"65535", &Evaluator::EvalWord, 65535, 0},
      {"-32769", &Evaluator::EvalWord, 0, 206},     {"7", &Evaluator::EvalBitNumber, 7, 0},
      {"8", &Evaluator::EvalBitNumber, 0, 206},
  };
  for (const auto& c : cases) {
    setSource({c.text});
    EXPECT_EQ((assembly->eval.*c.fn)(), c.want) << c.text;
    if (c.error) {
      EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(c.error))) << c.text;
    } else {
      EXPECT_EQ(assembly->pass.nErrors, 0) << c.text;
    }
  }

  struct FlagCase {
    const char* text;
    int32_t (Evaluator::*fn)(bool&);
    int32_t want;
    bool bad;
  } flags[] = {
      {"127", &Evaluator::EvalSignedByteFlag, 127, false},
      {"-129", &Evaluator::EvalSignedByteFlag, 0, true},
      {"128", &Evaluator::EvalSignedBytePlusOneFlag, 128, false},
      {"-128", &Evaluator::EvalSignedBytePlusOneFlag, 0, true},
      {"65536", &Evaluator::EvalWordFlag, 0, true},
  };
  for (const auto& c : flags) {
    setSource({c.text});
    bool bad = !c.bad;
    EXPECT_EQ((assembly->eval.*c.fn)(bad), c.want) << c.text;
    EXPECT_EQ(bad, c.bad) << c.text;
    EXPECT_EQ(assembly->pass.nErrors, 0) << c.text;
  }

  setSource({"1"});
  EXPECT_EQ(assembly->eval.EvalString(), "");
  EXPECT_THAT(firstReport(), ::testing::HasSubstr("Syntax Error"));
  setSource({"2"});
  EXPECT_EQ(assembly->eval.EvalFloat(), 2.0L);
  setSource({"\"x\" = \"X\""});
  EXPECT_TRUE(assembly->eval.EvalBoolean());
}

TEST_F(EvaluatorTest, DataLabelPrefix) {
  Assembly& a = *assembly;
  struct Case {
    const char* text;
    const char* prefix;
    const char* label;
    int32_t value;
    int error;
  } cases[] = {
      {"[Speed] 5", "", "Speed", 5, 0},
      {"[Speed] 5", "MAIN.", "MAIN.Speed", 5, 0},
      {"[::Speed] 5", "MAIN.", "Speed", 5, 0},
      {"[^^Speed] 5", "MAIN.INNER.", "MAIN.Speed", 5, 0},
      {"[^^^^^^Speed] 5", "MAIN.", "", 0, 219},
      {"[5] 5", "", "", 0, 201},
      {"[Speed 5", "", "", 0, 201},
      // An index inside the operand must not take the label away.
      {"[Speed] \"ABC\"[2]", "", "Speed", 66, 0},
  };
  for (const auto& c : cases) {
    setSource({c.text});
    a.lexer.ProcPrefix = c.prefix;
    a.ProcDepth = 1;
    a.AnonProcStack[1].PreviousPrefix = "MAIN.";
    EXPECT_EQ(a.eval.EvalInteger(), c.value) << c.text;
    EXPECT_EQ(a.eval.DataLabelName, c.label) << c.text;
    if (c.error) {
      EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(c.error))) << c.text;
    } else {
      EXPECT_EQ(a.pass.nErrors, 0) << c.text << ": " << firstReport();
    }
  }
  setSource({"7"});
  a.eval.DataLabelName = "stale";
  EXPECT_EQ(a.eval.EvalInteger(), 7);
  EXPECT_EQ(a.eval.DataLabelName, "");
}

// EvalInteger reads a lone number or address name without a typed result;
// everything after such an operand, and every other kind of name, must come
// out as the general way gives it, with the same item left current.
TEST_F(EvaluatorTest, IntegerOperandsAloneAndFollowed) {
  Assembly& a = *assembly;
  const auto define = [&a](const char* name) {
    a.symbols.DeclareLabel(name);
    return a.symbols.PendingLabel;
  };
  struct Case {
    const char* text;
    int32_t want;
    const char* rest;  // the item left current, "" for the line end
    int error;
    const char* label;
  } cases[] = {
      {"7", 7, "", 0, ""},
      {"7, 8", 7, ",", 0, ""},
      {"7 + 1", 8, "", 0, ""},
      {"7 ? 3 : 4", 3, "", 0, ""},
      {"$1234[1]", 0x12, "", 0, ""},
      {"Here", 0x1234, "", 0, ""},
      {"Here) + 1", 0x1234, ")", 0, ""},
      {"Here + 1, 2", 0x1235, ",", 0, ""},
      {"Here[0]", 0x34, "", 0, ""},
      {"Here ? 3 : 4", 3, "", 0, ""},
      {"Outer.Inner", 9, "", 0, ""},
      {"Outer.Inner * 2", 18, "", 0, ""},
      {"Letter", 65, "", 0, ""},
      {"Letter + 1", 66, "", 0, ""},
      {"Letters", 0, "", Syntax_Error, ""},
      {"Half, 1", 2, ",", 0, ""},
      {"nosuch", 0, "", 0, ""},
      {"-Here", -0x1234, "", 0, ""},
      {"[Speed] Here", 0x1234, "", 0, "Speed"},
      {"[Speed] 7 + 1", 8, "", 0, "Speed"},
  };
  a.symbols.DefineLabel(define("Here"), 0x1234);
  a.symbols.DefineLabel(define("Outer.Inner"), 9);
  a.symbols.DefineStringConstant(define("Letter"), "A");
  a.symbols.DefineStringConstant(define("Letters"), "AB");
  a.symbols.DefineFloatConstant(define("Half"), 1.5L);
  for (const Case& c : cases) {
    setSource({c.text});
    a.eval.DataLabelName = "stale";
    EXPECT_EQ(a.eval.EvalInteger(), c.want) << c.text;
    EXPECT_EQ(a.eval.DataLabelName, c.label) << c.text;
    a.lexer.PeekItem();
    if (*c.rest)
      EXPECT_TRUE(a.lexer.AtChar(c.rest)) << c.text;
    else
      EXPECT_TRUE(atLineEnd()) << c.text;
    if (c.error)
      EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(c.error))) << c.text;
    else
      EXPECT_EQ(a.pass.nErrors, 0) << c.text << ": " << firstReport();
  }
}

// Expressions of integers are read with plain integer values, falling back
// to typed results at the first value that is no integer. Both ways must
// agree on everything: the value, the messages and their count, the names
// counted as undefined, and the item left current, in both layouts and in an
// early pass (undefined names are silent) and the last (they report).
TEST_F(EvaluatorTest, TheIntegerWayAgreesWithTheGeneralWay) {
  Assembly& a = *assembly;
  const char* const cases[] = {
      // the common shapes
      "Here + 4",
      "0FFh & (Count * 3 + 0)",
      "Count % 5",
      "fwd - Here",
      "(Here + 5)",
      "Here, 1",
      "1 + 2 * 3 - 4 << 1 >> 1 SHL 2 SHR 1",
      "1 ! 2 + 3",
      "1 @ 2 + 1",
      "7 AND 3 OR 8 XOR 1",
      "1 + 2 = 3 & 1",
      "6 & 3 + 1",
      "2 | 1 = 1 <> 0",
      "3 >= 2 <= 1 == 0 != 1 < 2 > 1",
      // division, overflow, negative numbers
      "1 / 0 + 2",
      "7 % (3 - 3) * 2",
      "(1 / 0) + 1",
      "5 MOD 0",
      "2 + 9 / 0 * 4",
      "$7FFFFFFF + 1",
      "$80000000 / -1 + 0",
      "$80000000 % -1",
      "$10000 * $10000 + 3",
      "-5 + 3",
      "3 - -5",
      "2 * -Here",
      "-(1 + 2) * 3",
      "1 - INV 0",
      "NOT 0 + 1",
      // parentheses, nested and broken
      "((1 + 2) * (3 + (4 - 1)))",
      "(1 + (2",
      "(1 + 2)) + 3",
      "((Here)) + ((Letter))",
      "(1 +",
      "1 + (2 * (3 + Half))",
      "(((fwd)))",
      "(\"a\" + \"b\") + 1",
      // strings, characters, floats and names of other sorts
      "\"ab\" + \"c\"",
      "1 + \"a\"",
      "1 + \"ab\"",
      "1 + \"ab\" * 2 + 3",
      "Letter + 1",
      "1 + Letter * 2",
      "Here + Letters",
      "Letters + 1",
      "1 + Half * 2",
      "2 * 3 + 0.5",
      "Here + 1.5 > 3",
      "3 / 2.0 + 1",
      "7 % 2.0",
      "7 % 2.0 + 1",
      "1 << Half",
      "\"a\" << 1 + 2",
      "1 & Half | 2",
      "Half & 1",
      "2 = Letters",
      "Outer.Inner + 1",
      "1 + Outer.Inner * 2",
      "1 + Outer.",
      "1 + nosuch.name",
      // a lone operand of another sort before what ends an expression, or not
      "\"ab\", 1",
      "\"ab\") + 1",
      "\"ab\" : nop",
      "1.5 ] 2",
      "-Half, 2",
      "\"ab\" ? 1 : 2",
      "\"ab\" 1",
      // indexing and conditionals inside operators
      "Here[1] + 1",
      "(Here + 1)[0]",
      "1 + Here[0] * 2",
      "1 + \"abc\"[1]",
      "1 + 1 ? 2 : 3",
      "(0 ? 1 : 2) + 1",
      "1 + (1 ? \"x\" : 2)",
      "1 + 2 ? 3 + 4 : 5",
      // items that end or break an expression
      "1 + )",
      "1 +",
      "1 + , 2",
      "1 + ] 2",
      "1 * : nop",
      "1 + + 2",
      "1 + [x] 2",
      "1 + $ - 2",
      // one operator and a number after a first operand, then each way on
      "Here + 4 ) 1",
      "Here - 4 : nop",
      "Here & 4 ] 2",
      "Here + 4, 5",
      "Here / 0",
      "Here % 0, 1",
      "$80000000 / -1",
      "Here MOD 3",
      "1 << 33",
      "Here + 4[0]",
      "Here + 4 ? 1 : 2",
      "Here + 4 * 2",
      "Here * 4 + 2",
      "Here = 4 + 1",
      "Here + 4 + 5",
      "Here + fwd",
      "Here + (4)",
      "Here + \"a\"",
      "Here + 4 \"a\"",
      "Here ? 1 : 2",
      "Here 1",
  };
  const auto define = [&a](const char* name) {
    a.symbols.DeclareLabel(name);
    return a.symbols.PendingLabel;
  };
  struct Outcome {
    TExpRes value;
    std::vector<std::string> log;
    int errors, undefined;
    TItem item;
    std::string text;
    int32_t parenDepth;
  };
  // Through a list element's entry, or the integer operand's.
  const auto run = [&](const char* text, int pass, bool high, bool asInteger, bool integerWay) {
    setSource({text, "nop"}, pass);
    *a.options.qoLogicOperatorsHighPri = high ? 1 : 0;
    a.eval.integerWay = integerWay;
    Outcome o;
    if (asInteger)
      o.value = TExpRes::integer(a.eval.EvalInteger());
    else
      a.eval.EvalWithDataLabel(o.value);
    a.eval.integerWay = true;
    a.lexer.PeekItem();
    o.log = log();
    o.errors = a.pass.nErrors;
    o.undefined = a.pass.nUndef;
    o.item = a.lexer.Item;
    o.text = a.lexer.ITxt;
    o.parenDepth = a.lexer.ParenDepth;
    return o;
  };
  a.symbols.DefineLabel(define("Here"), 0x1234);
  a.symbols.DefineLabel(define("Count"), 17);
  a.symbols.DefineLabel(define("Outer.Inner"), 9);
  a.symbols.DefineStringConstant(define("Letter"), "A");
  a.symbols.DefineStringConstant(define("Letters"), "AB");
  a.symbols.DefineFloatConstant(define("Half"), 1.5L);
  for (const char* text : cases) {
    for (int pass : {1, 3}) {
      for (int entry = 0; entry < 4; ++entry) {
        const bool high = entry & 1, asInteger = entry & 2;
        const std::string where = std::string(text) + " (pass " + std::to_string(pass) +
                                  (high ? ", high" : ", low") + (asInteger ? ", integer)" : ")");
        const Outcome general = run(text, pass, high, asInteger, false);
        const Outcome fast = run(text, pass, high, asInteger, true);
        ASSERT_EQ(fast.value.Sort, general.value.Sort) << where;
        switch (general.value.Sort) {
          case erInteger:
            EXPECT_EQ(fast.value.Int, general.value.Int) << where;
            break;
          case erString:
            EXPECT_EQ(fast.value.Str, general.value.Str) << where;
            break;
          case erFloat:
            EXPECT_EQ(fast.value.Float, general.value.Float) << where;
            break;
          default:
            break;
        }
        EXPECT_EQ(fast.log, general.log) << where;
        EXPECT_EQ(fast.errors, general.errors) << where;
        EXPECT_EQ(fast.undefined, general.undefined) << where;
        EXPECT_EQ(fast.item, general.item) << where;
        EXPECT_EQ(fast.text, general.text) << where;
        EXPECT_EQ(fast.parenDepth, general.parenDepth) << where;
      }
    }
  }
}

TEST_F(EvaluatorTest, AnErrorInsideParenthesesEndsTheStatementAtItsLine) {
  setSource({"(1 / 0 + 2", "5"});
  TExpRes r;
  assembly->eval.EvalExpression(r);
  EXPECT_THAT(firstReport(), ::testing::HasSubstr("Divide By Zero"));
  EXPECT_EQ(assembly->lexer.ParenDepth, 0);
  Lexer& lx = assembly->lexer;
  lx.PeekItem();
  EXPECT_EQ(lx.Item, I_EOL);
  lx.NextItem();
  lx.PeekItem();
  EXPECT_EQ(lx.Item, I_Integer);  // the next line is still there
  EXPECT_EQ(lx.INumVal, 5);
}

// The result is not cleared before the operand is read: a value left in it
// by an earlier evaluation must not survive any way a name can end.
TEST_F(EvaluatorTest, ANameOperandLeavesNothingOfAnEarlierValue) {
  const struct {
    const char* text;
    Expect want;
  } cases[] = {
      {"nosuch", I(0)},      // undefined in an early pass
      {"nosuch.+", I(0)},    // a dotted part that is no name
      {"nosuch + 2", I(2)},  // the operand of an operator
      {"(nosuch)", I(0)},
  };
  for (const auto& c : cases) {
    setSource({c.text}, 1);
    TExpRes r = TExpRes::string("stale text");
    r.Float = 2.5;
    r.Int = 77;
    assembly->eval.EvalExpression(r);
    checkValue(r, c.want, c.text);
    EXPECT_TRUE(r.Str.empty()) << c.text;
    EXPECT_EQ(r.Float, 0) << c.text;
  }
}

// Names are built from pieces of every length: short ones are copied in
// fixed-size moves that overlap, long ones move to the heap.
TEST(SymbolNameTest, KeepsPiecesOfEveryLength) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  for (size_t first = 0; first <= 40; ++first) {
    for (size_t second : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{8},
                          size_t{9}, size_t{16}, size_t{17}, size_t{60}, size_t{120}}) {
      SymbolName name;
      name.append(std::string_view(text).substr(0, first));
      name.append(std::string_view(text).substr(first, second));
      EXPECT_EQ(name.view(), std::string_view(text).substr(0, first + second))
          << first << " + " << second;
    }
  }
}

// A name that outgrows the room in place goes on growing on the heap, as a
// dotted name does piece by piece.
TEST(SymbolNameTest, GoesOnGrowingAfterLeavingItsRoom) {
  SymbolName name;
  std::string want;
  for (int i = 0; i < 40; ++i) {
    const std::string piece = i == 0 ? "part" : ".part" + std::to_string(i);
    name.append(piece);
    want += piece;
    ASSERT_EQ(name.view(), want) << i;
  }
}

// A parenthesised operand of an operator is read straight from the operator
// levels: its value, the indexing after it, the levels around it and the
// messages inside it stay as with any other operand.
TEST_F(EvaluatorTest, ParenthesisedOperandsOfOperators) {
  const struct {
    const char* text;
    Expect high;
    Expect low;
    const char* rest;  // the item left current, "" for the line end
  } cases[] = {
      {"1 + (2)", I(3), I(3), ""},
      {"2 * (3 + 4) * 2", I(28), I(28), ""},
      {"$100 + ($1234)[1]", I(0x112), I(0x112), ""},
      {"(\"ab\" + \"cd\")[2..3] + \"x\"", S("bcx"), S("bcx"), ""},
      {"\"a\" + (\"bcd\")[2]", S("ac"), S("ac"), ""},
      {"1 = 1 & (2)", I(0), I(0), ""},
      {"3 & (1 = 1)", I(1), I(1), ""},
      {"1 + -(2)", I(-1), I(-1), ""},
      {"1 + (2), 5", I(3), I(3), ","},
      {"1 + (2) ? 4 : 5", I(4), I(4), ""},
      {"1 + (\"ab\")", I(1, 221), I(1, 221), ""},
      {"1 + (2", I(3, 201), I(3, 201), ""},
      {"1 + (2))", I(3), I(3), ")"},
  };
  for (const auto& c : cases) {
    for (const bool high : {true, false}) {
      const std::string where = std::string(c.text) + (high ? " (high)" : " (low)");
      const Expect& want = high ? c.high : c.low;
      const int before = assembly->pass.ErrorsMet;
      const TExpRes r = eval(c.text, high);
      checkValue(r, want, where);
      EXPECT_EQ(assembly->pass.ErrorsMet - before, want.error ? 1 : 0) << where;
      if (want.error) {
        EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(want.error))) << where;
      }
      if (*c.rest)
        EXPECT_TRUE(assembly->lexer.AtChar(c.rest)) << where;
      else
        EXPECT_TRUE(atLineEnd()) << where;
    }
  }
}

TEST_F(EvaluatorTest, ValueStackHolds256) {
  Evaluator& e = assembly->eval;
  for (int i = 0; i < Evaluator::kValueStackSize; ++i)
    ASSERT_TRUE(e.PushValue(TExpRes::integer(i)));
  EXPECT_FALSE(e.PushValue(TExpRes::integer(999)));
  TExpRes v;
  ASSERT_TRUE(e.PopValue(v));
  EXPECT_EQ(v.Int, 255);
  e.ClearValueStack();
  EXPECT_FALSE(e.PopValue(v));
  EXPECT_EQ(v.Sort, erInteger);
  EXPECT_EQ(v.Int, 0);
}

TEST_F(EvaluatorTest, DeepNestingIsRefusedNotACrash) {
  for (const std::string& opener : {std::string("("), std::string("-")}) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += opener;
    text += "1";
    TExpRes r = eval(text);
    EXPECT_THAT(firstReport(), ::testing::HasSubstr(ErrorCodeText(212))) << opener;
    (void)r;
  }
  // Deep but sensible nesting is fine (recursive user functions nest too).
  std::string text(250, '(');
  text += "1" + std::string(250, ')');
  checkValue(eval(text), I(1), "250 parentheses");
  EXPECT_EQ(assembly->pass.nErrors, 0);
}

// ---------------------------------------------------------------------------
// Random integer expressions against a small reference evaluator.
//
// The reference parses by binding powers rather than one function per level,
// and computes in 64 bits before cutting to 32, so it shares no code or
// structure with the evaluator.

class Reference {
 public:
  Reference(const std::vector<std::string>& tokens, bool logicHigh)
      : t_(tokens), logicHigh_(logicHigh) {}

  // nullopt when the expression divides by zero.
  std::optional<int32_t> run() {
    const int64_t v = expr();
    if (failed_ || pos_ != t_.size()) return std::nullopt;
    return static_cast<int32_t>(v);
  }

 private:
  static int32_t cut(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

  // Binding power of a binary operator (0: none). Join 2, comparisons and
  // bitwise 3 or 7 by layout, additive 4, multiplicative 5, shifts 6.
  int power(const std::string& op) const {
    const bool cmp = op == "=" || op == "==" || op == "<>" || op == "!=" || op == "<" ||
                     op == ">" || op == "<=" || op == ">=";
    const bool bit =
        op == "&" || op == "|" || op == "^" || op == "AND" || op == "OR" || op == "XOR";
    if (op == "!") return 2;
    if (cmp) return logicHigh_ ? 3 : 7;
    if (bit) return logicHigh_ ? 7 : 3;
    if (op == "+" || op == "-") return 4;
    if (op == "*" || op == "/" || op == "%" || op == "MOD") return 5;
    if (op == "<<" || op == ">>" || op == "SHL" || op == "SHR") return 6;
    return 0;
  }

  const std::string& peek() const {
    static const std::string end;
    return pos_ < t_.size() ? t_[pos_] : end;
  }

  int64_t expr() {
    int64_t c = binary(2);
    if (peek() != "?") return c;
    ++pos_;
    const int64_t a = expr();
    if (peek() != ":") {
      failed_ = true;
      return 0;
    }
    ++pos_;
    const int64_t b = expr();
    return c != 0 ? a : b;
  }

  int64_t binary(int minPower) {
    int64_t l = unary();
    for (;;) {
      const std::string op = peek();
      const int p = power(op);
      if (p == 0 || p < minPower) return l;
      ++pos_;
      const int64_t r = binary(p + 1);
      l = apply(op, cut(l), cut(r));
    }
  }

  int64_t apply(const std::string& op, int32_t l, int32_t r) {
    const int64_t L = l, R = r;
    if (op == "!") return cut(L * 256 + R);
    if (op == "=" || op == "==") return L == R;
    if (op == "<>" || op == "!=") return L != R;
    if (op == "<") return L < R;
    if (op == ">") return L > R;
    if (op == "<=") return L <= R;
    if (op == ">=") return L >= R;
    if (op == "&" || op == "AND") return L & R;
    if (op == "|" || op == "OR") return L | R;
    if (op == "^" || op == "XOR") return L ^ R;
    if (op == "+") return cut(L + R);
    if (op == "-") return cut(L - R);
    if (op == "*") return cut(L * R);
    if (op == "/" || op == "%" || op == "MOD") {
      if (R == 0) {
        failed_ = true;
        return 0;
      }
      return cut(op == "/" ? L / R : L % R);  // 64-bit: INT_MIN / -1 fits here
    }
    const int n = static_cast<int>(R & 31);
    const uint64_t u = static_cast<uint32_t>(l);
    if (op == "<<" || op == "SHL") return cut(static_cast<int64_t>(u << n));
    return cut(static_cast<int64_t>(u >> n));
  }

  int64_t unary() {
    const std::string op = peek();
    if (op == "-" || op == "+" || op == "INV" || op == "NOT" || op == "!") {
      ++pos_;
      const int64_t v = unary();
      if (op == "-") return cut(-v);
      if (op == "+") return v;
      if (op == "INV") return cut(~v);
      return v == 0;
    }
    if (op == "(") {
      ++pos_;
      const int64_t v = expr();
      if (peek() != ")") failed_ = true;
      ++pos_;
      return v;
    }
    ++pos_;
    if (op.empty()) {
      failed_ = true;
      return 0;
    }
    if (op[0] == '$') return cut(static_cast<int64_t>(std::stoull(op.substr(1), nullptr, 16)));
    if (op.back() == 'H') return cut(static_cast<int64_t>(std::stoull(op, nullptr, 16)));
    return cut(std::stoll(op));
  }

  const std::vector<std::string>& t_;
  bool logicHigh_;
  size_t pos_ = 0;
  bool failed_ = false;
};

class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(uint32_t seed) : rng_(seed) {}

  std::vector<std::string> make() {
    std::vector<std::string> t;
    expr(t, 0);
    return t;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  void number(std::vector<std::string>& t) {
    static const char* const kSpecial[] = {"0",          "1",          "2",   "3",   "7",
                                           "31",         "32",         "255", "256", "07FFFFFFFH",
                                           "080000000H", "0FFFFFFFFH", "-1"};
    switch (pick(3)) {
      case 0: {
        const char* s = kSpecial[pick(13)];
        if (s[0] == '-') {
          t.push_back("-");
          t.push_back(s + 1);
        } else {
          t.push_back(s);
        }
        break;
      }
      case 1:
        t.push_back(std::to_string(pick(1000)));
        break;
      default: {
        char buf[16];
        // The H form: after "$" the digits may continue across blanks.
        std::snprintf(buf, sizeof buf, "0%XH", static_cast<unsigned>(rng_()));
        t.push_back(buf);
      }
    }
  }

  void operand(std::vector<std::string>& t, int depth) {
    static const char* const kUnary[] = {"-", "+", "INV", "NOT", "!"};
    while (pick(5) == 0) t.push_back(kUnary[pick(5)]);
    if (depth < 4 && pick(5) == 0) {
      t.push_back("(");
      expr(t, depth + 1);
      t.push_back(")");
    } else {
      number(t);
    }
  }

  void expr(std::vector<std::string>& t, int depth) {
    static const char* const kBinary[] = {
        "+",  "-",   "*", "/",  "%",  "MOD", "<<", ">>", "SHL", "SHR", "&", "|", "^", "AND",
        "OR", "XOR", "=", "==", "<>", "!=",  "<",  ">",  "<=",  ">=",  "!", "+", "-", "*"};
    constexpr int kBinaryCount = sizeof kBinary / sizeof kBinary[0];
    const int terms = 1 + pick(depth == 0 ? 7 : 4);
    operand(t, depth);
    for (int i = 1; i < terms; ++i) {
      t.push_back(kBinary[pick(kBinaryCount)]);
      operand(t, depth);
    }
    if (depth < 3 && pick(8) == 0) {
      t.push_back("?");
      expr(t, depth + 1);
      t.push_back(":");
      expr(t, depth + 1);
    }
  }

  std::mt19937 rng_;
};

TEST_F(EvaluatorTest, RandomIntegerExpressionsMatchTheReference) {
  ExpressionGenerator gen(20261221);
  int checked[2] = {0, 0};
  for (int attempt = 0; attempt < 20000 && (checked[0] < 1000 || checked[1] < 1000); ++attempt) {
    const std::vector<std::string> tokens = gen.make();
    std::string text;
    for (const auto& s : tokens) text += s + " ";
    for (int layout = 0; layout < 2; ++layout) {
      if (checked[layout] >= 1000) continue;
      const bool high = layout == 0;
      const std::optional<int32_t> want = Reference(tokens, high).run();
      if (!want) continue;  // divides by zero somewhere
      TExpRes r = eval(text, high);
      ASSERT_EQ(r.Sort, erInteger) << text << (high ? " (high)" : " (low)");
      ASSERT_EQ(r.Int, *want) << text << (high ? " (high)" : " (low)");
      ASSERT_EQ(assembly->pass.nErrors, 0) << text << ": " << firstReport();
      ASSERT_TRUE(atLineEnd()) << text;
      ++checked[layout];
    }
  }
  EXPECT_EQ(checked[0], 1000);
  EXPECT_EQ(checked[1], 1000);
}

}  // namespace
}  // namespace tarn
