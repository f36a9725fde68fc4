/*
 * Draws the digit and connects it to Qt: setters store into the model and request a repaint, and
 * paintEvent reads everything back from the model. Mouse presses go to the model, which decides
 * whether a segment toggles.
 */
#include "ide/QelDigit.h"

#include <QMouseEvent>
#include <QPainter>

#include "ide/QelConsole.h"

namespace tarn {

QelDigit::QelDigit(QWidget* parent) : QWidget(parent) {
  // Qt does not erase the background with this attribute, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(92, 34);
}

void QelDigit::setValue(uint8_t v) {
  if (model_.setValue(v)) update();
}

void QelDigit::setOnColor(TColor c) {
  if (c == model_.OnColor) return;
  model_.OnColor = c;
  update();
}

void QelDigit::setOffColor(TColor c) {
  if (c == model_.OffColor) return;
  model_.OffColor = c;
  update();
}

void QelDigit::setColor(TColor c) {
  model_.Color = c;
  update();
}

void QelDigit::setSegmentSize(int s) {
  if (s == model_.SegmentSize()) return;
  model_.setSegmentSize(s);
  update();
}

void QelDigit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), qColorOf(model_.Color));
  for (const SegmentRect& s : SegmentTable(width(), height(), model_.SegmentSize())) {
    const QColor c = qColorOf((model_.Value() & s.Mask) ? model_.OnColor : model_.OffColor);
    // Outline and fill from (Left, Top) to (Right, Bottom), the far edges
    // excluded as a filled rectangle of the window library draws them.
    const QRect r(QPoint(s.Left, s.Top), QPoint(s.Right - 1, s.Bottom - 1));
    // A widget too small for its segment size can yield empty or inverted rectangles, which are
    // skipped.
    if (r.isValid()) p.fillRect(r, c);
  }
  model_.fOldValue = model_.Value();
}

void QelDigit::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  // The model's flag is public and can drift, so it is refreshed before MouseDown tests it.
  model_.Enabled = isEnabled();
  const QPoint pt = e->position().toPoint();
  if (model_.MouseDown(e->button() == Qt::LeftButton, pt.x(), pt.y(), width(), height())) update();
}

void QelDigit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) model_.Enabled = isEnabled();
  QWidget::changeEvent(e);
}

}  // namespace tarn
