/*
 * Follows transfers that need several requests: how they are cut into chunks, sent again, given up
 * or finished. On the real route the tests play the agent, reading the last packet and feeding a
 * reply, which makes the link send its next request. The Xfer fields must be filled before the
 * first chunk is asked for, since the chunk calls take their position, length and data from them.
 * With env.fake set, requests act on env.memory instead, no frame is written, and the follow-up
 * work waits for Torvex_Idle.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LinkTestSupport.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// Index 0 is the length and index 1 the code; the 24-bit address follows, low byte first.
uint32_t packetAddress(const Bytes& packet) {
  return packet[2] | packet[3] << 8 | packet[4] << 16;
}

// Answers each write request the way the agent does, and gives the chunk sizes.
std::vector<uint32_t> runWrite(TorvexLink& link, RecordingEnvironment& env) {
  std::vector<uint32_t> chunks;
  while (true) {
    // Counted before the reply is fed: when the reply brings no new write the transfer is over,
    // and without this check the same last packet would be answered for ever.
    const std::size_t before = env.writes.size();
    const Bytes packet = env.lastPacket();
    // Anything but a write request, or a packet too short to hold the count at index 5, ends the
    // loop.
    if (packet.size() < 6 || packet[1] != 2) break;
    chunks.push_back(packet[5]);
    // The reply repeats the address and count of the request, by which the link matches the two.
    feed(link, replyFrame({0x82, packet[2], packet[3], packet[4], packet[5]}));
    if (env.writes.size() == before) break;
  }
  return chunks;
}

TEST(TorvexTransfer, WriteChunksByEscapedSize) {
  struct Case {
    uint8_t fill;
    std::vector<uint32_t> chunks;
  };
  // A chunk is limited by its size on the line. A7 is escaped to two bytes, so 117 of them fill
  // the room of 234 plain bytes: 117 + 117 + 66 = 300.
  for (const Case& c : {Case{0x00, {234, 66}}, Case{0xA7, {117, 117, 66}}}) {
    RecordingEnvironment env;
    TorvexLink link(env);
    link.XferStart = link.XferPos = 0x8000;
    link.XferLength = 300;
    link.XferData.assign(300, c.fill);
    link.Torvex_WriteNextChunk();
    EXPECT_EQ(runWrite(link, env), c.chunks) << int(c.fill);
    EXPECT_TRUE(link.XferData.empty());
  }
}

TEST(TorvexTransfer, UnansweredWriteIsSentAgainEvery3000ms) {
  RecordingEnvironment env;
  TorvexLink link(env);
  link.XferStart = link.XferPos = 0x8000;
  link.XferLength = 10;
  link.XferData.assign(10, 1);
  link.Torvex_WriteNextChunk();
  link.Torvex_Tick(3000);
  link.Torvex_Tick(3000);
  // The first send and one repeat for each time-out make three; the frames must be equal, so a
  // repeat does not move the position on.
  ASSERT_EQ(env.writes.size(), 3u);
  EXPECT_EQ(env.writes[0], env.writes[2]);
}

class TorvexSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the file name, which keeps the cases from sharing a file.
    path_ = std::filesystem::temp_directory_path() /
            ("tarn-link-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A file left from an earlier run would break the checks that none exists yet.
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }
  void start(uint32_t length) {
    link.XferStart = link.XferPos = 0x8000;
    link.XferLength = length;
    link.XferFileName = path_.string();
    // The buffer gets its full length before the request, so that replies have room to land in.
    link.XferData.assign(length, 0);
    link.Torvex_SaveNextChunk();
  }
  RecordingEnvironment env;
  TorvexLink link{env};
  std::filesystem::path path_;
};

TEST_F(TorvexSave, ReadsInChunksAndWritesTheFileAfterTheLastReply) {
  start(250);
  std::vector<uint32_t> chunks;
  for (int i = 0; i < 3; ++i) {
    // Checked before each of the three replies, so the file may appear after the last one and no
    // sooner.
    EXPECT_FALSE(std::filesystem::exists(path_));
    const Bytes packet = env.lastPacket();
    const uint32_t address = packetAddress(packet);
    chunks.push_back(packet[5]);
    Bytes reply = {0x81, packet[2], packet[3], packet[4], packet[5]};
    // Each byte is the low byte of its address. The second chunk starts at 0x806E, so it begins
    // with 110, and file byte k must equal k modulo 256.
    for (uint32_t k = 0; k < packet[5]; ++k) reply.push_back(static_cast<uint8_t>(address + k));
    feed(link, replyFrame(reply));
  }
  EXPECT_EQ(chunks, (std::vector<uint32_t>{110, 110, 30}));
  std::ifstream file(path_, std::ios::binary);
  const Bytes saved{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(saved.size(), 250u);
  for (uint32_t k = 0; k < 250; ++k) ASSERT_EQ(saved[k], static_cast<uint8_t>(k));
}

TEST_F(TorvexSave, TimeOutOrOversizedReplyFailsWithoutAFile) {
  start(250);
  // Unlike a write, a read that times out is not repeated: it ends the save.
  link.Torvex_Tick(3000);
  EXPECT_EQ(env.console, "failed");
  EXPECT_FALSE(std::filesystem::exists(path_));

  env.console.clear();
  start(20);
  // The right address, but more bytes than the transfer has room for.
  Bytes reply = {0x81, 0x00, 0x80, 0x00, 100};
  // Five header bytes and 100 data bytes agree with the count in the reply, so the frame itself is
  // in order and just the room for 20 bytes is exceeded.
  reply.resize(105, 0x77);
  feed(link, replyFrame(reply));
  EXPECT_EQ(env.console, "failed");
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST(TorvexBlocks, ReadLoopStopsOnAnotherIndex) {
  RecordingEnvironment env;
  TorvexLink link(env);
  // The packet takes the low byte of each number: 0x101 goes out as 1 and 0x202 as 2.
  link.startBlockRead(0x101, 0x202);
  EXPECT_EQ(env.lastPacket(), (Bytes{4, 16, 1, 2, 0}));
  feed(link, blockReply(1, 2, 0, 0x11));
  EXPECT_EQ(env.lastPacket(), (Bytes{4, 16, 1, 2, 1}));
  link.BulkIndex = 2;  // the agent answers for block 1 while block 2 is asked
  feed(link, blockReply(1, 2, 1, 0x11));
  EXPECT_EQ(link.BulkIndex, 2u);
}

TEST(TorvexFake, RequestsActOnTheEmulatedMachineAtIdleTime) {
  RecordingEnvironment env;
  env.fake = true;
  TorvexLink link(env);
  // The 16 bytes run over the top of the 64 KB: i = 8 falls on address 0 and holds 9.
  for (int i = 0; i < 16; ++i) env.memory[(0xFFF8 + i) & 0xFFFF] = static_cast<uint8_t>(i + 1);
  link.Torvex_RequestRead(0xFFF8, 16, 8, 0);
  EXPECT_EQ(link.ReplyData[8], 9);  // from address 0
  EXPECT_EQ(link.ReplyData[15], 16);
  // Set after the request has returned and still printed, so the text is read when the idle call
  // runs, not when the request is made.
  link.TextReply = "x";
  EXPECT_EQ(env.console, "");  // nothing until the link page is idle
  link.Torvex_Idle();
  EXPECT_EQ(env.console, "x\r\n");

  // The program counter keeps 16 bits, so 0x12345 becomes 0x2345.
  link.Torvex_RequestCall(0x12345, 0, 0);
  EXPECT_EQ(env.pc, 0x2345);
  const uint8_t bytes[] = {9, 8};
  link.Torvex_RequestWrite(0x4000, 2, bytes, 0, 0);
  EXPECT_EQ(env.memory[0x4001], 8);
  link.Torvex_RequestIdentify(8, 0);
  link.Torvex_Idle();
  EXPECT_EQ(env.console, "x\r\nEMULATED Torvex\r\n\x1B\r\n");
  EXPECT_TRUE(env.writes.empty());
}

TEST(TorvexFake, BlockLoopsRunToTheEnd) {
  RecordingEnvironment env;
  env.fake = true;
  TorvexLink link(env);
  for (bool write : {false, true}) {
    if (write)
      link.startBlockWrite(1, 2, 0x5A);
    else
      link.startBlockRead(1, 2);
    // A block loop has 64 steps; the limit of 70 makes one that never finishes fail instead of
    // hanging the test.
    for (int i = 0; i < 70 && link.PendingIdleCont != 0; ++i) link.Torvex_Idle();
    EXPECT_EQ(link.BulkIndex, 64u) << write;
    EXPECT_TRUE(link.BulkData.empty());
  }
  EXPECT_EQ(env.console, "");
}

}  // namespace
}  // namespace tarn
