// The development link through the main window: commands typed into the
// link console, the faked interface answering from emulated memory at idle
// time on the link page, sending assembled code, and the real serial
// transport against the independent agent over a socat pty pair.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ide/EmulatorFrontEnd.h"
#include "ide/LinkWindow.h"
#include "ide/MainWindowTestSupport.h"
#include "ide/SerialPortsTestSupport.h"
#include "ide/StartupAreas.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

// These are positions in the machine list, the form combMachineType takes, and not machine kinds.
constexpr int kCpmItem = 5;
constexpr int k128KItem = 2;
constexpr int kNextItem = 14;

// The tests work from the outside: they type into the console widget and click the page's
// controls, then read the console's text or the emulated registers. Replies come while events are
// processed, so an expected answer is waited for and not read at once.
class LinkWindowTest : public MainWindowFixture {
 protected:
  LinkWindow& link() { return *window->linkWindow; }
  // Every row ends in a newline, so a search text that starts with one matches only at the start
  // of a line, and never on row 0.
  std::string screen() {
    std::string s;
    for (int y = 0; y < link().consoleRows(); ++y) s += link().consoleLine(y) + "\n";
    return s;
  }
  // Presses go straight to the console widget, so they arrive whichever page is showing and
  // whatever has the focus. A failed assertion here leaves only this helper, not the test that
  // called it.
  void type(const std::string& text) {
    QWidget* qelTorvex = window->page(MainPage::tsTorvex)->findChild<QWidget*>("qelTorvex");
    ASSERT_NE(qelTorvex, nullptr);
    for (const char c : text) {
      // Only Return and Escape carry their own key code. Any other character is sent as Key_A with
      // the character as the event's text, so 't' and '8' differ by text alone.
      const int key = c == '\r' ? Qt::Key_Return : c == 27 ? Qt::Key_Escape : Qt::Key_A;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
      QApplication::sendEvent(qelTorvex, &press);
    }
  }
  // The paths go into the model before the change runs, so that it finds the test's own directory
  // there.
  void useMachine(int item) {
    window->model().eRomFolder = dir.string();
    window->model().eCPM_Path = (dir / "drive.bin").string();
    window->model().combMachineType = item;
    window->emulator->run.combMachineTypeChange();
  }
  void assemble(const std::string& source) {
    window->openMainSource(write("link.asm", source));
    ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  }
  // The whole screen is searched at each try, so text left by an earlier command matches at once.
  // Wait for something that was not there before.
  bool waitFor(const std::string& text) {
    return WaitWithEvents([&] { return screen().find(text) != std::string::npos; });
  }
  Z80Registers& registers() { return window->emulator->session.registers(); }
};

TEST_F(LinkWindowTest, FakedDumpAnswersFromEmulatedMemoryOnlyOnTheLinkPage) {
  useMachine(kCpmItem);
  assemble(
      "        org 0x8000\n"
      "        db 0x3E,1,'A','B',0xA6,0xA7,0x7F,0x80\n"
      "        org 0x8010\n"
      "        db 0x55\n");
  link().ui.cbEmulateTorvex->click();
  ASSERT_TRUE(window->model().cbEmulateTorvex);

  window->showPage(MainPage::tsSource);
  type("t 8000\r");
  // Nothing marks an answer that does not come, so events run for 200 ms before the look. The
  // command stays pending and is answered after the page change below, without being typed again.
  PumpEvents(200);
  EXPECT_EQ(screen().find("008000"), std::string::npos) << "answered while another page showed";

  window->showPage(MainPage::tsTorvex);
  ASSERT_TRUE(waitFor("008000 ")) << screen();
  // The caret stays on the dump line while paging, so its row finds that line. The sixteen bytes
  // are the eight assembled ones and eight zeros; 01, A6, A7, 80 and the zeros show as dots, but
  // 7F shows as itself.
  const int row = link().consoleCaretRow();
  EXPECT_EQ(link().consoleLine(row),
            "008000 3E 01 41 42 A6 A7 7F 80 00 00 00 00 00 00 00 00  ; >.AB..\x7f.........");
  // Paging down shows the next line below.
  type(std::string(1, '\r'));
  // A line covers 16 bytes, so the next one starts at 0x8000 + 0x10 = 0x8010.
  ASSERT_TRUE(waitFor("008010 55"));
  EXPECT_EQ(link().consoleCaretRow(), row + 1);
  // Escape leaves paging: the next line is a command again.
  type(
      "\x1b"
      "e\r");
  // The page has changed by the time type returns, so there is no wait. The string above is in two
  // pieces because \x1be would be read as one hex escape.
  EXPECT_EQ(window->activePage(), MainPage::tsSource);
}

TEST_F(LinkWindowTest, FakedSendWritesTheBlocksThroughThePagingAndSetsThePC) {
  useMachine(k128KItem);
  // Bank 7 as the assembler addresses it; the running Z80 has bank 0 at C000.
  assemble(
      "        org 0x2C000\n"
      "        db 1,2,3,4\n"
      "        OUTPUT_KELO 0x2C000,4\n"
      "        org 0x8000\n"
      "entry:  db 9,8\n"
      "        OUTPUT_KELO 0x8000,2,entry+1\n");
  link().ui.cbEmulateTorvex->click();
  window->showPage(MainPage::tsTorvex);
  type("t C000\r");
  // Zeros here show that the assembled bytes are not yet where the Z80 sees C000, so the 01 02 03
  // 04 of the second dump can be put down to the send.
  ASSERT_TRUE(waitFor("00C000 00 00 00 00 ")) << screen();
  // Without the Escape the console would still be paging and the next t would not be read as a
  // command.
  type("\x1b");

  // Cleared so that the 0x8001 below, which is entry + 1 from the third OUTPUT_KELO argument, must
  // come from the send.
  registers().PC = 0;
  link().ui.btnSendAssembledCode->click();
  ASSERT_TRUE(WaitWithEvents([&] { return registers().PC == 0x8001; }));
  // There is no wait here: the bar has to be full by the time the PC is set.
  EXPECT_EQ(link().ui.pbTorvex->value(), link().ui.pbTorvex->maximum());
  type("t C000\r");
  ASSERT_TRUE(waitFor("00C000 01 02 03 04 ")) << screen();
}

TEST_F(LinkWindowTest, AssembleThenTorvexSendsTheCodeInsteadOfEmulating) {
  useMachine(kCpmItem);
  link().ui.cbEmulateTorvex->click();
  link().ui.cbThenEmulateNotTorvex->click();
  EXPECT_EQ(window->btnAssembleEmu->text().toStdString(), "Assemble then Torvex");
  // Checked but not clicked: the box has to be on from the start for the change of page expected
  // below.
  ASSERT_TRUE(link().ui.cbChangeToTorvex->isChecked());
  window->openMainSource(write("then.asm",
                               "        org 0x8000\n"
                               "go:     jr go\n"
                               "        OUTPUT_KELO go,2,go\n"));
  registers().PC = 0x1234;
  ASSERT_TRUE(window->AssembleMainSource(true)) << window->model().mDebugMemo.text();
  EXPECT_EQ(window->activePage(), MainPage::tsTorvex);
  // Cleared again after assembling, so that a PC set during the assembly cannot pass for the send,
  // which finishes later while events are processed.
  registers().PC = 0;
  ASSERT_TRUE(WaitWithEvents([&] { return registers().PC == 0x8000; }));
  PumpEvents(400);  // past the 300 ms an emulation start would take
  EXPECT_FALSE(window->emulator->run.running());
}

TEST_F(LinkWindowTest, EmulatedNextRunningTheAgentAnswersThroughItsUart) {
  useMachine(kNextItem);
  assemble(
      "AGENT_ORG equ 8000h\n"
      "        include \"" TARN_SOURCE_DIR
      "/src/link/agent/agent.inc\"\n"
      "Tarn_PC equ AGENT_ORG\n");
  window->showPage(MainPage::tsTorvex);
  link().ui.combUARTBehaviour->setCurrentIndex(0);
  window->emulator->run.EmulatorRun();
  type("?\r");
  // The result is kept so that the emulator is stopped before the assertion can leave the test.
  const bool answered = waitFor("(tarn agent)");
  window->EmulatorStop();
  ASSERT_TRUE(answered) << screen();
  // Assembled, not downloaded: the text's address digits are the template's.
  EXPECT_NE(screen().find("\nTorvex 1.0 $0000 to $0000 (tarn agent)"), std::string::npos);
}

// "(No Tvx) Drive Hardware": the emulated Next is the target of a host on
// the serial port.
TEST_F(LinkWindowTest, DrivingHardwareJoinsTheNextsUartToTheSerialPort) {
  PtyPair pty;
  if (!pty.start()) GTEST_SKIP() << "socat not installed";
  useMachine(kNextItem);
  assemble(
      "AGENT_ORG equ 8000h\n"
      "        include \"" TARN_SOURCE_DIR
      "/src/link/agent/agent.inc\"\n"
      "Tarn_PC equ AGENT_ORG\n");
  link().ui.combUARTBehaviour->setCurrentIndex(2);
  link().ui.jceKeloPort->setCurrentText(pty.Ours);
  link().ui.btnOpenTorvexPort->click();
  // The port is open before the machine runs, so the host's request below has a way in.
  ASSERT_TRUE(link().port().bKeloPortOpen()) << screen();
  window->emulator->run.EmulatorRun();
  ASSERT_TRUE(pty.send("\xA7\x01\x05\xFA"));  // identify
  const bool answered =
      WaitWithEvents([&] { return pty.received().find("(tarn agent)") != std::string::npos; });
  window->EmulatorStop();
  ASSERT_TRUE(answered) << pty.received();
  // A frame: its start, a length, then the identify reply's code.
  const std::string reply = pty.received();
  // The first byte received must already be the frame's start, so nothing may precede the reply.
  // Its code 0x85 is the request's 0x05 with the top bit set. The text found above is longer than
  // three characters, so both indexes exist.
  EXPECT_EQ(reply[0], '\xA7');
  EXPECT_EQ(reply[2], '\x85');
}

TEST_F(LinkWindowTest, PortThatCannotBeOpenedIsNamedWithTheReason) {
  link().ui.jceKeloPort->setCurrentText("/dev/tarn-no-such-port");
  link().ui.btnOpenTorvexPort->click();
  const std::string shown = screen();
  const std::string said = "Cannot open serial port /dev/tarn-no-such-port: ";
  const std::size_t at = shown.find(said);
  ASSERT_NE(at, std::string::npos) << shown;
  // With an empty reason the row's newline would follow the colon and space directly. As screen()
  // ends each row with one, the index stays in range.
  EXPECT_NE(shown[at + said.size()], '\n') << "no reason given";
  EXPECT_FALSE(link().port().bKeloPortOpen());
}

TEST_F(LinkWindowTest, ConsoleAndPortGoThroughTheSettings) {
  window->session->store = platform::SettingsStore((dir / "settings.ini").string());
  window->showPage(MainPage::tsTorvex);
  // No Return follows, so the text stays on row 0 and the restored window's port message lands on
  // row 1.
  type("hello");
  link().ui.jceKeloPort->setCurrentText("/dev/tarn-stored-port");
  link().ui.cbShowCommsBytes->click();
  ASSERT_TRUE(window->session->binding.Save());

  MainWindow next(std::make_unique<ScriptedDialogs>());
  // The second window must get the same settings file before Load, or it would not read what the
  // first one saved.
  next.session->store = platform::SettingsStore((dir / "settings.ini").string());
  next.session->binding.Load();
  LinkWindow& restored = *next.linkWindow;
  EXPECT_EQ(restored.consoleLine(0), "hello");
  EXPECT_EQ(restored.ui.jceKeloPort->currentText(), "/dev/tarn-stored-port");
  EXPECT_TRUE(restored.ui.cbShowCommsBytes->isChecked());
  // The saved port is opened at once and, missing, named below the lines.
  EXPECT_EQ(restored.consoleLine(1).rfind("Cannot open serial port /dev/tarn-stored-port: ", 0),
            0u);
}

// A stored number n means ttyUSB(n-1), so 12 gives ttyUSB11. Zero and a number too large for 32
// bits give no device, and a text that is already a device name passes unchanged.
TEST(LinkWindowPortNames, StoredNumbersBecomeDevices) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"0", ""},
                                                       {"1", "/dev/ttyUSB0"},
                                                       {"12", "/dev/ttyUSB11"},
                                                       {"/dev/ttyACM0", "/dev/ttyACM0"},
                                                       {"99999999999", ""}};
  for (const auto& [stored, device] : cases) EXPECT_EQ(LinkWindow::KeloPortDevice(stored), device);
}

// The window's own transport against the agent in tests/link over a pty pair.
class LinkWindowPtyTest : public LinkWindowTest {
 protected:
  void SetUp() override {
    LinkWindowTest::SetUp();
    const QString socat = QStandardPaths::findExecutable("socat");
    const QString python = QStandardPaths::findExecutable("python3");
    // A skip here keeps the test body from running, but TearDown still runs, with both processes
    // never started.
    if (socat.isEmpty() || python.isEmpty()) GTEST_SKIP() << "socat or python3 missing";
    host_ = ptys_.filePath("host");
    const QString agent = ptys_.filePath("agent");
    socat_.start(socat, {"pty,raw,echo=0,link=" + host_, "pty,raw,echo=0,link=" + agent});
    // socat makes the two links some time after it starts, and the agent is given its link by
    // path, so both must exist first.
    ASSERT_TRUE(WaitWithEvents([&] { return QFile::exists(host_) && QFile::exists(agent); }));
    agent_.start(python, {QString(TARN_SOURCE_DIR) + "/tests/link/pty_agent.py", agent});
    ASSERT_TRUE(agent_.waitForStarted());
  }
  void TearDown() override {
    // An empty name closes the port while socat still holds the pair. The window is needed for
    // this, so the base TearDown comes last.
    if (window) window->linkWindow->TryToOpenSerialPort("");
    for (QProcess* p : {&agent_, &socat_}) {
      p->kill();
      p->waitForFinished();
    }
    LinkWindowTest::TearDown();
  }
  // Declared before the processes and so destroyed after them: the directory with the links
  // outlives both.
  QTemporaryDir ptys_;
  QString host_;
  QProcess socat_, agent_;
};

TEST_F(LinkWindowPtyTest, CommandsAndAssembledCodeCrossTheSerialPort) {
  useMachine(kCpmItem);
  // The data holds 0xA7, the byte that starts a frame, so the transfer has to carry it as plain
  // data.
  assemble(
      "        org 0x9000\n"
      "go:     db 0x11,0xA6,0xA7,0x5A\n"
      "        OUTPUT_KELO go,4,go\n");
  window->showPage(MainPage::tsTorvex);
  link().ui.combUARTBehaviour->setCurrentIndex(1);
  ASSERT_EQ(window->model().combUARTBehaviour, 1);
  link().ui.jceKeloPort->setCurrentText(host_);
  link().ui.btnOpenTorvexPort->click();
  ASSERT_TRUE(link().port().bKeloPortOpen()) << screen();

  type("?\r");
  // The agent reports how many calls it has had. Zero now and one at the end show that the send
  // made exactly one call, to go.
  ASSERT_TRUE(waitFor("Torvex pty agent calls=0")) << screen();
  link().ui.btnSendAssembledCode->click();
  // One request at a time: the blocks and the call are answered first.
  ASSERT_TRUE(WaitWithEvents([&] {
    return link().ui.pbTorvex->value() == link().ui.pbTorvex->maximum() &&
           !link().link().replyTimerRunning();
  }));
  type("t 9000\r");
  ASSERT_TRUE(waitFor("009000 11 A6 A7 5A 00")) << screen();
  // Escape ends the dump's paging first, so that the question mark is read as a command.
  type("\x1b?\r");
  ASSERT_TRUE(waitFor("Torvex pty agent calls=1")) << screen();
}

}  // namespace
}  // namespace tarn
