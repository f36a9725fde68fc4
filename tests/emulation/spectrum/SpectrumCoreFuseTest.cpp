// Every per-instruction case of the published Z80 test tables on the
// Spectrum copy of the core, with every contention check it makes.
#include <gtest/gtest.h>

#include <optional>

#include "emulation/spectrum/FuseChecksRun.h"
#include "emulation/spectrum/SpectrumCoreFixture.h"

namespace tarn {
namespace {

TEST(SpectrumCoreFuse, EveryInstructionCaseWithItsContentionChecks) {
  MemoryImage image;
  // A fresh machine for every case.
  std::optional<SpectrumCoreRig> rig;
  RunFuseTablesWithChecks(
      image,
      [&]() -> SpectrumCoreRig& {
        rig.reset();
        rig.emplace(image, 0);
        rig->window.model().cbStepLDIREtc = false;
        rig->core.probe.highByteReads = true;
        return *rig;
      },
      true);
}

}  // namespace
}  // namespace tarn
