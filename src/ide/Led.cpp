/*
 * Paints a round LED from the colours and lit state in model_. The setters change the model and
 * then ask for a repaint, and paintEvent reads the model back when Qt delivers that repaint.
 */
#include "ide/Led.h"

#include <QPainter>

#include "ide/QelConsole.h"

namespace tarn {

Led::Led(QWidget* parent) : QWidget(parent) {
  resize(15, 15);
}

void Led::setStatus(bool on) {
  if (on == model_.Status) return;
  model_.Status = on;
  update();
}

void Led::setColorOn(TColor c) {
  model_.ColorOn = c;
  update();
}

void Led::setColorOff(TColor c) {
  model_.ColorOff = c;
  update();
}

void Led::setBrightness(uint8_t b) {
  ShowLEDBright(model_, b);
  update();
}

void Led::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // One pixel less than the shorter side leaves room for the outline: at 15 by 15 the circle is 14
  // across.
  const int d = std::min(width(), height()) - 1;
  const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(qColorOf(model_.colour()));
  p.drawEllipse(r);
  if (model_.Status && d >= 8) {
    // A small glint makes a lit LED read as lit even in a dark colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(r.left() + d * 0.22, r.top() + d * 0.18, d * 0.28, d * 0.22));
  }
}

}  // namespace tarn
