// The documented-flags instruction exerciser, run to its end on the test
// machine under a stand-in for the two console calls it makes. Slow: minutes
// in a debug build, well under a minute in Release.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "emulation/core/TestMachine.h"
#include "emulation/core/ZexdocRun.h"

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
  const std::vector<uint8_t> standIn = ZexdocConsoleOutN(0x00);
  for (size_t i = 0; i < standIn.size(); ++i)
    rig.cell(static_cast<uint16_t>(0xFF00 + i)).Value = standIn[i];
}

TEST(ZexdocSlow, PassesEveryGroup) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  const std::vector<uint8_t> program = ReadZexdoc();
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

  ExpectZexdocPassed({rig.machine.finished, rig.machine.console});
  RecordProperty("TStates", std::to_string(rig.regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
