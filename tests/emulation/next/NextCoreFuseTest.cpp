// Every per-instruction case of the published Z80 test tables on the Next's
// copy of the core: registers, flags, MEMPTR, memory, T-states, and every
// contention check the copy makes at the T-state and address the tables'
// bus events give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/core/FuseTables.h"
#include "emulation/core/TestData.h"
#include "emulation/next/NextCoreFixture.h"

namespace tarn {
namespace {

using fuse::CpuCase;

std::string checksText(const std::vector<BusCheck>& checks) {
  std::string s;
  for (const BusCheck& c : checks) s += " " + std::to_string(c.T) + c.Kind + fuse::hex(c.Address);
  return s;
}

TEST(NextCoreFuse, EveryInstructionCaseWithItsContentionChecks) {
  const std::string inPath = sharedTestData("fuse-z80/tests.in");
  const std::string expectedPath = sharedTestData("fuse-z80/tests.expected");
  TARN_REQUIRE_TEST_DATA(inPath);
  TARN_REQUIRE_TEST_DATA(expectedPath);
  const auto inputs = fuse::readInputs(inPath);
  const auto expected = fuse::readExpected(expectedPath);
  ASSERT_GT(inputs.size(), 1000u);
  ASSERT_EQ(inputs.size(), expected.size());

  MemoryImage image;
  NextCoreRig rig(image);
  rig.window.model().cbStepLDIREtc = false;
  rig.core.probe.highByteReads = true;
  int failures = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const CpuCase& in = inputs[n];
    const CpuCase& want = expected[n];
    ASSERT_EQ(in.Name, want.Name);
    for (uint32_t i = 0; i < 0x10000; ++i) image.MemCells[i] = kBlankMemCell;
    // Flat RAM, nothing contended, far from the frame's interrupt and end.
    image.PageTable.fill(0);
    rig.counters.FrameTStates = 1000;
    rig.core.probe.checks.clear();
    Z80Registers& r = rig.regs;
    r.Z80_ResetRegisters();
    fuse::setRegisters(r, in);
    for (const auto& block : in.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i)
        image.MemCells[static_cast<uint16_t>(block.Address + i)].Value = block.Bytes[i];
    r.Z80_SetRunning();
    rig.run(static_cast<int32_t>(in.TStates));

    std::string diff = fuse::registerDiff(r, want);
    for (const auto& block : want.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i) {
        const auto a = static_cast<uint16_t>(block.Address + i);
        if (image.MemCells[a].Value != block.Bytes[i]) diff += " mem " + fuse::hex(a);
      }
    std::vector<BusCheck> wantChecks;
    for (const fuse::BusEvent& e : want.Events)
      if (e.Kind == "MC" || e.Kind == "PC") wantChecks.push_back({e.T, e.Kind[0], e.Address});
    if (rig.core.probe.checks != wantChecks)
      diff += " checks" + checksText(rig.core.probe.checks) + " /" + checksText(wantChecks);
    if (!diff.empty()) {
      ADD_FAILURE() << in.Name << ":" << diff;
      if (++failures > 40) break;
    }
  }
}

}  // namespace
}  // namespace tarn
