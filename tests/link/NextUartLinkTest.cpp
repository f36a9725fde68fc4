/*
 * Checks, without a Z80, that host frames can be read from the emulated UART and that transmitted
 * replies reach the console.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"

namespace tarn {
namespace {

TEST(NextUartLink, FramesGoIntoTheRingAndTransmittedBytesReachTheHost) {
  UartEnvironment env;
  env.route = 0;
  TorvexLink link(env);
  NextUart uart;
  NextUartLink route(uart, link);
  env.uartLink = &route;
  link.Torvex_RequestIdentify(8, 0);
  std::vector<uint8_t> received;
  while (uart.Next_UartStatus() & 1) received.push_back(uart.Next_UartData());
  // 01 + 05 + FA is 0x100, so the bytes after A7 sum to zero in eight bits.
  EXPECT_EQ(received, (std::vector<uint8_t>{0xA7, 0x01, 0x05, 0xFA}));

  uart.UARTRouting = 0;
  for (uint8_t b : replyFrame({0x85, 'O', 'K', 0})) uart.Next_UartTransmit(b);
  EXPECT_EQ(env.console, std::string("OK\0\r\n", 5));
}

}  // namespace
}  // namespace tarn
