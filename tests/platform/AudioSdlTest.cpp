#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/TempFolder.h"
#include "platform/Audio.h"
#include "platform/Files.h"

namespace tarn::platform {
namespace {

class AudioSdlTest : public ::testing::Test, public TempFolder {
 protected:
  AudioSdlTest() : TempFolder("tarn-audio") {}
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST_F(AudioSdlTest, QueuedSamplesArePlayedInOrderAndDrain) {
  const std::string file = path("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  auto device = makeSdlAudioDevice();
  ASSERT_TRUE(device->open(22050)) << device->lastError();
  EXPECT_TRUE(device->isOpen());
  // Anything but the silence value 0x80, which fills the gaps.
  std::vector<uint8_t> samples(3 * 512);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 127);
  ASSERT_TRUE(device->queue(samples));
  uint32_t queued = 0;
  ASSERT_TRUE(device->queuedBytes(queued));
  EXPECT_LE(queued, samples.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (queued > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(device->queuedBytes(queued));
  }
  EXPECT_EQ(queued, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  device->close();
  EXPECT_FALSE(device->isOpen());
  EXPECT_FALSE(device->queue(samples));

  const auto bytes = readWholeFile(file);
  ASSERT_TRUE(bytes.has_value());
  std::vector<uint8_t> played;
  for (uint8_t b : *bytes)
    if (b != 0x80) played.push_back(b);
  EXPECT_EQ(played, samples);
}

TEST_F(AudioSdlTest, UnknownDriverCannotOpen) {
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  auto device = makeSdlAudioDevice();
  EXPECT_FALSE(device->open(22050));
  EXPECT_FALSE(device->isOpen());
  EXPECT_FALSE(device->lastError().empty());
  uint32_t queued = 1;
  EXPECT_FALSE(device->queuedBytes(queued));
  EXPECT_EQ(queued, 0u);
  EXPECT_FALSE(device->clear());
  device->close();  // harmless when closed
}

}  // namespace
}  // namespace tarn::platform
