#include "emulation/core/Sound.h"

#include <algorithm>
#include <span>

#include "assembler/CommonServices.h"
#include "assembler/SpectrumServices.h"
#include "memory/Z80Registers.h"
#include "platform/Audio.h"
#include "window/WindowServices.h"

namespace tarn {

SoundOutput::SoundOutput(platform::AudioDevice& device, Z80Registers& registers,
                         WindowServices& window)
    : device_(device), regs_(registers), window_(window) {}

SoundOutput::~SoundOutput() {
  if (SoundOpened) SoundClose();
}

bool SoundOutput::SoundOpen() {
  if (SoundOpened) return true;
  if (!device_.open(kSoundRate)) {
    window_.EmulationMsg("Sound output could not be opened: " + device_.lastError() +
                         ". Sound is off.");
    return false;
  }
  for (auto& block : ring_) block.fill(0);
  CurrentBuffer = 0;
  QueuedBuffers = 0;
  SoundOpened = 1;
  return true;
}

void SoundOutput::SoundClose() {
  // A device that cannot drop its queue is closed all the same; closing
  // drops it too.
  if (device_.isOpen()) {
    (void)device_.clear();
    device_.close();
  }
  SoundOpened = 0;
  QueuedBuffers = 0;
}

void SoundOutput::SoundReset() {
  SampleClock = 0;
  SampleCount = 0;
  fill_ = 0;
  TStatesPerSample = kSoundTStatesPerSample;
  BufferTarget = static_cast<int>(SafeRound(window_.model().jceNumSoundBuffers));
}

void SoundOutput::deviceFailed(const char* what) {
  const std::string detail = device_.lastError();
  SoundClose();
  window_.EmulationMsg(std::string("Sound output failed (") + what + "): " + detail +
                       ". Sound is off.");
}

bool SoundOutput::sendBuffer(int number) {
  auto& block = ring_[number];
  std::copy(assembly_.begin(), assembly_.end(), block.begin());
  if (!device_.queue(std::span<const uint8_t>(block.data(), kSoundBufferBytes))) {
    deviceFailed("queue");
    return false;
  }
  CurrentBuffer = (CurrentBuffer + 1) % kSoundRingBuffers;
  ++QueuedBuffers;
  return true;
}

void SoundOutput::SoundSample() {
  do {
    uint8_t sample = static_cast<uint8_t>(regs_.BeeperLevel);
    if (Tape && Tape->Playing && Tape->EarLevel) sample = static_cast<uint8_t>(sample + 8);
    assembly_[fill_++] = sample;
    ++SampleCount;
    if (fill_ == kSoundBufferBytes) {
      fill_ = 0;
      // With every ring buffer still at the device the samples are dropped
      // rather than sent over one it has not finished.
      if (SoundOpened && QueuedBuffers < kSoundRingBuffers) sendBuffer(CurrentBuffer);
    }
    SampleClock -= TStatesPerSample;
  } while (SampleClock >= 0);
}

void SoundOutput::SoundBufferDone(int BufferNumber) {
  if (!SoundOpened || BufferNumber < 0 || BufferNumber >= kSoundRingBuffers) return;
  // Buffers return in the order sent, so the ones sent after this one are
  // still queued. Counting from the buffer after it keeps a full ring (this
  // one the oldest of twenty) reading 19, not 0.
  QueuedBuffers = CurrentBuffer - BufferNumber - 1;
  if (QueuedBuffers < 0) QueuedBuffers += kSoundRingBuffers;
  if (QueuedBuffers >= BufferTarget) return;
  if (SoundPacing && RunTimerEnabled && RunTimerEnabled()) return;
  // Stopped or unpaced: keep the device playing the current level instead
  // of starving, never with more than the ring in flight.
  assembly_.fill(static_cast<uint8_t>(regs_.BeeperLevel));
  fill_ = 0;
  const int count = std::min(kSoundKeepAliveBuffers, kSoundRingBuffers - QueuedBuffers);
  for (int i = 0; i < count; ++i) {
    if (!sendBuffer(CurrentBuffer)) return;
  }
}

void SoundOutput::pollDevice() {
  if (!SoundOpened) return;
  uint32_t bytes = 0;
  if (!device_.queuedBytes(bytes)) {
    deviceFailed("status");
    return;
  }
  // A buffer the device has started on is still queued.
  const int stillQueued =
      static_cast<int>((uint64_t{bytes} + kSoundBufferBytes - 1) / kSoundBufferBytes);
  for (int done = QueuedBuffers - stillQueued; done > 0 && SoundOpened; --done) {
    const int oldest = ((CurrentBuffer - QueuedBuffers) % kSoundRingBuffers + kSoundRingBuffers) %
                       kSoundRingBuffers;
    SoundBufferDone(oldest);
  }
}

}  // namespace tarn
