// Run-loop contract and the stop messages of the reference core.
#include <gtest/gtest.h>

#include "emulation_core/TestMachine.h"

namespace tarn {
namespace {

class CoreRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }
  CoreRun() : rig(*image_) {}

  static MemoryImage* image_;
  TestRig rig;
};
MemoryImage* CoreRun::image_ = nullptr;

TEST_F(CoreRun, StepOnHaltRunsItOnce) {
  rig.poke(0x8000, {0x76});
  rig.regs.PC = 0x8000;
  rig.run(4, 1);
  EXPECT_EQ(rig.regs.PC, 0x8000);
  EXPECT_EQ(rig.regs.TotalTStates, 4u);
  EXPECT_EQ(rig.regs.InterruptState, 2);
}

}  // namespace
}  // namespace tarn
