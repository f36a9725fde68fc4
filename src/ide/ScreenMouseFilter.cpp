/*
 * Listens to the screen widget's mouse events and hands them to ScreenMouse together with the
 * place and scale of the picture. The two callbacks are asked again at each mouse event, so a
 * resize or a new picture size needs no notice to this class. Events are only observed, never
 * consumed.
 */
#include "ide/ScreenMouseFilter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "ide/ScreenMouse.h"

namespace tarn {

namespace {

MouseButton buttonOf(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return MouseButton::Left;
  if (b == Qt::RightButton) return MouseButton::Right;
  return MouseButton::Other;
}

}  // namespace

// The screen widget becomes the parent and deletes this object, so it must be created with new.
// Mouse is held by reference and has to outlive it.
ScreenMouseFilter::ScreenMouseFilter(QWidget* Screen, ScreenMouse& Mouse,
                                     std::function<QRect()> PictureRect,
                                     std::function<QSize()> PictureSize)
    : QObject(Screen),
      screen_(Screen),
      mouse_(Mouse),
      pictureRect_(std::move(PictureRect)),
      pictureSize_(std::move(PictureSize)) {
  // Without tracking, Qt reports moves only while a button is held.
  Screen->setMouseTracking(true);
  Screen->installEventFilter(this);
}

bool ScreenMouseFilter::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != screen_) return false;
  const QEvent::Type type = Event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return false;
  const auto* e = static_cast<QMouseEvent*>(Event);
  const QRect r = pictureRect_ ? pictureRect_() : QRect();
  const QSize s = pictureSize_ ? pictureSize_() : QSize();
  // If either size is empty this stays at scale 1 without limits, so widget points pass through
  // unchanged.
  ShownImage shown;
  if (r.width() > 0 && r.height() > 0 && s.width() > 0 && s.height() > 0) {
    shown = StretchedImage(r.width(), r.height(), s.width(), s.height());
    // StretchedImage assumes the widget's corner. With a 320-pixel picture shown 640 wide from x
    // 80, widget x 100 becomes (100 - 80) / 2 = 10.
    shown.OffsetX = r.x();
    shown.OffsetY = r.y();
  }
  const QPointF p = e->position();
  switch (type) {
    case QEvent::MouseButtonPress:
      // Done before the press is passed on, so whatever had the keyboard handles its loss of focus
      // first.
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      mouse_.Image1MouseDown(buttonOf(e->button()), e->modifiers() & Qt::ShiftModifier, p.x(),
                             p.y(), shown);
      break;
    case QEvent::MouseMove:
      mouse_.Image1MouseMove(p.x(), p.y(), shown);
      break;
    case QEvent::MouseButtonRelease:
      mouse_.Image1MouseUp(buttonOf(e->button()));
      break;
    // Qt sends the second press of a double click as this event instead of a press, so
    // Image1MouseDown does not run for it.
    default:
      mouse_.Image1DblClick();
      break;
  }
  return false;
}

}  // namespace tarn
