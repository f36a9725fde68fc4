/*
 * Opens the link's serial port by device name and hands the bytes it receives to one of two hooks.
 * open_ gates reception apart from the port's own open state, so a previous port reopened after a
 * failure stays silent until a request succeeds.
 */
#include "ide/LinkPage.h"

#include "ide/SerialPorts.h"

namespace tarn {

const QStringList& UartBehaviourItems() {
  static const QStringList items{"Emulate Torvex", "External Torvex", "(No Tvx) Drive Hardware"};
  return items;
}

LinkPort::LinkPort(WindowServices& Window) : window_(Window) {
  port_.setBaudRate(115200);
  port_.setStopBits(QSerialPort::TwoStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  QObject::connect(&port_, &QSerialPort::readyRead, [this] { VaKeloCommRxChar(); });
}

bool LinkPort::TryToOpenSerialPort(const QString& PortName, bool Announce) {
  open_ = false;
  error_.clear();
  if (PortName.isEmpty()) {
    if (port_.isOpen()) port_.close();
    openName_.clear();
    return false;
  }
  // Set before the same-name test, so a port that is already open changes speed in place; a
  // fallback to the previous port uses the new speed too.
  port_.setBaudRate(cbTorvexNextProtocol ? jceKeloBaud : kKeloDefaultBaud);
  if (port_.isOpen() && openName_ == PortName) {
    open_ = true;
    return true;
  }
  // Copied because openName_ is cleared before the fallback. Once restored, it lets a later
  // request for that port skip reopening.
  const QString previous = openName_;
  if (!OpenSerialPort(port_, PortName, error_)) {
    if (Announce) window_.EmulationMsg(error_);
    openName_.clear();
    std::string again;
    if (!previous.isEmpty() && OpenSerialPort(port_, previous, again)) openName_ = previous;
    return false;
  }
  port_.setDataTerminalReady(false);
  port_.setRequestToSend(false);
  openName_ = PortName;
  open_ = true;
  return true;
}

void LinkPort::VaKeloCommRxChar() {
  if (!port_.isOpen()) return;
  const QByteArray bytes = ReadSerialChunk(port_, [this] { VaKeloCommRxChar(); });
  // Bytes read while the port was not opened here, or for the emulated
  // link, are dropped.
  if (!open_) return;
  const auto route = static_cast<UartBehaviour>(combUARTBehaviour);
  if (route == UartBehaviour::EmulateTorvex) return;
  const auto& to = route == UartBehaviour::ExternalTorvex ? Torvex_ReceiveByte : Next_UartReceive;
  if (!to) return;
  for (const char c : bytes) to(static_cast<uint8_t>(c));
}

}  // namespace tarn
