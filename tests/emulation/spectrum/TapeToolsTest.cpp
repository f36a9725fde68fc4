// The pulse list against an independent reader: tapes of our own writers in
// every mode and tapes of another assembler, pulse by pulse as tape2pulses
// (fuse-emulator-utils) prints them, and a tape converted by tapeconv.
#include <gtest/gtest.h>

#include <sstream>

#include "emulation/spectrum/TapeFile.h"
#include "output/WriterTestSupport.h"
#include "platform/Files.h"

namespace tarn {
namespace {

using Durations = std::vector<uint32_t>;

// Pauses are the periods no single pulse can make.
bool isPause(uint32_t d) {
  return d > 0xFFFF;
}

Durations ourPulses(const std::string& file, bool withPauses) {
  const auto bytes = platform::readWholeFile(file).value_or(std::vector<uint8_t>{});
  std::vector<uint16_t> list;
  std::vector<std::string> msgs;
  TapeParseFile(bytes, list, [&](const std::string& m) { msgs.push_back(m); });
  EXPECT_TRUE(msgs.empty()) << file << ": " << (msgs.empty() ? "" : msgs[0]);
  Durations out;
  TapeWalkPulses(list, [&](uint32_t d, bool pause) {
    if (withPauses || !pause) out.push_back(d);
  });
  return out;
}

// tape2pulses prints "length : level" per period. Its stops of length 0 are
// nothing to us; a TAP file gets a second's pause after each block from it
// and none from us.
Durations theirPulses(const std::string& file, bool withPauses, int* firstLevel = nullptr) {
  std::string out;
  EXPECT_EQ(runCommand("tape2pulses " + file + " -", &out), 0) << out;
  std::istringstream in(out);
  Durations d;
  uint32_t length = 0;
  char colon = 0;
  int level = 0;
  while (in >> length >> colon >> level) {
    if (firstLevel && d.empty()) *firstLevel = level;
    if (length == 0 || (!withPauses && isPause(length))) continue;
    d.push_back(length);
  }
  return d;
}

bool isTzx(const std::string& file) {
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".tzx") == 0;
}

// The first difference, for a readable failure.
std::string firstDifference(const Durations& a, const Durations& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i])
      return "at " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
  return "lengths " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

void expectSamePulses(const std::string& file) {
  const bool tzx = isTzx(file);
  int level = -1;
  const Durations theirs = theirPulses(file, tzx, &level);
  const Durations ours = ourPulses(file, tzx);
  ASSERT_FALSE(ours.empty()) << file;
  EXPECT_TRUE(ours == theirs) << file << " " << firstDifference(ours, theirs);
  EXPECT_EQ(level, 1) << file << ": the first pulse is high";
}

class TapeToolsTest : public WriterFixture {
 protected:
  TFILE_Def tape(TFileKind kind, const std::string& name, uint32_t length, uint32_t mode) {
    TFILE_Def e;
    e.Sort = kind;
    e.FileName = path(name);
    e.UnitName = "tape";
    e.Comment = "hello";
    e.Param1 = 0x8000;
    e.Param2 = length;
    e.Param3 = mode;
    e.Param4 = 0x8000;
    e.Param5 = 0x10001;
    if (mode == 3 || mode == 4) {
      e.BlockCnt = mode == 4 ? 2 : 1;
      e.BlockList[0] = {0x8000, length};
      e.BlockList[1] = {0x9000, 0x40};
      e.Param6 = static_cast<uint32_t>(e.BlockCnt);
    }
    return e;
  }
  bool writeTape(const TFILE_Def& e) {
    OutputContext ctx(*assembly);
    return e.Sort == ftTAP ? WriteTAPFile(ctx, e) : WriteTZXFile(ctx, e);
  }
  bool logHas(const std::string& s) {
    for (const std::string& line : window.model().mDebugMemo.lines())
      if (line.find(s) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TapeToolsTest, OurTapesInEveryModeAgreeWithTape2pulses) {
  TARN_REQUIRE_TOOL("tape2pulses");
  plant(0x8000, 0x120, pattern);
  plant(0x9000, 0x40, pattern);
  int written[5] = {};
  for (uint32_t mode = 0; mode <= 4; ++mode) {
    for (const TFileKind kind : {ftTAP, ftTZX}) {
      if (mode == 4 && kind == ftTAP) continue;  // custom timings need TZX blocks
      const std::string name =
          "m" + std::to_string(mode) + (kind == ftTAP ? std::string(".tap") : std::string(".tzx"));
      const bool ok = writeTape(tape(kind, name, 0x120, mode));
      if (logHas("Tape loaders are not available yet")) continue;
      ASSERT_TRUE(ok) << name;
      SCOPED_TRACE(name);
      expectSamePulses(path(name));
      ++written[mode];
    }
  }
  EXPECT_GT(written[0] + written[2], 0);
  for (uint32_t mode = 0; mode <= 4; ++mode)
    if (written[mode] == 0) ADD_FAILURE() << "mode " << mode << " wrote no tape";
}

TEST_F(TapeToolsTest, AnotherAssemblersTapesAgreeWithTape2pulses) {
  TARN_REQUIRE_TOOL("tape2pulses");
  TARN_REQUIRE_TOOL("pasmo");
  const std::string source = path("p.asm");
  platform::writeWholeFile(source, std::string_view("  org 32768\n  ld a,1\n  ld hl,text\n"
                                                    "  ret\ntext: defb \"hello, tape\",0\n"
                                                    "  defs 300,0xAA\n  end 32768\n"));
  for (const char* flag : {"--tap", "--tapbas"}) {
    const std::string tap = path(std::string("p") + flag + ".tap");
    std::string out;
    ASSERT_EQ(runCommand(std::string("pasmo ") + flag + " " + source + " " + tap, &out), 0) << out;
    SCOPED_TRACE(flag);
    expectSamePulses(tap);
  }
}

// tapeconv puts each TAP block into a TZX standard block: the same pulses,
// with the pauses the TZX blocks carry.
TEST_F(TapeToolsTest, ATapeConvertedToTzxPlaysTheSamePulses) {
  TARN_REQUIRE_TOOL("tapeconv");
  plant(0x8000, 0x120, pattern);
  ASSERT_TRUE(writeTape(tape(ftTAP, "x.tap", 0x120, 2)));
  std::string out;
  ASSERT_EQ(runCommand("tapeconv " + path("x.tap") + " " + path("x.tzx"), &out), 0) << out;
  const Durations tap = ourPulses(path("x.tap"), true);
  const Durations tzx = ourPulses(path("x.tzx"), false);
  ASSERT_FALSE(tap.empty());
  EXPECT_TRUE(tap == tzx) << firstDifference(tap, tzx);
  EXPECT_GT(ourPulses(path("x.tzx"), true).size(), tzx.size());
}

}  // namespace
}  // namespace tarn
