#pragma once
// The emulated machine's screen: shows a machine's pixel buffer (the
// Spectrum's 640 x 512 picture with its border) as it is, scaled down only
// when the widget is smaller, keeping the picture's shape.
#include <QWidget>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

class EmulatorScreen : public QWidget {
 public:
  explicit EmulatorScreen(QWidget* Parent = nullptr);

  // The picture to show; the owner keeps it alive and calls update() (or
  // frameChanged) when it changed.
  void setBitmap(const PixelBuffer* Bitmap);
  const PixelBuffer* bitmap() const { return bitmap_; }
  void frameChanged() { update(); }
  QSize sizeHint() const override;
  // Where the picture lies in the widget (for the screen mouse).
  QRect pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* E) override;

 private:
  const PixelBuffer* bitmap_ = nullptr;
};

}  // namespace tarn
