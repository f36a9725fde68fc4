#pragma once
// A round front-panel LED that paints its model's colour.
#include <QWidget>

#include "ide/LedModel.h"

namespace tarn {

class Led : public QWidget {
 public:
  explicit Led(QWidget* parent = nullptr);

  const LedModel& model() const { return model_; }
  bool Status() const { return model_.Status; }
  void setStatus(bool on);
  void setColorOn(TColor c);
  void setColorOff(TColor c);
  void setBrightness(uint8_t b);

  QSize sizeHint() const override { return QSize(15, 15); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LedModel model_;
};

}  // namespace tarn
