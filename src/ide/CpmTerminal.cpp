// Before any Qt header: Qt's "emit" keyword macro would break it.
#include "emulation/core/CpmMachine.h"
// (blank line keeps the order)

#include "ide/CpmTerminal.h"

namespace tarn {

const QStringList& CpmEmulationItems() {
  static const QStringList items{"Default (KAYPRO)", "ADM3A", "VT52"};
  return items;
}
const QStringList& CpmPortItems() {
  // The list is built once, on the first call, by asking CPM_SerialPortName for the numbers 0 to
  // 62.
  static const QStringList items = [] {
    QStringList names;
    for (int k = 0; k < 63; ++k) names << QString::fromStdString(CPM_SerialPortName(k));
    return names;
  }();
  return items;
}
const QStringList& CpmBaudRateItems() {
  // CPM_InitIODevices turns the chosen item's text into the baud rate with toInt, so each item
  // must be plain digits. The default index 2 gives 1000000.
  static const QStringList items{"3000000", "2000000", "1000000", "500000", "250000", "125000",
                                 "115200",  "57600",   "56000",   "38400",  "19200",  "14400",
                                 "9600",    "7200",    "4800",    "2400",   "1800",   "1200",
                                 "600",     "300",     "150",     "134",    "110",    "75"};
  return items;
}
const QStringList& CpmDataBitsItems() {
  static const QStringList items{"8", "7"};
  return items;
}
const QStringList& CpmParityItems() {
  static const QStringList items{"NONE", "ODD", "EVEN", "MARK", "SPACE"};
  return items;
}
const QStringList& CpmStopBitsItems() {
  // The order is tied to ApplyCpmPortSettings, which takes index 1 as one and a half stop bits, 2
  // as one, and anything else as two.
  static const QStringList items{"2", "1.5", "1"};
  return items;
}
const QStringList& CpmFlowItems() {
  static const QStringList items{"NONE", "CTS/RTS (Hardware)", "XON/XOFF (Software)"};
  return items;
}

void ApplyCpmPortSettings(QSerialPort& port, int Baud, int FlowIndex, int StopIndex,
                          int ParityIndex, int DataBitsIndex) {
  port.setBaudRate(Baud);
  // The entries follow CpmParityItems item for item, so index 2 is EVEN in both. An index outside
  // 0 to 4 means no parity.
  static constexpr QSerialPort::Parity kParity[] = {
      QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
      QSerialPort::MarkParity, QSerialPort::SpaceParity};
  port.setParity(ParityIndex >= 0 && ParityIndex <= 4 ? kParity[ParityIndex]
                                                      : QSerialPort::NoParity);
  port.setStopBits(StopIndex == 1   ? QSerialPort::OneAndHalfStop
                   : StopIndex == 2 ? QSerialPort::OneStop
                                    : QSerialPort::TwoStop);
  port.setDataBits(DataBitsIndex == 1 ? QSerialPort::Data7 : QSerialPort::Data8);
  port.setFlowControl(FlowIndex == 1   ? QSerialPort::HardwareControl
                      : FlowIndex == 2 ? QSerialPort::SoftwareControl
                                       : QSerialPort::NoFlowControl);
  // The modem lines can be set only on an open port, so a call made before opening skips them.
  // With hardware flow control (index 1) the serial driver runs RTS itself, and it must not be set
  // by hand.
  if (port.isOpen()) {
    port.setDataTerminalReady(true);
    if (FlowIndex != 1) port.setRequestToSend(true);
  }
}

CpmTerminal::CpmTerminal(QelConsoleModel& terminal, InputRing& ring, WindowServices& window)
    : terminal_(terminal), ring_(ring), window_(window) {
  // The sender is a member of this object, so the connection ends with it and the captured pointer
  // stays valid for as long as the signal can arrive.
  QObject::connect(&port_, &QSerialPort::readyRead, [this] { VaCommCPMRxChar(); });
}

void CpmTerminal::closePort() {
  if (port_.isOpen()) port_.close();
}

void CpmTerminal::CPM_InitIODevices() {
  const int e = Settings.lbCT_Emulation;
  // The style is set even when an external port is chosen, so the internal terminal is ready if
  // the port fails to open.
  terminal_.setStyle(e == 1 ? sADM3A : e == 2 ? sVT52 : e == 3 ? sVT100 : sNormal);
  if (Settings.rbCT_External) {
    const int baudItem = Settings.cbCT_BaudRate;
    // An index outside the list, such as the -1 of a combo box with no selection, gives 115200.
    const int baud = baudItem >= 0 && baudItem < CpmBaudRateItems().size()
                         ? CpmBaudRateItems()[baudItem].toInt()
                         : 115200;
    if (bCPM_OpenExternalPort(Settings.cbCT_PortNum, baud, Settings.cbCT_Flow,
                              Settings.cbCT_StopBits, Settings.cbCT_Parity,
                              Settings.cbCT_DataBits)) {
      useExternal_ = true;
      return;
    }
    // The failed choice is cleared in the settings as well, so the page shows the internal
    // terminal after the reset and the next reset does not try the port again unless it is chosen
    // anew.
    Settings.rbCT_External = false;
  }
  // Reached with portOpen_ still set when the user has gone back to the internal terminal after an
  // external session.
  if (portOpen_) closePort();
  portOpen_ = false;
  useExternal_ = false;
}

bool CpmTerminal::bCPM_OpenExternalPort(const QString& PortName, int Baud, int FlowIndex,
                                        int StopIndex, int ParityIndex, int DataBitsIndex) {
  // Cleared first, so that each failing return leaves output going to the internal terminal.
  portOpen_ = false;
  if (PortName.isEmpty()) {
    closePort();
    return false;
  }
  // A reset with the same port name keeps the connection and only applies the line settings again,
  // so the attached device sees no close and reopen.
  if (port_.isOpen() && openName_ == PortName) {
    ApplyCpmPortSettings(port_, Baud, FlowIndex, StopIndex, ParityIndex, DataBitsIndex);
    portOpen_ = true;
    return true;
  }
  // The old name is forgotten before the attempt. After a failure no stale name can match the test
  // above, and the next call goes through a full open.
  openName_.clear();
  ApplyCpmPortSettings(port_, Baud, FlowIndex, StopIndex, ParityIndex, DataBitsIndex);
  std::string error;
  if (!OpenSerialPort(port_, PortName, error)) {
    window_.EmulationMsg(error);
    return false;
  }
  // Applied a second time because DTR and RTS could not be raised before the port was open.
  ApplyCpmPortSettings(port_, Baud, FlowIndex, StopIndex, ParityIndex, DataBitsIndex);
  openName_ = PortName;
  portOpen_ = true;
  return true;
}

void CpmTerminal::CPM_OutputByte(uint8_t B) {
  // Both flags must hold: bCPM_OpenExternalPort sets portOpen_ on success, but only
  // CPM_InitIODevices sets useExternal_. Opening a port alone does not redirect the output.
  if (portOpen_ && useExternal_) {
    const char c = static_cast<char>(B);
    port_.write(&c, 1);
    return;
  }
  terminal_.WriteChar(B);
}

void CpmTerminal::VaCommCPMRxChar() {
  // Bytes arriving while the port is not ours (or after it closed) are
  // dropped, never left for a later session.
  if (!port_.isOpen()) return;
  // The callback leads back into this method, so a later call goes through the same open checks as
  // the first.
  const QByteArray bytes = ReadSerialChunk(port_, [this] { VaCommCPMRxChar(); });
  if (!portOpen_) return;
  for (const char c : bytes) PutSerialInput(ring_, window_, static_cast<uint8_t>(c));
}

}  // namespace tarn
