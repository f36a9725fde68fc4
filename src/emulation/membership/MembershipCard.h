#pragma once
// The Membership Card: a single-board Z80 with 64 KB of flat memory, its
// monitor ROM image at 0000, and one group of ports (any port whose low byte
// is 40h..5Fh) that drives seven seven-segment digits and a row of seven
// lamps, scans a sixteen-key keypad, reads a 4,096-T-state timer flag and
// the bit-banged serial receive line. Bit 7 of the output latch is the
// serial transmit line.
//
// It runs its own copy of the core: every charge also drives the timer and
// the 100-T-state serial tick, so the charges fall at the bus cycles; the
// port handlers charge nothing (IN A,(n) 7, IN r,(C) and OUT (C),r 8, INI
// and its kin 12, 17 repeating), OUT (n),A takes 10; maskable interrupts in
// modes 1 (25 T) and 2 (19 T), mode 0 stops; only unconditional breakpoints.
#include <array>
#include <cstdint>

#include "emulation/core/Core.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/MembershipServices.h"
#include "emulation/core/RomImages.h"
#include "emulation/membership/MembershipSerial.h"

namespace tarn {

class Emulator;

inline constexpr RomImageFile kMembershipRomImage{"membership_monitor.rom", 6016, 0x0000,
                                                  RomStandIn::Halt};

inline constexpr const char* kMsgInterruptM0 = "Interrupt in M0! Not supported ";

// The digit widget's segment bits for a latch byte.
constexpr uint8_t Membership_SegmentBits(uint8_t b) {
  constexpr uint8_t kWidgetBit[7] = {0x08, 0x10, 0x20, 0x02, 0x01, 0x40, 0x04};
  uint8_t s = 0;
  for (int i = 0; i < 7; ++i)
    if (b & (1u << i)) s |= kWidgetBit[i];
  return s;
}

struct MembershipCoreTraits : ReferenceCoreTraits {
  static constexpr bool kInterrupts = true;
  static constexpr bool kConditionBreakpoints = false;
  static constexpr bool kDataBreakpoints = false;
  static constexpr bool kStopwatches = false;
  static constexpr bool kQFlagModel = true;
  static constexpr bool kCoreStop = false;
};

class MembershipCard final : public Core<MembershipCard>, public MembershipMachine {
 public:
  using Traits = MembershipCoreTraits;

  // Connects itself to the driver, which runs it while the Membership Card
  // item is selected; the driver must outlive it.
  MembershipCard(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                 Emulator& driver);
  ~MembershipCard() override;
  MembershipCard(const MembershipCard&) = delete;
  MembershipCard& operator=(const MembershipCard&) = delete;

  void Membership_ColdReset() override;
  void Membership_Reset() override;
  void Membership_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override;
  void Membership_AfterAssembly() override { counters_.FrameTStates = 0; }
  // A typed character for the receive line; a full ring refuses it, once
  // said.
  bool Membership_KeyPress(uint8_t Ch);

  uint8_t Membership_PortIn(uint16_t port) const;
  void Membership_PortOut(uint16_t port, uint8_t value);

  // The charge of every T-state: timer, then serial tick.
  [[gnu::always_inline]] void Membership_Clock(uint32_t n) {
    State.InstructionTStates += n;
    regs_.TotalTStates += n;
    // A count of 4096 or more left by another machine raises nothing and is
    // folded.
    uint32_t& frame = counters_.FrameTStates;
    uint32_t next = frame + n;
    if (next >= 4096) [[unlikely]] {
      if (frame < 4096) TimerFlag = 1;
      next &= 0xFFF;
    }
    frame = next;
    Serial.SerialTicks += n;
    if (Serial.SerialTicks > 100) [[unlikely]] {
      Serial.SerialTicks -= 100;
      serialTick();
    }
  }

  // What the window shows and sets, as plain values.
  std::array<uint8_t, 16> MembershipKeys{};  // 1 while key k is held
  std::array<uint8_t, 7> DigitSegments{};    // widget segment bits of digits 0..6
  uint8_t Lamps = 0;                         // lamp k lit by bit 6 - k
  uint8_t TimerFlag = 0;
  uint8_t OutLatch = 0;
  uint32_t DigitIndex = 0;
  MembershipSerial Serial;

  // Core hooks.
  [[gnu::always_inline]] void chargeOpcodeFetch(uint16_t address) {
    // OUT (C),r writes its port one T-state into the cycle of its second
    // opcode byte and charges the rest after the write.
    if (State.Opcode == 0xED && address != regs_.PCStart && (State.Opcode2 & 0xC7) == 0x41)
        [[unlikely]] {
      Membership_Clock(1);
      portTail_ = 3;
      return;
    }
    Membership_Clock(4);
  }
  void chargeMemoryRead(uint16_t) { Membership_Clock(3); }
  void chargeMemoryWrite(uint16_t) { Membership_Clock(3); }
  void chargeInternal(uint16_t, uint32_t n) { Membership_Clock(n); }
  // The port handlers charge nothing; OUT (n),A writes one T-state after
  // its operand and charges 2 after the write.
  void chargePortIn(uint16_t) {}
  void chargePortOut(uint16_t) {
    if (State.Opcode == 0xD3) {
      Membership_Clock(1);
      portTail_ = 2;
    }
  }
  uint8_t portIn(uint16_t port) { return Membership_PortIn(port); }
  void portOut(uint16_t port, uint8_t value) {
    Membership_PortOut(port, value);
    if (portTail_) {
      Membership_Clock(portTail_);
      portTail_ = 0;
    }
  }
  InterruptOutcome interruptCheck() {
    const Z80Registers& r = regs_;
    // InterruptState 1 also marks a pending index prefix: never between a
    // prefix and its opcode.
    if (!r.IFF1 || r.InterruptState == 1 || !(TimerFlag || Serial.RxLine == 0)) [[likely]]
      return InterruptOutcome::None;
    return acceptInterrupt();
  }

 private:
  InterruptOutcome acceptInterrupt();
  [[gnu::noinline, gnu::cold]] void serialTick();
  void Membership_DriveDisplay(uint32_t position, uint8_t value);
  void Membership_LoadRom();

  Emulator& driver_;
  uint32_t portTail_ = 0;
  bool romReported_ = false;
};

}  // namespace tarn
