/*
 * Closes the port if it is open, then renames and reopens it; the error text is taken before the
 * final close.
 */
#include "ide/SerialPorts.h"

namespace tarn {

bool OpenSerialPort(QSerialPort& Port, const QString& Name, std::string& Error) {
  if (Port.isOpen()) Port.close();
  Port.setPortName(Name);
  if (Port.open(QIODevice::ReadWrite)) return true;
  Error = "Cannot open serial port " + Name.toStdString() + ": " + Port.errorString().toStdString();
  Port.close();
  return false;
}

}  // namespace tarn
