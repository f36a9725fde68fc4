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
  // The exerciser enables interrupts after each test; in mode 0 the card's
  // timer would then stop it. It needs none, so its EI is made a NOP.
  bool patched = false;
  const ZexdocResult r = RunZexdocOnBreakpoints(memory, regs, [&](int32_t budget, int32_t skip) {
    if (!patched) {
      TMemCell& ei = memory.MemCells[0x1D59];
      ASSERT_EQ(ei.Value, 0xFB);
      ei.Value = 0x00;
      patched = true;
    }
    emu.Emulator_Execute(static_cast<uint32_t>(budget), static_cast<uint32_t>(skip), false);
  });
  ExpectZexdocPassed(r);
  RecordProperty("TStates", std::to_string(regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
