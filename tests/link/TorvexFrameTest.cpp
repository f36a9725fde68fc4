#include <gtest/gtest.h>

#include "LinkTestSupport.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(TorvexFrame, GoldenFrames) {
  struct Case {
    const char* what;
    Bytes packet;
    Bytes frame;
  };
  const Case cases[] = {
      {"identify", {0x01, 0x05}, {0xA7, 0x01, 0x05, 0xFA}},
      {"read 16 at 8000",
       {0x05, 0x01, 0x00, 0x80, 0x00, 0x10},
       {0xA7, 0x05, 0x01, 0x00, 0x80, 0x00, 0x10, 0x6A}},
      {"escaped data", {0x02, 0xA6, 0xA7}, {0xA7, 0x02, 0xA6, 0x00, 0xA6, 0x01, 0xB1}},
      {"checksum A7 escaped", {0x01, 0x58}, {0xA7, 0x01, 0x58, 0xA6, 0x01}},
      {"checksum A6 escaped", {0x01, 0x59}, {0xA7, 0x01, 0x59, 0xA6, 0x00}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TorvexLink::BuildFrame(c.packet.data(), c.packet.size()), c.frame) << c.what;
}

TEST(TorvexFrame, RequestsGoWhereTheRoutingSays) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.Torvex_RequestIdentify(8, 0);
  ASSERT_EQ(env.writes.size(), 1u);
  EXPECT_EQ(env.writes[0], (Bytes{0xA7, 0x01, 0x05, 0xFA}));
  EXPECT_TRUE(link.replyTimerRunning());

  env.route = 0;
  link.Torvex_RequestRead(0x8000, 16, 0, 0);
  EXPECT_EQ(env.uart, (Bytes{0xA7, 0x05, 0x01, 0x00, 0x80, 0x00, 0x10, 0x6A}));

  env.route = 1;
  env.open = false;
  link.Torvex_RequestIdentify(8, 0);
  env.route = 2;
  env.open = true;
  link.Torvex_RequestIdentify(8, 0);
  EXPECT_EQ(env.writes.size(), 1u);
  EXPECT_EQ(link.ResendLength, 2u);
}

TEST(TorvexFrame, TextSplitOverFramesRunsOneContinuation) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.Torvex_RequestIdentify(8, 0);
  feed(link, replyFrame({0x85, 'A', 'B'}));
  EXPECT_EQ(env.console, "");
  feed(link, replyFrame({0x85, 'C', 0}));
  EXPECT_EQ(env.console, std::string("ABC\0\r\n", 6));
  // A text reply does not stop the time-out.
  EXPECT_TRUE(link.replyTimerRunning());
}

TEST(TorvexFrame, BadChecksumRunsNothingAndTheTimeOutFails) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.startBlockRead(1, 2);
  Bytes frame = blockReply(1, 2, 0, 0x55);
  frame.back() ^= 1;
  feed(link, frame);
  EXPECT_EQ(link.BulkIndex, 0u);
  link.Torvex_Tick(2999);
  EXPECT_EQ(env.console, "");
  link.Torvex_Tick(1);
  EXPECT_EQ(env.console, "failed");
  EXPECT_FALSE(link.replyTimerRunning());
}

TEST(TorvexFrame, ReceiverStates) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.startBlockRead(1, 2);
  const Bytes frame = blockReply(1, 2, 0, 0x05);
  // A half frame is abandoned at the next frame start.
  feed(link, {0xA7, 0x44, 0x90, 0x01});
  // A6 05 inside a frame stands for 05.
  Bytes escaped = frame;
  escaped.insert(escaped.begin() + 10, 0xA6);
  feed(link, escaped);
  EXPECT_EQ(link.BulkIndex, 1u);
  EXPECT_EQ(link.BulkData[0], 0x05);
  EXPECT_EQ(link.BulkData[63], 0x05);
  EXPECT_EQ(env.lastPacket(), (Bytes{4, 16, 1, 2, 1}));
}

TEST(TorvexFrame, RepliesOnlyFromTheirOwnFrameAndRequest) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.Torvex_RequestRead(0x8000, 2, 8, 0);
  link.Torvex_RequestRead(0x9000, 2, 8, 0);
  // The late reply to the first read changes nothing.
  feed(link, replyFrame({0x81, 0x00, 0x80, 0x00, 2, 0x11, 0x22}));
  EXPECT_EQ(link.ReplyAddress, 0u);
  // A count past the end of the frame changes nothing.
  feed(link, replyFrame({0x81, 0x00, 0x90, 0x00, 16, 0x11, 0x22}));
  EXPECT_EQ(link.ReplyAddress, 0u);
  // A frame too short for its code's fields changes nothing.
  feed(link, replyFrame({0x81, 0x00, 0x90}));
  EXPECT_EQ(link.ReplyAddress, 0u);
  // A reply of another kind changes nothing.
  feed(link, replyFrame({0x82, 0x00, 0x90, 0x00, 2}));
  EXPECT_EQ(link.ReplyAddress, 0u);
  EXPECT_TRUE(link.replyTimerRunning());
  feed(link, replyFrame({0x81, 0x00, 0x90, 0x00, 2, 0x33, 0x44}));
  EXPECT_EQ(link.ReplyAddress, 0x9000u);
  EXPECT_EQ(link.ReplyLength, 2u);
  EXPECT_EQ(link.ReplyData[1], 0x44);
  EXPECT_FALSE(link.replyTimerRunning());
  // A second copy of the reply finds no request waiting.
  link.ReplyAddress = 0;
  feed(link, replyFrame({0x81, 0x00, 0x90, 0x00, 2, 0x33, 0x44}));
  EXPECT_EQ(link.ReplyAddress, 0u);
}

TEST(TorvexFrame, ZeroLengthFrameIsDropped) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.Torvex_RequestIdentify(8, 0);
  feed(link, replyFrame({0x85, 'A', 0}));
  link.Torvex_RequestIdentify(8, 0);
  // The receive buffer still holds the text frame's bytes.
  feed(link, {0xA7, 0x00, 0x00});
  EXPECT_EQ(env.console, std::string("A\0\r\n", 4));
}

TEST(TorvexFrame, ByteLog) {
  RecordingEnvironment env;
  TorvexLink link(env);
  // Unframed bytes are logged whatever "Show Comms Bytes" says; a lone FF is not.
  feed(link, {0xFF, 0x41, 0x42, 0xA7});
  EXPECT_EQ(env.log, std::vector<std::string>{"rxu: 41 42"});

  env.log.clear();
  env.showComms = true;
  link.Torvex_RequestRead(0x8000, 2, 0, 0);
  EXPECT_EQ(env.log, std::vector<std::string>{"txb: A7 05 01 00 80 00 02 78 "});
  env.log.clear();
  feed(link, replyFrame({0x81, 0x00, 0x80, 0x00, 2, 0x33, 0x44}));
  const std::vector<std::string> expected = {"rxb: A7 07 81 00 80 00 02 33 44 7F",
                                             "rx: 81 00 80 00 02 33 ", "..."};
  EXPECT_EQ(env.log, expected);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Noise on the line, with frame starts and escapes mixed in, while requests
// of every kind wait for replies: nothing may be read or written outside the
// buffers (this is the case the sanitizer builds look at).
TEST(TorvexFrame, SurvivesNoiseOnTheLine) {
  RecordingEnvironment env;
  env.showComms = true;
  TorvexLink link(env);
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  const uint8_t codes[] = {0x81, 0x82, 0x83, 0x85, 0x86, 0x87, 0x88, 0x90, 0x91};
  for (int round = 0; round < 2000; ++round) {
    switch (round % 4) {
      case 0:
        link.startBlockRead(1, 2);
        break;
      case 1:
        link.XferStart = link.XferPos = 0x8000;
        link.XferLength = 20;
        link.XferData.assign(20, 0);
        link.Torvex_SaveNextChunk();
        break;
      case 2:
        link.Torvex_Command("t 8000");
        break;
      default:
        link.Torvex_RequestIdentify(8, 0);
        break;
    }
    std::vector<uint8_t> payload = {codes[next() % 9], 0x00, 0x80, 0x00};
    const int extra = next() % 80;
    for (int i = 0; i < extra; ++i) payload.push_back(next());
    std::vector<uint8_t> frame = replyFrame(payload);
    if (next() % 3 == 0) frame[next() % frame.size()] = next();
    feed(link, frame);
    for (int i = next() % 20; i > 0; --i) link.Torvex_ReceiveByte(next() % 4 == 0 ? 0xA6 : next());
    link.Torvex_Tick(next() * 20);
  }
  EXPECT_LE(link.TextReply.size(), 100000u);
}

}  // namespace
}  // namespace tarn
