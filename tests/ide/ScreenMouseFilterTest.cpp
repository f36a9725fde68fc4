/*
 * Sends Qt mouse events to a widget and checks the state they leave in ScreenMouse. The filter
 * asks its two callbacks for the picture's place in the widget and for its own size, and maps each
 * position through them before passing it on. No event loop runs: sendEvent delivers directly.
 */
#include "ide/ScreenMouseFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "ide/ScreenMouse.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

TEST(ScreenMouseFilter, EventsReachTheMouseThroughThePicturesPlace) {
  // QApplication keeps a reference to argc and uses argv for its whole life, so they are static
  // and outlive the test.
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  WindowModel model;
  ScreenMouse mouse(model);
  QWidget screen;
  screen.resize(1000, 600);
  // The picture drawn at 750 x 600 from x = 125, as a shape-keeping widget does.
  new ScreenMouseFilter(
      &screen, mouse, [] { return QRect(125, 0, 750, 600); }, [] { return QSize(640, 512); });
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    QMouseEvent e(type, at, screen.mapToGlobal(at), b, b, m);
    QApplication::sendEvent(&screen, &e);
  };
  send(QEvent::MouseButtonPress, {125, 0}, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(mouse.SpectrumMouseX, -32);
  EXPECT_EQ(mouse.KempstonMouseButtons, 0xFE);
  // (874.9 - 125) * 640 / 750 is 639.9, pixel 639; halved and less the border of 32, this gives
  // 287.
  send(QEvent::MouseMove, {874.9, 599.9}, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(mouse.SpectrumMouseX, 287);
  EXPECT_EQ(mouse.SpectrumMouseY, 223);
  EXPECT_EQ(mouse.KempstonMouseX, 127);
  send(QEvent::MouseButtonRelease, {874.9, 599.9}, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(mouse.KempstonMouseButtons, 0xFF);
  send(QEvent::MouseButtonDblClick, {500, 300}, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(mouse.bSpectrumMouseFollowingCursor);
}

}  // namespace
}  // namespace tarn
