#pragma once
// Sound output device for the core: unsigned 8-bit mono PCM pushed into a
// queue that the device plays in order. Nothing calls back: the owner asks
// how much is still queued, on its own thread, whenever it wants to know.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarn::platform {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens the default output for unsigned 8-bit mono samples at sampleRate
  // and starts it playing (silence until something is queued). False, with
  // lastError() set, when it cannot be opened.
  virtual bool open(int sampleRate) = 0;
  // Drops whatever is still queued and closes the device. Safe when closed.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Appends samples to the play queue; the device copies them, so the
  // caller may reuse its buffer at once. False when the device refused.
  virtual bool queue(std::span<const uint8_t> samples) = 0;
  // Bytes queued and not yet handed to the hardware. False when the device
  // has stopped working (unplugged, driver gone).
  virtual bool queuedBytes(uint32_t& bytes) = 0;
  // Drops everything queued.
  virtual bool clear() = 0;
  virtual const std::string& lastError() const = 0;
};

// The system's audio output through SDL's queued audio. The SDL driver is
// chosen as SDL chooses it (SDL_AUDIODRIVER selects one, e.g. "disk").
std::unique_ptr<AudioDevice> makeSdlAudioDevice();

}  // namespace tarn::platform
