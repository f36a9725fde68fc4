/*
 * Sets up a hex panel with its starting look and sends the window's key presses to the navigation
 * model. That model shares the panel's own model, so a key that changes the address changes what
 * the panel displays.
 */
#include "ide/MemoryForm.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "ide/QelConsole.h"

namespace tarn {

MemoryForm::MemoryForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      qelHC1_(new QelHexPanel(this)),
      model_(qelHC1_->model()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(qelHC1_);
  QFont f = defaultCellFont(12);
  // This pixel size replaces whatever size the font came with.
  f.setPixelSize(29);
  qelHC1_->setFont(f);
  QelHexPanelModel& m = qelHC1_->model();
  m.setAddrDigits(5);
  m.setDataStartAddr(0);
  m.setDataBytesPerLine(16);
  m.setColAddrFore(0x00FFFF);
  m.setColAddrBack(0x000030);
  m.setColDataFore(0xC0C0FF);
  m.setColDataBack(0x000030);
  m.setColNewDataFore(0xFFFFFF);
  m.setColNewDataBack(0x000030);
  // Starting values; SetStartAndDataBytesPerLine later overrides both flags, the start address and
  // the row width.
  m.setbShowAddr(false);
  m.setbShowText(false);
  m.setDataStride(1);
  resize(820, 529);
}

void MemoryForm::keyPressEvent(QKeyEvent* e) {
  model_.KeyDown(widgetKeyOf(e), hexDigitOfKey(e));
  e->accept();
}

}  // namespace tarn
