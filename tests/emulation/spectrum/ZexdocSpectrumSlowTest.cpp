// The documented-flags instruction exerciser on the Spectrum copy of the
// core, run to its end on a +3 in its all-RAM configuration (banks 0 to 3),
// so the CP/M program loads at 0x100 as it stands. A RAM stand-in for its
// two console calls writes each character through port 0x00FF, which the
// test reads; the program's return to 0 writes port 0x01FF. The frame
// interrupts come as on the machine. Slow: a few minutes in Release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "emulation/core/ZexdocRun.h"
#include "emulation/spectrum/SpectrumCoreFixture.h"

namespace tarn {
namespace {

TEST(ZexdocSpectrumSlow, PassesEveryGroupOnTheSpectrumCopy) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  const std::vector<uint8_t> program = ReadZexdoc();
  ASSERT_GT(program.size(), 1000u);

  MemoryImage image;
  SpectrumCoreRig rig(image, 16);
  rig.core.probe.recordChecks = false;
  image.SpecialPagingMode = 1;
  image.SpecialPagingConfig = 0;
  rig.model.Paging.Plus3_RecomputeMap();
  auto poke = [&](uint16_t a, std::vector<uint8_t> bytes) {
    for (uint8_t b : bytes) image.MemCells[rig.model.Paging.Core_MapAddress(a++)].Value = b;
  };
  // Each character goes out through port 0x00FF; the return to 0 writes
  // port 0x01FF.
  ExpectZexdocPassed(RunZexdocOnPortWrites(rig, program, poke, 0x00FF, 0x01FF));
  RecordProperty("TStates", std::to_string(rig.regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
