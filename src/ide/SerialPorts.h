#pragma once
// What the window's serial ports share: opening a port by its device name
// with a message that names the port and the system's reason, and reading
// what has arrived in bounded chunks.
#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <string>

namespace tarn {

// Received bytes taken per receive event at most.
inline constexpr int kSerialReceiveChunk = 32768;

// Opens Port on the device Name for reading and writing; on failure the
// port is closed and Error reads "Cannot open serial port NAME: REASON".
bool OpenSerialPort(QSerialPort& Port, const QString& Name, std::string& Error);

// Reads at most kSerialReceiveChunk waiting bytes; when more wait, Again is
// queued so that the rest arrives in later events.
template <class F>
QByteArray ReadSerialChunk(QSerialPort& Port, F Again) {
  QByteArray bytes = Port.read(kSerialReceiveChunk);
  if (Port.bytesAvailable() > 0) QMetaObject::invokeMethod(&Port, Again, Qt::QueuedConnection);
  return bytes;
}

}  // namespace tarn
