#pragma once
// What the rest of the system uses of the Spectrum-family machines (48K, 128K,
// +2, +3 and their ULA+ items) and of the tape player.
#include <cstdint>
#include <string>

namespace tarn {

// State of the Spectrum machine that the writers, the sound output and the
// breakpoint code read.
struct SpectrumSharedState {
  uint8_t Last7FFD = 0;  // last value written to the 128K paging port
  uint8_t Last1FFD = 0;  // last value written to the +2/+3 paging port
  uint8_t SpectrumBorderColour = 7;
};

class SpectrumMachine {
 public:
  virtual ~SpectrumMachine() = default;
  // Power-on: flag tables, default cell attributes of the first 1,048,576
  // cells, then a reset.
  virtual void Spectrum_ColdReset() = 0;
  // Reset of the selected model; selects the hardware itself.
  virtual void Spectrum_Reset() = 0;
  virtual void Spectrum_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Spectrum_AfterAssembly() = 0;
  virtual SpectrumSharedState& shared() = 0;
};

// The tape player as the assembler and the sound output see it.
struct TapePlayerState {
  std::string FileName;  // set from Tarn_TapeFileLoad before Tape_Load
  bool Playing = false;
  uint8_t EarLevel = 0;  // 0 or 1
};

class TapePlayer {
 public:
  virtual ~TapePlayer() = default;
  // Stops the player and loads the tape named in state().FileName (as given,
  // then relative to the main source's folder): TZX, else TAP, up to
  // 2,000,001 bytes; left stopped at its start. A missing file leaves the
  // tape empty.
  virtual void Tape_Load() = 0;
  // The EAR level at the register file's TotalTStates; a playing tape is
  // first advanced to that time.
  virtual bool Tape_EarBit() = 0;
  // Rewinds and plays unless the tape already plays: the hook of the ROM's
  // tape loader.
  virtual void Tape_AutoStart() = 0;
  virtual TapePlayerState& state() = 0;
};

}  // namespace tarn
