/*
 * Checks how the host prepares the agent program for a load address, streams it to a target that
 * asks for it, and sends assembled code. Expected images are worked out from the stored template
 * and from a second build at another address. Boot requests are fed in as raw bytes, and the test
 * drives the timer itself through Torvex_Tick. For assembled code a SimulatedAgent answers each
 * frame, since its replies are what make the host send the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "LinkTestSupport.h"
#include "link/AgentImages.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

struct TemplateFields {
  uint32_t org, n, end, listOffset, textOffset;
};

// The template opens with five 16-bit words, low byte first, so the image itself starts at byte
// 10.
TemplateFields fields() {
  const auto t = AgentTemplate();
  auto w = [&](int at) { return static_cast<uint32_t>(t[at] | t[at + 1] << 8); };
  return {w(0), w(2), w(4), w(6), w(8)};
}

// The image as it must read at a load address: its digit groups written.
Bytes withDigits(Bytes image, uint32_t address) {
  const TemplateFields f = fields();
  char text[10];
  std::snprintf(text, sizeof text, "%04X", address);
  // Just the four digits are copied, without the closing zero. The second group is 9 further on,
  // past "8000 to $".
  std::copy(text, text + 4, image.begin() + f.textOffset);
  std::snprintf(text, sizeof text, "%04X", address + f.end);
  std::copy(text, text + 4, image.begin() + f.textOffset + 9);
  return image;
}

TEST(TorvexAgent, RelocationGivesTheAgentAssembledAtThatAddress) {
  const TemplateFields f = fields();
  ASSERT_EQ(f.org, 0x8000u);
  const auto t = AgentTemplate();
  // At its own origin of 8000 the image needs no relocation, so only the digits may differ.
  const Bytes original(t.begin() + 10, t.begin() + 10 + f.n);
  RecordingEnvironment env;
  TorvexLink link(env);
  Bytes out;
  ASSERT_TRUE(link.Torvex_BuildAgent(0x8000, out));
  EXPECT_EQ(out, withDigits(original, 0x8000));
  const std::string text(out.begin() + f.textOffset - 1, out.begin() + f.textOffset + 13);
  char expected[20];
  std::snprintf(expected, sizeof expected, "$8000 to $%04X", 0x8000 + f.end);
  EXPECT_EQ(text, expected);

  const auto at9000 = AgentBuiltAt9000();
  ASSERT_TRUE(link.Torvex_BuildAgent(0x9000, out));
  EXPECT_EQ(out, withDigits(Bytes(at9000.begin(), at9000.begin() + f.n), 0x9000));
  // Guards the test itself: if the two builds differed only in their digits, a relocation that did
  // nothing would pass.
  EXPECT_NE(out, withDigits(original, 0x9000));
}

TEST(TorvexAgent, LoadAddressPastTheWorkAreaIsRefused) {
  const TemplateFields f = fields();
  RecordingEnvironment env;
  TorvexLink link(env);
  Bytes out;
  // The highest address allowed is the one where address + end is exactly 0x10000; one more is
  // refused.
  EXPECT_TRUE(link.Torvex_BuildAgent(0x10000 - f.end, out));
  EXPECT_FALSE(link.Torvex_BuildAgent(0x10000 - f.end + 1, out));
  EXPECT_FALSE(link.Torvex_BuildAgent(0xFFFF, out));
  feed(link, {0xA6, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(env.writes.empty());
  EXPECT_EQ(env.console, "Agent cannot load at FFFF: it would pass FFFF\r\n");
}

TEST(TorvexAgent, BootStreamIsPacedAndTheLastRequestRepeated) {
  const TemplateFields f = fields();
  RecordingEnvironment env;
  TorvexLink link(env);
  // Gives the host a last request to repeat; clearing the writes leaves only what the boot causes.
  link.Torvex_RequestIdentify(8, 0);
  env.writes.clear();
  // The stray 41 must not hide the request, A6 FF and then the address, low byte first: 8000.
  feed(link, {0x41, 0xA6, 0xFF, 0x00, 0x80});
  // Four bytes surround the image: A6, FF and the end code before it, the end code again after it.
  ASSERT_EQ(link.BootBuf.size(), f.n + 4);
  const uint8_t endCode = link.BootBuf[2];
  EXPECT_EQ(link.BootBuf[0], 0xA6);
  EXPECT_EQ(link.BootBuf[1], 0xFF);
  EXPECT_EQ(link.BootBuf.back(), endCode);
  // The end code can mark the end only if the image does not contain it.
  EXPECT_EQ(std::count(link.BootBuf.begin() + 3, link.BootBuf.end() - 1, endCode), 0);

  std::vector<std::size_t> sizes;
  for (int tick = 0; tick < 20 && link.bootTimerRunning(); ++tick) link.Torvex_Tick(60);
  for (const Bytes& w : env.writes) sizes.push_back(w.size());
  std::vector<std::size_t> expected;
  // Pieces of at most 250 bytes: a stream of 600 would give 250, 250 and 100.
  for (std::size_t left = f.n + 4; left > 0; left -= std::min<std::size_t>(left, 250))
    expected.push_back(std::min<std::size_t>(left, 250));
  expected.push_back(4);  // the identify frame again
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(env.writes.back(), (Bytes{0xA7, 0x01, 0x05, 0xFA}));
  Bytes joined;
  for (std::size_t i = 0; i + 1 < env.writes.size(); ++i)
    joined.insert(joined.end(), env.writes[i].begin(), env.writes[i].end());
  EXPECT_EQ(joined, link.BootBuf);

  // Emulated: the whole stream at once, and no repeat.
  env.route = 0;
  env.writes.clear();
  feed(link, {0xA6, 0xFF, 0x00, 0xC0});
  EXPECT_EQ(env.uart, link.BootBuf);
  EXPECT_FALSE(link.bootTimerRunning());
}

TEST(TorvexAgent, SendingAssembledCode) {
  MemoryImage image;
  // 300 bytes exceed what a packet's one-byte count can hold, so the block has to be split, and
  // each A7 needs escaping.
  for (uint32_t i = 0; i < 300; ++i)
    image.MemCells[image.MapAddressToCell(0x8000 + i)].Value = 0xA7;
  image.MemCells[image.MapAddressToCell(0x9000)].Value = 0xC9;
  struct Case {
    const char* what;
    // An entry of FFFFFFFF means none. The last block with an entry decides the call, so a later
    // block without one keeps the earlier entry.
    std::vector<std::array<uint32_t, 3>> blocks;  // address, length, entry
    int32_t called;                               // -1 none
  };
  const Case cases[] = {
      {"no blocks", {}, -1},
      {"two entries", {{0x8000, 300, 0x8000}, {0x9000, 1, 0x9000}}, 0x9000},
      {"earlier entry", {{0x8000, 300, 0x8000}, {0x9000, 1, 0xFFFFFFFF}}, 0x8000},
      {"no entry", {{0x9000, 1, 0xFFFFFFFF}}, -1},
  };
  for (const Case& c : cases) {
    RecordingEnvironment env;
    env.image = &image;
    TorvexLink link(env);
    SimulatedAgent agent(link, env);
    link.Torvex_ClearBlocks();
    for (const auto& b : c.blocks) link.Torvex_AddBlock(b[0], b[1], b[2]);
    link.Torvex_SendAssembledCode();
    agent.pump();
    // Command 3 is the call. It has to be the last packet, so that all the code is in place before
    // it runs.
    const bool hasCall = !agent.packets.empty() && agent.packets.back()[1] == 3;
    EXPECT_EQ(hasCall, c.called >= 0) << c.what;
    if (hasCall) {
      const Bytes& call = agent.packets.back();
      EXPECT_EQ(static_cast<int32_t>(call[2] | call[3] << 8), c.called) << c.what;
    }
    for (const auto& b : c.blocks)
      for (uint32_t i = 0; i < b[1]; ++i)
        ASSERT_EQ(agent.memory[b[0] + i], image.MemCells[image.MapAddressToCell(b[0] + i)].Value)
            << c.what;
    if (c.blocks.empty()) {
      EXPECT_TRUE(agent.packets.empty());
    }
  }
}

}  // namespace
}  // namespace tarn
