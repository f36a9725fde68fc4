/*
 * Builds the link page and its side tab, and joins the link protocol in link_ to the serial port,
 * the emulated machine and two consoles. Keys, commands, button presses and received bytes go into
 * link_; the LinkEnvironment methods at the end carry bytes, text and progress back out. Settings
 * live in model_: widget signals write them there, syncPort copies the port's share into port_,
 * and refreshFromModel shows them again without echo. The link's timers advance through tick, so
 * calls into link_ that may start one are followed by keepTime.
 */
#include "ide/LinkWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ide/CpmTerminal.h"
#include "ide/EmulationSession.h"
#include "ide/LinkWindowMachine.h"
#include "ide/QelConsole.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// Link bytes are 8-bit characters on the consoles.
std::u16string consoleText(const std::string& Text) {
  std::u16string s;
  s.reserve(Text.size());
  // The step through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
  // U+00E9, not U+FFE9.
  for (const char c : Text) s += static_cast<char16_t>(static_cast<unsigned char>(c));
  return s;
}

// The tick of the host's timers while one is armed: fine enough for the
// 60 ms download pacing.
constexpr int kTickMs = 20;

QCheckBox* checkBox(const char* Name, const char* Caption, QWidget* Parent) {
  auto* box = new QCheckBox(QString::fromUtf8(Caption), Parent);
  box->setObjectName(Name);
  return box;
}

QPushButton* button(const char* Name, const char* Caption, QWidget* Parent) {
  auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
  b->setObjectName(Name);
  return b;
}

QProgressBar* progressBar(const char* Name, QWidget* Parent) {
  auto* bar = new QProgressBar(Parent);
  bar->setObjectName(Name);
  bar->setRange(0, 65536);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QelConsole* console(const char* Name, int Rows, QWidget* Parent) {
  auto* c = new QelConsole(Parent);
  c->setObjectName(Name);
  c->setFont(defaultCellFont(8));
  c->model().setcWidth(LinkWindow::kConsoleColumns);
  c->model().setcHeight(Rows);
  return c;
}

}  // namespace

// machine_ is built around link_, so link_ has to be constructed before it. The hooks are set
// here, before a port is opened, so the first received byte already has somewhere to go.
LinkWindow::LinkWindow(WindowServices& Window, EmulationSession& Session)
    : model_(Window.model()),
      link_(*this),
      port_(Window),
      machine_(std::make_unique<LinkWindowMachine>(Session, link_)) {
  ticker_.setInterval(kTickMs);
  QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
  port_.Torvex_ReceiveByte = [this](uint8_t b) {
    link_.Torvex_ReceiveByte(b);
    keepTime();
  };
  port_.Next_UartReceive = [this](uint8_t b) { machine_->Next_UartReceive(&b, 1); };
  // A byte passing through the emulated UART can start a link timer without going through a
  // handler of this class, so the machine reports back here.
  machine_->AfterUartByte = [this] { keepTime(); };
  machine_->ToSerialPort = [this](uint8_t b) {
    // With no port open the byte is dropped; nothing is queued for a later open.
    if (port_.port().isOpen()) port_.port().write(reinterpret_cast<const char*>(&b), 1);
  };
  syncPort();
}

LinkWindow::~LinkWindow() = default;

QWidget* LinkWindow::createPage(QWidget* Parent) {
  auto* page = new QWidget(Parent);
  page->setObjectName("LinkPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);

  // The consoles keep their cell size; a small window scrolls them.
  auto* consoles = new QWidget;
  auto* stack = new QVBoxLayout(consoles);
  stack->setContentsMargins(0, 0, 0, 0);
  ui.qelTorvex = console("qelTorvex", kConsoleRows, consoles);
  ui.qelConsole2 = console("qelConsole2", kLogRows, consoles);
  // The log takes no keyboard focus, so clicking it does not draw typing away from the console
  // above.
  ui.qelConsole2->setFocusPolicy(Qt::NoFocus);
  stack->addWidget(ui.qelTorvex);
  auto* rule = new QFrame(consoles);
  rule->setFrameShape(QFrame::HLine);
  stack->addWidget(rule);
  stack->addWidget(ui.qelConsole2);
  auto* scroll = new QScrollArea(page);
  scroll->setWidget(consoles);
  scroll->setWidgetResizable(false);
  column->addWidget(scroll, 1);

  QelConsoleModel& m = ui.qelTorvex->model();
  // Both console hooks end in keepTime because a key or a command may leave the link waiting for a
  // reply.
  m.OnKey = [this](char16_t Key) {
    link_.Torvex_Key(Key);
    keepTime();
  };
  m.OnCommand = [this](const std::string& Cmd) {
    link_.Torvex_Command(Cmd);
    keepTime();
  };

  auto* portRow = new QHBoxLayout;
  portRow->addWidget(new QLabel("Serial Port:", page));
  ui.jceKeloPort = new QComboBox(page);
  ui.jceKeloPort->setObjectName("jceKeloPort");
  ui.jceKeloPort->addItems(CpmPortItems());
  // Any device can be typed in: a pty, /dev/ttyS0, /dev/ttyACM0.
  ui.jceKeloPort->setEditable(true);
  ui.jceKeloPort->setMinimumWidth(180);
  portRow->addWidget(ui.jceKeloPort);
  portRow->addWidget(new QLabel("Baud Rate:", page));
  ui.jceKeloBaud = new QSpinBox(page);
  ui.jceKeloBaud->setObjectName("jceKeloBaud");
  ui.jceKeloBaud->setRange(1, 100000000);
  portRow->addWidget(ui.jceKeloBaud);
  ui.cbTorvexNextProtocol = checkBox(
      "cbTorvexNextProtocol", "Torvex uses Next protocol rather than my Torvex interface", page);
  portRow->addWidget(ui.cbTorvexNextProtocol);
  ui.btnOpenTorvexPort = button("btnOpenTorvexPort", "Open Torvex Port", page);
  portRow->addWidget(ui.btnOpenTorvexPort);
  portRow->addStretch(1);
  column->addLayout(portRow);

  auto* linkRow = new QHBoxLayout;
  ui.combUARTBehaviour = new QComboBox(page);
  ui.combUARTBehaviour->setObjectName("combUARTBehaviour");
  ui.combUARTBehaviour->addItems(UartBehaviourItems());
  linkRow->addWidget(ui.combUARTBehaviour);
  ui.cbEmulateTorvex = checkBox("cbEmulateTorvex", "Fake An Interface", page);
  linkRow->addWidget(ui.cbEmulateTorvex);
  ui.cbShowCommsBytes = checkBox("cbShowCommsBytes", "Show Comms Bytes", page);
  linkRow->addWidget(ui.cbShowCommsBytes);
  ui.cbShowAll = checkBox("cbShowAll", "Show All", page);
  linkRow->addWidget(ui.cbShowAll);
  ui.btnSendAssembledCode = button("btnSendAssembledCode", "Send Assembled Code", page);
  linkRow->addWidget(ui.btnSendAssembledCode);
  ui.pbTorvex = progressBar("pbTorvex", page);
  linkRow->addWidget(ui.pbTorvex, 1);
  column->addLayout(linkRow);

  // The page is the context object of these connections, so Qt drops them when the page is
  // destroyed. Edits reach the model at once, but a new port name, speed or protocol choice
  // touches the port no earlier than the next syncPort or open.
  QObject::connect(ui.jceKeloPort, &QComboBox::editTextChanged, page,
                   [this](const QString& t) { model_.jceKeloPort = t.trimmed().toStdString(); });
  QObject::connect(ui.jceKeloBaud, &QSpinBox::valueChanged, page,
                   [this](int v) { model_.jceKeloBaud = v; });
  QObject::connect(ui.cbTorvexNextProtocol, &QCheckBox::toggled, page,
                   [this](bool on) { model_.cbTorvexNextProtocol = on; });
  QObject::connect(ui.btnOpenTorvexPort, &QPushButton::clicked, page,
                   [this] { btnOpenTorvexPortClick(); });
  QObject::connect(ui.combUARTBehaviour, &QComboBox::currentIndexChanged, page, [this](int i) {
    // Qt reports -1 when no item is selected; that is stored as 0, the first choice. syncPort
    // follows at once because port_ routes received bytes by its own copy of this setting, so the
    // change takes effect without reopening the port.
    model_.combUARTBehaviour = std::max(i, 0);
    syncPort();
  });
  QObject::connect(ui.cbEmulateTorvex, &QCheckBox::toggled, page,
                   [this](bool on) { model_.cbEmulateTorvex = on; });
  QObject::connect(ui.cbShowCommsBytes, &QCheckBox::toggled, page,
                   [this](bool on) { model_.cbShowCommsBytes = on; });
  QObject::connect(ui.cbShowAll, &QCheckBox::toggled, page,
                   [this](bool on) { model_.cbShowAll = on; });
  QObject::connect(ui.btnSendAssembledCode, &QPushButton::clicked, page,
                   [this] { btnSendAssembledCodeClick(); });
  // The widgets have to exist by now, since the refresh skips null ones. It blocks their signals,
  // so filling them does not write back through the connections just made.
  refreshFromModel();
  link_.Torvex_SetProgress(0, 65536);
  return page;
}

QWidget* LinkWindow::createSideTab(QWidget* Parent) {
  auto* tab = new QWidget(Parent);
  tab->setObjectName("tsTorvexSide");
  auto* column = new QVBoxLayout(tab);
  ui.btnSendCodeToTorvex = button("btnSendCodeToTorvex", "Send Code To Torvex", tab);
  column->addWidget(ui.btnSendCodeToTorvex);
  ui.pbTorvex2 = progressBar("pbTorvex2", tab);
  column->addWidget(ui.pbTorvex2);
  ui.cbThenEmulateNotTorvex =
      checkBox("cbThenEmulateNotTorvex", "Tarn button defaults to Torvex not Emulate", tab);
  column->addWidget(ui.cbThenEmulateNotTorvex);
  ui.cbChangeToTorvex = checkBox("cbChangeToTorvex", "Change to Torvex tab while uploading.", tab);
  column->addWidget(ui.cbChangeToTorvex);
  column->addStretch(1);

  QObject::connect(ui.btnSendCodeToTorvex, &QPushButton::clicked, tab,
                   [this] { btnSendAssembledCodeClick(); });
  // clicked fires for the user's action and not for setChecked, unlike the toggled signal used on
  // the page.
  QObject::connect(ui.cbThenEmulateNotTorvex, &QCheckBox::clicked, tab, [this](bool on) {
    model_.cbThenEmulateNotTorvex = on;
    cbThenEmulateNotTorvexClick();
  });
  QObject::connect(ui.cbChangeToTorvex, &QCheckBox::clicked, tab, [this](bool on) {
    model_.cbChangeToTorvex = on;
    cbThenEmulateNotTorvexClick();
  });
  refreshFromModel();
  return tab;
}

// ---- Events ----------------------------------------------------------------

void LinkWindow::Torvex_Idle() {
  link_.Torvex_Idle();
  keepTime();
}

void LinkWindow::btnSendAssembledCodeClick() {
  link_.Torvex_SendAssembledCode();
  keepTime();
}

void LinkWindow::sendAfterAssembly() {
  btnSendAssembledCodeClick();
  // The window shows the link page once this returns; the console can take
  // the focus only after that.
  if (model_.cbChangeToTorvex && ui.qelTorvex) {
    // The console is also the timer's context object, so the call is dropped if the console is
    // destroyed before the event loop gets to it.
    QelConsole* c = ui.qelTorvex;
    QTimer::singleShot(0, c, [c] { c->setFocus(Qt::OtherFocusReason); });
  }
}

// Gives the assemble button the caption that matches the setting, if the hook is set.
// refreshFromModel calls this as well, so loaded settings reach the caption without a click.
void LinkWindow::cbThenEmulateNotTorvexClick() {
  if (SetAssembleEmuCaption)
    SetAssembleEmuCaption(model_.cbThenEmulateNotTorvex ? "Assemble then Torvex"
                                                        : "Assemble then Emulate");
}

bool LinkWindow::TryToOpenSerialPort(const std::string& Device, bool Announce) {
  // The port works from its own copies, so the latest speed and protocol choice must be copied in
  // before the open uses them.
  syncPort();
  if (port_.TryToOpenSerialPort(QString::fromStdString(Device), Announce)) return true;
  // An empty device name also returns false but leaves no error text, so closing the port prints
  // nothing. A real failure is written to the console whatever Announce says; that flag governs
  // the emulator's messages alone.
  if (!port_.lastError().empty()) {
    // Starts a fresh line when the caret stands part way along one, so the error is not joined to
    // other output.
    if (ui.qelTorvex && ui.qelTorvex->model().CaretX() > 0) consoleWrite("\r\n");
    link_.Torvex_WriteLn(port_.lastError());
  }
  return false;
}

// ---- Settings --------------------------------------------------------------

void LinkWindow::syncPort() {
  // Clamped in 64 bits before the narrowing cast: a stored 0 becomes 1, and 5000000000 becomes
  // 100000000 instead of wrapping.
  port_.jceKeloBaud = static_cast<int>(std::clamp<int64_t>(model_.jceKeloBaud, 1, 100000000));
  port_.cbTorvexNextProtocol = model_.cbTorvexNextProtocol;
  port_.combUARTBehaviour = model_.combUARTBehaviour;
}

// Shows the model's settings in whatever widgets exist. The page and the side tab are created
// separately and each calls this, so either set may still be null. Signals are blocked around each
// change; otherwise a value adjusted for display, such as a speed clamped to the spin box's range,
// would overwrite the stored one.
void LinkWindow::refreshFromModel() {
  syncPort();
  auto tick = [](QCheckBox* box, bool on) {
    if (!box) return;
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  };
  tick(ui.cbTorvexNextProtocol, model_.cbTorvexNextProtocol);
  tick(ui.cbEmulateTorvex, model_.cbEmulateTorvex);
  tick(ui.cbShowCommsBytes, model_.cbShowCommsBytes);
  tick(ui.cbShowAll, model_.cbShowAll);
  tick(ui.cbThenEmulateNotTorvex, model_.cbThenEmulateNotTorvex);
  tick(ui.cbChangeToTorvex, model_.cbChangeToTorvex);
  if (ui.jceKeloPort) {
    const QSignalBlocker quiet(ui.jceKeloPort);
    ui.jceKeloPort->setCurrentText(QString::fromStdString(model_.jceKeloPort));
  }
  if (ui.jceKeloBaud) {
    const QSignalBlocker quiet(ui.jceKeloBaud);
    ui.jceKeloBaud->setValue(port_.jceKeloBaud);
  }
  if (ui.combUARTBehaviour) {
    const QSignalBlocker quiet(ui.combUARTBehaviour);
    // A stored index outside the list still shows an item: -1 selects the first and 9 the last.
    ui.combUARTBehaviour->setCurrentIndex(
        std::clamp(model_.combUARTBehaviour, 0, ui.combUARTBehaviour->count() - 1));
  }
  cbThenEmulateNotTorvexClick();
}

// Restores the saved console text and caret. Rows beyond the saved ones keep what they show, and
// saved rows beyond the console's height are ignored.
void LinkWindow::modelToConsole() {
  if (!ui.qelTorvex) return;
  QelConsoleModel& m = ui.qelTorvex->model();
  const int rows = std::min<int>(m.cHeight(), static_cast<int>(model_.qelTorvexRows.size()));
  for (int y = 0; y < rows; ++y) {
    // Cleared first, because a saved row shorter than the old text would leave the old tail
    // visible.
    m.ClearLine(y);
    std::string row = model_.qelTorvexRows[static_cast<std::size_t>(y)];
    // Cuts the row to the console's width and never pads it, so the write stays within its own
    // line.
    row.resize(std::min<std::size_t>(row.size(), static_cast<std::size_t>(m.cWidth())));
    m.WriteString(0, y, consoleText(row), m.cAttr());
  }
  // Saved caret positions may come from a console of another size; clamping keeps the caret on the
  // screen, so column -1 becomes 0.
  m.GotoXY(std::clamp(model_.qelTorvexCaretX, 0, m.cWidth() - 1),
           std::clamp(model_.qelTorvexCaretY, 0, m.cHeight() - 1));
}

// Without a page this returns early and the rows already in the model survive, so saving before
// the page is created loses nothing.
void LinkWindow::consoleToModel() {
  if (!ui.qelTorvex) return;
  const QelConsoleModel& m = ui.qelTorvex->model();
  model_.qelTorvexRows.assign(static_cast<std::size_t>(m.cHeight()), std::string());
  for (int y = 0; y < m.cHeight(); ++y)
    model_.qelTorvexRows[static_cast<std::size_t>(y)] = m.ReadScreenLine(y);
  model_.qelTorvexCaretX = m.CaretX();
  model_.qelTorvexCaretY = m.CaretY();
}

// Turns a stored port setting into a device name. Text with any non-digit passes through
// unchanged, as does an empty string. A number counts from one while the devices count from zero:
// "3" gives /dev/ttyUSB2, and "0" gives no port.
std::string LinkWindow::KeloPortDevice(const std::string& Stored) {
  if (Stored.empty() ||
      !std::all_of(Stored.begin(), Stored.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Stored;
  // Longer digit strings count as no port, which also keeps stoi from throwing on a number too
  // large for int.
  if (Stored.size() > 4) return std::string();
  const int number = std::stoi(Stored);
  return number == 0 ? std::string() : "/dev/ttyUSB" + std::to_string(number - 1);
}

std::string LinkWindow::consoleLine(int Row) const {
  return ui.qelTorvex ? ui.qelTorvex->model().ReadScreenLine(Row) : std::string();
}

int LinkWindow::consoleCaretRow() const {
  return ui.qelTorvex ? ui.qelTorvex->model().CaretY() : 0;
}

// ---- Time ------------------------------------------------------------------

void LinkWindow::keepTime() {
  if (ticker_.isActive() || !(link_.replyTimerRunning() || link_.bootTimerRunning())) return;
  clock_.start();
  ticker_.start();
}

void LinkWindow::tick() {
  // Passes the time really elapsed, not the nominal interval: a tick arriving after 35 ms counts
  // as 35, so a busy event loop does not stretch the link's timeouts. restart also begins the next
  // measurement.
  link_.Torvex_Tick(static_cast<int32_t>(clock_.restart()));
  // Checked after the link has run, since handling the tick may have started another timer.
  if (!link_.replyTimerRunning() && !link_.bootTimerRunning()) ticker_.stop();
}

// ---- LinkEnvironment ---------------------------------------------------------

int32_t LinkWindow::routing() const {
  return model_.combUARTBehaviour;
}

void LinkWindow::toEmulatedUart(const uint8_t* bytes, std::size_t count) {
  machine_->Next_UartReceive(bytes, count);
}

// Asks the port itself, not bKeloPortOpen: after a failed open the previous port may be open again
// for writing while its reception is off.
bool LinkWindow::serialOpen() const {
  return port_.port().isOpen();
}

void LinkWindow::serialWrite(const uint8_t* bytes, std::size_t count) {
  port_.port().write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(count));
}

void LinkWindow::consoleWrite(const std::string& text) {
  if (ui.qelTorvex) ui.qelTorvex->model().Write(consoleText(text));
}

void LinkWindow::logLine(const std::string& text) {
  if (ui.qelConsole2) ui.qelConsole2->model().Write(consoleText(text + "\r\n"));
}

// Drives both bars alike, skipping one not yet created. The range is set before the value because
// Qt ignores a value outside the current range. Position 70000 of 65536 shows as full, and a
// negative maximum is taken as 0.
void LinkWindow::setProgress(int32_t position, int32_t maximum) {
  for (QProgressBar* bar : {ui.pbTorvex, ui.pbTorvex2}) {
    if (!bar) continue;
    bar->setRange(0, std::max(maximum, 0));
    bar->setValue(std::clamp(position, 0, std::max(maximum, 0)));
  }
}

bool LinkWindow::cbShowCommsBytes() const {
  return model_.cbShowCommsBytes;
}
bool LinkWindow::cbShowAll() const {
  return model_.cbShowAll;
}
bool LinkWindow::cbEmulateTorvex() const {
  return model_.cbEmulateTorvex;
}

uint8_t LinkWindow::emulatedRead(uint16_t address) {
  return machine_->read(address);
}
void LinkWindow::emulatedWrite(uint16_t address, uint8_t value) {
  machine_->write(address, value);
}
void LinkWindow::setEmulatedPC(uint16_t address) {
  machine_->setPC(address);
}

void LinkWindow::showSourcePage() {
  // The hook is optional; when it is empty the request does nothing.
  if (ShowSourcePage) ShowSourcePage();
}

void LinkWindow::localKeyPress(int key) {
  if (ui.qelTorvex) ui.qelTorvex->model().LocalKeyPress(static_cast<char16_t>(key));
}

const MemoryImage* LinkWindow::assembledImage() const {
  return &machine_->image();
}

}  // namespace tarn
