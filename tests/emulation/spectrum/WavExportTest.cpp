// The WAV export of a tape: the file layout, the timing of the samples, the
// dirty variant's noise, and the file read back by sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "emulation/spectrum/TapeFile.h"
#include "emulation/spectrum/TapeTestSupport.h"
#include "emulation/spectrum/WavExport.h"
#include "output/WriterTestSupport.h"
#include "platform/Files.h"

namespace tarn {
namespace {

uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class WavExportTest : public TapeFixture {
 protected:
  Bytes exportList(const std::vector<uint16_t>& pulses, bool dirty, WavExportSettings s = {}) {
    std::string error;
    EXPECT_TRUE(WavExportTape(pulses, s, path("out.wav"), dirty, error)) << error;
    return platform::readWholeFile(path("out.wav")).value_or(Bytes{});
  }
  Bytes exportTape(bool dirty, const std::string& name = "out.wav") {
    EXPECT_TRUE(tape.Tape_ExportWav(path(name), dirty));
    return platform::readWholeFile(path(name)).value_or(Bytes{});
  }
  // The samples as signed values around silence.
  static std::vector<int> samples(const Bytes& wav) {
    std::vector<int> out;
    for (std::size_t i = kWavHeaderBytes; i < wav.size(); ++i) out.push_back(wav[i] - 128);
    return out;
  }
  static double rms(const std::vector<int>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
  }
};

TEST_F(WavExportTest, AnEmptyTapeIsTheHeaderAndTheSilentEnds) {
  const Bytes wav = exportTape(false);
  ASSERT_EQ(wav.size(), 156u);
  const Bytes header = {'R', 'I', 'F', 'F', 148, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                        ' ', 16,  0,   0,   0,   1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x44, 0xAC,
                        0,   0,   1,   0,   8,   0, 'd', 'a', 't', 'a',  112,  0,   0,   0};
  EXPECT_EQ(Bytes(wav.begin(), wav.begin() + 44), header);
  for (int s : samples(wav)) EXPECT_EQ(s, 0);
}

TEST_F(WavExportTest, PulsesBecomeSamplesInRealTime) {
  // 1 ms: 44 or 45 samples, as the running times fall.
  const Bytes one = exportList({3500, 0, 0}, false);
  EXPECT_GE(one.size(), 156u + 44);
  EXPECT_LE(one.size(), 156u + 45);
  EXPECT_EQ(le32(one, 40), one.size() - 44);
  EXPECT_EQ(le32(one, 4), one.size() - 8);
  // A high level gives negative samples, a low one positive.
  const auto s = samples(one);
  EXPECT_LT(s[11 + 5], 0);
  // A long constant low level settles at 179: the filter takes out the
  // running average.
  const auto settled = samples(exportList({1, 65535, 0, 0}, false));
  EXPECT_EQ(settled[settled.size() - 102] + 128, 179);
}

// The pulse list is in 3.5 MHz T-states: the file is the same whatever
// clock the machine plays the tape at.
TEST_F(WavExportTest, TheSameFileOnEveryModel) {
  load("t.tzx", cat({tzxHeader(), tzxStandard(tapeBlock(0xFF, {1, 2, 3}), 20)}));
  tape.setMachineClock(kTapeClock48K);
  const Bytes a = exportTape(false, "a.wav");
  tape.setMachineClock(kTapeClock128K);
  const Bytes b = exportTape(false, "b.wav");
  EXPECT_GT(a.size(), 44100u);
  EXPECT_EQ(a, b);
}

TEST_F(WavExportTest, DirtyDiffersInThePausesAndFollowsTheSettings) {
  const std::vector<uint16_t> list = {1000, 2000, 1000, 0, 1, 500, 1000, 2000, 0, 0};
  const auto clean = samples(exportList(list, false));
  const auto dirty = samples(exportList(list, true));
  ASSERT_EQ(clean.size(), dirty.size());
  // 4,000 T-states before the pause: 50 samples after the leading 11.
  const std::size_t pauseStart = 11 + 50, pauseEnd = pauseStart + 22050;
  for (std::size_t i = 0; i < pauseStart; ++i) ASSERT_EQ(clean[i], dirty[i]) << i;
  // Clean pauses are silent; dirty ones begin to swell.
  EXPECT_LT(rms(clean, pauseStart + 2000, pauseEnd), 0.1);
  EXPECT_GT(rms(dirty, pauseStart + 2000, pauseEnd), 0.3);
  // After the pause the filters carry only a trace of the noise.
  for (std::size_t i = pauseEnd + 20; i < clean.size(); ++i)
    ASSERT_NEAR(clean[i], dirty[i], 2) << i;

  // Speed 2,000 halves the playing time of the dirty variant only.
  WavExportSettings fast;
  fast.TapeSpeed = 2000;
  EXPECT_EQ(samples(exportList(list, false, fast)).size(), clean.size());
  const std::size_t halved = samples(exportList(list, true, fast)).size() - 112;
  EXPECT_NEAR(double(halved), (clean.size() - 112) / 2.0, 2.0);
}

TEST_F(WavExportTest, TheNoiseOfALongPauseSwellsOverFiveSeconds) {
  const auto s = samples(exportList({1000, 0, 1, 10000, 0, 0}, true));
  const std::size_t at = 11 + 13, second = 44100;
  ASSERT_GE(s.size(), at + 10 * second);
  const double first = rms(s, at + 2000, at + second / 2);
  const double fourth = rms(s, at + 3 * second, at + 4 * second);
  const double sixth = rms(s, at + 5 * second, at + 6 * second);
  const double tenth = rms(s, at + 9 * second, at + 10 * second);
  EXPECT_LT(first * 3, fourth);
  EXPECT_LT(fourth, sixth);
  EXPECT_NEAR(sixth / tenth, 1.0, 0.35);
}

TEST_F(WavExportTest, AFileThatCannotBeWrittenSaysSo) {
  EXPECT_FALSE(tape.Tape_ExportWav(path("no/such/folder/x.wav"), false));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("Cannot write the WAV file"), std::string::npos);
}

// sox reads the file back with its rate, size and format, and the signal
// crosses zero once for every pulse.
TEST_F(WavExportTest, SoxReadsItBack) {
  TARN_REQUIRE_TOOL("soxi");
  TARN_REQUIRE_TOOL("sox");
  const Bytes tap = cat({tapEntry(tapeBlock(0x00, Bytes(17, 'x'))),
                         tapEntry(tapeBlock(0xFF, {0x00, 0xFF, 0x55, 0xAA}))});
  load("t.tap", tap);
  const std::size_t pulses = tape.TapePulses().size() - 2;
  const std::string wav = path("t.wav");
  ASSERT_TRUE(tape.Tape_ExportWav(wav, false));
  const std::size_t n = platform::readWholeFile(wav)->size() - 44;
  std::string out;
  const std::pair<const char*, std::string> facts[] = {
      {"-r", "44100"}, {"-c", "1"}, {"-b", "8"}, {"-s", std::to_string(n)}};
  for (const auto& [flag, value] : facts) {
    ASSERT_EQ(runCommand(std::string("soxi ") + flag + " " + wav, &out), 0) << out;
    EXPECT_EQ(out, value + "\n") << flag;
  }
  ASSERT_EQ(runCommand("sox " + wav + " -t dat -", &out), 0);
  int crossings = 0, last = 0;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    if (line.empty() || line[0] == ';') continue;
    ++lines;
    double t = 0, v = 0;
    if (std::sscanf(line.c_str(), "%lf %lf", &t, &v) != 2) continue;
    const int sign = v > 0 ? 1 : v < 0 ? -1 : 0;
    if (sign != 0 && last != 0 && sign != last) ++crossings;
    if (sign != 0) last = sign;
  }
  EXPECT_EQ(lines, n);
  EXPECT_EQ(std::size_t(crossings), pulses);
}

}  // namespace
}  // namespace tarn
