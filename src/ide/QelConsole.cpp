/*
 * Draws a character grid held by model_ and passes key presses to it. The model reports changed
 * cells and caret moves through callbacks, which only schedule repaints; paintEvent() then reads
 * the cells. The widget's size is fixed at columns by rows times the cell size, so
 * recomputeMetrics() must follow each change of font or grid size. The fitting methods come in
 * pairs: the Suggest ones measure a copy of the font and report the size, the Change ones apply
 * it.
 */
#include "ide/QelConsole.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace tarn {

WidgetKey widgetKeyOf(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Backspace:
      return WidgetKey::Backspace;
    case Qt::Key_PageUp:
      return WidgetKey::PageUp;
    case Qt::Key_PageDown:
      return WidgetKey::PageDown;
    case Qt::Key_End:
      return WidgetKey::End;
    case Qt::Key_Home:
      return WidgetKey::Home;
    case Qt::Key_Left:
      return WidgetKey::Left;
    case Qt::Key_Up:
      return WidgetKey::Up;
    case Qt::Key_Right:
      return WidgetKey::Right;
    case Qt::Key_Down:
      return WidgetKey::Down;
    case Qt::Key_Insert:
      return WidgetKey::Insert;
    case Qt::Key_Delete:
      return WidgetKey::Delete;
    case Qt::Key_ScrollLock:
      return WidgetKey::ScrollLock;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return WidgetKey::Enter;
    default:
      break;
  }
  // Needs WidgetKey to number F1 to F12 consecutively, as Qt does: F3 becomes F1 + 2.
  if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
    return static_cast<WidgetKey>(static_cast<int>(WidgetKey::F1) + e->key() - Qt::Key_F1);
  return WidgetKey::Other;
}

QSize cellSizeOf(const QFont& font) {
  QFontMetrics fm(font);
  return QSize(fm.horizontalAdvance(QLatin1Char('W')), fm.height());
}

QFont defaultCellFont(int pointSize) {
  QFont f(QStringLiteral("Courier New"), pointSize);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  return f;
}

QelConsole::QelConsole(QWidget* parent) : QWidget(parent), font_(defaultCellFont(12)) {
  // Qt no longer clears the background, so paintEvent() must fill every cell it is asked to
  // redraw.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  model_.OnChanged = [this](const CellRect& r) { cellsChanged(r); };
  // The callback does not say where the caret was, so the whole widget is redrawn to erase the old
  // one.
  model_.OnCaret = [this] {
    if (hasFocus()) update();
  };
  blink_.setInterval(200);
  QObject::connect(&blink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    update(caretRect());
  });
  recomputeMetrics();
}

void QelConsole::setFont(const QFont& f) {
  font_ = f;
  recomputeMetrics();
  update();
}

void QelConsole::recomputeMetrics() {
  cell_ = cellSizeOf(font_);
  metricCols_ = model_.cWidth();
  metricRows_ = model_.cHeight();
  setFixedSize(metricCols_ * cell_.width(), metricRows_ * cell_.height());
}

void QelConsole::cellsChanged(const CellRect& r) {
  // A resized grid no longer matches the old widget size, so everything is measured and drawn
  // anew.
  if (model_.cWidth() != metricCols_ || model_.cHeight() != metricRows_) {
    recomputeMetrics();
    update();
    return;
  }
  update(QRect(r.Left * CW() - 1, r.Top * CH(), (r.Right - r.Left) * CW() + 2,
               (r.Bottom - r.Top) * CH() + 1));
}

QRect QelConsole::caretRect() const {
  // A two-pixel bar at the foot of the cell: row 0 with cells 16 high puts it at y 14.
  return QRect(model_.CaretX() * CW(), (model_.CaretY() + 1) * CH() - 2, CW(), 2);
}

void QelConsole::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setFont(font_);
  const QRect clip = e->rect();
  const int ascent = QFontMetrics(font_).ascent();
  const int cols = model_.cWidth();
  for (int y = 0; y < model_.cHeight(); ++y) {
    const int top = y * CH();
    if (top > clip.bottom() || top + CH() <= clip.top()) continue;
    int x = 0;
    while (x < cols) {
      const TAttr a = model_.cell(x, y).Attr;
      // A run of equal attributes shares one background fill and one pen; the loop then goes on at
      // its end.
      int end = x + 1;
      while (end < cols && model_.cell(end, y).Attr == a) ++end;
      const QRect run(x * CW(), top, (end - x) * CW(), CH());
      p.fillRect(run, qColorOf(a.Back));
      p.setPen(qColorOf(a.Fore));
      // Stops a glyph wider than its cell from spilling into the next run, whose colours differ.
      p.setClipRect(run);
      for (int i = x; i < end; ++i) {
        const char16_t ch = model_.cell(i, y).Char;
        if (ch != u' ') p.drawText(i * CW(), top + ascent, QString(QChar(ch)));
      }
      p.setClipping(false);
      x = end;
    }
  }
  if (hasFocus() && model_.bCursorVisible() && caretOn_) {
    const int cx = model_.CaretX(), cy = model_.CaretY();
    // The caret may stand past the last column or row, where there is no cell to take a colour
    // from.
    if (cx < cols && cy < model_.cHeight())
      p.fillRect(caretRect(), qColorOf(model_.cell(cx, cy).Attr.Fore));
  }
}

void QelConsole::keyPressEvent(QKeyEvent* e) {
  const QString text = e->text();
  // Only the first UTF-16 unit goes through; the flag tells a key without text from one whose
  // character is 0.
  model_.KeyEvent(widgetKeyOf(e), text.isEmpty() ? u'\0' : text.at(0).unicode(), !text.isEmpty());
  e->accept();
}

void QelConsole::focusInEvent(QFocusEvent*) {
  // Shown at once instead of waiting for the first timer tick.
  caretOn_ = true;
  blink_.start();
  update(caretRect());
}

void QelConsole::focusOutEvent(QFocusEvent*) {
  blink_.stop();
  caretOn_ = false;
  update();
}

void QelConsole::mousePressEvent(QMouseEvent* e) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(e);
}

int QelConsole::SuggestFitTo(int& W, int& H) const {
  const int cols = model_.cWidth(), rows = model_.cHeight();
  QFont f = font_;
  auto cellAt = [&f](int size) {
    f.setPointSize(size);
    return cellSizeOf(f);
  };
  const int w = W, h = H;
  const int best = SearchFontSize([&](int size) {
    QSize c = cellAt(size);
    return c.width() * cols <= w && c.height() * rows <= h;
  });
  if (best == 0) {
    W = H = 0;
    return 0;
  }
  QSize c = cellAt(best);
  W = c.width() * cols;
  H = c.height() * rows;
  return best;
}

void QelConsole::ChangeSizeTo(int& W, int& H) {
  int size = SuggestFitTo(W, H);
  if (size == 0) return;
  font_.setPointSize(size);
  recomputeMetrics();
  update();
}

int QelConsole::SuggestBestFitTo(int& W, int& H, int& nLines) const {
  const int cols = model_.cWidth();
  QFont f = font_;
  const int w = W;
  const int best = SearchFontSize([&](int size) {
    f.setPointSize(size);
    return cellSizeOf(f).width() * cols <= w;
  });
  if (best == 0) {
    // Not even the smallest size fits: no rows.
    W = H = nLines = 0;
    return 0;
  }
  f.setPointSize(best);
  const QSize c = cellSizeOf(f);
  W = c.width() * cols;
  // The width alone picks the font; whole rows then fill the height: H 400 with cells 15 high
  // gives 26 rows and H 390.
  nLines = c.height() > 0 ? H / c.height() : 0;
  H = c.height() * nLines;
  return best;
}

void QelConsole::ChangeToBestFit(int& W, int& H, int& nLines) {
  const int size = SuggestBestFitTo(W, H, nLines);
  if (W == width() && nLines == model_.cHeight()) return;
  if (size == 0) return;
  font_.setPointSize(size);
  model_.setcHeight(nLines);
  recomputeMetrics();
  update();
}

void QelConsole::ConvGraphicXYToCharXY(int X, int Y, int& cX, int& cY) const {
  // Whole cells only: X 25 with cells 10 wide is column 2. The result is not limited to the grid.
  cX = CW() > 0 ? X / CW() : 0;
  cY = CH() > 0 ? Y / CH() : 0;
}

}  // namespace tarn
