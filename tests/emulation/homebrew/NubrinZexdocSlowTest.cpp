// The documented-flags exerciser on the Nubrin's copy of the core, with the
// video running. The Nubrin has no console, so the stand-in writes the text
// into the font RAM through its data port, which keeps it in order.
#include "OstrelNubrinZexdoc.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/homebrew/Nubrin.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

TEST(NubrinZexdocSlow, PassesEveryGroup) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  const std::vector<uint8_t> program = ReadZexdoc();
  ASSERT_GT(program.size(), 1000u);

  MemoryImage memory;
  Z80Registers regs;
  RecordingWindow window;
  EmulatorDriverState state;
  DataBPEngine breakpoints(regs, memory, window);
  window.setStopHandler([&] { regs.Z80_ClearRunning(); });
  window.model().combMachineType = 13;
  Nubrin nubrin(regs, memory, window, state, breakpoints);
  nubrin.Nubrin_ColdReset();
  plantZexdoc(program, 0xE2,
              [&](uint16_t a) -> TMemCell& { return memory.MemCells[nubrin.Core_MapAddress(a)]; });
  regs.PC = 0x100;
  regs.Z80_SetRunning();
  const uint64_t limit = 40'000'000'000ull;
  while (regs.Running && !(regs.InterruptState == 2 && regs.PC == 0) && regs.TotalTStates < limit)
    nubrin.Nubrin_Execute(40'000'000, 0, false);
  const auto& font = nubrin.Video.NubrinFontRAM;
  const std::string console(font.begin(), font.begin() + nubrin.Video.NubrinFontAddress);
  EXPECT_EQ(regs.PC, 0) << console;
  expectZexdocPassed(console);
  RecordProperty("Cycles", std::to_string(regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
