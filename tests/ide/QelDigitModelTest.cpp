#include <gtest/gtest.h>

#include "ide/LedModel.h"
#include "ide/QelDigitModel.h"

namespace tarn {
namespace {

TEST(Digit, SegmentsOfTheMembershipDigit) {
  // 61 x 103 with segments 8 thick: a 9, right 43, mid 50, bottom 101, half 4.
  const auto t = SegmentTable(61, 103, 8);
  const SegmentRect expected[] = {
      {0x01, 9, 43, 1, 9},    {0x02, 43, 51, 1, 50},   {0x04, 43, 51, 50, 101},
      {0x08, 9, 43, 93, 101}, {0x10, 1, 9, 50, 101},   {0x20, 1, 9, 1, 50},
      {0x40, 9, 43, 46, 54},  {0x80, 52, 59, 93, 101},
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(t[i].Mask, expected[i].Mask);
    EXPECT_EQ(t[i].Left, expected[i].Left) << i;
    EXPECT_EQ(t[i].Right, expected[i].Right) << i;
    EXPECT_EQ(t[i].Top, expected[i].Top) << i;
    EXPECT_EQ(t[i].Bottom, expected[i].Bottom) << i;
  }
}

TEST(Digit, ClicksToggleTheFirstSegmentUnderThePoint) {
  QelDigitModel d;
  d.setSegmentSize(8);
  struct Click {
    int x, y;
    bool left;
    uint8_t value;
  };
  const Click clicks[] = {
      {20, 5, true, 0x01},   // top bar
      {9, 5, true, 0x00},    // top bar and upper left overlap: the top bar only
      {5, 20, true, 0x20},   // upper left
      {30, 50, true, 0x60},  // middle bar
      {55, 95, true, 0xE0},  // decimal point
      {0, 0, true, 0xE0},    // outside every segment
      {30, 30, true, 0xE0},  // the hole of the digit
      {20, 5, false, 0xE0},  // right button
  };
  for (const Click& c : clicks) {
    d.MouseDown(c.left, c.x, c.y, 61, 103);
    EXPECT_EQ(d.Value(), c.value) << c.x << "," << c.y;
  }
  d.Editable = false;
  EXPECT_FALSE(d.MouseDown(true, 20, 5, 61, 103));
  d.Editable = true;
  d.Enabled = false;
  EXPECT_FALSE(d.MouseDown(true, 20, 5, 61, 103));
  EXPECT_FALSE(d.setValue(0xE0));
  EXPECT_TRUE(d.setValue(0x3F));
}

TEST(Led, StatesAndBrightness) {
  LedModel led;
  led.ColorOn = 0xFFFF00;
  led.ColorOff = 0x000000;
  EXPECT_EQ(led.colour(), 0x000000u);
  led.Status = true;
  EXPECT_EQ(led.colour(), 0xFFFF00u);
  EXPECT_EQ(LedBrightColor(0), 0x000000u);
  EXPECT_EQ(LedBrightColor(255), 0x7FFF00u);
  EXPECT_EQ(LedBrightColor(100), 0x326400u);
  ShowLEDBright(led, 255);
  EXPECT_EQ(led.colour(), 0x7FFF00u);
}

}  // namespace
}  // namespace tarn
