// The item cursor follows the reader through every way it moves: into a
// macro body and back, to a parameter's argument and back, round a loop, into
// an included file and out, over skipped lines and past errors. Each line
// end takes the next line from what the source holds, whichever line the
// cursor last followed, and each item is handed over by the line text alone.
// What is assembled and reported must be what a reading that keeps nothing
// gives: the same sources with every line made too long to keep (a comment
// pads it past the columns the stream keeps), which are then read item by
// item in every pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

class LexerCursorTest : public AsmFixture {
 protected:
  // What Source assembles to and reports (see plantedAndReported), with
  // Part as PART.ASM, and every line padded past the kept columns when told.
  std::string assembled(std::vector<std::string> Source, std::vector<std::string> Part,
                        bool Padded) {
    if (Padded) {
      // A comment reads as the line end, whatever it holds.
      const std::string pad = " ;" + std::string(ItemStream::kMaxColumn, '-');
      for (auto* lines : {&Source, &Part}) {
        for (std::string& line : *lines) line += pad;
      }
    }
    // The source includes it with a reload: the window keeps the files it
    // has opened, and each reading must take its own lines.
    window.provideFile("PART.ASM", Part);
    return plantedAndReported(Source, ".ASM\"");
  }
};

TEST_F(LexerCursorTest, EveryWayTheReaderMovesReadsAsAReadingThatKeepsNothing) {
  const struct {
    const char* what;
    std::vector<std::string> source;
    std::vector<std::string> part = {};  // PART.ASM, for the source to include
  } cases[] = {
      {"macro calls ending lines and in the middle, parameters at a line's end and within",
       {"pair macro(pp, qq)", " db pp, qq", " db qq", " endm", " pair(1, 2) : db 3", " pair(4,5)",
        " db 6 : pair( 7 , 8 )", " db 9"}},
      {"nested calls whose arguments are the outer parameters, in a loop",
       {"inner macro(q)", " db q, q+1", " endm", "outer macro(w)", " inner( w )", " inner(w*2)",
        " db w", " endm", " rept 2, k", " outer(k+1) : db 0xEE", " lend", " db 0x55"}},
      {"loops in sequence and nested, starting mid-line, with blank and comment lines",
       {" loop 2, kk : db kk : lend", " rept 2", "", "; note", " db 7", " loop 2, jj", " db jj",
        " lend", " lend", " db 8"}},
      {"WHILE and REPEAT rounds with a variable",
       {"n = 0", " while n < 3", " db n", "n = n + 1", " wend", " repeat", " db n", "n = n - 1",
        " until n == 0", " db 0xAA"}},
      {"an included file inside a loop, and a macro it defines called from here",
       {" rept 2", " include \"PART.ASM\", 1", " lend", " trio(5) : db 6", " trio(1)"},
       {"trio macro(t)", " db t, t+1", " endm", " db 0x11", " db 0x22"}},
      {"IF skipping lines of a macro body and of a loop",
       {"pick macro(vv)", " if vv > 1", " db vv", " else", " db 0", " endif", " endm", " rept 2, k",
        " pick(k+1)", " if k == 0", " db 0xC0", " elseif 0", " db 0xC1", " else", " db 0xC2",
        " endif", " lend"}},
      {"errors in a body, in an argument and in a round",
       {"bad macro(vv)", " db vv, nowhere", " db 2", " endm", " bad(1)", " bad(zz) : db 3",
        " rept 2", " db 4, yy, 5", " lend", " db 6"}},
      {"an error in an included file, and the lines after it here and there",
       {" db 1", " include \"PART.ASM\", 1", " db 6"},
       {" db 0x11, xx", " db 0x22"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = assembled(c.source, c.part, false);
    EXPECT_NE(kept, "") << "the case assembles something";
    EXPECT_EQ(kept, assembled(c.source, c.part, true));
  }
}

}  // namespace
}  // namespace tarn
