// The program's own scroll bar: range rules, steps and the auto-repeat.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <tuple>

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

TEST_F(BarFixture, ThumbPictureTiledOrCentredOnTheButtonFace) {
  // A 2 x 2 picture: its bottom-left colour (green) is the key that turns
  // into the thumb's face; red marks the picture's own pixel.
  QImage pic(2, 2, QImage::Format_RGB32);
  pic.fill(Qt::green);
  pic.setPixelColor(0, 0, Qt::red);
  bar.resize(40, 200);
  bar.SetThumbGlyph(pic);
  EXPECT_EQ(bar.ThumbGlyph().format(), QImage::Format_ARGB32);
  EXPECT_NE(bar.ThumbGlyph().pixelColor(1, 1), QColor(Qt::green));
  bar.Layout(bar.Position());
  const TRect t = bar.Parts()[2];
  auto reds = [&](const QImage& Img) {
    int n = 0, minX = 1 << 20, minY = 1 << 20;
    for (int y = t.Top; y < t.Bottom; ++y)
      for (int x = t.Left; x < t.Right; ++x)
        if (Img.pixelColor(x, y) == QColor(Qt::red))
          ++n, minX = std::min(minX, x), minY = std::min(minY, y);
    return std::tuple(n, minX, minY);
  };
  // Tiled: copies every 2 pixels from 4 inside the thumb, stopping 5
  // short of its far edges.
  auto [n, x0, y0] = reds(bar.grab().toImage());
  EXPECT_EQ(x0, t.Left + 4);
  EXPECT_EQ(y0, t.Top + 4);
  const int across = (t.Right - 5 - (t.Left + 4) + 1) / 2,
            down = (t.Bottom - 5 - (t.Top + 4) + 1) / 2;
  EXPECT_EQ(n, across * down);
  // Centred: one copy in the middle.
  bar.SetThumbTile(false);
  auto [n1, x1, y1] = reds(bar.grab().toImage());
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(x1, (t.Left + t.Right - 2) / 2);
  EXPECT_EQ(y1, (t.Top + t.Bottom - 2) / 2);
  // A disabled bar shows no picture.
  bar.setEnabled(false);
  EXPECT_EQ(std::get<0>(reds(bar.grab().toImage())), 0);
}

TEST_F(BarFixture, ReadOnlyBarIgnoresTheMouseButFollowsTheProgram) {
  bar.SetOptions(soFixedThumb | soEditor | soReadOnly);
  int scrolls = 0;
  bar.OnScroll = [&](TQelScrollBar&, TScrollCode, int&) { ++scrolls; };
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, centre(5));
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(scrolls, 0);
  EXPECT_FALSE(bar.RepeatTimer().isActive());
  bar.SetScroll(0, 100, 10, 30);
  EXPECT_EQ(bar.Position(), 30);
  const QImage at30 = bar.grab().toImage();
  bar.SetPosition(60);
  EXPECT_NE(bar.grab().toImage(), at30);
}

}  // namespace
}  // namespace tarn
