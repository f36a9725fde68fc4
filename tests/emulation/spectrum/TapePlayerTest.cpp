// The tape player: files into the pulse list, the list played as the EAR
// level against the T-state count, and the faults of broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "emulation/spectrum/TapeFile.h"
#include "emulation/spectrum/TapeTestSupport.h"

namespace tarn {
namespace {

const Bytes kHeader = tapeBlock(0x00, Bytes(17, 0x41));
const Bytes kData = tapeBlock(0xFF, {0x12, 0x34, 0xF0});
// A TAP file of the two (a file of fewer than 8 bytes is an empty tape).
const Bytes kTap = cat({tapEntry(kHeader), tapEntry(kData)});

std::vector<uint16_t> parse(const Bytes& file, std::vector<std::string>* msgs = nullptr,
                            std::size_t limit = kTapePulseLimit) {
  std::vector<uint16_t> p;
  TapeParseFile(
      file, p,
      [&](const std::string& m) {
        if (msgs) msgs->push_back(m);
      },
      limit);
  return p;
}

// --- Files into pulses --------------------------------------------------------

TEST(TapeFile, TapBlocksFollowEachOtherWithoutAPause) {
  const auto p = parse(cat({tapEntry(kHeader), tapEntry(kData)}));
  std::vector<uint16_t> expect = standardPulses(kHeader);
  const auto data = standardPulses(kData);
  expect.insert(expect.end(), data.begin(), data.end());
  EXPECT_EQ(p, withEnd(expect));
  EXPECT_EQ(std::count(p.begin(), p.begin() + 8063, 2168), 8063);
  EXPECT_EQ(p[8063], 667);
  EXPECT_EQ(p[expect.size() - data.size() + 3222], 2168);
  EXPECT_EQ(p[expect.size() - data.size() + 3223], 667);
}

TEST(TapeFile, TzxBlocksTheirTimingsAndPauses) {
  Bytes turbo{0x11};
  for (uint16_t v : {1000, 400, 500, 300, 600, 3}) put16(turbo, v);
  turbo.push_back(3);  // used bits of the last byte
  put16(turbo, 7);     // pause
  put24(turbo, 2);
  turbo.insert(turbo.end(), {0x80, 0xE0});
  Bytes tone{0x12};
  put16(tone, 99);
  put16(tone, 2);
  Bytes seq{0x13, 3};
  for (uint16_t v : {5, 0, 6}) put16(seq, v);
  Bytes pure{0x14};
  put16(pure, 200);
  put16(pure, 100);
  pure.push_back(0);  // no bit of the last byte
  put16(pure, 0);
  put24(pure, 2);
  pure.insert(pure.end(), {0x01, 0xFF});
  const Bytes pause0{0x20, 0, 0}, pause2{0x20, 2, 0};
  const Bytes group{0x21, 2, 'a', 'b', 0x22};
  const Bytes text{0x30, 1, 'x', 0x31, 5, 1, 'y'};
  Bytes archive{0x32};
  put16(archive, 5);
  archive.insert(archive.end(), {2, 0, 1, 'z', 0xFF, 0});
  const Bytes hardware{0x33, 1, 0, 1, 2};
  const Bytes level{0x2B, 1, 0, 0, 0, 1};
  const Bytes glue{0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  const auto p = parse(cat({tzxHeader(), turbo, tone, seq, pure, pause0, pause2, group, text,
                            archive, hardware, level, glue}));
  std::vector<uint16_t> expect(3, 1000);
  expect.insert(expect.end(), {400, 500});
  for (int bit = 7; bit >= 0; --bit) expect.insert(expect.end(), 2, bit == 7 ? 600 : 300);
  expect.insert(expect.end(), {600, 600, 600, 600, 600, 600});  // top 3 bits of 0xE0
  expect.insert(expect.end(), {0, 1, 7, 99, 99, 5, 6});
  for (int bit = 7; bit >= 0; --bit) expect.insert(expect.end(), 2, bit == 0 ? 100 : 200);
  expect.insert(expect.end(), {0, 1, 2});
  EXPECT_EQ(p, withEnd(expect));
}

// Blocks that end the tape or that the player steps over.
TEST(TapeFile, FlowBlocks) {
  const Bytes a = tzxStandard(kData, 0);
  const Bytes b = tzxStandard(kHeader, 0);
  const auto pa = standardPulses(kData);
  auto pab = pa;
  const auto pb = standardPulses(kHeader);
  pab.insert(pab.end(), pb.begin(), pb.end());
  struct Case {
    const char* what;
    Bytes middle;
    bool bothPlay;
  } cases[] = {
      {"stop in 48K mode", {0x2A, 0, 0, 0, 0}, true},
      {"custom info", cat({{0x35}, Bytes(10, 'I'), {4, 0, 0, 0, 1, 2, 3, 4}}), true},
      {"jump", {0x23, 2, 0}, false},
      {"loop start", {0x24, 2, 0}, false},
      {"loop end", {0x25}, false},
      {"call", {0x26, 1, 0, 1, 0}, false},
      {"return", {0x27}, false},
      {"select", {0x28, 3, 0, 1, 0, 0}, false},
      {"level other than 1 byte", {0x2B, 2, 0, 0, 0, 1, 1}, false},
      {"glue without its signature", {0x5A, 'Y', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> msgs;
    EXPECT_EQ(parse(cat({tzxHeader(), a, c.middle, b}), &msgs), withEnd(c.bothPlay ? pab : pa))
        << c.what;
    EXPECT_TRUE(msgs.empty()) << c.what;
  }
}

// A block the player does not play is stepped over by its length, with one
// message naming it, and the next block plays.
TEST(TapeFile, UnplayedBlocksAreSkippedByTheirLength) {
  Bytes direct{0x15, 79, 0, 0, 0, 8};
  put24(direct, 3);
  direct.insert(direct.end(), {0x10, 0x10, 0x10});
  Bytes csw{0x18};
  put32(csw, 6);
  csw.insert(csw.end(), 6, 0x10);
  Bytes general{0x19};
  put32(general, 0);
  const Bytes emulation{0x34, 1, 2, 3, 4, 5, 6, 7, 8};
  Bytes snapshot{0x40, 0};
  put24(snapshot, 2);
  snapshot.insert(snapshot.end(), {0x10, 0x10});
  Bytes future{0x7E};
  put32(future, 1);
  future.push_back(0x10);
  const Bytes next = tzxStandard(kData, 0);
  for (const Bytes& block : {direct, csw, general, emulation, snapshot, future}) {
    std::vector<std::string> msgs;
    const auto p = parse(cat({tzxHeader(), block, block, next}), &msgs);
    char id[8];
    std::snprintf(id, sizeof id, "0x%02X", block[0]);
    EXPECT_EQ(p, withEnd(standardPulses(kData))) << id;
    ASSERT_EQ(msgs.size(), 1u) << id;
    EXPECT_EQ(msgs[0], std::string("Tape: TZX block ID ") + id + " is not played; skipped");
  }
}

TEST(TapeFile, FaultsEndOrSkipWithAMessage) {
  const Bytes whole = tzxStandard(kData, 100);
  Bytes cut = tzxStandard(kHeader, 0);
  cut.pop_back();
  Bytes huge{0x18};
  put32(huge, 0xFFFFFFF0);
  Bytes hugeInfo = cat({{0x35}, Bytes(10, 'I')});
  put32(hugeInfo, 0xFFFFFFFF);
  struct Case {
    const char* what;
    Bytes file;
    std::vector<uint16_t> pulses;
    std::string message;
  } cases[] = {
      {"TZX data past the end",
       cat({tzxHeader(), whole, cut}),
       {},
       "Tape: the block at byte 20 runs past the end of the file; the tape ends there"},
      {"TZX header cut short",
       {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1},
       {},
       "Tape: the block at byte 0 runs past the end of the file; the tape ends there"},
      {"32-bit length past the end",
       cat({tzxHeader(), huge}),
       {},
       "Tape: the block at byte 10 runs past the end of the file; the tape ends there"},
      {"custom info past the end",
       cat({tzxHeader(), hugeInfo}),
       {},
       "Tape: the block at byte 10 runs past the end of the file; the tape ends there"},
      {"TAP block past the end", cat({tapEntry(kData), {0x20, 0x00, 0xFF}}), standardPulses(kData),
       "Tape: the block at byte 7 runs past the end of the file; the tape ends there"},
      {"TAP block of length 0", cat({{0, 0}, tapEntry(kData)}), standardPulses(kData),
       "Tape: the TAP block of length 0 at byte 0 is skipped"},
      {"TAP block of length 1", cat({{1, 0, 0xFF}, tapEntry(kData)}), standardPulses(kData),
       "Tape: the TAP block of length 1 at byte 0 is skipped"},
  };
  cases[0].pulses = standardPulses(kData);
  cases[0].pulses.insert(cases[0].pulses.end(), {0, 1, 100});
  for (const Case& c : cases) {
    std::vector<std::string> msgs;
    EXPECT_EQ(parse(c.file, &msgs), withEnd(c.pulses)) << c.what;
    // An unplayed block that runs past the end says both.
    ASSERT_FALSE(msgs.empty()) << c.what;
    EXPECT_LE(msgs.size(), 2u) << c.what;
    EXPECT_EQ(msgs.back(), c.message) << c.what;
  }
  // Fewer than 8 bytes (even a whole TAP block), or a lone byte of a TAP length, make an empty
  // tape.
  for (const Bytes& tiny :
       {Bytes{}, Bytes{'Z', 'X'}, tapEntry(kData), Bytes{5, 0, 0xFF, 1, 2, 3, 4, 9}}) {
    std::vector<std::string> msgs;
    const auto p = parse(tiny, &msgs);
    EXPECT_EQ(p.size() >= 2 ? std::vector<uint16_t>(p.end() - 2, p.end()) : p,
              (std::vector<uint16_t>{0, 0}));
    EXPECT_TRUE(msgs.empty());
  }
}

// A tape that needs more entries than the list may hold ends at the limit
// with a message; a pause marker is never cut in two.
TEST(TapeFile, TheListStopsAtItsLimit) {
  Bytes tones = tzxHeader();
  for (int i = 0; i < 4; ++i) {
    tones.insert(tones.end(), {0x12});
    put16(tones, 1000);
    put16(tones, 400);
    tones.insert(tones.end(), {0x20, 5, 0});
  }
  // Tones of 400 entries, each followed by a pause marker: 403, 806, 1209.
  const std::pair<std::size_t, std::size_t> limits[] = {
      {1000, 1000}, {1207, 1206}, {1208, 1206}, {1209, 1209}};
  for (const auto& [limit, body] : limits) {
    std::vector<std::string> msgs;
    const auto p = parse(tones, &msgs, limit);
    ASSERT_EQ(p.size(), body + 2) << limit;
    EXPECT_EQ(std::vector<uint16_t>(p.end() - 2, p.end()), (std::vector<uint16_t>{0, 0}));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0],
              "Tape: the tape needs more than " + std::to_string(limit) + " pulses; it ends there");
  }
}

// --- Playing -------------------------------------------------------------------

class TapePlayerTest : public TapeFixture {};

TEST_F(TapePlayerTest, PulsesAndPausesAsLevelPeriods) {
  load("p.tzx", cat({tzxHeader(), tzxStandard(kData, 1000)}));
  const auto pulses = standardPulses(kData);
  const auto got = play(pulses.size() + 2);
  for (std::size_t i = 0; i < pulses.size(); ++i) ASSERT_EQ(got[i], pulses[i]) << i;
  EXPECT_EQ(got[pulses.size()], 3'500'000u);  // the pause after the block
  EXPECT_EQ(got[pulses.size() + 1], 65536u);  // then the end, flipping on
  EXPECT_TRUE(window.events.empty());
}

TEST_F(TapePlayerTest, SpeedClockAndWow) {
  load("p.tap", kTap);
  struct Case {
    int speed;
    uint32_t clock;
    uint64_t pilot, sync1;
  } cases[] = {
      {1000, kTapeClock48K, 2168, 667},   {2000, kTapeClock48K, 1084, 333},
      {10, kTapeClock48K, 216800, 66700}, {1000, kTapeClock128K, 2197, 675},
      {2000, kTapeClock128K, 1098, 337},
  };
  for (const Case& c : cases) {
    tape.settings().sbTapeSpeedError = c.speed;
    tape.Tape_ApplySettings();
    tape.setMachineClock(c.clock);
    tape.Tape_Rewind();
    const auto got = play(8064);
    EXPECT_EQ(got[0], c.pilot) << c.speed << " " << c.clock;
    EXPECT_EQ(got[8063], c.sync1) << c.speed << " " << c.clock;
  }

  // Wow and flutter: the phase runs on with every period played.
  tape.setMachineClock(kTapeClock48K);
  tape.settings() = {};
  tape.settings().sbTapeWowAndFlutterAmplitude = 500;
  tape.settings().sbTapeWowAndFlutterFrequency = 100;  // 10 Hz: 350,000 T-states
  tape.Tape_ApplySettings();
  EXPECT_EQ(tape.TapeWowPeriod, 350'000u);
  tape.Tape_Rewind();
  const auto got = play(200);
  uint64_t phase = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double s = std::sin(2.0 * static_cast<double>(phase % 350'000) * 3.1415926 / 350'000);
    const auto want = static_cast<uint64_t>(2168 + std::nearbyint(2168.0 * s * 500.0 / 1000.0));
    ASSERT_EQ(got[i], want) << i;
    phase += want;
  }
  EXPECT_EQ(got[0], 2168u);
  EXPECT_NE(got[50], 2168u);
  // A frequency of 0 switches the effect off.
  tape.settings().sbTapeWowAndFlutterFrequency = 0;
  tape.Tape_ApplySettings();
  EXPECT_EQ(tape.TapeWowPeriod, 0u);
}

TEST_F(TapePlayerTest, PlayPauseRewindAndAutoStart) {
  load("p.tap", kTap);
  EXPECT_FALSE(tape.state().Playing);
  // A stopped tape keeps its level however far time runs.
  regs.TotalTStates = 1'000'000;
  EXPECT_FALSE(tape.Tape_EarBit());

  // The loader's hook starts a stopped tape from its start...
  tape.Tape_AutoStart();
  EXPECT_TRUE(tape.state().Playing);
  EXPECT_TRUE(tape.Tape_EarBit());  // the first edge comes at once
  EXPECT_EQ(tape.TapeNextEdge, 1'000'000u + 2168);
  regs.TotalTStates += 2168 * 10 + 5;
  EXPECT_TRUE(tape.Tape_EarBit());  // 11 edges: high again
  EXPECT_EQ(tape.TapePulseIndex, 11u);
  // ... and leaves a playing one alone.
  tape.Tape_AutoStart();
  EXPECT_EQ(tape.TapePulseIndex, 11u);

  // Pause, and Pause again later: the tape resumes with an edge at the
  // moment of the second Pause, not at once catching up.
  tape.Tape_Pause();
  EXPECT_FALSE(tape.state().Playing);
  regs.TotalTStates += 500'000;
  EXPECT_TRUE(tape.Tape_EarBit());
  EXPECT_EQ(tape.TapePulseIndex, 11u);
  tape.Tape_Pause();
  EXPECT_TRUE(tape.state().Playing);
  EXPECT_EQ(tape.TapeNextEdge, regs.TotalTStates);
  EXPECT_FALSE(tape.Tape_EarBit());
  EXPECT_EQ(tape.TapePulseIndex, 12u);
  EXPECT_EQ(tape.TapeNextEdge, regs.TotalTStates + 2168);

  // Rewind: from the start, low, playing.
  tape.Tape_Rewind();
  EXPECT_EQ(tape.TapePulseIndex, 0u);
  EXPECT_TRUE(tape.Tape_EarBit());
  EXPECT_EQ(tape.TapePulseIndex, 1u);

  // A new load stops the tape and puts it back to its start.
  load("p.tap", kTap);
  EXPECT_FALSE(tape.state().Playing);
  EXPECT_EQ(tape.state().EarLevel, 0);
  EXPECT_EQ(tape.TapePulseIndex, 0u);
}

TEST_F(TapePlayerTest, FilesFoundAndNotFound) {
  // Missing: an empty tape, no message.
  load(path("nothing.tzx"));
  EXPECT_EQ(tape.TapePulses(), (std::vector<uint16_t>{0, 0}));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(play(2), (std::vector<uint64_t>{65536, 65536}));

  // A bare name is found beside the main source.
  write("beside.tap", kTap);
  write("main.asm", {});
  window.setMainSource(path("main.asm"), {});
  load("beside.tap");
  EXPECT_EQ(tape.TapePulses(), parse(kTap));
  EXPECT_EQ(tape.summary().Format, TapeFormat::Tap);
}

// Files of garbage, cut and oversized: messages, never a read or a write
// outside the file's bytes and the list (the sanitizer runs watch that).
TEST_F(TapePlayerTest, GarbageAndOversizedFiles) {
  std::mt19937 random(15);
  Bytes garbage(10'000'000);
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
  load("garbage.tap", garbage);
  const auto& p = tape.TapePulses();
  ASSERT_GE(p.size(), 2u);
  EXPECT_LE(p.size(), kTapePulseLimit + 2);
  EXPECT_EQ(std::vector<uint16_t>(p.end() - 2, p.end()), (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(tape.summary().FileBytes, kTapeFileMax);
  EXPECT_FALSE(tape.summary().bComplete);
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages()[0].find("is longer than 2000001 bytes; only its start is read"),
            std::string::npos);

  // The same as TZX blocks: every kind of ID with random contents.
  Bytes tzx = tzxHeader();
  tzx.insert(tzx.end(), garbage.begin(), garbage.begin() + 1'000'000);
  load("garbage.tzx", tzx);
  EXPECT_EQ(std::vector<uint16_t>(tape.TapePulses().end() - 2, tape.TapePulses().end()),
            (std::vector<uint16_t>{0, 0}));
  // Every cut of a good tape.
  const Bytes good = cat({tzxHeader(), tzxStandard(kHeader, 10), tzxStandard(kData, 0)});
  for (std::size_t n = 0; n < good.size(); n += 3) {
    load("cut.tzx", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    const auto& q = tape.TapePulses();
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q[q.size() - 1], 0);
    EXPECT_EQ(q[q.size() - 2], 0);
  }
  play(100);
}

}  // namespace
}  // namespace tarn
