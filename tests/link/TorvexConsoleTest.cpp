/*
 * Types commands and keys into the link's console and checks the text shown, the packets that
 * reach a simulated agent and the agent's memory. After each command or key the agent is pumped,
 * so its replies are in before the next check. Reading the console through take() also empties it,
 * so an expectation covers just the text since the last take(). Within a test the order of
 * commands matters, because an m or t without arguments goes on from the address an earlier one
 * left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LinkTestSupport.h"
#include "common/TempFolder.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

class TorvexConsole : public ::testing::Test {
 protected:
  void run(const std::string& line) {
    link.Torvex_Command(line);
    agent.pump();
  }
  void key(int k) {
    link.Torvex_Key(k);
    agent.pump();
  }
  std::string take() {
    std::string text = env.console;
    env.console.clear();
    return text;
  }
  // Members are built in the order they are declared: link needs env, and agent needs both, so env
  // has to stay first.
  RecordingEnvironment env;
  TorvexLink link{env};
  SimulatedAgent agent{link, env};
};

TEST_F(TorvexConsole, DumpPaging) {
  // Offset i holds 0x30 + i cut to a byte, so a dumped value tells its own offset: 0x32 stands at
  // 8002.
  for (int i = 0; i < 256; ++i) agent.memory[0x8000 + i] = static_cast<uint8_t>(0x30 + i);
  agent.memory[0x8000] = 0x3E;
  agent.memory[0x8001] = 0x01;
  run("t 8000");
  // The literal is split after \x1B because a hex escape takes in all hex digits that follow, and
  // would swallow the address.
  EXPECT_EQ(take(),
            "\r\x1B"
            "008000 3E 01 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F  ; >.23456789:;<=>?");
  EXPECT_EQ(link.KeyMode, 1);
  key(2);
  EXPECT_EQ(take().substr(0, 9),
            "\x02\r\x1B"
            "008010");
  // Nine rows on from 008010 is 0080A0, and each new row starts with one \x02.
  key(6);
  const std::string page = take();
  EXPECT_EQ(std::count(page.begin(), page.end(), '\x02'), 9);
  EXPECT_NE(page.find("0080A0 "), std::string::npos);
  key(27);
  EXPECT_EQ(take(), "\n\x1B");
  EXPECT_EQ(link.KeyMode, 0);
  // t alone starts again where the last t did.
  run("t");
  EXPECT_NE(take().find("008000 "), std::string::npos);
}

TEST_F(TorvexConsole, ArgumentsAreHexadecimalByDefault) {
  struct Case {
    const char* line;
    uint32_t address;
  };
  // Plain digits are hexadecimal, $ makes them decimal ($100 is 0x64), and a sum is worked out
  // before the request is sent.
  for (const Case& c : {Case{"t 100", 0x100}, Case{"t $100", 0x64}, Case{"T 8000+10", 0x8010}}) {
    run(c.line);
    const Bytes packet = agent.packets.back();
    EXPECT_EQ(packet[2] | packet[3] << 8, c.address) << c.line;
  }
}

TEST_F(TorvexConsole, ModifyLines) {
  agent.memory[0x8008] = 0x99;
  // Eight bytes land in 8000 to 8007 but take seven writes, since the quoted text goes out as one.
  // The closing read shows 8008.
  run("m 8000 01 02 [FF]3 \"AB\" 5");
  EXPECT_EQ(Bytes(agent.memory.begin() + 0x8000, agent.memory.begin() + 0x8008),
            (Bytes{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x41, 0x42, 0x05}));
  EXPECT_EQ(take(), "\r\x1Bm 008008 99");
  EXPECT_EQ(agent.packets.size(), 8u);  // seven writes and the read

  struct Case {
    const char* line;
    std::string shown;
    std::size_t requests;
  };
  // The cases share one memory, so their order counts. In the nested case a count of 0 or 1 still
  // writes once and [[3]2]2 writes four times: six writes and a read make 7 requests, and the 42
  // at 8006 is the B left by the first command.
  const Case cases[] = {
      {"m 8000 01 .", "", 1},
      {"m 8000 01 ]", "MODIFY ERROR! missing repeat count\r\n", 1},
      {"m 8000 01 ]3", "MODIFY ERROR! wanted data and had unexpected Char {]}\r\n", 1},
      {"m 8000 01 , 02", "MODIFY ERROR! wanted data and had unexpected Char {,}\r\n", 1},
      {"m 8000 [1]0 [2]1 [[3]2]2", "\r\x1Bm 008006 42", 7},
      {"m 9000 m 8000 07", "\r\x1Bm 008001 02", 2},
  };
  for (const Case& c : cases) {
    agent.packets.clear();
    run(c.line);
    EXPECT_EQ(take(), c.shown) << c.line;
    EXPECT_EQ(agent.packets.size(), c.requests) << c.line;
  }
  EXPECT_EQ(agent.memory[0x8000], 0x07);
  EXPECT_EQ(agent.memory[0x8001], 0x02);
  EXPECT_EQ(agent.memory[0x8005], 0x03);

  // Enter alone shows the byte at the address used last.
  run("m");
  EXPECT_EQ(take(), "\r\x1Bm 008001 02");
}

TEST_F(TorvexConsole, ModifyNestingDeeperThanTheTableIsAnError) {
  std::string line = "m 8000 ";
  // One bracket more than the table has levels; the error comes before the data digit is reached,
  // so no write goes out.
  for (int i = 0; i < TorvexLink::kModifyLevels + 1; ++i) line += "[";
  line += "1";
  run(line);
  EXPECT_EQ(take(), "MODIFY ERROR! wanted data and had unexpected Char {[}\r\n");
  EXPECT_TRUE(agent.packets.empty());
}

TEST_F(TorvexConsole, CommandsAndTheirMessages) {
  agent.ports[0xFE] = 0xBF;
  run("r FE");
  EXPECT_EQ(agent.packets.back(), (Bytes{4, 6, 0xFE, 0x00, 0x01}));
  EXPECT_EQ(take(),
            "\r\x1B"
            "BF\r\n");

  struct Case {
    const char* line;
    const char* shown;
  };
  // fR is refused while FR appears among the accepted requests below: mixed case does not name the
  // command.
  const Case cases[] = {
      {"b 3", "Invalid option, expected [0,1,2]\r\n"},
      {"fR 1 2", "Unknown command - not t,m,d,c,e,b,x,i,o,u,l,?,/,r,w,<,>,fr,fw,z\r\n"},
      {"c", "Invalid address\r\n"},
      {"o 10", "Invalid data\r\n"},
      {"x", "Invalid options\r\n"},
      {"< 8000 0 file", "Invalid length\r\n"},
      {"> 8000 1000001 file", "Invalid length\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    agent.packets.clear();
    run(c.line);
    EXPECT_EQ(take(), c.shown) << c.line;
  }
  run("?");
  // The length 11 is given because the text holds a zero byte, at which a plain literal would end.
  EXPECT_EQ(take(), std::string("AGENT\r\n\x1B\0\r\n", 11));
  EXPECT_TRUE(link.XferData.empty());

  // The first byte of a packet counts the bytes after it, and text arguments end in a zero byte.
  const struct {
    const char* line;
    Bytes packet;
  } requests[] = {
      {"FR 1 2", {4, 16, 1, 2, 0}},
      {"b", {5, 7, 0x02, 0x00, 0x01, 1}},
      {"b 0", {4, 3, 0, 0, 0}},
      {"w 102 33", {5, 7, 0x02, 0x00, 0x01, 0x33}},
      {"u 8000 9000 10", {10, 8, 0, 0x80, 0, 0, 0x90, 0, 0x10, 0, 0}},
      {"/  hi", {4, 10, 'h', 'i', 0}},
      {"z 41 text", {7, 18, 0x41, 't', 'e', 'x', 't', 0}},
  };
  for (const auto& r : requests) {
    run(r.line);
    EXPECT_EQ(agent.packets.back(), r.packet) << r.line;
  }
  run("e");
  EXPECT_TRUE(env.sourceShown);
}

TEST_F(TorvexConsole, DisassemblyPaging) {
  // 3E 01 is one two-byte instruction, so stepping a line must go to 8002 and not 8001.
  const Bytes code = {0x3E, 0x01, 0xC9};
  std::copy(code.begin(), code.end(), agent.memory.begin() + 0x8000);
  run("d 8000");
  const std::string first = take();
  EXPECT_EQ(first.substr(0, 9),
            "\r\x1B"
            "008000 ");
  EXPECT_NE(first.find("LD"), std::string::npos);
  key(13);
  EXPECT_EQ(take().substr(0, 10),
            "\x02\r\x1B"
            "008002 ");
  key(1);
  EXPECT_EQ(link.KeyMode, 0);
}

TEST_F(TorvexConsole, SaveAndLoadFilesRoundTrip) {
  const TempFolder folder("tarn-link-console");
  const std::filesystem::path path = folder.path("roundtrip.bin");
  // i * 7 alone repeats after 256 bytes; adding i >> 8 makes offset 0x100 hold 1 where offset 0
  // holds 0, so a chunk misplaced by a page is noticed.
  for (int i = 0; i < 0x300; ++i) agent.memory[0x4000 + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  // A6 and A7 are the escape and start bytes of a frame, so both directions have to escape them.
  agent.memory[0x4010] = 0xA6;
  agent.memory[0x4011] = 0xA7;
  run("> 4000 300 " + path.string());
  std::ifstream file(path, std::ios::binary);
  const Bytes saved{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(saved, Bytes(agent.memory.begin() + 0x4000, agent.memory.begin() + 0x4300));

  // Loading to another address keeps the bytes still at 4000 from passing for loaded ones.
  run("< C000 300 " + path.string());
  EXPECT_EQ(Bytes(agent.memory.begin() + 0xC000, agent.memory.begin() + 0xC300), saved);
}

}  // namespace
}  // namespace tarn
