#include <SDL.h>

#include "platform/Audio.h"

namespace tarn::platform {
namespace {

class SdlAudioDevice final : public AudioDevice {
 public:
  ~SdlAudioDevice() override { close(); }

  bool open(int sampleRate) override {
    if (isOpen()) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error_ = SDL_GetError();
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;  // queued audio
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts if the hardware differs, so
    // queued bytes keep meaning samples at sampleRate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      error_ = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close() override {
    if (!isOpen()) return;
    SDL_ClearQueuedAudio(device_);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool isOpen() const override { return device_ != 0; }

  bool queue(std::span<const uint8_t> samples) override {
    if (!isOpen()) {
      error_ = "audio device not open";
      return false;
    }
    if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size())) != 0) {
      error_ = SDL_GetError();
      return false;
    }
    return true;
  }

  bool queuedBytes(uint32_t& bytes) override {
    bytes = 0;
    if (!alive()) return false;
    bytes = SDL_GetQueuedAudioSize(device_);
    return true;
  }

  bool clear() override {
    if (!alive()) return false;
    SDL_ClearQueuedAudio(device_);
    return true;
  }

  const std::string& lastError() const override { return error_; }

 private:
  // SDL reports a lost device only as a stopped status.
  bool alive() {
    if (!isOpen()) {
      error_ = "audio device not open";
      return false;
    }
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
      error_ = "audio device stopped";
      return false;
    }
    return true;
  }

  SDL_AudioDeviceID device_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeSdlAudioDevice() {
  return std::make_unique<SdlAudioDevice>();
}

}  // namespace tarn::platform
