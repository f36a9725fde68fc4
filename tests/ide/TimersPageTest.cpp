// The Timers page: the nine texts and the double-clicks that reset a
// minimum or maximum period, shown only at the next refresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "ide/TimersPage.h"

namespace tarn {
namespace {

TEST(TimersPageTest, TextsAndDoubleClicks) {
  Z80Registers r;
  r.Timer1 = {100, 2000, 1000, 5000, false};
  r.Timer2.Start = 7;  // never measured: the period is kNoPeriod
  r.Timer1ToTimer2 = 0x123456789AULL;
  const auto t = TimerTexts(r);
  EXPECT_EQ(t[0], "100");
  EXPECT_EQ(t[3], "5000");
  EXPECT_EQ(t[5], "-1");
  EXPECT_EQ(t[8], "78187493530");

  EXPECT_TRUE(TimerFieldDoubleClick(r, TimerField::eTimer1MaxPeriod));
  EXPECT_EQ(r.Timer1.MaxPeriod, 1000u);
  r.Timer2.MaxPeriod = 40;
  EXPECT_TRUE(TimerFieldDoubleClick(r, TimerField::eTimer2MinPeriod));
  EXPECT_EQ(r.Timer2.MinPeriod, 40u);
  EXPECT_FALSE(TimerFieldDoubleClick(r, TimerField::eTimer1Start));
  EXPECT_EQ(r.Timer1.Start, 100u);
}

TEST(TimersPageTest, DoubleClickOnTheEditShowsAfterRefresh) {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  Z80Registers r;
  r.Timer1.MinPeriod = 1000;
  r.Timer1.MaxPeriod = 9000;
  TimersPage page(r);
  QLineEdit* max = page.edit(TimerField::eTimer1MaxPeriod);
  EXPECT_EQ(max->text(), "9000");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(max, &dbl);
  EXPECT_EQ(r.Timer1.MaxPeriod, 1000u);
  EXPECT_EQ(max->text(), "9000");
  page.UpdateTimerWindow();
  EXPECT_EQ(max->text(), "1000");
}

}  // namespace
}  // namespace tarn
