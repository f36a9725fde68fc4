#pragma once
// Every per-instruction case of the published Z80 test tables on a copy of
// the core whose probe records its contention checks: registers, flags,
// MEMPTR, memory, T-states, and every check the copy makes (memory and
// internal cycles, ports) at the T-state and address the tables' bus events
// give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulation/core/FuseTables.h"
#include "emulation/core/TestData.h"
#include "emulation/spectrum/SpectrumCoreFixture.h"
#include "memory/MemoryImage.h"

namespace tarn {

inline std::string fuseChecksText(const std::vector<BusCheck>& checks) {
  std::string s;
  for (const BusCheck& c : checks) s += " " + std::to_string(c.T) + c.Kind + fuse::hex(c.Address);
  return s;
}

// prepare() gives the rig over image for one case, on memory just blanked;
// its probe must read ports as the tables do and record from nothing.
// haltStepsPC: HALT leaves PC after itself on this copy.
template <typename Prepare>
void RunFuseTablesWithChecks(MemoryImage& image, Prepare&& prepare, bool haltStepsPC) {
  const std::string inPath = sharedTestData("fuse-z80/tests.in");
  const std::string expectedPath = sharedTestData("fuse-z80/tests.expected");
  TARN_REQUIRE_TEST_DATA(inPath);
  TARN_REQUIRE_TEST_DATA(expectedPath);
  const auto inputs = fuse::readInputs(inPath);
  const auto expected = fuse::readExpected(expectedPath);
  ASSERT_GT(inputs.size(), 1000u);
  ASSERT_EQ(inputs.size(), expected.size());

  int failures = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const fuse::CpuCase& in = inputs[n];
    fuse::CpuCase want = expected[n];
    ASSERT_EQ(in.Name, want.Name);
    for (uint32_t i = 0; i < 0x10000; ++i) image.MemCells[i] = kBlankMemCell;
    auto& rig = prepare();
    // Flat RAM, nothing contended, far from the frame's interrupt and end.
    image.PageTable.fill(0);
    rig.counters.FrameTStates = 1000;
    Z80Registers& r = rig.regs;
    fuse::setRegisters(r, in);
    for (const auto& block : in.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i)
        image.MemCells[static_cast<uint16_t>(block.Address + i)].Value = block.Bytes[i];
    r.Z80_SetRunning();
    rig.run(static_cast<int32_t>(in.TStates));

    if (haltStepsPC && want.Halted) want.Words[11] = static_cast<uint16_t>(want.Words[11] + 1);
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
      diff += " checks" + fuseChecksText(rig.core.probe.checks) + " /" + fuseChecksText(wantChecks);
    if (!diff.empty()) {
      ADD_FAILURE() << in.Name << ":" << diff;
      if (++failures > 40) break;
    }
  }
}

}  // namespace tarn
