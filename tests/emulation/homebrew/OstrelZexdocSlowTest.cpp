// The documented-flags exerciser on the Ostrel's copy of the core, its
// console on the terminal port 1. Slow: about a minute in Release.
#include "OstrelNubrinZexdoc.h"
#include "emulation/homebrew/Ostrel.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

TEST(OstrelZexdocSlow, PassesEveryGroup) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  const std::vector<uint8_t> program = ReadZexdoc();
  ASSERT_GT(program.size(), 1000u);

  MemoryImage memory;
  Z80Registers regs;
  RecordingWindow window;
  EmulatorDriverState state;
  window.setStopHandler([&] { regs.Z80_ClearRunning(); });
  window.model().combMachineType = 8;
  Ostrel ostrel(regs, memory, window, state);
  std::string console;
  ostrel.EmuOutputAdd = [&](uint8_t b) { console += static_cast<char>(b); };
  ostrel.HomeBrew_ColdReset();
  plantZexdoc(program, 1, [&](uint16_t a) -> TMemCell& { return memory.MemCells[a]; });
  regs.PC = 0x100;
  regs.Z80_SetRunning();
  const uint64_t limit = 80'000'000'000ull;
  while (regs.Running && !(regs.InterruptState == 2 && regs.PC == 0) && regs.TotalTStates < limit)
    ostrel.HomeBrew_Execute(50'000'000, 0, false);
  EXPECT_EQ(regs.PC, 0) << console;
  expectZexdocPassed(console);
  RecordProperty("TStates", std::to_string(regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
