#pragma once
// The CP/M machine's console devices: output to the terminal widget's model
// or to an external terminal on a serial port, input from typed keys and
// from that port into the console input ring. The settings of the CP/M
// terminal page take effect at the machine's next reset.
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "emulation/core/EmulatorDriverState.h"
#include "ide/QelConsoleModel.h"
#include "ide/SerialPorts.h"
#include "window/WindowServices.h"

namespace tarn {

// The choices of the CP/M terminal page, as item indices of its lists.
struct CpmTerminalSettings {
  bool rbCT_External = false;  // false: "Internal - Default"
  int lbCT_Emulation = 0;
  // The port's device: one of CpmPortItems() or a name typed in.
  QString cbCT_PortNum = "/dev/ttyUSB0";
  int cbCT_BaudRate = 2;  // "1000000"
  int cbCT_DataBits = 0;
  int cbCT_Parity = 0;
  int cbCT_StopBits = 0;
  int cbCT_Flow = 0;
};

// The page's lists, item for item.
const QStringList& CpmEmulationItems();
const QStringList& CpmBaudRateItems();
const QStringList& CpmDataBitsItems();
const QStringList& CpmParityItems();
const QStringList& CpmStopBitsItems();
const QStringList& CpmFlowItems();
// The port list: the devices /dev/ttyUSB0 .. /dev/ttyUSB62.
const QStringList& CpmPortItems();

// Applies baud, parity, stop bits, data bits and flow control by the page's
// item indices.
void ApplyCpmPortSettings(QSerialPort& port, int Baud, int FlowIndex, int StopIndex,
                          int ParityIndex, int DataBitsIndex);

class CpmTerminal {
 public:
  CpmTerminal(QelConsoleModel& terminal, InputRing& ring, WindowServices& window);

  CpmTerminalSettings Settings;

  // On each CP/M and NASCOM reset: terminal style, then the external port
  // when chosen; a port that does not open falls back to the terminal.
  void CPM_InitIODevices();
  // Opens the named port (empty: closes it and fails). A failure is reported
  // in the emulator messages with the port name and the system's reason.
  bool bCPM_OpenExternalPort(const QString& PortName, int Baud, int FlowIndex, int StopIndex,
                             int ParityIndex, int DataBitsIndex);
  void CPM_OutputByte(uint8_t B);
  bool CPM_bInputWaiting() const { return ring_.holdsByte(); }
  int CPM_ReadInput() { return ring_.read(); }

  bool bCPM_PortOpen() const { return portOpen_; }
  bool bCPM_UseExternal() const { return useExternal_; }
  QSerialPort& port() { return port_; }

 private:
  void VaCommCPMRxChar();
  void closePort();

  QelConsoleModel& terminal_;
  InputRing& ring_;
  WindowServices& window_;
  QSerialPort port_;
  QString openName_;  // the port name port_ was opened with
  bool portOpen_ = false;
  bool useExternal_ = false;
};

}  // namespace tarn
