// The keyboard handshake on PIO "Misc3.", one step per device service.
#include <gtest/gtest.h>

#include "MorvoTestRig.h"

namespace tarn {
namespace {

struct MorvoKeyboard : ::testing::Test {
  MorvoRig rig;
  T_PIO_PORT& a = rig.morvo.PIO_Misc3.A;
  T_PIO_PORT& b = rig.morvo.PIO_Misc3.B;
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) rig.morvo.Morvo_KeyPortTick();
  }
  // Port B with bit 1 (the acknowledge) an output the program drives.
  void configure(bool ack) {
    rig.morvo.Morvo_PortOut(0xCF, 0xCF);
    rig.morvo.Morvo_PortOut(0xCF, 0xFD);
    rig.morvo.Morvo_PortOut(0xCD, ack ? 0x00 : 0x02);
  }
};

TEST_F(MorvoKeyboard, EscapeAfterResetThenIdle) {
  step();
  EXPECT_EQ(b.DataIn, 9);
  step();
  EXPECT_EQ(b.DataIn, 9);
  step();
  EXPECT_EQ(a.DataIn, 27);
  EXPECT_EQ(b.DataIn & 0x09, 0x08);
  // Port B all inputs: the refresh clears DataOut, which reads as an
  // acknowledge held low, so the ESC is taken at once and the port waits
  // for a release until the time-out.
  step();
  EXPECT_EQ(rig.morvo.MorvoKeyState, 3);
  EXPECT_EQ(b.DataIn & 0x09, 0x09);
  step(50);
  EXPECT_EQ(rig.morvo.MorvoKeyState, 3);
  step();
  EXPECT_EQ(rig.morvo.MorvoKeyState, 1);
  step();  // the ring is empty now
  EXPECT_EQ(b.DataIn & 0x09, 0x01);
}

TEST_F(MorvoKeyboard, PromptAcknowledgePacesThreeStepsAPart) {
  step(3);  // ESC presented
  configure(true);
  rig.morvo.Morvo_PutInput('A');
  step();  // acknowledge seen low: taken
  EXPECT_EQ(rig.morvo.MorvoKeyState, 3);
  EXPECT_EQ(b.DataIn & 1, 1);
  rig.morvo.Morvo_PortOut(0xCD, 0x02);
  step();  // released
  EXPECT_EQ(rig.morvo.MorvoKeyState, 1);
  step();
  EXPECT_EQ(a.DataIn, 'A');
  EXPECT_EQ(b.DataIn & 0x09, 0x08);
}

TEST_F(MorvoKeyboard, UnacknowledgedCharacterIsReplacedAfterFiftyTwoSteps) {
  configure(false);
  step(3);
  ASSERT_EQ(a.DataIn, 27);
  rig.morvo.Morvo_PutInput('x');
  step(51);
  EXPECT_EQ(a.DataIn, 27);
  step();
  EXPECT_EQ(a.DataIn, 'x');
}

TEST_F(MorvoKeyboard, CursorKeysAndAFullRing) {
  rig.morvo.Morvo_KeyDown(37);
  rig.morvo.Morvo_KeyDown(65);  // not a cursor key
  InputRing& ring = rig.state.SerialInputRing;
  EXPECT_EQ(ring.pending(), 1u);
  EXPECT_EQ(ring.read(), 0x11);
  // A full ring refuses further input instead of emptying itself.
  for (uint32_t i = 0; i < InputRing::kSize; ++i) rig.morvo.Morvo_PutInput('k');
  EXPECT_EQ(ring.pending(), InputRing::kSize - 1);
  EXPECT_EQ(rig.messages().size(), 1u);
  rig.morvo.Morvo_FlushInput();
  EXPECT_FALSE(ring.holdsByte());
}

}  // namespace
}  // namespace tarn
