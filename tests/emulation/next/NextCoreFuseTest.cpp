// Every per-instruction case of the published Z80 test tables on the Next's
// copy of the core, with every contention check it makes.
#include <gtest/gtest.h>

#include "emulation/next/NextCoreFixture.h"
#include "emulation/spectrum/FuseChecksRun.h"

namespace tarn {
namespace {

TEST(NextCoreFuse, EveryInstructionCaseWithItsContentionChecks) {
  MemoryImage image;
  // One machine for every case, its registers reset.
  NextCoreRig rig(image);
  rig.window.model().cbStepLDIREtc = false;
  rig.core.probe.highByteReads = true;
  RunFuseTablesWithChecks(
      image,
      [&]() -> NextCoreRig& {
        rig.core.probe.checks.clear();
        rig.regs.Z80_ResetRegisters();
        return rig;
      },
      false);
}

}  // namespace
}  // namespace tarn
