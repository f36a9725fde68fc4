// The program's own scroll bar: range rules, steps and the auto-repeat.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "QtTestSupport.h"
#include "editor/qt/QelScrollBar.h"

namespace tarn {
namespace {

struct BarFixture : ::testing::Test, AppFirst {
  void SetUp() override {
    bar.resize(16, 200);
    bar.SetOptions(soFixedThumb | soEditor);
    bar.SetScroll(0, 100, 10, 0);
  }
  QPoint centre(int Part) {
    bar.Layout(bar.Position());
    return bar.Parts()[Part - 1].q().center();
  }
  TQelScrollBar bar;
};

TEST_F(BarFixture, EditorRangeEndsWithTheLastPage) {
  bar.SetPosition(95);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(90);
  EXPECT_EQ(bar.Position(), 90);
  bar.SetScroll(0, 100, 10, 95);
  EXPECT_EQ(bar.Position(), 90);
  bar.SetScroll(0, 100, 10, 85);
  bar.SetlChange(10);
  bar.ScrollAction(4);
  EXPECT_EQ(bar.Position(), 90);
  // Max below Min is refused.
  bar.SetMax(-5);
  EXPECT_EQ(bar.Max(), 100);
}

TEST_F(BarFixture, LayoutOfButtonsAndThumb) {
  bar.Layout(0);
  const auto& p = bar.Parts();
  EXPECT_EQ(p[0], (TRect{1, 1, 15, 15}));
  EXPECT_EQ(p[4].Bottom, 199);
  EXPECT_EQ(p[2].Top, 15);  // the thumb starts at the top
  EXPECT_GE(p[2].Bottom - p[2].Top, 20);
  bar.Layout(90);
  EXPECT_EQ(bar.Parts()[2].Bottom, bar.Parts()[4].Top);  // and ends at the bottom
  // Range equal to the page: the thumb sits at the top.
  bar.SetScroll(0, 10, 10, 0);
  bar.Layout(0);
  EXPECT_EQ(bar.Parts()[2].Top, 15);
  // Too short for a thumb: only the buttons.
  bar.resize(16, 40);
  bar.Layout(0);
  EXPECT_TRUE(bar.SmallBar());
}

TEST_F(BarFixture, RepeatStepsAndStopsOffThePart) {
  std::vector<int> codes;
  bar.OnScroll = [&](TQelScrollBar&, TScrollCode C, int&) { codes.push_back(C); };
  const QPoint down = centre(5);
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, down);
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_TRUE(bar.RepeatTimer().isActive());
  EXPECT_EQ(bar.RepeatTimer().interval(), 500);
  bar.TimerTick();
  EXPECT_EQ(bar.Position(), 2);
  EXPECT_EQ(bar.RepeatTimer().interval(), 50);
  // Off the button: no steps, drawn unpressed, until the mouse returns.
  DragTo(bar, centre(1));
  bar.TimerTick();
  EXPECT_EQ(bar.Position(), 2);
  EXPECT_FALSE(bar.PartActive());
  DragTo(bar, down);
  bar.TimerTick();
  EXPECT_EQ(bar.Position(), 3);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, down);
  EXPECT_FALSE(bar.RepeatTimer().isActive());
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), scLineDown);
  EXPECT_EQ(codes.back(), scEndScroll);
}

TEST_F(BarFixture, RepeatTimingInRealTime) {
  const QPoint down = centre(5);
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, down);
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(300);
  EXPECT_EQ(bar.Position(), 1);  // no repeat before 500 ms
  while (clock.elapsed() < 1000) QTest::qWait(10);
  // The first repeat at 500 ms, then every 50 ms: about ten more.
  EXPECT_GE(bar.Position(), 4);
  EXPECT_LE(bar.Position(), 13);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, down);
}

TEST_F(BarFixture, DraggingFarAwayPutsThePositionBack) {
  bar.SetScroll(0, 100, 10, 40);
  const QPoint thumb = centre(3);
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, thumb);
  auto move = [&](QPoint P) { DragTo(bar, P); };
  move(thumb + QPoint(0, 40));
  const int dragged = bar.Position();
  EXPECT_GT(dragged, 40);
  move(QPoint(100, thumb.y() + 40));
  EXPECT_EQ(bar.Position(), 40);
  move(thumb + QPoint(0, 41));
  EXPECT_GE(bar.Position(), dragged);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, thumb);
}

}  // namespace
}  // namespace tarn
