// The documented-flags instruction exerciser run to its end on the Battle
// machine's copy of the core. Slow: well under a minute in Release.
#include <gtest/gtest.h>

#include "emulation/battle/BattleMachine.h"
#include "emulation/core/DriverFixture.h"
#include "emulation/core/ZexdocRun.h"

namespace tarn {
namespace {

class ZexdocBattleSlow : public DriverTestBase {
 protected:
  ZexdocBattleSlow() : battle(regs, memory, window, emu) {}
  Z80Battle battle;
};

TEST_F(ZexdocBattleSlow, PassesEveryGroup) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  powerOn(12);
  const ZexdocResult r = RunZexdocOnBreakpoints(memory, regs, [&](int32_t budget, int32_t skip) {
    emu.Emulator_Execute(static_cast<uint32_t>(budget), static_cast<uint32_t>(skip), false);
  });
  ExpectZexdocPassed(r);
  RecordProperty("TStates", std::to_string(regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
