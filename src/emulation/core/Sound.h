#pragma once
// Sound output: the emulated speaker of the Spectrum and Next machines. The
// machines turn elapsed T-states into 8-bit samples of the beeper level; the
// samples go out in 512-byte buffers from a ring of 20, and the number of
// buffers the device still holds paces a running machine to real time.
//
// The device has no completion messages: the window calls pollDevice() on
// its own thread (before each run slice and from a timer while stopped), and
// every buffer the device has finished since the last poll is handed to
// SoundBufferDone, oldest first.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

struct Z80Registers;
struct TapePlayerState;
class WindowServices;
namespace platform {
class AudioDevice;
}

inline constexpr int kSoundRate = 22050;
inline constexpr int kSoundRingBuffers = 20;
inline constexpr int kSoundBufferBytes = 512;  // played of each buffer
inline constexpr int kSoundBlockBytes = 612;   // allocated for each buffer
// Buffers of constant level sent at once to keep a stopped machine's device
// from starving.
inline constexpr int kSoundKeepAliveBuffers = 11;
inline constexpr double kSoundTStatesPerSample = 3500000.0 / kSoundRate;

class SoundOutput {
 public:
  SoundOutput(platform::AudioDevice& device, Z80Registers& registers, WindowServices& window);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Opens the device; sets SoundOpened from the result. A device that cannot
  // be opened leaves sound off for the run, with an emulator message.
  bool SoundOpen();
  // Drops every queued buffer and closes the device.
  void SoundClose();
  // Sample clock, sample count and fill index to 0; the buffer target from
  // the window's jceNumSoundBuffers.
  void SoundReset();
  // Produces one sample, then one more for every further TStatesPerSample
  // owed, until SampleClock is negative.
  void SoundSample();
  // The device is done with ring buffer BufferNumber (0..19).
  void SoundBufferDone(int BufferNumber);
  // Hands every buffer the device finished since the last poll to
  // SoundBufferDone. Does nothing while sound is off.
  void pollDevice();

  // The machines' part, after every instruction: true when the run slice
  // should end now because enough buffers are queued.
  bool afterInstruction(uint32_t TStates) {
    if (!SoundOpened || !SoundPacing) return false;
    SampleClock += TStates;
    if (SampleClock >= 0) SoundSample();
    return QueuedBuffers >= BufferTarget;
  }

  uint8_t SoundOpened = 0;
  // Set by the run timer while the speed is "Normal" and the emulation page
  // shows.
  bool SoundPacing = false;
  int CurrentBuffer = 0;  // next ring buffer to send
  int QueuedBuffers = 0;  // sent and not yet returned
  int BufferTarget = 6;
  double SampleClock = 0;
  double TStatesPerSample = kSoundTStatesPerSample;
  uint64_t SampleCount = 0;

  // The tape player, whose high EAR level lifts the sample by 8; may stay null.
  const TapePlayerState* Tape = nullptr;
  // Whether the window's run timer is enabled; unset reads as stopped.
  std::function<bool()> RunTimerEnabled;

 private:
  bool sendBuffer(int number);
  void deviceFailed(const char* what);

  platform::AudioDevice& device_;
  Z80Registers& regs_;
  WindowServices& window_;
  std::array<std::array<uint8_t, kSoundBlockBytes>, kSoundRingBuffers> ring_{};
  std::array<uint8_t, kSoundBufferBytes> assembly_{};
  int fill_ = 0;
};

}  // namespace tarn
