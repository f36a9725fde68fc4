// Every per-instruction case of the published Z80 test tables on the
// reference core.
#include <gtest/gtest.h>

#include <memory>

#include "emulation/core/FuseCases.h"
#include "emulation/core/TestMachine.h"

namespace tarn {
namespace {

TEST(FuseTables, EveryInstructionCase) {
  MemoryImage image;
  std::unique_ptr<TestRig> rig;
  RunFuseTables({[&]() -> Z80Registers& {
                   rig = std::make_unique<TestRig>(image);
                   // The tables time one step of a repeating block instruction.
                   rig->window.model().cbStepLDIREtc = false;
                   return rig->regs;
                 },
                 [&](uint16_t a) -> TMemCell& { return rig->cell(a); },
                 [&](int32_t budget) { rig->run(budget); }});
}

}  // namespace
}  // namespace tarn
