#pragma once
// The one register file that every machine's core executes on, with the two
// T-state stopwatches. The register panel, the assembler's presets and the
// breakpoint-condition programs read and write it too, so it is a plain
// record; the operations that belong to it are members.
#include <cstdint>

namespace tarn {

// Flag register bits.
inline constexpr uint8_t kFlagS = 0x80;
inline constexpr uint8_t kFlagZ = 0x40;
inline constexpr uint8_t kFlagY = 0x20;  // copy of bit 5 of a result
inline constexpr uint8_t kFlagH = 0x10;
inline constexpr uint8_t kFlagX = 0x08;  // copy of bit 3 of a result
inline constexpr uint8_t kFlagP = 0x04;  // parity or overflow
inline constexpr uint8_t kFlagN = 0x02;
inline constexpr uint8_t kFlagC = 0x01;

inline constexpr uint64_t kNoPeriod = ~uint64_t{0};

struct TStateTimer {
  uint64_t Start = 0;           // TotalTStates at the last start
  uint64_t Period = kNoPeriod;  // last completed measurement
  uint64_t MinPeriod = 0;
  uint64_t MaxPeriod = 0;
  bool Running = false;
};

struct Z80Registers {
  Z80Registers() = default;
  // ActiveIndex points into the record itself, so a copy would point into the
  // original; there is one register file and nobody needs a second.
  Z80Registers(const Z80Registers&) = delete;
  Z80Registers& operator=(const Z80Registers&) = delete;

  uint8_t A = 0xFF;
  uint8_t F = 0xFF;
  uint16_t HL = 0;
  uint8_t B = 0;
  uint8_t C = 0;
  uint16_t DE = 0;
  uint16_t AFPrime = 0xFFFF;  // AF': high byte A', low byte F'
  uint16_t HLPrime = 0;
  uint16_t BCPrime = 0;  // high byte B', low byte C'
  uint16_t DEPrime = 0;
  uint16_t IX = 0;
  uint16_t IY = 0;
  uint16_t SP = 0xFFFF;
  uint16_t PC = 0;
  // First byte of the current pass of the run loop (after a prefix, the byte
  // after it); messages name the source position of this address.
  uint16_t PCStart = 0;
  uint8_t I = 0;
  // Low 7 bits count opcode fetches; bit 7 only changes through LD R,A.
  uint8_t R = 0;
  bool IFF1 = false;
  bool IFF2 = false;
  uint8_t IM = 0;
  uint16_t MEMPTR = 0;
  bool Q = false;          // the instruction being executed changed F
  bool QPrevious = false;  // the previous one did (read by SCF and CCF)
  // The register standing for HL in the current instruction; a DD or FD
  // prefix is pending exactly while this is not &HL.
  uint16_t* ActiveIndex = &HL;
  // 0 normal; 1 after EI or a prefix (no interrupt before the next
  // instruction); 2 halted.
  uint8_t InterruptState = 0;
  bool Running = false;
  uint64_t TotalTStates = 0;
  TStateTimer Timer1;
  TStateTimer Timer2;
  uint64_t Timer1ToTimer2 = 0;
  bool RawStart = false;  // never changed by a register reset
  uint32_t BeeperLevel = 0;

  uint16_t BC() const { return static_cast<uint16_t>(B << 8 | C); }
  void setBC(uint16_t v) {
    B = static_cast<uint8_t>(v >> 8);
    C = static_cast<uint8_t>(v);
  }
  uint16_t AF() const { return static_cast<uint16_t>(A << 8 | F); }
  void setAF(uint16_t v) {
    A = static_cast<uint8_t>(v >> 8);
    F = static_cast<uint8_t>(v);
  }
  bool prefixPending() const { return ActiveIndex != &HL; }

  void Z80_ResetRegisters();
  void Z80_Exx();
  void Z80_ExAf();
  void Z80_SetRunning() { Running = true; }
  void Z80_ClearRunning() { Running = false; }
  void Z80_StartTimer1();
  void Z80_StartTimer2();
  void Z80_StopTimer1() { stopTimer(Timer1); }
  void Z80_StopTimer2() { stopTimer(Timer2); }

 private:
  void stopTimer(TStateTimer& t);
};

}  // namespace tarn
