#include "platform/RecordingAudio.h"

#include <algorithm>

namespace tarn::platform {

bool RecordingAudio::fail(const char* what) {
  error_ = what;
  return false;
}

bool RecordingAudio::open(int rate) {
  if (failOpen) return fail("recording device: open refused");
  open_ = true;
  sampleRate = rate;
  ++opens;
  return true;
}

void RecordingAudio::close() {
  if (!open_) return;
  open_ = false;
  pending = 0;
  ++closes;
}

bool RecordingAudio::queue(std::span<const uint8_t> samples) {
  ++queueCalls;
  if (!open_) return fail("recording device: not open");
  if (failQueue) return fail("recording device: queue refused");
  written.insert(written.end(), samples.begin(), samples.end());
  pending += static_cast<uint32_t>(samples.size());
  return true;
}

bool RecordingAudio::queuedBytes(uint32_t& bytes) {
  bytes = 0;
  if (!open_) return fail("recording device: not open");
  if (failQueuedBytes) return fail("recording device: status refused");
  bytes = pending;
  return true;
}

bool RecordingAudio::clear() {
  if (!open_) return fail("recording device: not open");
  if (failClear) return fail("recording device: clear refused");
  pending = 0;
  return true;
}

void RecordingAudio::play(uint32_t count) {
  pending -= std::min(count, pending);
}

}  // namespace tarn::platform
