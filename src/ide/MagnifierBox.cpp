/*
 * Shows a magnified piece of the screen with its position read-outs, and lets the user edit two
 * values that the model keeps. The constructor builds the widgets and fills the edits from the
 * model; from then on each edit is written straight into the model, while a change made in the
 * model itself appears only after refresh(). showView() replaces the picture and the read-outs and
 * leaves the edits alone.
 */
#include "ide/MagnifierBox.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include "ide/ScreenMouse.h"
#include "window/WindowModel.h"

namespace tarn {

QImage ImageOfPixels(const PixelBuffer& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return QImage();
  // QImage only wraps the caller's bytes here, four to a pixel, so a picture 10 wide has rows of
  // 40 bytes. copy() gives the result memory of its own, and it can outlive the buffer.
  return QImage(reinterpret_cast<const uchar*>(pixels.pixels.data()), pixels.width, pixels.height,
                pixels.width * 4, QImage::Format_RGB32)
      .copy();
}

MagnifierBox::MagnifierBox(WindowModel& model, QWidget* parent)
    : QGroupBox(QStringLiteral("Screen Position"), parent), model_(model) {
  auto* grid = new QGridLayout(this);
  Mag = new QLabel(this);
  Mag->setFixedSize(46, 46);
  Mag->setScaledContents(true);
  grid->addWidget(Mag, 0, 0, 4, 1);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QLabel** labels[] = {&lScreenX,        &lScreenY,           &lScreenAddr,
                       &lScreenAttrAddr, &lScreenNIVANA_Line, &lScreenNIVANA_Attr};
  int row = 0;
  for (QLabel** l : labels) {
    *l = new QLabel(this);
    (*l)->setFont(fixed);
    // The first two labels fill column 1, the rest start again at the top of column 2: the sixth
    // has row 5 and lands in row 3, just above the base edit.
    grid->addWidget(*l, row < 2 ? row : row - 2, row < 2 ? 1 : 2);
    ++row;
  }
  grid->addWidget(new QLabel(QStringLiteral("NIRVANA BASE $"), this), 4, 1);
  eNIRVANABASE = new QLineEdit(this);
  grid->addWidget(eNIRVANABASE, 4, 2);
  grid->addWidget(new QLabel(QStringLiteral("NIRVANA ROWS"), this), 5, 1);
  jceNIRVANAROWS = new QSpinBox(this);
  jceNIRVANAROWS->setRange(1, 23);
  grid->addWidget(jceNIRVANAROWS, 5, 2);
  refresh();
  connect(eNIRVANABASE, &QLineEdit::textEdited, this,
          [this](const QString& t) { model_.eNIRVANABASE = t.toStdString(); });
  connect(jceNIRVANAROWS, &QSpinBox::valueChanged, this,
          [this](int v) { model_.jceNIRVANAROWS = v; });
}

void MagnifierBox::refresh() {
  // setValue would emit valueChanged and write back into the model, so signals stay blocked until
  // the method returns.
  const QSignalBlocker a(eNIRVANABASE), b(jceNIRVANAROWS);
  eNIRVANABASE->setText(QString::fromStdString(model_.eNIRVANABASE));
  jceNIRVANAROWS->setValue(static_cast<int>(model_.jceNIRVANAROWS));
}

void MagnifierBox::showView(const MagnifierView& view) {
  Mag->setPixmap(QPixmap::fromImage(ImageOfPixels(view.Mag)));
  lScreenX->setText(QString::fromStdString(view.lScreenX));
  lScreenY->setText(QString::fromStdString(view.lScreenY));
  lScreenAddr->setText(QString::fromStdString(view.lScreenAddr));
  lScreenAttrAddr->setText(QString::fromStdString(view.lScreenAttrAddr));
  lScreenNIVANA_Line->setText(QString::fromStdString(view.lScreenNIVANA_Line));
  lScreenNIVANA_Attr->setText(QString::fromStdString(view.lScreenNIVANA_Attr));
}

}  // namespace tarn
