/*
 * Turns Qt events into calls on the hex-dump model in units of character cells, and paints the
 * model's rows on a fixed cell grid. The model's callbacks lead back here: a change schedules a
 * repaint, and a refit request lays out again and searches for a new font size. A paint refits too
 * when the widget's size differs from that of the last one, then fetches the bytes and draws the
 * runs. Cell sizes come from the model's last layout, so a layout has to follow a font change.
 */
#include "ide/QelHexPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <utility>

#include "ide/QelConsole.h"

namespace tarn {

// Keypad keys give -1 even for digits, so they never count as typed address digits. Letters map to
// 10..15: Key_C gives 10 + 2 = 12.
int hexDigitOfKey(const QKeyEvent* e) {
  if (e->modifiers() & Qt::KeypadModifier) return -1;
  const int k = e->key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k - Qt::Key_0;
  if (k >= Qt::Key_A && k <= Qt::Key_F) return 10 + k - Qt::Key_A;
  return -1;
}

QelHexPanel::QelHexPanel(QWidget* parent) : QWidget(parent), font_(defaultCellFont(12)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  model_.OnChanged = [this] { update(); };
  model_.OnRefit = [this] { ChangeToBestFit(); };
  layOut();
}

void QelHexPanel::setFont(const QFont& f) {
  font_ = f;
  layOut();
  update();
}

void QelHexPanel::layOut() {
  const QSize cell = cellSizeOf(font_);
  model_.Layout(cell.width(), cell.height(), height());
}

// Tries the sizes on a copy, so the shown font stays as it is. The character count is that of the
// last layout: 48 characters in cells 10 pixels wide need a width of 480.
int QelHexPanel::SuggestBestFontSize() const {
  QFont f = font_;
  const int chars = model_.NumberOfChars();
  const int w = width();
  return SearchFontSize([&](int size) {
    f.setPointSize(size);
    return chars * cellSizeOf(f).width() <= w;
  });
}

// The first layout brings the character count up to date for the search; the second takes over the
// cell size of the chosen font. When no size fits, the old font stays.
void QelHexPanel::fitFont() {
  layOut();
  const int size = SuggestBestFontSize();
  if (size > 0) font_.setPointSize(size);
  layOut();
}

void QelHexPanel::ChangeToBestFit() {
  fitFont();
  update();
}

void QelHexPanel::ConvGraphicXYToCharXY(int X, int Y, int& cX, int& cY) const {
  cX = X / model_.CW();
  cY = Y / model_.CH();
}

void QelHexPanel::paintEvent(QPaintEvent* e) {
  if (!model_.laidOut()) return;
  // The stored size starts at -1, so the first paint always fits the font.
  if (width() != lastWidth_ || height() != lastHeight_) {
    lastWidth_ = width();
    lastHeight_ = height();
    // This paint shows the new fit, so the refit asks for no further one.
    const auto onChanged = std::exchange(model_.OnChanged, nullptr);
    fitFont();
    model_.OnChanged = onChanged;
  }
  model_.Refresh();
  QPainter p(this);
  p.setFont(font_);
  const int cw = model_.CW(), ch = model_.CH();
  const int ascent = QFontMetrics(font_).ascent();
  const QRect clip = e->rect();
  for (int row = 0; row < model_.NumberOfLines() && row * ch <= clip.bottom(); ++row) {
    const int top = row * ch;
    for (const auto& run : model_.rowRuns(row)) {
      const QRect r(run.Column * cw, top, static_cast<int>(run.Text.size()) * cw, ch);
      p.fillRect(r, qColorOf(run.Attr.Back));
      p.setPen(qColorOf(run.Attr.Fore));
      // Clipping keeps a glyph wider than its cell out of the neighbouring runs. Drawing the
      // characters one by one keeps them on the grid whatever the font's own advance is.
      p.setClipRect(r);
      for (size_t i = 0; i < run.Text.size(); ++i)
        if (run.Text[i] != ' ')
          p.drawText(r.left() + static_cast<int>(i) * cw, top + ascent,
                     QString(QChar(run.Text[i])));
      p.setClipping(false);
    }
  }
  const int drawn = cw * model_.NumberOfChars();
  if (drawn < width())
    p.fillRect(drawn, 0, width() - drawn, height(), qColorOf(model_.ColDataBack()));
  // Rows without bytes (a short last row) show the old-data background too.
  const int bpl = static_cast<int>(model_.DataBytesPerLine());
  if (bpl <= 0) p.fillRect(0, 0, drawn, height(), qColorOf(model_.ColDataBack()));
}

void QelHexPanel::keyPressEvent(QKeyEvent* e) {
  const QString text = e->text();
  model_.KeyEvent(widgetKeyOf(e), hexDigitOfKey(e), text.isEmpty() ? u'\0' : text.at(0).unicode(),
                  !text.isEmpty());
  e->accept();
}

void QelHexPanel::focusOutEvent(QFocusEvent*) {
  model_.EndDrag();
}

void QelHexPanel::mousePressEvent(QMouseEvent* e) {
  // Read before setFocus, which would otherwise make the first click look like one on a focused
  // panel and start a drag.
  const bool hadFocus = hasFocus();
  if (focusPolicy() != Qt::NoFocus) {
    if (!hadFocus) setFocus(Qt::MouseFocusReason);
    const QPoint pt = e->position().toPoint();
    model_.MouseDown(pt.x() / model_.CW(), pt.y() / model_.CH(), hadFocus);
  }
  QWidget::mousePressEvent(e);
}

void QelHexPanel::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  model_.MouseMove(pt.x() / model_.CW(), pt.y() / model_.CH());
  QWidget::mouseMoveEvent(e);
}

void QelHexPanel::mouseReleaseEvent(QMouseEvent* e) {
  model_.EndDrag();
  QWidget::mouseReleaseEvent(e);
}

void QelHexPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  model_.EndDrag();
  const QPoint pt = e->position().toPoint();
  // The model has stored the selected address by the time the callback runs.
  if (model_.DblClick(pt.x() / model_.CW(), pt.y() / model_.CH()) && OnDblClick) OnDblClick();
  QWidget::mouseDoubleClickEvent(e);
}

void QelHexPanel::leaveEvent(QEvent*) {
  model_.EndDrag();
}

void QelHexPanel::wheelEvent(QWheelEvent* e) {
  model_.ProcessWheel(e->angleDelta().y());
  e->accept();
}

}  // namespace tarn
