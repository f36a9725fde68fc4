// Lines read again (in a loop, in a later pass, in a new assembly) must read
// as their text does now, whatever an earlier reading of them kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

class ItemStreamTest : public AsmFixture {
 protected:
  std::string logText() {
    std::string text;
    for (const auto& l : log()) text += l + "\n";
    return text;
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

}  // namespace
}  // namespace tarn
