#pragma once
// An audio device for tests: keeps every queued byte and plays nothing until
// told to. Any operation can be made to fail.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace tarn::platform {

class RecordingAudio final : public AudioDevice {
 public:
  bool open(int sampleRate) override;
  void close() override;
  bool isOpen() const override { return open_; }
  bool queue(std::span<const uint8_t> samples) override;
  bool queuedBytes(uint32_t& bytes) override;
  bool clear() override;
  const std::string& lastError() const override { return error_; }

  // Plays up to count of the queued bytes.
  void play(uint32_t count);

  bool failOpen = false;
  bool failQueue = false;
  bool failQueuedBytes = false;
  bool failClear = false;

  int sampleRate = 0;
  int opens = 0;
  int closes = 0;
  int queueCalls = 0;
  std::vector<uint8_t> written;  // everything ever queued, in order
  uint32_t pending = 0;          // queued and not yet played

 private:
  bool fail(const char* what);
  bool open_ = false;
  std::string error_;
};

}  // namespace tarn::platform
