/*
 * Plays a pulse list as an EAR level timed by TotalTStates. Tape_Load fills the list and leaves
 * the tape stopped at its start; play, pause and rewind then set the playing flag and the time of
 * the next edge. Tape_EarBit starts each pulse that has come due, and nextPulse scales its length
 * by speed, machine clock and wow, in that order. New settings take effect only through
 * Tape_ApplySettings, which Tape_Load also runs.
 */
#include "emulation/spectrum/TapeSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "assembler/CommonServices.h"
#include "emulation/spectrum/WavExport.h"
#include "memory/Z80Registers.h"
#include "platform/Files.h"
#include "window/WindowServices.h"

namespace tarn {
namespace {

constexpr double kPi = 3.1415926;
// After the end of the tape the level keeps flipping at this period.
constexpr uint64_t kTapeEndPeriod = 65536;

// Up to kTapeFileMax bytes of the file; false when it cannot be read.
bool readTapeFile(const std::string& path, std::vector<uint8_t>& bytes, bool& bCut) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte beyond the limit is requested, so that a longer file shows up in the count while one
  // of exactly kTapeFileMax bytes does not.
  bytes.resize(kTapeFileMax + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Reaching the end early sets only eofbit and failbit, so a short file, even an empty one, still
  // counts as read.
  if (in.bad()) return false;
  const auto got = static_cast<std::size_t>(in.gcount());
  bCut = got > kTapeFileMax;
  bytes.resize(std::min(got, kTapeFileMax));
  return true;
}

}  // namespace

uint64_t TapeWow(uint64_t d, uint64_t Phase, uint32_t Period, uint32_t Amplitude) {
  if (Period == 0 || Amplitude == 0) return d;
  Phase %= Period;
  // A quarter of the way through the period the sine is about 1: with d 2168 and Amplitude 100,
  // delta is 217 and the result 2385.
  const double s = std::sin(2.0 * static_cast<double>(Phase) * kPi / Period);
  // nearbyint rounds to the nearest, ties to even, in the default mode.
  const double delta =
      std::nearbyint(static_cast<double>(d) * s * static_cast<double>(Amplitude) / 1000.0);
  const double out = static_cast<double>(d) + delta;
  return out <= 0 ? 0 : static_cast<uint64_t>(out);
}

TapeSupport::TapeSupport(const Z80Registers& registers, WindowServices& window)
    : regs_(registers), window_(window) {}

void TapeSupport::Tape_Load() {
  state_.Playing = false;
  pulses_.assign({0, 0});
  summary_ = {};
  loadedPath_.clear();

  const std::string& name = state_.FileName;
  std::string path;
  if (!name.empty()) {
    if (platform::fileExists(name)) {
      path = name;
    } else {
      const std::string relative = SourceRelativePath(window_.sources(), name);
      if (platform::fileExists(relative)) path = relative;
    }
  }
  if (!path.empty()) {
    std::vector<uint8_t> bytes;
    bool bCut = false;
    if (!readTapeFile(path, bytes, bCut)) {
      window_.EmulationMsg("Tape: cannot read \"" + path + "\"");
    } else {
      if (bCut)
        window_.EmulationMsg("Tape: \"" + path + "\" is longer than " +
                             std::to_string(kTapeFileMax) + " bytes; only its start is read");
      summary_ = TapeParseFile(bytes, pulses_,
                               [this](const std::string& text) { window_.EmulationMsg(text); });
      // The parser sees only the shortened bytes and could report them as complete.
      if (bCut) summary_.bComplete = false;
      loadedPath_ = path;
    }
  }

  TapePulseIndex = 0;
  TapeNextEdge = 0;
  TapeWowPhase = 0;
  state_.EarLevel = 0;
  Tape_ApplySettings();
}

void TapeSupport::Tape_ApplySettings() {
  TapeSpeed = static_cast<uint32_t>(std::clamp(settings_.sbTapeSpeedError, 10, 2000));
  TapeWowAmplitude =
      static_cast<uint32_t>(std::clamp(settings_.sbTapeWowAndFlutterAmplitude, 0, 500));
  const int frequency = std::clamp(settings_.sbTapeWowAndFlutterFrequency, 0, 100);
  // Tenths of a hertz become a period in T-states of the list's clock: 10, or 1 Hz, gives
  // 3,500,000. A period of 0 switches wow off.
  TapeWowPeriod = frequency == 0 ? 0 : 35'000'000u / static_cast<uint32_t>(frequency);
}

uint64_t TapeSupport::nextPulse() {
  state_.EarLevel ^= 1;
  const std::size_t i = TapePulseIndex;
  uint64_t d = 0;
  if (i < pulses_.size() && pulses_[i] != 0) {
    d = pulses_[i];
    TapePulseIndex += 1;
  } else if (i + 2 < pulses_.size() && pulses_[i + 1] == 1) {
    d = uint64_t{pulses_[i + 2]} * kTapeTStatesPerMs;
    TapePulseIndex += 3;
  } else {
    // The end: the index stays and the level flips on at a fixed period.
    return kTapeEndPeriod;
  }
  // Speed 500 turns 2168 into 4336. The lower clamp of 10 in Tape_ApplySettings keeps the divisor
  // from being zero.
  d = d * 1000 / TapeSpeed;
  // The list is in 3.5 MHz T-states; a pulse lasts as long in real time on a
  // machine of another clock.
  if (machineClock_ != kTapeClock) d = d * machineClock_ / kTapeClock;
  if (TapeWowPeriod != 0 && TapeWowAmplitude != 0) {
    TapeWowPhase %= TapeWowPeriod;
    d = TapeWow(d, TapeWowPhase, TapeWowPeriod, TapeWowAmplitude);
  }
  TapeWowPhase += d;
  return d;
}

// Several edges may be due since the last poll; adding each length to the previous edge, not to
// the current time, keeps them from drifting.
bool TapeSupport::Tape_EarBit() {
  while (state_.Playing && regs_.TotalTStates >= TapeNextEdge) TapeNextEdge += nextPulse();
  return state_.EarLevel != 0;
}

void TapeSupport::Tape_Play() {
  state_.Playing = true;
  TapeNextEdge = regs_.TotalTStates;
}

void TapeSupport::Tape_Pause() {
  // The index already points past the pulse in progress, so its remainder is dropped on resuming.
  state_.Playing = !state_.Playing;
  TapeNextEdge = regs_.TotalTStates;
}

void TapeSupport::Tape_Rewind() {
  TapeNextEdge = regs_.TotalTStates;
  TapeWowPhase = 0;
  state_.EarLevel = 0;
  TapePulseIndex = 0;
  state_.Playing = true;
}

void TapeSupport::Tape_AutoStart() {
  if (!state_.Playing) Tape_Rewind();
}

bool TapeSupport::Tape_ExportWav(const std::string& FileName, bool bDirty) {
  WavExportSettings s;
  // The speed and wow values are those last applied, whereas the seed comes straight from
  // settings_.
  s.TapeSpeed = TapeSpeed;
  s.TapeWowAmplitude = TapeWowAmplitude;
  s.TapeWowPeriod = TapeWowPeriod;
  s.NoiseSeed = settings_.NoiseSeed;
  std::string error;
  if (WavExportTape(pulses_, s, FileName, bDirty, error)) return true;
  window_.EmulationMsg(error);
  return false;
}

}  // namespace tarn
