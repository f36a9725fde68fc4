// Every round of a loop starts from the item stream's cursor kept for the
// loop's first item, and a macro expansion saves its return and enters its
// body in one step. Both must leave what is assembled, where each byte is
// said to come from and what is reported exactly as a reading that finds
// its way each time: loops in sequence and nested at one depth, loops
// inside macros and macros inside loops, loops that start mid-line or on a
// comment line, REPT 0, and errors inside a round.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

class MacroExpansionReplayTest : public AsmFixture {
 protected:
  // The bytes planted from 0x100 on, each with the line it came from, and
  // the lines of the log that name a line.
  std::string assembled(const std::vector<std::string>& Source) {
    return plantedAndReported(Source, "MAIN.ASM");
  }
};

TEST_F(MacroExpansionReplayTest, LoopRoundsAndExpansionsAssembleAsWrittenOut) {
  const struct {
    const char* what;
    std::vector<std::string> source;
    const char* expected;
  } cases[] = {
      // An expansion's bytes come from the line that invoked it.
      {"rounds that start with a macro call, inside a macro called in a loop",
       {"pair macro(pp, qq)", " db pp, qq", " endm", "quad macro(xx)", " pair(xx, xx+1)", " rept 2",
        " pair(xx*2, xx*3) : db 0xEE", " lend", " db xx", " endm", " rept 2", " quad(5)", " lend"},
       "5@13 6@13 10@13 15@13 238@13 10@13 15@13 238@13 5@13 5@13 6@13 10@13 15@13 238@13 10@13 "
       "15@13 238@13 5@13 "},
      {"loops in sequence and nested at one depth, with their variables",
       {" loop 3, kk : db kk : lend", " loop 2, jj", " db jj, jj*2", " loop 2, ii", " db ii+jj",
        " lend", " lend", " rept 2", " db 9", " lend"},
       "0@2 1@2 2@2 0@4 0@4 0@6 1@6 1@4 2@4 1@6 2@6 9@10 9@10 "},
      {"REPT 0, and rounds whose first line is a comment, with blank lines",
       {" rept 0", " db 0xBB", " lend", " dup 2", "; first", " db 0x77", "", " db 0x78", " edup",
        " db 0x55"},
       "119@7 120@9 119@7 120@9 85@11 "},
      {"an error in a round's first line, at its line",
       {" rept 2", " db 1, zz, 2", " db 3", " lend"},
       "\n\"MAIN.ASM\":    3  : Label Not Found : \"zz\""},
      {"a macro's ENDM closing the REPT it is read in",
       {"pair macro(pp, qq)", " db pp, qq", " endm", " rept 2", " pair(1, 2)", " endm", " db 0x55"},
       "1@6 2@6 1@6 2@6 85@8 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(assembled(c.source), c.expected);
  }
}

}  // namespace
}  // namespace tarn
