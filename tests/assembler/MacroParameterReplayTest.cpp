// The use of a macro parameter whose argument holds no name: its reading
// leaves the scope texts to the body, and what the body and the invoker
// name afterwards must resolve as when every use traded them.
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

}  // namespace
}  // namespace tarn
