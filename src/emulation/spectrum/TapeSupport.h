#pragma once
// The tape player of the Spectrum machines and the Next: a TZX or TAP file
// read into the pulse list and played back as the EAR level, which changes
// with the register file's TotalTStates. It advances lazily, only when the
// level is asked for, but by exact T-state time.
//
// The list's lengths are T-states of a 3.5 MHz clock; a machine with another
// clock tells the player its clock, and the player stretches every pulse so
// that it lasts as long in real time.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/SpectrumServices.h"
#include "emulation/spectrum/TapeFile.h"

namespace tarn {

struct Z80Registers;
class WindowServices;

inline constexpr uint32_t kTapeClock = 3'500'000;      // the clock of the pulse list
inline constexpr uint32_t kTapeClock48K = 3'500'000;   // the 48K, +2 and +3 timing layout
inline constexpr uint32_t kTapeClock128K = 3'546'900;  // the 128K timing layout

// The tape testing options as the window's scroll bars hold them; the
// window writes them and then calls Tape_ApplySettings.
struct TapeSettings {
  int sbTapeSpeedError = 1000;           // replay speed in per mille, 10..2000
  int sbTapeWowAndFlutterAmplitude = 0;  // tenths of a percent, 0..500
  int sbTapeWowAndFlutterFrequency = 1;  // tenths of a hertz, 1..100
  // Seed of the noise that fills the pauses of a dirty WAV export.
  uint64_t NoiseSeed = 0x5EED;
};

class TapeSupport : public TapePlayer {
 public:
  TapeSupport(const Z80Registers& registers, WindowServices& window);

  void Tape_Load() override;
  bool Tape_EarBit() override;
  void Tape_AutoStart() override;
  TapePlayerState& state() override { return state_; }
  const TapePlayerState& state() const { return state_; }

  void Tape_Play();
  // Toggles playing; either way the next edge comes at once.
  void Tape_Pause();
  // Back to the start, low, playing; the settings stay.
  void Tape_Rewind();
  // Takes TapeSpeed, TapeWowAmplitude and TapeWowPeriod from settings().
  void Tape_ApplySettings();
  // Writes the loaded tape as a WAV file (clean, or dirty with the speed
  // error, wow and flutter and noisy pauses). A file that cannot be written
  // gives an emulator message and false.
  bool Tape_ExportWav(const std::string& FileName, bool bDirty);

  // The clock of the machine that plays the tape, in Hz.
  void setMachineClock(uint32_t Hz) { machineClock_ = Hz == 0 ? kTapeClock : Hz; }
  uint32_t machineClock() const { return machineClock_; }

  TapeSettings& settings() { return settings_; }
  const TapeSettings& settings() const { return settings_; }
  const std::vector<uint16_t>& TapePulses() const { return pulses_; }
  const TapeSummary& summary() const { return summary_; }
  // The file the last load read, after resolving it; empty when none.
  const std::string& loadedPath() const { return loadedPath_; }

  // Play state.
  uint64_t TapeNextEdge = 0;
  uint32_t TapePulseIndex = 0;
  uint32_t TapeSpeed = 1000;
  uint32_t TapeWowAmplitude = 0;
  uint32_t TapeWowPeriod = 0;
  uint64_t TapeWowPhase = 0;  // 64-bit: a long pause at a low speed passes 2^32

 private:
  uint64_t nextPulse();

  const Z80Registers& regs_;
  WindowServices& window_;
  TapePlayerState state_;
  TapeSettings settings_;
  uint32_t machineClock_ = kTapeClock;
  std::vector<uint16_t> pulses_{0, 0};
  TapeSummary summary_;
  std::string loadedPath_;
};

// d lengthened or shortened by wow and flutter at Phase of Period:
// d + round(d x sin(2 pi Phase / Period) x Amplitude / 1000), ties to even.
uint64_t TapeWow(uint64_t d, uint64_t Phase, uint32_t Period, uint32_t Amplitude);

}  // namespace tarn
