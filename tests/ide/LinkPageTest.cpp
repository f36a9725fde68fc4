// The link port over a pty pair: opening, keeping an open port, closing,
// a port that fails, and the routing of received bytes.
#include <gtest/gtest.h>

#include <vector>

#include "ide/LinkPage.h"
#include "ide/SerialPortsTestSupport.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

TEST(LinkPageTest, OpenKeepCloseAndRouteReceivedBytes) {
  SerialTestApp();
  PtyPair pty;
  if (!pty.start()) GTEST_SKIP() << "socat not installed";
  RecordingWindow window;
  LinkPort link(window);
  std::vector<uint8_t> torvex, uart;
  link.Torvex_ReceiveByte = [&](uint8_t b) { torvex.push_back(b); };
  link.Next_UartReceive = [&](uint8_t b) { uart.push_back(b); };

  ASSERT_TRUE(link.TryToOpenSerialPort(pty.Ours));
  EXPECT_EQ(link.port().baudRate(), kKeloDefaultBaud);
  // Again on the same name: the speed changes, the port is not reopened.
  link.cbTorvexNextProtocol = true;
  link.jceKeloBaud = 2000000;
  const QString opened = link.port().portName();
  ASSERT_TRUE(link.TryToOpenSerialPort(pty.Ours));
  EXPECT_EQ(link.port().baudRate(), 2000000);
  EXPECT_TRUE(link.port().isOpen());
  EXPECT_EQ(link.port().portName(), opened);

  struct Case {
    UartBehaviour route;
    size_t torvex, uart;
  } cases[] = {{UartBehaviour::EmulateTorvex, 0, 0},
               {UartBehaviour::ExternalTorvex, 3, 0},
               {UartBehaviour::DriveHardware, 3, 3}};
  for (const Case& c : cases) {
    link.combUARTBehaviour = static_cast<int>(c.route);
    ASSERT_TRUE(pty.send("ab\x01"));
    PumpEvents(200);  // dropped bytes leave no trace to wait for
    ASSERT_TRUE(WaitWithEvents([&] {
      return link.port().bytesAvailable() == 0 && torvex.size() == c.torvex &&
             uart.size() == c.uart;
    })) << static_cast<int>(c.route);
  }
  EXPECT_EQ(uart, (std::vector<uint8_t>{'a', 'b', 1}));

  // A port that fails says why and the previous one is open again, but
  // not receiving.
  EXPECT_FALSE(link.TryToOpenSerialPort("/dev/tarn-no-such-port"));
  EXPECT_TRUE(window.saw("EmulationMsg Cannot open serial port /dev/tarn-no-such-port: "));
  EXPECT_TRUE(link.port().isOpen());
  EXPECT_FALSE(link.bKeloPortOpen());
  ASSERT_TRUE(pty.send("z"));
  PumpEvents(200);
  EXPECT_EQ(uart.size(), 3u);

  // The quiet re-open at start-up keeps the reason for the link console only.
  EXPECT_FALSE(link.TryToOpenSerialPort("/dev/tarn-no-port-quiet", false));
  EXPECT_NE(link.lastError().find("/dev/tarn-no-port-quiet"), std::string::npos);
  EXPECT_FALSE(window.saw("EmulationMsg Cannot open serial port /dev/tarn-no-port-quiet"));

  EXPECT_FALSE(link.TryToOpenSerialPort(""));
  EXPECT_FALSE(link.port().isOpen());
}

}  // namespace
}  // namespace tarn
