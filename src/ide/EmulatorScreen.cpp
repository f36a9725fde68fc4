/*
 * Paints a borrowed pixel buffer centred in the widget; setBitmap stores its address, and
 * sizeHint, pictureRect and paintEvent read it afresh on each call, so a size change needs no
 * other notice than a repaint.
 */
#include "ide/EmulatorScreen.h"

#include <QImage>
#include <QPainter>

namespace tarn {

EmulatorScreen::EmulatorScreen(QWidget* Parent) : QWidget(Parent) {
  // Qt then skips clearing the background, so paintEvent must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 256);
}

void EmulatorScreen::setBitmap(const PixelBuffer* Bitmap) {
  bitmap_ = Bitmap;
  updateGeometry();
  update();
}

QSize EmulatorScreen::sizeHint() const {
  if (!bitmap_ || bitmap_->width <= 0) return {644, 516};
  return {bitmap_->width + 4, bitmap_->height + 4};
}

QRect EmulatorScreen::pictureRect() const {
  if (!bitmap_ || bitmap_->width <= 0 || bitmap_->height <= 0) return {};
  QSize s(bitmap_->width, bitmap_->height);
  // A 640 x 512 picture in a 500 x 500 widget scales to 500 x 400 and lies at (0, 50).
  if (s.width() > width() || s.height() > height()) s.scale(size(), Qt::KeepAspectRatio);
  return QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

void EmulatorScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (!bitmap_ || bitmap_->pixels.empty()) return;
  // The buffer's 0x00RRGGBB pixels are Qt's RGB32 layout: no copy.
  const QImage image(reinterpret_cast<const uchar*>(bitmap_->pixels.data()), bitmap_->width,
                     bitmap_->height, bitmap_->width * 4, QImage::Format_RGB32);
  const QRect target = pictureRect();
  p.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != image.size());
  p.drawImage(target, image);
}

}  // namespace tarn
