// The documented-flags instruction exerciser on the Morvo's copy of the
// core, its two console calls served by a stand-in that writes through the
// SIO's data port. Slow: well under a minute in Release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MorvoTestRig.h"
#include "emulation/core/TestData.h"
#include "emulation/core/ZexdocRun.h"

namespace tarn {
namespace {

TEST(ZexdocMorvoSlow, PassesEveryGroup) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  const std::vector<uint8_t> program = ReadZexdoc();
  ASSERT_GT(program.size(), 1000u);

  MorvoRig rig;
  rig.flatMap();
  std::string console;
  rig.morvo.SerialOut = [&console](uint8_t b) { console += static_cast<char>(b); };
  for (size_t i = 0; i < program.size(); ++i)
    rig.poke(static_cast<uint32_t>(0x100 + i), {program[i]});
  rig.poke(0x0000, {0xF3, 0x76});                                // DI; HALT: the program returned
  rig.poke(0x0005, {0xC3, 0x00, 0xFF});                          // JP 0xFF00
  const std::vector<uint8_t> standIn = ZexdocConsoleOutN(0xD4);  // the SIO's data port
  for (size_t i = 0; i < standIn.size(); ++i)
    rig.poke(static_cast<uint32_t>(0xFF00 + i), {standIn[i]});
  rig.regs.PC = 0x100;
  const uint64_t limit = 80'000'000'000ull;
  bool finished = false;
  while (!finished && rig.regs.TotalTStates < limit) {
    rig.run(50'000'000);
    rig.window.model().mFunctionCode.clear();  // the SIO's log lines
    finished = rig.regs.InterruptState == 2 && rig.regs.PC == 0x0001;
  }
  ExpectZexdocPassed({finished, console});
}

}  // namespace
}  // namespace tarn
