// The documented-flags instruction exerciser on the Morvo's copy of the
// core, its two console calls served by a stand-in that writes through the
// SIO's data port. Slow: well under a minute in Release.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "MorvoTestRig.h"
#include "emulation/core/TestData.h"

namespace tarn {
namespace {

int countOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(ZexdocMorvoSlow, PassesEveryGroup) {
  const std::string path = sharedTestData("zex/zexdoc.com");
  TARN_REQUIRE_TEST_DATA(path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(program.size(), 1000u);

  MorvoRig rig;
  rig.flatMap();
  std::string console;
  rig.morvo.SerialOut = [&console](uint8_t b) { console += static_cast<char>(b); };
  for (size_t i = 0; i < program.size(); ++i)
    rig.poke(static_cast<uint32_t>(0x100 + i), {program[i]});
  rig.poke(0x0000, {0xF3, 0x76});        // DI; HALT: the program returned
  rig.poke(0x0005, {0xC3, 0x00, 0xFF});  // JP 0xFF00
  rig.poke(0xFF00, {
                       0x79,        // LD A,C
                       0xFE, 0x02,  // CP 2
                       0x28, 0x06,  // JR Z,char
                       0xFE, 0x09,  // CP 9
                       0x28, 0x06,  // JR Z,string
                       0xC9,        // RET
                       0x00,        //
                       0x7B,        // char: LD A,E
                       0xD3, 0xD4,  // OUT (0D4h),A
                       0xC9,        // RET
                       0x1A,        // string: LD A,(DE)
                       0xFE, 0x24,  // CP '$'
                       0xC8,        // RET Z
                       0xD3, 0xD4,  // OUT (0D4h),A
                       0x13,        // INC DE
                       0x18, 0xF7,  // JR string
                   });
  rig.regs.PC = 0x100;
  const uint64_t limit = 80'000'000'000ull;
  bool finished = false;
  while (!finished && rig.regs.TotalTStates < limit) {
    rig.run(50'000'000);
    rig.window.model().mFunctionCode.clear();  // the SIO's log lines
    finished = rig.regs.InterruptState == 2 && rig.regs.PC == 0x0001;
  }
  EXPECT_TRUE(finished) << console;
  EXPECT_EQ(countOf(console, "ERROR"), 0) << console;
  EXPECT_EQ(countOf(console, "OK"), 67) << console;
  EXPECT_NE(console.find("Tests complete"), std::string::npos) << console;
}

}  // namespace
}  // namespace tarn
