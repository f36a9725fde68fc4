// The expression evaluator: one table of texts with their results.
#include <gtest/gtest.h>

#include "disasm/ExprEval.h"

namespace tarn {
namespace {

// Runs TIntEval over texts and compares the result, the value and the error code. SetDefRadix sets
// how unmarked digits are read, SetExpr supplies the text, and Evaluate consumes one expression
// and stops with the next item already scanned, so several arguments on a line can be taken in
// turn. The fixture gives each test a new evaluator holding the same five symbols.
struct EvalCase {
  const char* text;
  int radix;
  bool ok;
  int64_t value;
  int32_t error;
};

class ExprEvalTest : public ::testing::Test {
 protected:
  TIntEval e;
  void SetUp() override {
    e.AddSymbol("Loop", 7);
    e.AddSymbol("ABC_1", 0x123);
    e.AddSymbol("x8000", 99);
    e.AddSymbol("Twice", 1);
    // A repeated name does not replace the first: the table below expects Twice to be 1.
    e.AddSymbol("Twice", 2);
  }
};

// A $ switches to the other radix: $10 is 16 by default radix 10 but 10 by radix 16. True is -1,
// so 1 < 2 < 3 compares -1 with 3. AND binds tighter than *, so 2*3 AND 1 is 2*(3 AND 1) = 2.
// Operator words ignore case, but symbol names do not. A failed text can still leave a value, as
// (1 leaves 1.
TEST_F(ExprEvalTest, CasesGiveTheirValues) {
  const EvalCase cases[] = {
      {"", 10, false, 0, 201},
      {"10", 10, true, 10, 0},
      {"10", 16, true, 16, 0},
      {"$10", 10, true, 16, 0},
      {"$10", 16, true, 10, 0},
      {"%1010 0101", 10, true, 165, 0},
      {"'AB'", 10, true, 16706, 0},
      {"'A'", 10, true, 65, 0},
      {"''", 10, true, 0, 0},
      {"'it''s'", 10, true, 0x69742773, 0},
      {"BC", 16, true, 0xBC, 0},
      {"A", 16, true, 0xA, 0},
      {"ADD", 16, true, 0xADD, 0},
      {"ABC_1", 16, true, 0x123, 0},
      {"ff AND f0", 16, true, 0xF0, 0},
      {"7/0", 10, true, TIntEval::kDivideByZero, 0},
      {"-7/2", 10, true, -3, 0},
      {"-9223372036854775807-1", 10, true, INT64_MIN, 0},
      {"(-9223372036854775807-1)/-1", 10, true, INT64_MIN, 0},
      {"4611686018427387904*4", 10, true, 0, 0},
      {"-(-5)", 10, true, 5, 0},
      {"--5", 10, true, 5, 0},
      {"+5", 10, true, 5, 0},
      {"3 ; a note", 10, true, 3, 0},
      {"Loop and 3", 10, true, 3, 0},
      {"Loop AND 3", 10, true, 3, 0},
      {"Loop And 3", 10, true, 3, 0},
      {"loop", 10, false, 0, 201},
      {"(1", 10, false, 1, 201},
      {"1 <> 2", 10, true, -1, 0},
      {"1 < > 2", 10, false, 0, 201},
      {"1 < 2 < 3", 10, true, -1, 0},
      {"2*3 AND 1", 10, true, 2, 0},
      {"1+2*3", 10, true, 7, 0},
      {"(1+2)*3", 10, true, 9, 0},
      {"5 XOR 3 OR 8", 10, true, 14, 0},
      {"3>=3", 10, true, -1, 0},
      {"3<=2", 10, true, 0, 0},
      {"Twice", 10, true, 1, 0},
      {"'open", 10, false, 0, 201},
      {"$", 16, true, 0, 0},
      {"$", 10, false, 0, 201},
      {"*", 10, false, 0, 201},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.text);
    e.SetDefRadix(c.radix);
    e.SetExpr(c.text);
    EXPECT_EQ(e.Evaluate(), c.ok);
    EXPECT_EQ(e.Val64, c.value);
    // Value is the low 32 bits of Val64, so INT64_MIN gives 0 here.
    EXPECT_EQ(e.Value, static_cast<int32_t>(static_cast<uint64_t>(c.value)));
    EXPECT_EQ(e.Error(), c.error);
  }
}

TEST_F(ExprEvalTest, ArgumentsOfOneLineEvaluateInTurn) {
  e.SetDefRadix(16);
  e.SetExpr("8000 100 c:\\dir\\file.bin");
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 0x8000);
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 0x100);
  // The item after 100 has been looked at by now, yet the rest must come back from its first
  // character.
  EXPECT_EQ(e.RemainingStr(), "c:\\dir\\file.bin");

  e.SetDefRadix(10);
  e.SetExpr("1 2");
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Item(), eiInteger);
  EXPECT_EQ(e.ITxt(), "2");
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 2);
  EXPECT_EQ(e.Item(), eiEOL);

  // No 0x prefix: the x8000 after the 0 is the next item.
  e.SetDefRadix(16);
  e.SetExpr("0x8000");
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 0);
  EXPECT_EQ(e.Item(), eiIdent);
  EXPECT_EQ(e.ITxt(), "x8000");
  EXPECT_EQ(e.ShowItem(), "Ident{x8000}");

  e.SetExpr("3 ; note");
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Item(), eiEOL);
}

TEST_F(ExprEvalTest, RadixWriteRescansTheLookAhead) {
  e.SetDefRadix(10);
  e.SetExpr("10");
  e.SetDefRadix(16);
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 16);
}

// The fixture's symbols are cleared first as they would count towards the limit. Of s0 to s5000
// the last does not fit and is dropped without an exception, so looking it up fails.
TEST_F(ExprEvalTest, SymbolTableHoldsFiveThousand) {
  e.ClearSymbols();
  for (int i = 0; i < 5001; ++i) e.AddSymbol("s" + std::to_string(i), i);
  EXPECT_EQ(e.SymbolCount(), 5000);
  e.SetExpr("s4999");
  EXPECT_TRUE(e.Evaluate());
  e.SetExpr("s5000");
  EXPECT_FALSE(e.Evaluate());
}

TEST_F(ExprEvalTest, SkipOperationsCheckTheirCharacter) {
  e.SetExpr(", : #");
  e.SkipComma();
  e.SkipColon();
  e.SkipHash();
  EXPECT_EQ(e.Error(), 0);
  // A character other than the expected one sets error 201. The next SetExpr starts afresh, so the
  // evaluation after it succeeds.
  e.SetExpr("x");
  e.SkipComma();
  EXPECT_EQ(e.Error(), 201);
  e.SetExpr(",5");
  e.SkipCommaIfPresent();
  ASSERT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 5);
}

}  // namespace
}  // namespace tarn
