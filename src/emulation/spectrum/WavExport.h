#pragma once
// The loaded tape as a sound file: RIFF WAVE, PCM, 44,100 samples a second,
// one channel, unsigned 8-bit samples (128 silence). The clean variant keeps
// the pulse timings exactly; the dirty one applies the speed error and wow
// and flutter and fills the pauses with slowly swelling noise, to test
// loaders against a poor tape.
//
// One pulse-list T-state lasts 1 / 3,500,000 s, whatever machine is
// selected: the list is in 3.5 MHz T-states, so a tape gives the same file
// on every model.
#include <cstdint>
#include <span>
#include <string>

namespace tarn {

inline constexpr uint32_t kWavRate = 44100;
inline constexpr uint32_t kWavHeaderBytes = 44;

struct WavExportSettings {
  uint32_t TapeSpeed = 1000;  // per mille
  uint32_t TapeWowAmplitude = 0;
  uint32_t TapeWowPeriod = 0;  // T-states; 0 switches wow and flutter off
  uint64_t NoiseSeed = 0x5EED;
};

// Creates (or replaces) FileName and writes the whole tape. False, with the
// reason in Error, when the file cannot be created or written; what was
// written by then stays.
bool WavExportTape(std::span<const uint16_t> Pulses, const WavExportSettings& Settings,
                   const std::string& FileName, bool bDirty, std::string& Error);

}  // namespace tarn
