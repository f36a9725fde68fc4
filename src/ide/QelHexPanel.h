#pragma once
// The hex panel widget: paints the rows of its hex-dump model and passes
// keys, wheel and mouse on to it. The behaviour lives in QelHexPanelModel.
#include <QFont>
#include <QWidget>
#include <functional>

#include "ide/QelHexPanelModel.h"

namespace tarn {

class QelHexPanel : public QWidget {
 public:
  explicit QelHexPanel(QWidget* parent = nullptr);

  QelHexPanelModel& model() { return model_; }
  // A double-click that selected a byte (the model's SelectedAddr).
  std::function<void()> OnDblClick;
  const QelHexPanelModel& model() const { return model_; }

  QFont Font() const { return font_; }
  void setFont(const QFont& f);

  // The largest font size whose row fits the width; 0 when none does.
  int SuggestBestFontSize() const;
  void ChangeToBestFit();
  void ConvGraphicXYToCharXY(int X, int Y, int& cX, int& cY) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void layOut();
  void fitFont();

  QelHexPanelModel model_;
  QFont font_;
  int lastWidth_ = -1, lastHeight_ = -1;
};

// The hexadecimal digit a key-down stands for (the keys 0-9 and A-F), or -1.
int hexDigitOfKey(const QKeyEvent* e);

}  // namespace tarn
