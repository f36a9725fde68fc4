/*
 * Stacks a disassembly line above a register console in a group box. Construction writes the
 * console's labels, and a refresh then hands over the line and row texts that the panel already
 * holds.
 */
#include "ide/RegisterDisplayEmu2.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ide/QelConsole.h"
#include "ide/RegisterPanel.h"
#include "ide/RegisterPanelWidget.h"

namespace tarn {

RegisterDisplayEmu2::RegisterDisplayEmu2(QWidget* Parent)
    : QGroupBox("Registers", Parent),
      EmuLine_Alt(new QLabel(this)),
      qelCon1_Alt(NewRegisterConsole("qelCon1_Alt")) {
  setObjectName("gbRegDisplayEmu2");
  EmuLine_Alt->setObjectName("EmuLine_Alt");
  EmuLine_Alt->setFont(defaultCellFont(10));
  EmuLine_Alt->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(EmuLine_Alt);
  // The console was created without a parent; from here on this box owns it and deletes it with
  // its other children.
  qelCon1_Alt->setParent(this);
  layout->addWidget(qelCon1_Alt);
  resetConsole();
}

void RegisterDisplayEmu2::refresh(const RegisterPanel& Panel) {
  EmuLine_Alt->setText(QString::fromStdString(Panel.EmuLine_Alt));
  WriteRegisterConsoleRows(qelCon1_Alt->model(), Panel.qelCon1AltRows);
}

void RegisterDisplayEmu2::resetConsole() {
  WriteRegisterConsoleLabels(qelCon1_Alt->model());
}

}  // namespace tarn
