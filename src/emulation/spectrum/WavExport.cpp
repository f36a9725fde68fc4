/*
 * Turns a list of tape pulses into an 8-bit mono WAV file. WavExportTape first writes a header for
 * zero samples, then feeds the pulses to a WavWriter, which resamples them to the WAV rate and
 * sends them through a filter and a byte buffer to the stream. Once the sample count is known, the
 * header is written again over the first one. The last flush has to come before that seek, because
 * the buffered samples belong at the end of the file.
 */
#include "emulation/spectrum/WavExport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#include "emulation/spectrum/TapeFile.h"
#include "emulation/spectrum/TapeSupport.h"

namespace tarn {
namespace {

constexpr double kSecondsPerTState = 1.0 / 3'500'000.0;
constexpr double kSecondsPerSample = 1.0 / kWavRate;
constexpr std::size_t kWavBufferBytes = 65535;
// The RIFF sizes are 32-bit.
constexpr uint64_t kWavMaxSamples = 0xFFFFFFFFull - 36;

void putLE(std::array<uint8_t, kWavHeaderBytes>& h, std::size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::array<uint8_t, kWavHeaderBytes> wavHeader(uint32_t n) {
  std::array<uint8_t, kWavHeaderBytes> h{};
  const auto tag = [&](std::size_t at, const char* s) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(s[i]);
  };
  tag(0, "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file, so it is the other 36 header bytes
  // plus n, at one byte a sample.
  putLE(h, 4, n + 36, 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  putLE(h, 16, 16, 4);
  putLE(h, 20, 1, 2);  // PCM
  putLE(h, 22, 1, 2);  // one channel
  putLE(h, 24, kWavRate, 4);
  putLE(h, 28, kWavRate, 4);  // bytes per second
  putLE(h, 32, 1, 2);         // bytes per sample frame
  putLE(h, 34, 8, 2);         // bits per sample
  tag(36, "data");
  putLE(h, 40, n, 4);
  return h;
}

class WavWriter {
 public:
  WavWriter(const WavExportSettings& s, bool dirty, std::ofstream& out)
      : s_(s), dirty_(dirty), out_(out), random_(s.NoiseSeed) {
    buffer_.reserve(kWavBufferBytes);
  }

  bool failed() const { return !out_ || tooLong_; }
  bool tooLong() const { return tooLong_; }
  uint32_t samples() const { return static_cast<uint32_t>(n_); }

  // A one-pole filter with the running average taken out, so that the
  // signal stays centred whatever the duty cycle.
  void emit(double v) {
    if (n_ >= kWavMaxSamples) {
      tooLong_ = true;
      return;
    }
    // From rest, v = 0.9 gives a level of 0.72 and the byte 91 + 128 = 219; v = -0.9 gives 37. The
    // clamp keeps the bytes within 1 to 255.
    level_ += (v - level_) * 0.8;
    level_ -= average_;
    level_ = std::clamp(level_, -1.0, 1.0);
    average_ += (level_ - average_) / 200.0;
    buffer_.push_back(static_cast<uint8_t>(std::nearbyint(127.0 * level_) + 128.0));
    ++n_;
    if (buffer_.size() == kWavBufferBytes) flush();
  }
  void flush() {
    out_.write(reinterpret_cast<const char*>(buffer_.data()),
               static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  void period(uint64_t d, bool high, bool pause) {
    if (!pause) pauseTimer_ = 0;
    if (d == 0) return;
    if (dirty_) {
      // A speed of 1100 shortens 2168 T-states to 1970. The division needs a TapeSpeed of at least
      // 1, which WavExportTape ensures.
      d = d * 1000 / s_.TapeSpeed;
      if (s_.TapeWowPeriod != 0 && s_.TapeWowAmplitude != 0) {
        phase_ %= s_.TapeWowPeriod;
        d = TapeWow(d, phase_, s_.TapeWowPeriod, s_.TapeWowAmplitude);
      }
      phase_ += d;
    }
    tapeTime_ += static_cast<double>(d) * kSecondsPerTState;
    // Both clocks run on from pulse to pulse, so rounding errors don't add up: pulses of 2168
    // T-states last 27.3 samples each, and the first gets 28, the second 27.
    while (fileTime_ < tapeTime_ && !failed()) {
      fileTime_ += kSecondsPerSample;
      if (!pause) {
        emit(high ? -0.9 : 0.9);
      } else {
        // The noise grows in step with the length of the pause and reaches its full strength after
        // 5 seconds.
        pauseTimer_ = std::min(pauseTimer_ + kSecondsPerSample, 5.0);
        emit(noise() * 0.5 * pauseTimer_ / 5.0);
      }
    }
  }

 private:
  // The top 53 bits fill a double's mantissa, giving values from 0 up to but not including 1.
  double uniform() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  // Noise of a few octaves: the faster terms change more often.
  double noise() {
    ++step_;
    // The remainders are chosen so that no two of these conditions hold on the same step.
    if (step_ % 8 == 0) noise_ += uniform() - 0.5;
    if (step_ % 16 == 7) noise_ += uniform() - 0.5;
    if (step_ % 32 == 15) noise_ += uniform() - 0.5;
    if (step_ % 64 == 31) noise_ += uniform() - 0.5;
    // The sum wanders like a random walk; taking its slow average away keeps the noise near zero.
    smoothed_ += (noise_ - smoothed_) * 0.02;
    return dirty_ ? (noise_ - smoothed_) / 4.0 : 0.0;
  }

  const WavExportSettings& s_;
  bool dirty_;
  std::ofstream& out_;
  std::mt19937_64 random_;
  std::vector<uint8_t> buffer_;
  double level_ = 0, average_ = 0;
  double tapeTime_ = 0, fileTime_ = 0, pauseTimer_ = 0;
  uint64_t phase_ = 0;
  double noise_ = 0, smoothed_ = 0;
  uint64_t step_ = 0;
  uint64_t n_ = 0;
  bool tooLong_ = false;
};

}  // namespace

bool WavExportTape(std::span<const uint16_t> Pulses, const WavExportSettings& Settings,
                   const std::string& FileName, bool bDirty, std::string& Error) {
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  const auto header0 = wavHeader(0);
  out.write(reinterpret_cast<const char*>(header0.data()), header0.size());
  if (!out) {
    Error = "Cannot write the WAV file \"" + FileName + "\"";
    return false;
  }
  WavExportSettings s = Settings;
  s.TapeSpeed = std::max<uint32_t>(s.TapeSpeed, 1);
  WavWriter w(s, bDirty, out);
  for (int i = 0; i < 11; ++i) w.emit(0.0);
  bool high = false;
  TapeWalkPulses(Pulses, [&](uint32_t d, bool pause) {
    // The level flips for pauses too, and before the failure test. The first pulse is therefore
    // high, which period() writes as a negative level.
    high = !high;
    if (!w.failed()) w.period(d, high, pause);
  });
  for (int i = 0; i < 101; ++i) w.emit(0.0);
  w.flush();
  if (w.tooLong()) {
    Error = "The tape is too long for a WAV file; \"" + FileName + "\" holds only its start";
  } else if (!out) {
    Error = "Cannot write the WAV file \"" + FileName + "\"";
  }
  // A tape that is too long still gets a header that matches the samples kept.
  const auto header = wavHeader(w.samples());
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  out.close();
  if (!Error.empty()) return false;
  if (!out) {
    Error = "Cannot write the WAV file \"" + FileName + "\"";
    return false;
  }
  return true;
}

}  // namespace tarn
