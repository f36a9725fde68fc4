// The CP/M console devices: terminal styles, a port that does not open, and
// a serial session over a pty pair into the console input ring and back,
// and the terminal page over them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "emulation/core/EmulatorDriverState.h"
#include "ide/CpmTerminal.h"
#include "ide/CpmTerminalOptions.h"
#include "ide/CpmTerminalPage.h"
#include "ide/SerialPortsTestSupport.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// The terminal, ring and window are declared before cpm because it is built from them; members are
// created in this order and destroyed in reverse.
struct CpmTerminalFixture : ::testing::Test {
  CpmTerminalFixture() { SerialTestApp(); }
  QelConsoleModel terminal;
  InputRing ring;
  RecordingWindow window;
  CpmTerminal cpm{terminal, ring, window};
};

TEST_F(CpmTerminalFixture, StyleFollowsTheEmulationItem) {
  // The position in the list is the item number. Item 4 gives the normal style again, as item 0
  // does.
  const TStyle expected[] = {sNormal, sADM3A, sVT52, sVT100, sNormal};
  for (int item = 0; item < 5; ++item) {
    cpm.Settings.lbCT_Emulation = item;
    // A changed setting takes effect only when the devices are initialised again, so this runs for
    // each item.
    cpm.CPM_InitIODevices();
    EXPECT_EQ(terminal.Style(), expected[item]) << item;
  }
  EXPECT_FALSE(cpm.bCPM_UseExternal());
  cpm.CPM_OutputByte('Q');
  EXPECT_EQ(terminal.ReadScreenLine(0).substr(0, 1), "Q");
}

TEST_F(CpmTerminalFixture, PortThatDoesNotOpenSaysWhyAndFallsBack) {
  cpm.Settings.rbCT_External = true;
  cpm.Settings.cbCT_PortNum = "/dev/tarn-no-such-port";
  cpm.CPM_InitIODevices();
  // The fallback switches the setting itself back, not just the device in use.
  EXPECT_FALSE(cpm.Settings.rbCT_External);
  EXPECT_FALSE(cpm.bCPM_PortOpen());
  EXPECT_FALSE(cpm.bCPM_UseExternal());
  // The system's reason follows the name.
  const std::string prefix = "EmulationMsg Cannot open serial port /dev/tarn-no-such-port: ";
  ASSERT_TRUE(window.saw(prefix));
  for (const std::string& e : window.events) {
    if (e.rfind(prefix, 0) == 0) {
      // The search for the prefix would also succeed with nothing after it; asking for more than
      // three further characters makes sure a reason is there.
      EXPECT_GT(e.size(), prefix.size() + 3) << e;
    }
  }
  cpm.CPM_OutputByte('x');
  EXPECT_EQ(terminal.ReadScreenLine(0).substr(0, 1), "x");
  // An empty port name is refused with a plain false.
  EXPECT_FALSE(cpm.bCPM_OpenExternalPort("", 9600, 0, 0, 0, 0));
}

TEST_F(CpmTerminalFixture, SerialSessionOverPtyPair) {
  PtyPair pty;
  if (!pty.start()) GTEST_SKIP() << "socat not installed";
  cpm.Settings.rbCT_External = true;
  cpm.Settings.cbCT_PortNum = pty.Ours;
  // The setting holds the rate's index in the list of items, not the rate itself.
  cpm.Settings.cbCT_BaudRate = CpmBaudRateItems().indexOf("115200");
  cpm.CPM_InitIODevices();
  ASSERT_TRUE(cpm.bCPM_UseExternal()) << (window.events.empty() ? "" : window.events.back());
  EXPECT_TRUE(cpm.Settings.rbCT_External);

  // The last byte, FF, checks that all eight bits pass. It must come back as 255, hence the cast
  // below: a signed char would compare as -1.
  const std::string typed = "DIR\r\xFF";
  ASSERT_TRUE(pty.send(typed));
  ASSERT_TRUE(WaitWithEvents([&] { return ring.pending() == 5; }));
  EXPECT_TRUE(cpm.CPM_bInputWaiting());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cpm.CPM_ReadInput(), static_cast<uint8_t>(typed[i]));
  // An empty ring reads as -256, which no byte from 0 to 255 can be mistaken for.
  EXPECT_EQ(cpm.CPM_ReadInput(), -256);

  // The machine's output goes to the port, not to the terminal.
  for (int c : {0x4F, 0x4B, 0x00, 0x80}) cpm.CPM_OutputByte(static_cast<uint8_t>(c));
  // Output may still sit in the port's buffer, so each round of the wait flushes it before
  // counting what arrived.
  ASSERT_TRUE(WaitWithEvents([&] {
    cpm.port().flush();
    return pty.received().size() >= 4;
  }));
  // The length is given because the text contains a zero byte; without it the string would end
  // after OK.
  EXPECT_EQ(pty.received(), std::string("OK\0\x80", 4));
  EXPECT_EQ(terminal.ReadScreenLine(0), "");

  // Back to the internal terminal at the next reset: the port closes.
  cpm.Settings.rbCT_External = false;
  // Clearing the setting leaves the port open; this call closes it.
  cpm.CPM_InitIODevices();
  EXPECT_FALSE(cpm.bCPM_PortOpen());
  EXPECT_FALSE(cpm.port().isOpen());
}

// The page offscreen: keys typed into the console reach the machine, and a
// port that fails shows the internal terminal chosen again.
TEST(CpmTerminalPageTest, TypedKeysReachTheMachineAndFailedPortFallsBack) {
  SerialTestApp();
  InputRing ring;
  RecordingWindow window;
  CpmTerminalPage page(ring, window);
  std::string typed;
  page.KeyPress = [&](char c) { typed += c; };
  for (const char* t : {"d", "\r"}) {
    QKeyEvent press(QEvent::KeyPress, t[0] == '\r' ? Qt::Key_Return : Qt::Key_D, Qt::NoModifier,
                    QString::fromLatin1(t));
    // sendEvent delivers the key before it returns, so typed is complete without running an event
    // loop.
    QApplication::sendEvent(page.qelcTerminal, &press);
  }
  EXPECT_EQ(typed, "d\r");

  EXPECT_TRUE(page.rbCT_Default->isChecked());
  page.rbCT_External->setChecked(true);
  page.cbCT_PortNum->setCurrentText("/dev/tarn-no-such-port");
  page.lbCT_Emulation->setCurrentIndex(2);
  page.CPM_InitIODevices();
  EXPECT_TRUE(page.rbCT_Default->isChecked());
  // The emulation choice still applies when the port fails: index 2 is the VT52 style.
  EXPECT_EQ(page.qelcTerminal->model().Style(), sVT52);
  EXPECT_TRUE(window.saw("EmulationMsg Cannot open serial port /dev/tarn-no-such-port"));
}

// The machine's side is replaced by callbacks that record their arguments, so the test sees what
// each button passes on without an emulator running.
TEST(CpmTerminalPageTest, OptionsEditTheModelAndReachTheMachine) {
  SerialTestApp();
  WindowModel model;
  CpmTerminalOptions options(model);
  EXPECT_EQ(options.eCPM_File[1]->text(), "cpm211filespkg.txt");
  std::vector<std::string> calls;
  options.CPM_PasteFile = [&](const std::string& p) { calls.push_back("paste " + p); };
  options.CPM_UploadFile = [&](const std::string& p, const std::string& n) {
    calls.push_back("upload " + p + " " + n);
  };
  std::string shown;
  options.ShowMessage = [&](const std::string& m) { shown = m; };
  options.eCPM_File[2]->setText("x.hex");
  // The argument is the index of the file box, so 2 pastes the x.hex typed just above.
  options.btnCPM_DownloadFileClick(2);
  options.eCPM_SendFilepath->setText("/tmp/a.com");
  options.eCPM_SendFilename->setText("A.COM");
  options.btnCPM_SendFileClick();
  EXPECT_EQ(calls, (std::vector<std::string>{"paste x.hex", "upload /tmp/a.com A.COM"}));
  options.eCPM_Path->setText("/nonexistent-folder/cpm_drive.bin");
  EXPECT_EQ(model.eCPM_Path, "/nonexistent-folder/cpm_drive.bin");
  // The path's folder does not exist, so creation fails and the message names the path just typed.
  options.btnCreateCPMDrivesClick();
  EXPECT_EQ(shown, "Cannot create the CP/M drive file /nonexistent-folder/cpm_drive.bin");
}

}  // namespace
}  // namespace tarn
