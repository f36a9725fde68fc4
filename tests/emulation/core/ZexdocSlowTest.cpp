// The documented-flags instruction exerciser, run to its end on the test
// machine under a stand-in for the two console calls it makes. Slow: minutes
// in a debug build, well under a minute in Release.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "emulation/core/TestData.h"
#include "emulation/core/TestMachine.h"

namespace tarn {
namespace {

// Plants the program at 0x100, a jump to the console stand-in at 5 (its
// address at 6 also tells the program where memory ends) and, at 0, the
// port write that ends the run when the program returns there.
void plantCpmStandIn(TestRig& rig, const std::vector<uint8_t>& program) {
  for (size_t i = 0; i < program.size(); ++i)
    rig.cell(static_cast<uint16_t>(0x100 + i)).Value = program[i];
  rig.poke(0x0000, {0xD3, 0x01, 0x76});  // OUT (1),A; HALT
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
                       0xD3, 0x00,  // OUT (0),A
                       0xC9,        // RET
                       0x1A,        // string: LD A,(DE)
                       0xFE, 0x24,  // CP '$'
                       0xC8,        // RET Z
                       0xD3, 0x00,  // OUT (0),A
                       0x13,        // INC DE
                       0x18, 0xF7,  // JR string
                   });
}

int countOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(ZexdocSlow, PassesEveryGroup) {
  const std::string path = sharedTestData("zex/zexdoc.com");
  TARN_REQUIRE_TEST_DATA(path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(program.size(), 1000u);

  MemoryImage image;
  TestRig rig(image);
  rig.machine.consolePorts = true;
  plantCpmStandIn(rig, program);
  rig.regs.PC = 0x100;
  rig.regs.Z80_SetRunning();
  // The program needs about 46 billion T-states; a fault that loops is
  // stopped well after that.
  const uint64_t limit = 80'000'000'000ull;
  while (!rig.machine.finished && rig.regs.Running && rig.regs.TotalTStates < limit)
    rig.run(50'000'000);

  EXPECT_TRUE(rig.machine.finished) << rig.machine.console;
  EXPECT_EQ(countOf(rig.machine.console, "ERROR"), 0) << rig.machine.console;
  EXPECT_EQ(countOf(rig.machine.console, "OK"), 67) << rig.machine.console;
  EXPECT_NE(rig.machine.console.find("Tests complete"), std::string::npos) << rig.machine.console;
  RecordProperty("TStates", std::to_string(rig.regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
