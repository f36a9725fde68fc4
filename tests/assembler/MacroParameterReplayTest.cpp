// The use of a macro parameter whose argument holds no name: its reading
// leaves the scope texts to the body, and what the body and the invoker
// name afterwards must resolve as when every use traded them.
#include <algorithm>

#include "AsmFixture.h"

namespace tarn {
namespace {

class MacroParameterReplayTest : public AsmFixture {
 protected:
  std::string logText() { return ::testing::PrintToString(log()); }
  bool assembleAfresh(std::vector<std::string> lines) {
    window.model().mDebugMemo.clear();
    return assemble(std::move(lines));
  }
};

// The body's "here" is each expansion's own (its argument + 10, defined
// after the use) and its "lab" the global 9; the invoker's "lab" is the
// procedure's 3. A use that left the scope texts wrong would plant another
// of them. Each call runs twice in a loop, so the second round takes what
// the first found of its argument, and calls of arguments with and without
// names share a line. (A name an argument ends with is looked up once the
// peek after it has come back to the body: "2*lab" reads the body's.)
TEST_F(MacroParameterReplayTest, NamesAroundAnArgumentWithoutNamesKeepTheirScope) {
  struct Case {
    const char* call;
    std::vector<uint8_t> round;  // the bytes of one round inside the procedure
  };
  const Case cases[] = {
      {"pick(1+1)", {2, 12, 12, 9}},
      {"pick(-1 & 0x0F)", {15, 25, 25, 9}},
      {"pick(lab+0)", {3, 13, 13, 9}},
      {"pick(2*lab)", {18, 28, 28, 9}},
      {"pick(1) : pick(lab+0) : pick(2)", {1, 11, 11, 9, 3, 13, 13, 9, 2, 12, 12, 9}},
      {"pick(6 ) : pick( 7)", {6, 16, 16, 9, 7, 17, 17, 9}},
      {"wrap(4)", {4, 14, 14, 9, 4}},
      {"pick((5))", {5, 15, 15, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(assembleAfresh({" org 0x100",    "here equ 7",
                                "lab equ 9",     "pick macro(val)",
                                " db val, here", "here equ val + 10",
                                " db here, lab", " endm",
                                "wrap macro(w)", " pick(w)",
                                " db w",         " endm",
                                "outer proc",    "lab equ 3",
                                " rept 2",       std::string(" ") + c.call,
                                " lend",         " pend",
                                " pick(1)",      " db here"}))
        << logText();
    std::vector<uint8_t> expected;
    for (int round = 0; round < 2; ++round)
      expected.insert(expected.end(), c.round.begin(), c.round.end());
    const std::vector<uint8_t> after = {1, 11, 11, 9, 7};
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(bytes(0x100, static_cast<int>(expected.size())), expected);
  }
}

// What the body reads right after a parameter's name once its argument has
// ended: an operator, a "," or ")" that ends nothing or ends the argument
// of an enclosing use, a line end, an item the next line gives inside
// parentheses. Each is read as the item in its place, with its value, and
// a terminator still ends the argument it ends. Every call runs twice, and
// the calls nest, so the second round replays what the first kept.
TEST_F(MacroParameterReplayTest, TheBodyGoesOnAfterAParameterAsWritten) {
  struct Case {
    const char* body;
    std::vector<uint8_t> round;  // the bytes of one round of " use(4) : twice(4)"
  };
  const Case cases[] = {
      {" db (val)+1, val*2, val-1", {5, 8, 3}},
      {" db val,val , (val)", {4, 4, 4}},
      {" db val", {4}},
      {" db (val", {4}},
      {" db 2*(val", {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> lines = {" org 0x100", "use macro(val)", c.body};
    // A body ending inside parentheses goes on in the next line.
    const std::string body(c.body);
    if (std::count(body.begin(), body.end(), '(') > std::count(body.begin(), body.end(), ')'))
      lines.push_back(" )");
    const std::vector<std::string> rest = {" endm",
                                           "pair macro(first, second)",
                                           " use(first)",
                                           " use(second)",
                                           " endm",
                                           "twice macro(arg)",
                                           " pair(arg,(arg)) : pair((arg), arg)",
                                           " endm",
                                           " rept 2",
                                           " use(4) : twice(4)",
                                           " lend",
                                           " db 0xEE"};
    lines.insert(lines.end(), rest.begin(), rest.end());
    ASSERT_TRUE(assembleAfresh(lines)) << logText();
    std::vector<uint8_t> expected;
    for (int round = 0; round < 2; ++round)
      for (int use = 0; use < 5; ++use)
        expected.insert(expected.end(), c.round.begin(), c.round.end());
    expected.push_back(0xEE);
    EXPECT_EQ(bytes(0x100, static_cast<int>(expected.size())), expected);
  }
}

// An error in the body after a parameter's return is reported in the body's
// line and the invoker's, once each.
TEST_F(MacroParameterReplayTest, AnErrorAfterAParameterIsReportedInItsPlace) {
  EXPECT_FALSE(
      assembleAfresh({" org 0x100", "use macro(val)", " db (val)+", " endm", " use(1)", " nop"}));
  const std::vector<std::string> expected = {"\"MAIN.ASM\":    3  : Syntax Error",
                                             "\"MAIN.ASM\":    5  : Syntax Error",
                                             "nErrors = 1 nRedef = 0 nUndef = 0"};
  EXPECT_EQ(log(), expected);
}

// An error in an argument of a call in a loop, whose later rounds take what
// the first found of the argument's start, is still reported in the body's
// line and the invoker's, once each. (What a source of this dialect is
// warned about follows the counts.)
TEST_F(MacroParameterReplayTest, AnErrorInARepeatedArgumentIsReportedInItsPlace) {
  EXPECT_FALSE(assembleAfresh({" org 0x100", "use macro(val)", " ld a, val", " endm", " rept 2",
                               " use(1+1) : use(100+200)", " use(2)", " lend", " nop"}));
  const std::vector<std::string> expected = {"\"MAIN.ASM\":    3  : Range Error",
                                             "\"MAIN.ASM\":    6  : Range Error",
                                             "nErrors = 1 nRedef = 0 nUndef = 0"};
  std::vector<std::string> reports = log();
  reports.resize(std::min(reports.size(), expected.size()));
  EXPECT_EQ(reports, expected) << logText();
}

}  // namespace
}  // namespace tarn
