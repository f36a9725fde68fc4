#pragma once
// The development link's serial port as the link page opens it: the port
// by its device name, the speed by the protocol choice, and received bytes
// routed by the UART behaviour to the link's receiver, to the emulated
// Next's UART, or nowhere. The link protocol itself lives elsewhere.
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "window/WindowServices.h"

namespace tarn {

// The choices of combUARTBehaviour.
enum class UartBehaviour : int { EmulateTorvex = 0, ExternalTorvex = 1, DriveHardware = 2 };
const QStringList& UartBehaviourItems();
// The link's speed when the Next protocol is not chosen.
inline constexpr int kKeloDefaultBaud = 500000;

class LinkPort {
 public:
  explicit LinkPort(WindowServices& Window);

  // The page's settings.
  QString jceKeloPort;  // the device; empty: no port
  int jceKeloBaud = 115200;
  bool cbTorvexNextProtocol = false;
  int combUARTBehaviour = 0;

  // Where received bytes go.
  std::function<void(uint8_t)> Torvex_ReceiveByte;
  std::function<void(uint8_t)> Next_UartReceive;

  // (Re)opens the link port on PortName; empty closes it. A port already
  // open on that name takes the new speed without reopening. A port that
  // fails says so in the emulator messages and the previous one is opened
  // again where it can be; reception stays off until an open succeeds.
  // A failure is always kept in lastError(); Announce also puts it among
  // the emulator's messages (a press of the open button, not the quiet
  // re-open of the saved port at start-up).
  bool TryToOpenSerialPort(const QString& PortName, bool Announce = true);
  bool bKeloPortOpen() const { return open_; }
  // Why the last open failed ("Cannot open serial port NAME: REASON").
  const std::string& lastError() const { return error_; }
  QSerialPort& port() { return port_; }
  const QSerialPort& port() const { return port_; }

 private:
  void VaKeloCommRxChar();

  WindowServices& window_;
  QSerialPort port_;
  QString openName_;
  bool open_ = false;
  std::string error_;
};

}  // namespace tarn
