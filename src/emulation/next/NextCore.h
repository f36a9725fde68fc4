#pragma once
// The Next's copy of the Z80 core: the shared instruction semantics with the
// 48K ULA's contention at every charge point, the frame interrupt at the
// start of each 69,888 T-state frame, HALT run again until an interrupt
// steps past it, the frame check after every pass and in every page
// prologue, the screen capture as the beam moves on, SCF/CCF with Q, the ROM
// tape loader's auto-start hook, and the Next's own port decode.
//
// Every memory access, internal cycle and I/O cycle looks its wait up in the
// ULA's table by the frame T-state; nothing here is virtual. Probe receives
// every contention check with the T-state it happens at, and every port
// write, and may answer port reads; the machine uses NoCoreProbe.
#include <cstdint>

#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/next/NextPorts.h"
#include "emulation/spectrum/SpectrumCore.h"
#include "emulation/spectrum/SpectrumModel.h"

namespace tarn {

struct NextCoreTraits : ReferenceCoreTraits {
  static constexpr bool kInterrupts = true;
  static constexpr bool kQFlagModel = true;
  static constexpr bool kUnprefixedOverrides = true;
  static constexpr bool kEDOverrides = true;
  static constexpr bool kWriteChargeFirst = true;
  static constexpr bool kStoresAboveWriterLimit = true;
  static constexpr bool kExSpHighByteFirst = true;
};

// The Next's frame is always the 48K ULA's.
inline constexpr uint32_t kNextFrameLength = 69888;

template <class Probe = NoCoreProbe>
class NextCoreT : public Core<NextCoreT<Probe>> {
  using Base = Core<NextCoreT<Probe>>;

 public:
  using Traits = NextCoreTraits;

  NextCoreT(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
            EmulatorCounters& counters, SpectrumModel& model, NextPorts& ports,
            DataBPEngine& breakpoints)
      : Base(registers, memory, window, counters),
        model_(model),
        ports_(ports),
        breakpoints_(breakpoints) {}

  Probe probe;

  // One run call.
  void Next_Execute(int32_t Budget, int32_t SkipCount, bool Trap) {
    model_.Spectrum_BeginRunCall(&breakpoints_);
    ports_.PageActive = breakpoints_.DataBP_PageActive();
    this->Core_Execute(Budget, SkipCount, Trap);
  }

  // Charge points -----------------------------------------------------------

  [[gnu::always_inline]] void chargeOpcodeFetch(uint16_t a) {
    contend(a);
    this->Core_Charge(4);
  }
  [[gnu::always_inline]] void chargeMemoryRead(uint16_t a) {
    contend(a);
    this->Core_Charge(3);
  }
  // The ULA sees a write once its cycle is over: the screen groups it
  // fetched up to then keep the old byte.
  [[gnu::always_inline]] void chargeMemoryWrite(uint16_t a) {
    probe.memoryCheck(this->regs_.TotalTStates, a);
    if (this->cells_[this->Core_MapAddress(a)].Contended) {
      this->Core_Charge(delayNow());
      this->Core_Charge(3);
      SpectrumCapture& capture = model_.Capture;
      if (model_.Timing.FetchCount(this->counters_.FrameTStates) != capture.ScreenFetchIndex)
        capture.Spectrum_CaptureScreenToNow();
    } else {
      this->Core_Charge(3);
    }
  }
  [[gnu::always_inline]] void chargeInternal(uint16_t a, uint32_t n) {
    if (this->cells_[this->Core_MapAddress(a)].Contended) {
      for (uint32_t i = 0; i < n; ++i) {
        probe.memoryCheck(this->regs_.TotalTStates, a);
        this->Core_Charge(delayNow());
        this->Core_Charge(1);
      }
      return;
    }
    for (uint32_t i = 0; i < n; ++i) probe.memoryCheck(this->regs_.TotalTStates + i, a);
    this->Core_Charge(n);
  }
  // An I/O cycle is 4 T-states; the ULA contends those of an even port and
  // those whose high byte addresses 0x4000..0x7FFF. The value is read before
  // the last T-state (portIn charges it).
  void chargePortIn(uint16_t port) {
    const bool high = highContended(port);
    if (!(port & 1)) {
      if (high) ioWait(port);
      this->Core_Charge(1);
      ioWait(port);
      this->Core_Charge(2);
    } else if (high) {
      for (int i = 0; i < 3; ++i) {
        ioWait(port);
        this->Core_Charge(1);
      }
      ioWait(port);
    } else {
      this->Core_Charge(3);
    }
  }
  void chargePortOut(uint16_t port) {
    const bool high = highContended(port);
    if (!(port & 1)) {
      if (high) ioWait(port);
      this->Core_Charge(1);
      ioWait(port);
      this->Core_Charge(3);
    } else if (high) {
      for (int i = 0; i < 4; ++i) {
        ioWait(port);
        this->Core_Charge(1);
      }
    } else {
      this->Core_Charge(4);
    }
  }

  // Hooks -------------------------------------------------------------------

  uint8_t portIn(uint16_t port) {
    uint8_t v = 0;
    if (!probe.portRead(port, v)) v = ports_.Next_PortRead(port);
    this->Core_Charge(1);
    return v;
  }
  void portOut(uint16_t port, uint8_t value) {
    probe.portWritten(port, value);
    ports_.Next_PortOut(port, value);
  }

  // The frame interrupt: held for the first 32 T-states of every frame. A
  // halted CPU steps past its HALT first.
  InterruptOutcome interruptCheck() {
    Z80Registers& r = this->regs_;
    if (this->counters_.FrameTStates >= kFrameInterruptLength || !r.IFF1 || r.InterruptState == 1)
      return InterruptOutcome::None;
    r.IFF1 = r.IFF2 = false;
    this->Core_IncrementR();
    r.QPrevious = false;
    if (r.InterruptState == 2) r.PC = static_cast<uint16_t>(r.PC + 1);
    if (r.IM <= 1) {
      // The acknowledge cycle, then RST 38h (the bus floats at 0xFF).
      this->Core_Charge(7);
      this->Core_Push(r.PC);
      r.PC = 0x38;
      r.MEMPTR = 0x38;
    } else if (r.IM == 2) {
      this->Core_Charge(7);
      this->Core_Push(r.PC);
      r.PC = this->Core_ReadWord(static_cast<uint16_t>(r.I << 8 | 0xFF));
    }
    return InterruptOutcome::Taken;
  }

  void pagePrologue() {
    if (this->counters_.FrameTStates >= kNextFrameLength || replayDue()) [[unlikely]]
      model_.Core_FrameCheck();
  }

  void afterInstruction() {
    if (this->counters_.FrameTStates >= kNextFrameLength || replayDue()) [[unlikely]]
      model_.Core_FrameCheck();
    SpectrumCapture& capture = model_.Capture;
    if (model_.Timing.FetchCount(this->counters_.FrameTStates) > capture.ScreenFetchIndex)
      capture.Spectrum_CaptureScreenToNow();
  }

  bool overrideOpcode(uint8_t op) {
    // ADD IX,BC of the ROM's tape loader: the tape starts when a program
    // loads from it.
    if (op == 0x09 && this->regs_.PC == kTapeLoaderAfter) [[unlikely]] {
      if (this->cells_[this->Core_MapAddress(kTapeLoaderPrefix)].Value == 0xDD &&
          this->regs_.PCStart == kTapeLoaderPrefix + 1 && model_.Ports.Tape)
        model_.Ports.Tape->Tape_AutoStart();
    }
    return false;
  }

  bool overrideED(uint8_t op2) {
    Z80Registers& r = this->regs_;
    if (op2 >= 0xB4 && op2 <= 0xB7) {
      // No instruction here: 8 T-states, nothing else.
      chargeOpcodeFetch(static_cast<uint16_t>(r.PC - 1));
      return true;
    }
    if (op2 == 0x47) {
      // LD I,A: snow follows the new I.
      chargeOpcodeFetch(static_cast<uint16_t>(r.PC - 1));
      chargeInternal(static_cast<uint16_t>(r.I << 8 | r.R), 1);
      r.I = r.A;
      model_.Capture.setSnowFromI(r.I);
      return true;
    }
    return false;
  }

  DataBPEngine& dataBreakpoints() { return breakpoints_; }

 private:
  bool replayDue() const {
    return static_cast<int64_t>(this->regs_.TotalTStates) >= model_.Stim.StimNextCycle;
  }
  uint32_t delayNow() const { return model_.Timing.ContentionDelay(this->counters_.FrameTStates); }
  [[gnu::always_inline]] void contend(uint16_t a) {
    probe.memoryCheck(this->regs_.TotalTStates, a);
    if (this->cells_[this->Core_MapAddress(a)].Contended) this->Core_Charge(delayNow());
  }
  void ioWait(uint16_t port) {
    probe.portCheck(this->regs_.TotalTStates, port);
    this->Core_Charge(delayNow());
  }
  static bool highContended(uint16_t port) { return (port & 0xC000) == 0x4000; }

  SpectrumModel& model_;
  NextPorts& ports_;
  DataBPEngine& breakpoints_;
};

using NextCore = NextCoreT<NoCoreProbe>;

extern template class Core<NextCoreT<NoCoreProbe>>;
extern template class NextCoreT<NoCoreProbe>;

}  // namespace tarn
