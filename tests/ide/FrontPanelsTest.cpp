// The front panels: the LED curve and bus brightness, the Membership
// display's digits and LEDs, and the Ostrel switch panel's buttons.
#include <gtest/gtest.h>

#include <map>

#include <QApplication>

#include "ide/FrontPanels.h"
#include "ide/FrontPanelsWidgets.h"

namespace tarn {
namespace {

// The samples allow an error of one either way; the second loop then compares neighbours over the
// whole 0..1023 range, so a dip between two samples also fails.
TEST(FrontPanelsTest, LedCurveRisesSteeplyAndNeverFalls) {
  const std::map<int, int> given = {{0, 0},      {1, 3},     {2, 5},     {4, 10},    {8, 20},
                                    {16, 35},    {32, 58},   {64, 89},   {128, 126}, {256, 167},
                                    {384, 192},  {512, 210}, {640, 225}, {768, 237}, {896, 247},
                                    {1000, 254}, {1023, 255}};
  for (const auto& [i, v] : given) EXPECT_NEAR(static_cast<int>(LedCurve(i)), v, 1) << i;
  for (int i = 1; i < 1024; ++i) ASSERT_GE(LedCurve(i), LedCurve(i - 1)) << i;

  std::array<uint32_t, 24> counts{};
  EXPECT_EQ(LedBrightness(counts, 0, 3), 0);  // nothing counted: dark
  counts[0] = 1;
  counts[23] = 4;
  EXPECT_EQ(LedBrightness(counts, 1, 0), 255);  // one access, bit set
  EXPECT_EQ(LedBrightness(counts, 1, 1), 0);
  // Bit 23 was set in 4 of 8 accesses, half of the 0..1023 scale, so the expected level is the
  // curve at 511.
  EXPECT_EQ(LedBrightness(counts, 8, 23), LedCurve(511));
}

TEST(FrontPanelsTest, MembershipDigitsAndLedRow) {
  MembershipDisplay d;
  // Position 7 is the LED row and takes its pattern from the second argument: 0x41 has bits 0 and
  // 6 set, so the first and last of the seven light.
  d.MembershipDrive7Seg(7, 0x41, 0);
  EXPECT_EQ(d.Leds, (std::array<bool, 7>{true, false, false, false, false, false, true}));
  // For a digit position the third argument is what gets stored, so the digit reads 0x5A and not
  // 0x99.
  d.MembershipDrive7Seg(3, 0x99, 0x5A);
  EXPECT_EQ(d.Digits[3], 0x5A);
  EXPECT_TRUE(d.Leds[0]);              // a digit leaves the LEDs
  d.MembershipDrive7Seg(15, 0x80, 0);  // position by its low 3 bits; bit 7 unused
  EXPECT_EQ(d.Leds, (std::array<bool, 7>{}));
  EXPECT_STREQ(MembershipLedLabel(2), "moDify");
}

TEST(FrontPanelsTest, OstrelSetModeWritesAndAdvancesButNotIntoRom) {
  OstrelPanel p;
  std::map<uint16_t, uint8_t> ram;
  int refreshes = 0;
  // The result tells the panel whether the write took; on false it must leave the address where it
  // is.
  p.WriteMemory = [&](uint16_t a, uint8_t v) {
    if (a >= 0x0102 && a < 0x0200) return false;  // ROM from 0x0102
    ram[a] = v;
    return true;
  };
  p.HomeBrew_UpdateScreen = [&] { ++refreshes; };
  p.HomeBrewRun(false);
  EXPECT_TRUE(p.SetLed);
  EXPECT_FALSE(p.ReadLed);
  p.DrawingPinClick(kOstrelSet);
  EXPECT_EQ(p.lHomebrewWrite, "WRITE");
  // The upper half of a tag picks the switch row, 1 for data and 2 for address, and the lower half
  // is the bit to flip: 0x20 + 0x10 + 0x08 + 0x04 + 0x02 gives 0x3E, and 0x100 sets address bit 8.
  for (uint32_t t : {0x10020u, 0x10010u, 0x10008u, 0x10004u, 0x10002u, 0x20100u})
    p.DrawingPinClick(t);
  EXPECT_EQ(p.HomeBrew_DATA, 0x3E);
  EXPECT_EQ(p.HomeBrew_ADDR, 0x0100);
  // The first two writes land at 0x0100 and 0x0101; the third is refused at 0x0102, so the address
  // stops there.
  for (int i = 0; i < 3; ++i) p.DrawingPinClick(kOstrelWrite);
  EXPECT_EQ(ram, (std::map<uint16_t, uint8_t>{{0x0100, 0x3E}, {0x0101, 0x3E}}));
  EXPECT_EQ(p.HomeBrew_ADDR, 0x0102);  // the ROM write changed nothing

  // Read mode increments and wraps; while running neither mode LED is lit
  // and WRITE does nothing.
  p.DrawingPinClick(kOstrelRead);
  p.HomeBrew_ADDR = 0xFFFF;
  p.DrawingPinClick(kOstrelWrite);
  EXPECT_EQ(p.HomeBrew_ADDR, 0x0000);
  p.HomeBrewRun(true);
  EXPECT_FALSE(p.ReadLed || p.SetLed);
  p.DrawingPinClick(kOstrelWrite);
  EXPECT_EQ(p.HomeBrew_ADDR, 0x0000);
  p.DrawingPinClick(0);  // an untagged picture
  EXPECT_GT(refreshes, 0);
}

TEST(FrontPanelsTest, OstrelSwitchSweepWithShiftAndCtrl) {
  OstrelPanel p;
  // The second argument is Shift, which switches on, and the third is Ctrl, which switches off;
  // with both held, Ctrl wins.
  p.Image44MouseMove(0x28000, true, false);
  p.Image44MouseMove(0x10001, true, false);
  EXPECT_EQ(p.HomeBrew_ADDR, 0x8000);
  EXPECT_EQ(p.HomeBrew_DATA, 0x01);
  p.Image44MouseMove(0x28000, false, true);
  p.Image44MouseMove(0x10001, true, true);  // both: off
  EXPECT_EQ(p.HomeBrew_ADDR, 0);
  EXPECT_EQ(p.HomeBrew_DATA, 0);
  p.Image44MouseMove(kOstrelRun, true, false);  // a button is no switch
  EXPECT_EQ(p.HomeBrew_DATA, 0);
}

TEST(FrontPanelsTest, MembershipPanelShowsTheDisplayAndHoldsKeys) {
  // QApplication keeps using argc and argv for as long as it lives, and this one is never deleted,
  // so they must be static.
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  std::array<uint8_t, 16> keypad{};
  MembershipPanel panel(keypad);
  panel.MembershipDrive7Seg(7, 0x41, 0);
  panel.MembershipDrive7Seg(3, 0, 0x6D);
  EXPECT_TRUE(panel.jvlMembership[0]->Status());
  EXPECT_FALSE(panel.jvlMembership[1]->Status());
  EXPECT_TRUE(panel.jvlMembership[6]->Status());
  EXPECT_EQ(panel.jvlMembership[0]->model().ColorOn, 0xFFFF00u);
  EXPECT_EQ(panel.qeldLED[3]->Value(), 0x6D);
  EXPECT_EQ(panel.btnMEMBERSHIP[14]->text(), "E");
  // Calling the signals directly stands for the mouse; the panel writes 1 and then 0 into the
  // caller's own array, which must outlive it.
  panel.btnMEMBERSHIP[10]->pressed();
  EXPECT_EQ(keypad[10], 1);
  panel.btnMEMBERSHIP[10]->released();
  EXPECT_EQ(keypad[10], 0);
}

}  // namespace
}  // namespace tarn
