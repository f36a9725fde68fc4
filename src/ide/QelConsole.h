#pragma once
// The console widget: paints the cells of its terminal model and turns
// keys, focus and mouse into model calls. All terminal behaviour lives in
// QelConsoleModel.
#include <QFont>
#include <QTimer>
#include <QWidget>

#include "ide/QelConsoleModel.h"

class QKeyEvent;

namespace tarn {

// The key of a Qt key event as the own widgets map it.
WidgetKey widgetKeyOf(const QKeyEvent* e);
inline QColor qColorOf(TColor c) {
  if (IsSystemColor(c)) {
    // The system colour's usual value, which is given as 0x00BBGGRR.
    const TColor v = DefaultSystemColor(c);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
  }
  return QColor(static_cast<QRgb>(c));
}
// The cell of a font: the width and height of "W".
QSize cellSizeOf(const QFont& font);
// The console font at start: Courier New, or the monospace face that stands in.
QFont defaultCellFont(int pointSize);

class QelConsole : public QWidget {
 public:
  explicit QelConsole(QWidget* parent = nullptr);

  QelConsoleModel& model() { return model_; }
  const QelConsoleModel& model() const { return model_; }

  QFont Font() const { return font_; }
  void setFont(const QFont& f);

  int CW() const { return cell_.width(); }
  int CH() const { return cell_.height(); }

  // Best font size for a pixel box; W and H become its pixel size.
  int SuggestFitTo(int& W, int& H) const;
  void ChangeSizeTo(int& W, int& H);
  // Best font size for a width; nLines the rows that then fit the height.
  int SuggestBestFitTo(int& W, int& H, int& nLines) const;
  void ChangeToBestFit(int& W, int& H, int& nLines);
  void ConvGraphicXYToCharXY(int X, int Y, int& cX, int& cY) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void recomputeMetrics();
  void cellsChanged(const CellRect& r);
  QRect caretRect() const;

  QelConsoleModel model_;
  QFont font_;
  QSize cell_{8, 16};
  int metricCols_ = -1, metricRows_ = -1;
  QTimer blink_;
  bool caretOn_ = false;
};

}  // namespace tarn
