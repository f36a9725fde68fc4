// Every per-instruction case of the published Z80 test tables: registers,
// flags, MEMPTR, memory and the final T-state count after running the case's
// T-states on the reference core.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulation/core/FuseTables.h"
#include "emulation/core/TestData.h"
#include "emulation/core/TestMachine.h"

namespace tarn {
namespace {

using namespace fuse;

TEST(FuseTables, EveryInstructionCase) {
  const std::string inPath = sharedTestData("fuse-z80/tests.in");
  const std::string expectedPath = sharedTestData("fuse-z80/tests.expected");
  TARN_REQUIRE_TEST_DATA(inPath);
  TARN_REQUIRE_TEST_DATA(expectedPath);
  const auto inputs = readInputs(inPath);
  const auto expected = readExpected(expectedPath);
  ASSERT_GT(inputs.size(), 1000u);
  ASSERT_EQ(inputs.size(), expected.size());

  MemoryImage image;
  int failures = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const CpuCase& in = inputs[n];
    const CpuCase& want = expected[n];
    ASSERT_EQ(in.Name, want.Name);
    TestRig rig(image);
    // The tables time one step of a repeating block instruction.
    rig.window.model().cbStepLDIREtc = false;
    Z80Registers& r = rig.regs;
    setRegisters(r, in);
    for (const auto& block : in.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i)
        rig.cell(static_cast<uint16_t>(block.Address + i)).Value = block.Bytes[i];
    r.Z80_SetRunning();
    rig.run(static_cast<int32_t>(in.TStates));

    std::string diff = registerDiff(r, want);
    for (const auto& block : want.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i) {
        const auto a = static_cast<uint16_t>(block.Address + i);
        if (rig.peek(a) != block.Bytes[i]) diff += " mem " + hex(a);
      }
    if (!diff.empty()) {
      ADD_FAILURE() << in.Name << ":" << diff;
      if (++failures > 40) break;
    }
  }
}

}  // namespace
}  // namespace tarn
