/*
 * Shows the CP/M console above a form of terminal choices and carries those choices to the
 * CpmTerminal it owns. Changing a control has no effect by itself: a reset calls
 * CPM_InitIODevices, which copies the controls into the settings, sets up the devices and copies
 * the settings back. Machine output reaches the console through its model, which the CpmTerminal
 * writes to. Typed keys take the other way, from the model's OnKey to the KeyPress hook.
 */
#include "ide/CpmTerminalPage.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace tarn {

namespace {

QComboBox* comboOf(const QStringList& items, int chosen, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->addItems(items);
  box->setCurrentIndex(chosen);
  return box;
}

}  // namespace

// The console widget must exist before cpm_, which is built from its model. The members are
// declared in that order in the class, and that order, not this list, decides.
CpmTerminalPage::CpmTerminalPage(InputRing& Ring, WindowServices& Window, QWidget* Parent)
    : QWidget(Parent),
      qelcTerminal(new QelConsole(this)),
      cpm_(qelcTerminal->model(), Ring, Window) {
  QelConsoleModel& m = qelcTerminal->model();
  m.bSupportEscapes = true;
  m.setclNormalForeground(0x00FF00);
  m.setclNormalBackground(0x000000);
  m.setclHighlightForeground(0xFFFFFF);
  m.setclHighlightBackground(0x000080);
  // Blank in its own colours, not the ones it was made with.
  m.Clear();
  // Only the low byte of a key is passed on, so 0x0141 would arrive as 0x41. KeyPress is tested at
  // each key, so the owner may set it after construction.
  m.OnKey = [this](char16_t Key) {
    if (KeyPress) KeyPress(static_cast<char>(Key & 0xFF));
  };

  const CpmTerminalSettings& s = cpm_.Settings;
  rbCT_Default = new QRadioButton("Internal - Default", this);
  rbCT_External = new QRadioButton("External - via serial:", this);
  auto* group = new QButtonGroup(this);
  group->addButton(rbCT_Default);
  group->addButton(rbCT_External);
  lbCT_Emulation = comboOf(CpmEmulationItems(), s.lbCT_Emulation, this);
  // Index 0 is only a starting value; settingsToControls puts in the port name held by the
  // settings.
  cbCT_PortNum = comboOf(CpmPortItems(), 0, this);
  // A device outside the list (a pty, /dev/ttyS0, /dev/ttyACM0) is typed in.
  cbCT_PortNum->setEditable(true);
  cbCT_BaudRate = comboOf(CpmBaudRateItems(), s.cbCT_BaudRate, this);
  cbCT_DataBits = comboOf(CpmDataBitsItems(), s.cbCT_DataBits, this);
  cbCT_Parity = comboOf(CpmParityItems(), s.cbCT_Parity, this);
  cbCT_StopBits = comboOf(CpmStopBitsItems(), s.cbCT_StopBits, this);
  cbCT_Flow = comboOf(CpmFlowItems(), s.cbCT_Flow, this);

  auto* form = new QFormLayout;
  form->addRow(rbCT_Default);
  form->addRow("Emulation:", lbCT_Emulation);
  form->addRow(rbCT_External);
  form->addRow("Port:", cbCT_PortNum);
  form->addRow("Baud rate:", cbCT_BaudRate);
  form->addRow("Data bits:", cbCT_DataBits);
  form->addRow("Parity:", cbCT_Parity);
  form->addRow("Stop bits:", cbCT_StopBits);
  form->addRow("Flow control:", cbCT_Flow);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(qelcTerminal, 1);
  layout->addLayout(form);
  // This checks one of the two radio buttons and fills in the port name, which the code above
  // leaves undone.
  settingsToControls();
}

void CpmTerminalPage::controlsToSettings() {
  CpmTerminalSettings& s = cpm_.Settings;
  s.rbCT_External = rbCT_External->isChecked();
  s.lbCT_Emulation = lbCT_Emulation->currentIndex();
  // Reads the visible text, not the index, so a typed device name counts. A name of blanks only is
  // trimmed to empty, which bCPM_OpenExternalPort refuses, and the reset falls back to the
  // internal terminal.
  s.cbCT_PortNum = cbCT_PortNum->currentText().trimmed();
  s.cbCT_BaudRate = cbCT_BaudRate->currentIndex();
  s.cbCT_DataBits = cbCT_DataBits->currentIndex();
  s.cbCT_Parity = cbCT_Parity->currentIndex();
  s.cbCT_StopBits = cbCT_StopBits->currentIndex();
  s.cbCT_Flow = cbCT_Flow->currentIndex();
}

void CpmTerminalPage::settingsToControls() {
  const CpmTerminalSettings& s = cpm_.Settings;
  (s.rbCT_External ? rbCT_External : rbCT_Default)->setChecked(true);
  lbCT_Emulation->setCurrentIndex(s.lbCT_Emulation);
  // On an editable box this sets the edit text, so a device name that is not in the list is kept.
  cbCT_PortNum->setCurrentText(s.cbCT_PortNum);
  cbCT_BaudRate->setCurrentIndex(s.cbCT_BaudRate);
  cbCT_DataBits->setCurrentIndex(s.cbCT_DataBits);
  cbCT_Parity->setCurrentIndex(s.cbCT_Parity);
  cbCT_StopBits->setCurrentIndex(s.cbCT_StopBits);
  cbCT_Flow->setCurrentIndex(s.cbCT_Flow);
}

void CpmTerminalPage::CPM_InitIODevices() {
  // The order matters: the setup reads the settings, so the controls are copied first, and it may
  // clear rbCT_External, so the controls are refreshed last.
  controlsToSettings();
  cpm_.CPM_InitIODevices();
  settingsToControls();
}

}  // namespace tarn
