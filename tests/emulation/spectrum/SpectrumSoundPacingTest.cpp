// A Spectrum paced by its sound output: each pass hands its T-states to the
// output, and a run call ends on the pass that queues the last buffer of the
// target, whatever its budget; a device that plays buffers lets the next
// call run on. The device is a recording one that plays only when told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "emulation/core/Sound.h"
#include "emulation/spectrum/SpectrumMachineFixture.h"
#include "platform/RecordingAudio.h"

namespace tarn {
namespace {

class SpectrumSoundPacing : public SpectrumMachineTest {
 protected:
  void SetUp() override {
    powerOn(kItem48K);
    sound.RunTimerEnabled = [] { return true; };
    sound.SoundReset();
    ASSERT_TRUE(sound.SoundOpen());
    ASSERT_EQ(sound.BufferTarget, 6);
    sound.SoundPacing = true;
    machine.setSound(&sound);
    // Every pass of an LDIR meets the exit test.
    window.model().cbStepLDIREtc = false;
  }
  void TearDown() override { machine.setSound(nullptr); }

  // T-states up to the pass that makes sample n (counted from 1): the first
  // pass makes the first, every 3,500,000 / 22,050 T-states one more.
  static uint64_t sampleDue(uint64_t n) {
    return static_cast<uint64_t>(std::ceil(static_cast<double>(n - 1) * kSoundTStatesPerSample));
  }

  platform::RecordingAudio device;
  SoundOutput sound{device, regs, window};
};

TEST_F(SpectrumSoundPacing, ARunCallEndsOnThePassThatQueuesTheTargetAndGoesOnWhenPlayed) {
  const struct {
    const char* name;
    std::initializer_list<uint8_t> code;
  } programs[] = {
      // DI; loop: XOR 10h; OUT (254),A; LD B,20; DJNZ $; JR loop
      {"beeper loop", {0xF3, 0xEE, 0x10, 0xD3, 0xFE, 0x06, 0x14, 0x10, 0xFE, 0x18, 0xF7}},
      // DI; loop: LD HL,4000h; LD DE,4800h; LD BC,0800h; LDIR; JR loop
      {"LDIR on the screen",
       {0xF3, 0x21, 0x00, 0x40, 0x11, 0x00, 0x48, 0x01, 0x00, 0x08, 0xED, 0xB0, 0x18, 0xF2}},
      // DI; HALT
      {"halted", {0xF3, 0x76}},
  };
  const uint64_t buffer = kSoundBufferBytes;
  for (const auto& p : programs) {
    SetUp();
    device.written.clear();
    device.pending = 0;
    poke(0x8000, p.code);
    regs.PC = 0x8000;
    const uint64_t start = regs.TotalTStates;
    // A budget of a whole second: the output ends the call long before.
    const uint64_t first = execute(3'500'000);
    EXPECT_EQ(sound.QueuedBuffers, 6) << p.name;
    EXPECT_EQ(device.written.size(), 6 * buffer) << p.name;
    // Within one pass (at most an LDIR step on the screen) of the sample.
    EXPECT_GE(first, sampleDue(6 * buffer)) << p.name;
    EXPECT_LT(first, sampleDue(6 * buffer) + 64) << p.name;
    // Nothing played: the next call stops after its first pass.
    EXPECT_LT(execute(3'500'000), 64u) << p.name;
    EXPECT_EQ(device.written.size(), 6 * buffer) << p.name;
    // Two buffers played: the next call runs until two more are queued.
    device.play(2 * kSoundBufferBytes);
    sound.pollDevice();
    EXPECT_EQ(sound.QueuedBuffers, 4) << p.name;
    execute(3'500'000);
    EXPECT_EQ(sound.QueuedBuffers, 6) << p.name;
    EXPECT_EQ(device.written.size(), 8 * buffer) << p.name;
    const uint64_t ran = regs.TotalTStates - start;
    EXPECT_GE(ran, sampleDue(8 * buffer)) << p.name;
    EXPECT_LT(ran, sampleDue(8 * buffer) + 64) << p.name;
    sound.SoundClose();
  }
}

TEST_F(SpectrumSoundPacing, TheSamplesFollowTheBeeperAndAnUnpacedCallSpendsItsBudget) {
  // DI; loop: XOR 10h; OUT (254),A; LD B,20; DJNZ $; JR loop: the beeper
  // bit changes every 300 T-states or so, a sample every 159.
  poke(0x8000, {0xF3, 0xEE, 0x10, 0xD3, 0xFE, 0x06, 0x14, 0x10, 0xFE, 0x18, 0xF7});
  regs.PC = 0x8000;
  execute(3'500'000);
  const auto& w = device.written;
  ASSERT_FALSE(w.empty());
  const auto [low, high] = std::minmax_element(w.begin(), w.end());
  EXPECT_LT(*low, *high);
  EXPECT_GT(std::count(w.begin(), w.end(), *high), static_cast<long>(w.size() / 4));
  // Not paced (the run timer flat out): the whole budget runs.
  sound.SoundPacing = false;
  EXPECT_GE(execute(100'000), 100'000u);
}

}  // namespace
}  // namespace tarn
