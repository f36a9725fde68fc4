/*
 * Checks how a window height yields a display height, and when a form gets a centred position.
 */
#include "ide/WindowGeometry.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(WindowGeometry, RescaleKeepsFourHundredAndGivesThreeQuarters) {
  EXPECT_EQ(RescaleTheDisplay(700).WindowHeight, 700);
  // Both results fit (WindowHeight - 100) * 3 / 4: 600 gives 450, and 300, from the raised 400,
  // gives 225.
  EXPECT_EQ(RescaleTheDisplay(700).pcTarnHeight, 450);
  EXPECT_EQ(RescaleTheDisplay(300).WindowHeight, 400);
  EXPECT_EQ(RescaleTheDisplay(300).pcTarnHeight, 225);
}

TEST(WindowGeometry, OnlyAFormOffEveryMonitorIsCentred) {
  EXPECT_FALSE(CentreFormOnMonitor(true, 1920, 1080, 800, 600));
  const auto place = CentreFormOnMonitor(false, 1920, 1080, 800, 600);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->Left, 560);
  EXPECT_EQ(place->Top, 240);
}

}  // namespace
}  // namespace tarn
