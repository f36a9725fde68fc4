#include "emulation/core/Sound.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assembler/SpectrumServices.h"
#include "common/TempFolder.h"
#include "memory/Z80Registers.h"
#include "platform/Audio.h"
#include "platform/Files.h"
#include "platform/RecordingAudio.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

std::vector<std::string> messages(const RecordingWindow& w) {
  std::vector<std::string> m;
  for (const auto& e : w.events)
    if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
  return m;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sound.RunTimerEnabled = [this] { return running; };
    sound.SoundReset();
  }
  // A paced, running machine: instructions of t T-states until the sound
  // output asks the slice to end (or maxTStates pass). Gives the T-states run.
  uint64_t runSlice(uint32_t t = 4, uint64_t maxTStates = 100 * 3500000ull) {
    sound.SoundPacing = true;
    running = true;
    uint64_t ran = 0;
    while (ran < maxTStates) {
      ran += t;
      if (sound.afterInstruction(t)) break;
    }
    return ran;
  }
  void stop() { running = false; }

  platform::RecordingAudio device;
  Z80Registers regs;
  RecordingWindow window;
  SoundOutput sound{device, regs, window};
  bool running = false;
};

TEST_F(SoundTest, OpenUsesMono22050AndStartsAtBufferZero) {
  ASSERT_TRUE(sound.SoundOpen());
  EXPECT_EQ(sound.SoundOpened, 1);
  EXPECT_EQ(device.sampleRate, 22050);
  EXPECT_EQ(sound.CurrentBuffer, 0);
  EXPECT_EQ(sound.QueuedBuffers, 0);
  EXPECT_TRUE(messages(window).empty());
  sound.SoundClose();
  EXPECT_EQ(sound.SoundOpened, 0);
  EXPECT_FALSE(device.isOpen());
}

TEST_F(SoundTest, DeviceThatCannotOpenLeavesSoundOffAndTheMachineUnpaced) {
  device.failOpen = true;
  EXPECT_FALSE(sound.SoundOpen());
  EXPECT_EQ(sound.SoundOpened, 0);
  ASSERT_EQ(messages(window).size(), 1u);
  EXPECT_NE(messages(window)[0].find("Sound is off"), std::string::npos);
  EXPECT_NE(messages(window)[0].find("open refused"), std::string::npos);
  // Unpaced: a whole budget runs and nothing is sampled.
  EXPECT_EQ(runSlice(4, 1000), 1000u);
  EXPECT_EQ(sound.SampleCount, 0u);
}

TEST_F(SoundTest, SampleClockOwesOneSampleEvery158TStates) {
  ASSERT_TRUE(sound.SoundOpen());
  sound.SoundPacing = true;
  sound.afterInstruction(0);  // a clock of 0 still takes one sample
  EXPECT_EQ(sound.SampleCount, 1u);
  EXPECT_NEAR(sound.SampleClock, -158.73, 0.01);
  sound.afterInstruction(158);
  EXPECT_EQ(sound.SampleCount, 1u);
  sound.afterInstruction(1);
  EXPECT_EQ(sound.SampleCount, 2u);
  sound.afterInstruction(1000);  // -158.46 + 1000 owes 1 + 5 samples
  EXPECT_EQ(sound.SampleCount, 8u);

  sound.SoundReset();
  EXPECT_EQ(sound.SampleClock, 0);
  EXPECT_EQ(sound.SampleCount, 0u);
  // 999,996 T-states at 3.5 MHz are 6,299.97 sample periods.
  for (int i = 0; i < 999996 / 4; ++i) sound.afterInstruction(4);
  EXPECT_EQ(sound.SampleCount, 6300u);
}

TEST_F(SoundTest, SamplesAreTheBeeperLevelLiftedByAHighTapeEar) {
  TapePlayerState tape;
  sound.Tape = &tape;
  ASSERT_TRUE(sound.SoundOpen());
  sound.SoundPacing = true;
  const struct {
    uint32_t level;
    bool playing;
    uint8_t ear;
    uint8_t sample;
  } cases[] = {
      {0x1234, false, 1, 0x34},  // only the low byte counts
      {0x10, true, 0, 0x10},    {0x10, true, 1, 0x18}, {0xFC, true, 1, 0x04},  // wraps in 8 bits
      {0x10, false, 1, 0x10},
  };
  for (const auto& c : cases) {
    regs.BeeperLevel = c.level;
    tape.Playing = c.playing;
    tape.EarLevel = c.ear;
    sound.SampleClock = 0;
    for (int i = 0; i < 512; ++i) sound.SoundSample(), sound.SampleClock = 0;
  }
  ASSERT_EQ(device.written.size(), 5u * 512u);
  for (size_t i = 0; i < 5; ++i) {
    const auto first = device.written.begin() + static_cast<long>(i * 512);
    EXPECT_TRUE(std::all_of(first, first + 512, [&](uint8_t s) { return s == cases[i].sample; }))
        << i;
  }
  EXPECT_EQ(sound.CurrentBuffer, 5);
  EXPECT_EQ(sound.QueuedBuffers, 5);
}

TEST_F(SoundTest, PacedMachineRunsAtRealTimeTargetBuffersAhead) {
  ASSERT_TRUE(sound.SoundOpen());
  ASSERT_EQ(sound.BufferTarget, 6);
  uint64_t tstates = runSlice();
  EXPECT_EQ(sound.QueuedBuffers, 6);
  EXPECT_EQ(device.pending, 6u * 512u);
  // One second of audio played a buffer at a time: the machine keeps six
  // ahead, sends nothing of its own while it runs, and covers 3.5 MHz.
  uint32_t played = 0;
  while (played < 22050) {
    device.play(512);
    played += 512;
    sound.pollDevice();
    EXPECT_EQ(sound.QueuedBuffers, 5);
    tstates += runSlice();
    ASSERT_EQ(device.pending, 6u * 512u);
  }
  const double seconds = (played + device.pending) / 22050.0;
  EXPECT_NEAR(static_cast<double>(tstates) / seconds, 3500000.0, 3500000.0 / 512);
  EXPECT_EQ(device.written.size(), played + device.pending);
}

TEST_F(SoundTest, StoppedMachineKeepsTheDevicePlayingItsLevel) {
  ASSERT_TRUE(sound.SoundOpen());
  regs.BeeperLevel = 0x20;
  runSlice();  // six buffers
  stop();
  regs.BeeperLevel = 0x7F;
  // Six queued and one returned: five left, below the target of six.
  device.play(512);
  sound.pollDevice();
  EXPECT_EQ(sound.QueuedBuffers, 5 + 11);
  ASSERT_EQ(device.written.size(), (6u + 11u) * 512u);
  EXPECT_TRUE(std::all_of(device.written.end() - 11 * 512, device.written.end(),
                          [](uint8_t s) { return s == 0x7F; }));
  // At or above the target a return queues nothing.
  device.play(512);
  sound.pollDevice();
  EXPECT_EQ(sound.QueuedBuffers, 15);
  EXPECT_EQ(device.written.size(), 17u * 512u);
  // So does a running paced machine, which feeds the device itself.
  device.play(10 * 512);
  running = true;
  sound.SoundPacing = true;
  sound.pollDevice();
  EXPECT_EQ(sound.QueuedBuffers, 5);
  EXPECT_EQ(device.written.size(), 17u * 512u);
  // Unpaced (another page showing) counts as stopped.
  sound.SoundPacing = false;
  device.play(512);
  sound.pollDevice();
  EXPECT_EQ(sound.QueuedBuffers, 4 + 11);
}

TEST_F(SoundTest, KeepAliveNeverPutsMoreThanTheRingInFlight) {
  window.model().jceNumSoundBuffers = 14;
  sound.SoundReset();
  ASSERT_TRUE(sound.SoundOpen());
  runSlice();
  ASSERT_EQ(sound.QueuedBuffers, 14);
  stop();
  device.play(512);
  sound.pollDevice();  // 13 left: room for 7 of the 11
  EXPECT_EQ(sound.QueuedBuffers, 20);
  EXPECT_EQ(device.pending, 20u * 512u);
  // With all twenty out, the oldest coming back leaves nineteen.
  device.play(512);
  sound.pollDevice();
  EXPECT_EQ(sound.QueuedBuffers, 19);
  EXPECT_EQ(device.pending, 19u * 512u);
  // A machine overrunning a full ring drops samples rather than sending.
  sound.BufferTarget = 30;
  runSlice(4, 3 * 512 * 159);
  EXPECT_EQ(sound.QueuedBuffers, 20);
  EXPECT_EQ(device.pending, 20u * 512u);
}

TEST_F(SoundTest, FailingDeviceTurnsSoundOffAndTheMachineRunsUnpaced) {
  ASSERT_TRUE(sound.SoundOpen());
  runSlice(4, 2 * 512 * 159);
  ASSERT_EQ(sound.QueuedBuffers, 2);
  device.failQueue = true;
  EXPECT_EQ(runSlice(4, 100000), 100000u);  // the send fails; the slice runs on
  EXPECT_EQ(sound.SoundOpened, 0);
  EXPECT_FALSE(device.isOpen());
  ASSERT_EQ(messages(window).size(), 1u);
  EXPECT_NE(messages(window)[0].find("queue refused"), std::string::npos);
  EXPECT_NE(messages(window)[0].find("Sound is off"), std::string::npos);
  const uint64_t samples = sound.SampleCount;
  EXPECT_EQ(runSlice(4, 1000), 1000u);
  EXPECT_EQ(sound.SampleCount, samples);

  // A device that can no longer say what it holds fails the same way.
  platform::RecordingAudio device2;
  RecordingWindow window2;
  SoundOutput sound2{device2, regs, window2};
  ASSERT_TRUE(sound2.SoundOpen());
  device2.failQueuedBytes = true;
  sound2.pollDevice();
  EXPECT_EQ(sound2.SoundOpened, 0);
  ASSERT_EQ(messages(window2).size(), 1u);
  EXPECT_NE(messages(window2)[0].find("status refused"), std::string::npos);
}

// Through SDL's disk driver, which writes what it plays to a file at the
// real sample rate.
class SoundSdlTest : public ::testing::Test, public TempFolder {
 protected:
  SoundSdlTest() : TempFolder("tarn-sound") {}
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST_F(SoundSdlTest, OneSecondOfSquareWaveReachesTheDeviceAtOneKilohertz) {
  const std::string file = path("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  auto device = platform::makeSdlAudioDevice();
  Z80Registers regs;
  RecordingWindow window;
  SoundOutput sound{*device, regs, window};
  bool running = true;
  sound.RunTimerEnabled = [&] { return running; };
  sound.SoundReset();
  ASSERT_TRUE(sound.SoundOpen()) << (messages(window).empty() ? "" : messages(window)[0]);
  sound.SoundPacing = true;

  // A 1 kHz square at 3.5 MHz toggles every 1,750 T-states.
  uint64_t t = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (t < 3500000) {
    regs.BeeperLevel = (t / 1750) % 2 ? 0x40 : 0xC0;
    t += 10;
    if (sound.afterInstruction(10)) {
      while (sound.QueuedBuffers >= sound.BufferTarget) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sound.pollDevice();
      }
    }
  }
  EXPECT_NEAR(static_cast<double>(sound.SampleCount), 22050.0, 1.0);
  const int sent = 22050 / 512;  // the last part-buffer stays unsent
  uint32_t queued = 1;
  while (queued > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(device->queuedBytes(queued));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the last chunk
  running = false;
  sound.SoundClose();
  EXPECT_TRUE(messages(window).empty());

  const auto bytes = platform::readWholeFile(file);
  ASSERT_TRUE(bytes.has_value());
  // Silence (0x80) fills the gaps where the queue ran dry.
  std::vector<uint8_t> played;
  for (uint8_t b : *bytes)
    if (b != 0x80) played.push_back(b);
  ASSERT_EQ(played.size(), static_cast<size_t>(sent) * 512);
  int crossings = 0;
  for (size_t i = 1; i < played.size(); ++i)
    crossings += (played[i] >= 0x80) != (played[i - 1] >= 0x80);
  const double hz = crossings / 2.0 / (played.size() / 22050.0);
  EXPECT_NEAR(hz, 1000.0, 5.0);
}

TEST_F(SoundSdlTest, MissingAudioDriverTurnsSoundOffWithAMessage) {
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  auto device = platform::makeSdlAudioDevice();
  Z80Registers regs;
  RecordingWindow window;
  SoundOutput sound{*device, regs, window};
  EXPECT_FALSE(sound.SoundOpen());
  EXPECT_EQ(sound.SoundOpened, 0);
  ASSERT_EQ(messages(window).size(), 1u);
  EXPECT_EQ(messages(window)[0].rfind("Sound output could not be opened: ", 0), 0u);
  EXPECT_NE(messages(window)[0].find("Sound is off"), std::string::npos);
  sound.SoundPacing = true;
  EXPECT_FALSE(sound.afterInstruction(1000));
}

}  // namespace
}  // namespace tarn
