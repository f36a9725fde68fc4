#pragma once
// The CP/M terminal as the window shows it: the console widget the machine
// writes to and the terminal page's choices (internal or external terminal,
// emulation, port and line settings), which edit the CpmTerminal's settings.
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>
#include <functional>

#include "ide/CpmTerminal.h"
#include "ide/QelConsole.h"

namespace tarn {

class CpmTerminalPage : public QWidget {
 public:
  CpmTerminalPage(InputRing& Ring, WindowServices& Window, QWidget* Parent = nullptr);

  // Typed keys go to the machine through this (the driver's key press).
  std::function<void(char Ch)> KeyPress;

  CpmTerminal& terminal() { return cpm_; }
  QelConsole* qelcTerminal;
  QRadioButton* rbCT_Default;
  QRadioButton* rbCT_External;
  QComboBox* lbCT_Emulation;
  QComboBox* cbCT_PortNum;
  QComboBox* cbCT_BaudRate;
  QComboBox* cbCT_DataBits;
  QComboBox* cbCT_Parity;
  QComboBox* cbCT_StopBits;
  QComboBox* cbCT_Flow;

  // Copies the controls into the settings (before a reset) and back (after
  // one, which may have fallen back to the internal terminal).
  void controlsToSettings();
  void settingsToControls();
  // The reset hook: settings from the controls, devices set up, controls
  // showing the outcome.
  void CPM_InitIODevices();

 private:
  CpmTerminal cpm_;
};

}  // namespace tarn
