// The documented-flags instruction exerciser run to its end on the
// Membership Card's copy of the core, its timer and serial line ticking all
// the while. Slow: well under a minute in Release.
#include <gtest/gtest.h>

#include "emulation/core/DriverFixture.h"
#include "emulation/core/ZexdocRun.h"
#include "emulation/membership/MembershipCard.h"

namespace tarn {
namespace {

class ZexdocMembershipSlow : public DriverTestBase {
 protected:
  ZexdocMembershipSlow() : card(regs, memory, window, emu) {}
  MembershipCard card;
};

TEST_F(ZexdocMembershipSlow, PassesEveryGroup) {
  TARN_REQUIRE_TEST_DATA(sharedTestData("zex/zexdoc.com"));
  powerOn(9);
  const ZexdocResult r = RunZexdocOnBreakpoints(memory, regs, [&](int32_t budget, int32_t skip) {
    emu.Emulator_Execute(static_cast<uint32_t>(budget), static_cast<uint32_t>(skip), false);
  });
  ExpectZexdocPassed(r);
  RecordProperty("TStates", std::to_string(regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
