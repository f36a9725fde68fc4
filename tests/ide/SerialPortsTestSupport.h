#pragma once
// A pty pair made by socat for serial tests: the program opens one end by
// its name, the test reads and writes the other directly.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace tarn {

// One application for the whole test program, never destroyed.
inline void SerialTestApp() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Runs the event loop until done() or five seconds.
inline bool WaitWithEvents(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(1000);
  }
  return done();
}

// Runs the event loop for Ms milliseconds.
inline void PumpEvents(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(1000);
  }
}

class PtyPair {
 public:
  // False (and the test should skip) when socat is not installed.
  bool start() {
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty()) return false;
    link_.start(socat, {"pty,raw,echo=0,link=" + Ours, "pty,raw,echo=0,link=" + hostName_});
    if (!WaitWithEvents([&] { return QFile::exists(Ours) && QFile::exists(hostName_); }))
      return false;
    host_ = ::open(hostName_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return host_ >= 0;
  }
  ~PtyPair() {
    if (host_ >= 0) ::close(host_);
    link_.kill();
    link_.waitForFinished();
  }
  bool send(const std::string& bytes) {
    return ::write(host_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // What has arrived at the host end so far.
  std::string received() {
    char buf[256];
    for (;;) {
      const ssize_t n = ::read(host_, buf, sizeof buf);
      if (n <= 0) break;
      got_.append(buf, static_cast<size_t>(n));
    }
    return got_;
  }

 private:
  QTemporaryDir dir_;

 public:
  const QString Ours = dir_.filePath("ours");

 private:
  const QString hostName_ = dir_.filePath("host");
  QProcess link_;
  int host_ = -1;
  std::string got_;
};

}  // namespace tarn
