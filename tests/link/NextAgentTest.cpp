// Our own Z80 agent, relocated, running on the emulated Next and answering
// the link host through the Next's UART.
#include <gtest/gtest.h>

#include <functional>

#include "LinkTestSupport.h"
#include "emulation/next/NextCoreFixture.h"

namespace tarn {
namespace {

// Closes the loop inside one process: the host's frames go through env into the emulated UART, the
// Z80 agent reads them there, and what it transmits comes back to link through route.
class NextAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    env.route = 0;
    env.uartLink = &route;
    rig.window.model().combUARTBehaviour = 0;
    rig.ports.Uart.UARTRouting = 0;
    std::vector<uint8_t> agent;
    ASSERT_TRUE(link.Torvex_BuildAgent(0xA000, agent));
    // The image runs only at the address it was built for, so byte i goes to $A000 + i, through
    // the memory map, and PC starts at the same place.
    for (std::size_t i = 0; i < agent.size(); ++i)
      rig.memory.MemCells[rig.core.Core_MapAddress(static_cast<uint16_t>(0xA000 + i))].Value =
          agent[i];
    rig.regs.PC = 0xA000;
  }
  // Runs the Z80 in short slices, letting the host's clock run along.
  bool runUntil(const std::function<bool()>& done) {
    for (int slice = 0; slice < 4000000 && !done(); ++slice) {
      rig.counters.FrameTStates = 0;
      rig.run(1000);
      if (slice % 1000 == 0) link.Torvex_Tick(1);
    }
    // Asked once more, so that a condition met in the last slice still counts.
    return done();
  }
  uint8_t at(uint16_t address) {
    return rig.memory.MemCells[rig.core.Core_MapAddress(address)].Value;
  }

  // The order matters: each member is built from ones declared above it.
  MemoryImage image;
  NextCoreRig rig{image};
  UartEnvironment env;
  TorvexLink link{env};
  NextUartLink route{rig.ports.Uart, link};
};

TEST_F(NextAgent, AnswersIdentifyModifyDumpCallAndPorts) {
  link.Torvex_Command("?");
  ASSERT_TRUE(runUntil([&] { return env.console.find("(tarn agent)") != std::string::npos; }));
  EXPECT_EQ(env.console.substr(0, 11), "Torvex 1.0 ");
  EXPECT_NE(env.console.find("$A000 to $A"), std::string::npos);
  env.console.clear();

  // Seven bytes: 11, A6, A7, three zeros and 'Q', so the next prompt is at C007. A6 and A7 have
  // special meaning in a frame and test the escaping.
  link.Torvex_Command("m C000 11 A6 A7 [00]3 \"Q\"");
  ASSERT_TRUE(runUntil([&] { return env.console.find("m 00C007") != std::string::npos; }))
      << env.console;
  EXPECT_EQ(at(0xC001), 0xA6);
  EXPECT_EQ(at(0xC002), 0xA7);
  EXPECT_EQ(at(0xC006), 'Q');
  env.console.clear();

  link.Torvex_Command("t C000");
  ASSERT_TRUE(runUntil([&] { return !env.console.empty(); }));
  EXPECT_EQ(env.console.substr(2, 30), "00C000 11 A6 A7 00 00 00 51 00");
  link.Torvex_Key(27);
  env.console.clear();

  // A called routine returns into the agent, which goes on answering.
  link.Torvex_Command("o C100 C9");
  // A stopped reply timer shows that the answer has arrived.
  ASSERT_TRUE(runUntil([&] { return !link.replyTimerRunning(); }));
  link.Torvex_Command("c C100");
  ASSERT_TRUE(runUntil([&] { return !link.replyTimerRunning(); }));
  link.Torvex_Command("u C000 C200 7");
  ASSERT_TRUE(runUntil([&] { return !link.replyTimerRunning(); }));
  EXPECT_EQ(at(0xC206), 'Q');
  link.Torvex_Command("i C201");
  ASSERT_TRUE(runUntil([&] { return !env.console.empty(); }));
  EXPECT_EQ(env.console,
            "\r\x1B"
            "A6\r\n");
  env.console.clear();
  link.Torvex_Command("/ hello");
  ASSERT_TRUE(runUntil([&] { return !env.console.empty(); }));
  // The length is given because the text contains a zero byte, where a plain literal would end.
  EXPECT_EQ(env.console, std::string("hello\0\r\n", 8));
}

}  // namespace
}  // namespace tarn
