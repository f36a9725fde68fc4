#pragma once
// The development link in the window: the link console and its byte log,
// the progress bars, the port and routing settings of the link page, the
// send buttons, and the link host over them. The host never waits: typed
// keys, finished lines, received bytes and idle moments come in as events,
// and a short timer runs while one of the host's own timers (the reply
// time-out, the agent download pacing) is armed.
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "ide/LinkPage.h"
#include "link/TorvexLink.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tarn {

class EmulationSession;
class LinkWindowMachine;
class QelConsole;
class WindowServices;
struct WindowModel;

class LinkWindow : public LinkEnvironment {
 public:
  static constexpr int kConsoleColumns = 160;
  static constexpr int kConsoleRows = 33;
  static constexpr int kLogRows = 8;

  LinkWindow(WindowServices& Window, EmulationSession& Session);
  ~LinkWindow() override;
  LinkWindow(const LinkWindow&) = delete;
  LinkWindow& operator=(const LinkWindow&) = delete;

  // The link page's widgets, and the emulator side tab with the second
  // progress bar, the second send button and the after-assembly choices.
  QWidget* createPage(QWidget* Parent);
  QWidget* createSideTab(QWidget* Parent);

  TorvexLink& link() { return link_; }
  LinkPort& port() { return port_; }

  // What the window supplies.
  std::function<void()> ShowSourcePage;  // the e command
  std::function<void(const std::string&)> SetAssembleEmuCaption;

  // The window's events.
  void Torvex_Idle();
  void btnSendAssembledCodeClick();
  void btnOpenTorvexPortClick() { TryToOpenSerialPort(model_.jceKeloPort); }
  // (Re)opens the link port on a device (empty: closes it); a device that
  // cannot be opened is named on the console with the system's reason.
  bool TryToOpenSerialPort(const std::string& Device, bool Announce = true);
  // Assemble then Emulate with cbThenEmulateNotTorvex: the code goes over
  // the link and, with cbChangeToTorvex, the console takes the focus once
  // its page shows.
  void sendAfterAssembly();
  // The caption of the Assemble-then-run button (both after-assembly boxes).
  void cbThenEmulateNotTorvexClick();

  // Settings: the controls from the model (after the settings are read and
  // after an assembly, which writes cbThenEmulateNotTorvex back), the
  // console from its stored rows and caret, and back before they are saved.
  void refreshFromModel();
  void modelToConsole();
  void consoleToModel();
  // A stored port: a device name as it is, or the number the port was once
  // stored as ("0": none, n: the n-th USB serial device).
  static std::string KeloPortDevice(const std::string& Stored);

  // The link console's text row by row and its caret row (units that
  // include the editor's headers cannot include the console's).
  std::string consoleLine(int Row) const;
  int consoleRows() const { return kConsoleRows; }
  int consoleCaretRow() const;

  // The widgets, named as the controls are (null until created).
  struct Controls {
    QelConsole* qelTorvex = nullptr;
    QelConsole* qelConsole2 = nullptr;
    QProgressBar* pbTorvex = nullptr;
    QProgressBar* pbTorvex2 = nullptr;
    QComboBox* jceKeloPort = nullptr;
    QSpinBox* jceKeloBaud = nullptr;
    QCheckBox* cbTorvexNextProtocol = nullptr;
    QPushButton* btnOpenTorvexPort = nullptr;
    QComboBox* combUARTBehaviour = nullptr;
    QCheckBox* cbEmulateTorvex = nullptr;
    QCheckBox* cbShowCommsBytes = nullptr;
    QCheckBox* cbShowAll = nullptr;
    QPushButton* btnSendAssembledCode = nullptr;
    QPushButton* btnSendCodeToTorvex = nullptr;
    QCheckBox* cbThenEmulateNotTorvex = nullptr;
    QCheckBox* cbChangeToTorvex = nullptr;
  } ui;

  // LinkEnvironment.
  int32_t routing() const override;
  void toEmulatedUart(const uint8_t* bytes, std::size_t count) override;
  bool serialOpen() const override;
  void serialWrite(const uint8_t* bytes, std::size_t count) override;
  void consoleWrite(const std::string& text) override;
  void logLine(const std::string& text) override;
  void setProgress(int32_t position, int32_t maximum) override;
  bool cbShowCommsBytes() const override;
  bool cbShowAll() const override;
  bool cbEmulateTorvex() const override;
  uint8_t emulatedRead(uint16_t address) override;
  void emulatedWrite(uint16_t address, uint8_t value) override;
  void setEmulatedPC(uint16_t address) override;
  void showSourcePage() override;
  void localKeyPress(int key) override;
  const MemoryImage* assembledImage() const override;

 private:
  // Starts the tick timer when the host has a timer armed.
  void keepTime();
  void tick();
  void syncPort();

  WindowModel& model_;
  TorvexLink link_;
  LinkPort port_;
  std::unique_ptr<LinkWindowMachine> machine_;
  QTimer ticker_;
  QElapsedTimer clock_;
};

}  // namespace tarn
