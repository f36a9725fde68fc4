/*
 * Wraps a digit model in a widget whose setters repaint when needed.
 */
#pragma once
// The seven-segment digit widget: paints the segments of its model.
#include <QWidget>

#include "ide/QelDigitModel.h"

namespace tarn {

class QelDigit : public QWidget {
 public:
  explicit QelDigit(QWidget* parent = nullptr);

  // Changes made directly through this reference do not repaint; use the setters below, or call
  // update afterwards.
  QelDigitModel& model() { return model_; }
  uint8_t Value() const { return model_.Value(); }
  void setValue(uint8_t v);
  void setOnColor(TColor c);
  void setOffColor(TColor c);
  void setColor(TColor c);
  void setSegmentSize(int s);
  void setEditable(bool e) { model_.Editable = e; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QelDigitModel model_;
};

}  // namespace tarn
