#pragma once
// The Spectrum's I/O ports as the core reaches them after charging the I/O
// contention: keyboard and EAR, border and beeper, paging, the AY register
// file, ULA+, the Kempston mouse, the +3 disk status and the floating bus.
// The I/O breakpoint programs are the core's, around these calls.
#include <array>
#include <cstdint>

#include "emulation/spectrum/UlaPlus.h"

namespace tarn {

class MemoryImage;
struct Z80Registers;
struct EmulatorCounters;
struct SpectrumSharedState;
class TapePlayer;
class UlaTiming;
class SpectrumCapture;
class SpectrumPaging;

inline constexpr uint32_t kAyRegisterCount = 16;

// The AY sound chip's registers: selected, written, read and shown; no sound
// is made from them.
struct AyRegisterFile {
  uint8_t AySelect = 0;  // any value; only 0..15 reach a register
  std::array<uint8_t, kAyRegisterCount> AyRegisters{};

  void Ay_Reset() {
    AyRegisters.fill(0);
    AySelect = 0;
  }
  void Ay_Select(uint8_t value) { AySelect = value; }
  void Ay_Write(uint8_t value) {
    if (AySelect < kAyRegisterCount) AyRegisters[AySelect] = value;
  }
  uint8_t Ay_Read() const { return AySelect < kAyRegisterCount ? AyRegisters[AySelect] : 0xFF; }
};

// Beeper levels the sound sampler reads.
inline constexpr uint32_t kBeeperEarLevel = 31;
inline constexpr uint32_t kBeeperMicLevel = 10;

class SpectrumPorts {
 public:
  SpectrumPorts(MemoryImage& memory, Z80Registers& registers, EmulatorCounters& counters,
                const UlaTiming& timing, SpectrumSharedState& shared, SpectrumCapture& capture,
                SpectrumPaging& paging, const std::array<uint8_t, 8>& keyRows);

  uint8_t Spectrum_PortIn(uint16_t port);
  void Spectrum_PortOut(uint16_t port, uint8_t value);

  // The tape's EAR level; none: EAR low.
  TapePlayer* Tape = nullptr;

  AyRegisterFile Ay;
  UlaPlus Ula;
  // The ULA+ ports decode only on a ULA+ item; the core sets it at each run
  // call.
  uint8_t UlaPlusEnabled = 0;

  // Kept by the window's screen mouse handling; they survive resets.
  int32_t KempstonMouseX = 0;  // -128..127
  int32_t KempstonMouseY = 0;
  uint8_t KempstonMouseButtons = 0xFF;  // a clear bit is a pressed button
  // The run timer paces sound: only then does the beeper level follow OUT.
  uint8_t SoundPacing = 0;

  // The byte the ULA is fetching now, 0xFF between fetches.
  uint8_t floatingBus() const;

 private:
  uint8_t keyboard(uint16_t port);

  MemoryImage& memory_;
  Z80Registers& regs_;
  EmulatorCounters& counters_;
  const UlaTiming& timing_;
  SpectrumSharedState& shared_;
  SpectrumCapture& capture_;
  SpectrumPaging& paging_;
  const std::array<uint8_t, 8>& keyRows_;
};

}  // namespace tarn
