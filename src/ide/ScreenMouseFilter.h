#pragma once
// Hands the mouse events of the widget that shows the emulated screen to the
// screen mouse, with the place and size at which the widget draws the
// picture: presses, moves, releases and double clicks; a click leaves no
// control focused, so typed keys reach the machine.
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace tarn {

class ScreenMouse;

class ScreenMouseFilter : public QObject {
 public:
  // PictureRect: where the widget draws the picture; PictureSize: the
  // picture's own size in pixels.
  ScreenMouseFilter(QWidget* Screen, ScreenMouse& Mouse, std::function<QRect()> PictureRect,
                    std::function<QSize()> PictureSize);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* screen_;
  ScreenMouse& mouse_;
  std::function<QRect()> pictureRect_;
  std::function<QSize()> pictureSize_;
};

}  // namespace tarn
