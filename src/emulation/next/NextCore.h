#pragma once
// The Next's copy of the Z80 core: the shared instruction semantics with the
// 48K ULA's contention at every charge point, the frame interrupt at the
// start of each 69,888 T-state frame, the Z80N's ED opcodes, the date/time
// service at DD C3, the sprites rendered as the beam reaches each line,
// HALT run again until an interrupt steps past it, the frame check after
// every pass and in every page prologue, the screen capture as the beam
// moves on, SCF/CCF with Q, the ROM tape loader's auto-start hook, and the
// Next's own port decode.
//
// Every memory access, internal cycle and I/O cycle looks its wait up in the
// ULA's table by the frame T-state; nothing here is virtual. Probe receives
// every contention check with the T-state it happens at, and every port
// write, and may answer port reads; the machine uses NoCoreProbe.
#include <cstdint>

#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/next/NextDateTime.h"
#include "emulation/next/NextPorts.h"
#include "emulation/next/NextVideo.h"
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
class NextCoreT : public UlaContendedCore<NextCoreT<Probe>, Probe> {
  using Ula = UlaContendedCore<NextCoreT<Probe>, Probe>;

 public:
  using Traits = NextCoreTraits;

  NextCoreT(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
            EmulatorCounters& counters, SpectrumModel& model, NextPorts& ports,
            DataBPEngine& breakpoints)
      : Ula(registers, memory, window, counters, model, breakpoints), ports_(ports) {}

  using Ula::chargeInternal;
  using Ula::chargeOpcodeFetch;
  using Ula::probe;

  // One run call.
  void Next_Execute(int32_t Budget, int32_t SkipCount, bool Trap) {
    model_.Spectrum_BeginRunCall(&breakpoints_);
    ports_.PageActive = breakpoints_.DataBP_PageActive();
    // Where the UART's bytes go is the window's choice, taken once a slice.
    ports_.Uart.UARTRouting = this->window_.model().combUARTBehaviour;
    this->Core_Execute(Budget, SkipCount, Trap);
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
    if (this->counters_.FrameTStates >= kNextFrameLength || this->replayDue()) [[unlikely]]
      model_.Core_FrameCheck();
  }

  void afterInstruction() {
    if (this->counters_.FrameTStates >= kNextFrameLength || this->replayDue()) [[unlikely]]
      model_.Core_FrameCheck();
    this->captureToBeam();
    // Sprites are drawn line by line as the beam reaches them.
    if (ports_.Video.SpritesVisible)
      ports_.Video.Next_BeamAt(Next_DisplayLineAt(this->counters_.FrameTStates));
  }

  bool overrideOpcode(uint8_t op) {
    // DD C3 is the date/time service, not JP nn.
    const bool afterDD = ddPending_;
    ddPending_ = op == 0xDD;
    if (op == 0xC3 && afterDD) [[unlikely]] {
      const uint16_t prefixAt = static_cast<uint16_t>(this->regs_.PC - 2);
      if (this->cells_[this->Core_MapAddress(prefixAt)].Value == 0xDD) {
        Next_DateTimeService(this->memory_, this->regs_, ports_.Clock);
        return true;
      }
    }
    this->tapeLoaderHook(op);
    return false;
  }

  bool overrideED(uint8_t op2) {
    if (op2 == 0x47) {
      this->loadIFromA();
      return true;
    }
    return executeZ80N(op2);
  }

 private:
  using Ula::breakpoints_;
  using Ula::model_;

  // The Z80N's own ED opcodes ------------------------------------------------

  // The second opcode byte's cycle (the prefix's 4 are charged already).
  void opcode2() { chargeOpcodeFetch(static_cast<uint16_t>(this->regs_.PC - 1)); }

  bool executeZ80N(uint8_t op2) {
    Z80Registers& r = this->regs_;
    switch (op2) {
      case 0x23:  // SWAPNIB
        opcode2();
        r.A = static_cast<uint8_t>(r.A << 4 | r.A >> 4);
        return true;
      case 0x24: {  // MIRROR A
        opcode2();
        uint8_t a = r.A;
        uint8_t m = 0;
        for (int i = 0; i < 8; ++i, a >>= 1) m = static_cast<uint8_t>(m << 1 | (a & 1));
        r.A = m;
        return true;
      }
      case 0x27: {  // TEST n
        opcode2();
        const auto t = static_cast<uint8_t>(r.A & this->Core_FetchByte3());
        r.F = static_cast<uint8_t>((t & (kFlagS | kFlagY | kFlagX)) | (t ? 0 : kFlagZ) | kFlagH |
                                   this->tables_.ParityTable[t]);
        return true;
      }
      case 0x28:
      case 0x29:
      case 0x2A:
      case 0x2B:
      case 0x2C:
        opcode2();
        this->Core_Charge(4);
        r.DE = Next_BarrelShift(op2, r.DE, r.B);
        return true;
      case 0x30:  // MUL D,E
        opcode2();
        r.DE = static_cast<uint16_t>((r.DE >> 8) * (r.DE & 0xFF));
        return true;
      case 0x31:  // ADD HL,A
        opcode2();
        r.HL = static_cast<uint16_t>(r.HL + r.A);
        return true;
      case 0x32:  // ADD DE,A
        opcode2();
        r.DE = static_cast<uint16_t>(r.DE + r.A);
        return true;
      case 0x33:  // ADD BC,A
        opcode2();
        r.setBC(static_cast<uint16_t>(r.BC() + r.A));
        return true;
      case 0x34:
      case 0x35:
      case 0x36: {  // ADD HL,nn / ADD DE,nn / ADD BC,nn
        opcode2();
        const uint16_t nn = this->Core_FetchWord();
        this->Core_Charge(2);
        if (op2 == 0x34)
          r.HL = static_cast<uint16_t>(r.HL + nn);
        else if (op2 == 0x35)
          r.DE = static_cast<uint16_t>(r.DE + nn);
        else
          r.setBC(static_cast<uint16_t>(r.BC() + nn));
        return true;
      }
      case 0x8A: {  // PUSH nn, the operand high byte first
        opcode2();
        const uint16_t nn = this->Core_FetchWord();
        this->Core_Charge(3);
        this->Core_Push(static_cast<uint16_t>(nn << 8 | nn >> 8));
        return true;
      }
      case 0x90: {  // OUTINB
        opcode2();
        const uint8_t v = this->Core_ReadByte3(r.HL);
        r.HL = static_cast<uint16_t>(r.HL + 1);
        this->Core_PortOut(r.BC(), v);
        return true;
      }
      case 0x91: {  // NEXTREG r,v: straight to the register, no port decode
        opcode2();
        const uint16_t rv = this->Core_FetchWord();
        ports_.Next_NextRegPoke(static_cast<uint8_t>(rv), static_cast<uint8_t>(rv >> 8));
        this->Core_Charge(4);
        return true;
      }
      case 0x92: {  // NEXTREG r,A
        opcode2();
        const uint8_t reg = this->Core_FetchByte3();
        ports_.Next_NextRegPoke(reg, r.A);
        this->Core_Charge(1);
        return true;
      }
      case 0x93:  // PIXELDN
        opcode2();
        r.HL = Next_PixelDown(r.HL);
        return true;
      case 0x94:  // PIXELAD
        opcode2();
        r.HL = (r.DE >> 8) < 192 ? Next_PixelAddress(r.DE & 0xFF, r.DE >> 8) : 0;
        return true;
      case 0x95:  // SETAE
        opcode2();
        r.A = static_cast<uint8_t>(0x80 >> (r.DE & 7));
        return true;
      case 0x98: {  // JP (C)
        opcode2();
        const uint8_t v = this->Core_PortIn(r.BC());
        this->Core_Charge(5);
        r.PC = static_cast<uint16_t>((r.PC & 0xC000) | (v << 6));
        return true;
      }
      case 0xA4:  // LDIX
        opcode2();
        Next_BlockLDX(1, false);
        return true;
      case 0xA5:  // LDWS
        opcode2();
        Next_LDWS();
        return true;
      case 0xAC:  // LDDX
        opcode2();
        Next_BlockLDX(-1, false);
        return true;
      case 0xB4:  // LDIRX
        opcode2();
        Next_BlockLDX(1, true);
        return true;
      case 0xB6:  // LDIRSCALE
        opcode2();
        Next_LDIRSCALE();
        return true;
      case 0xB7:  // LDPIRX
        opcode2();
        Next_LDPIRX();
        return true;
      case 0xBC:  // LDDRX
        opcode2();
        Next_BlockLDX(-1, true);
        return true;
      case 0xB5:
        // No instruction here: 8 T-states, nothing else.
        opcode2();
        return true;
      default:
        return false;
    }
  }

  static uint16_t Next_BarrelShift(uint8_t op2, uint16_t de, uint8_t b) {
    const uint32_t n = b & 31u;
    switch (op2) {
      case 0x28:  // BSLA DE,B
        return n >= 16 ? 0 : static_cast<uint16_t>(de << n);
      case 0x29:  // BSRA DE,B
        for (uint32_t i = 0; i < n; ++i) de = static_cast<uint16_t>((de & 0x8000) | de >> 1);
        return de;
      case 0x2A:  // BSRL DE,B
        return n >= 16 ? 0 : static_cast<uint16_t>(de >> n);
      case 0x2B:  // BSRF DE,B
        for (uint32_t i = 0; i < n; ++i) de = static_cast<uint16_t>(0x8000 | de >> 1);
        return de;
      default: {  // BRLC DE,B
        const uint32_t k = b & 15u;
        return static_cast<uint16_t>((uint32_t{de} >> (16 - k)) | (uint32_t{de} << k));
      }
    }
  }

  static uint16_t Next_PixelDown(uint16_t hl) {
    hl = static_cast<uint16_t>(hl + 0x100);
    if ((hl >> 8) & 7) return hl;
    hl = static_cast<uint16_t>(hl - 0x800);
    if ((hl & 0xE0) == 0xE0) return static_cast<uint16_t>(hl + 0x800 - 0xE0);
    return static_cast<uint16_t>(hl + 0x20);
  }

  // One step of LDIX and its kin from `source`; the DE and HL moves are
  // the caller's (`advance`).
  template <class Advance>
  void blockStep(uint16_t source, bool repeat, Advance&& advance) {
    Z80Registers& r = this->regs_;
    const uint8_t v = this->Core_ReadByte3(source);
    const uint8_t a = r.A;
    if (v != a)
      this->Core_WriteByte(r.DE, v);
    else
      this->Core_Charge(1);
    chargeInternal(r.DE, 2);
    advance();
    r.setBC(static_cast<uint16_t>(r.BC() - 1));
    const auto n = static_cast<uint8_t>(v + r.A);
    r.F = static_cast<uint8_t>((r.F & (kFlagS | kFlagZ | kFlagC)) | (n & kFlagX) |
                               ((n & 0x02) ? kFlagY : 0) | (r.BC() ? kFlagP : 0));
    if (repeat && r.BC()) {
      this->State.BlockRepeat = this->State.StepSkipsBlock;
      r.PC = static_cast<uint16_t>(r.PC - 2);
      r.MEMPTR = static_cast<uint16_t>(r.PC + 1);
      chargeInternal(r.DE, 5);
    }
  }

  void Next_BlockLDX(int hlStep, bool repeat) {
    Z80Registers& r = this->regs_;
    blockStep(r.HL, repeat, [&] {
      r.HL = static_cast<uint16_t>(r.HL + hlStep);
      r.DE = static_cast<uint16_t>(r.DE + 1);
    });
  }

  // The source walks the 8-byte pattern at HL AND 0xFFF8, picked by E.
  void Next_LDPIRX() {
    Z80Registers& r = this->regs_;
    blockStep(static_cast<uint16_t>((r.HL & 0xFFF8) | (r.DE & 7)), true,
              [&] { r.DE = static_cast<uint16_t>(r.DE + 1); });
  }

  // HL.A steps by BC' as 8.8 fixed point, DE by DE'.
  void Next_LDIRSCALE() {
    Z80Registers& r = this->regs_;
    blockStep(r.HL, true, [&] {
      const uint32_t t = uint32_t{r.HL} * 256 + r.A + r.BCPrime;
      r.A = static_cast<uint8_t>(t);
      r.HL = static_cast<uint16_t>(t >> 8);
      r.DE = static_cast<uint16_t>(r.DE + r.DEPrime);
    });
  }

  void Next_LDWS() {
    Z80Registers& r = this->regs_;
    const uint8_t v = this->Core_ReadByte3(r.HL);
    this->Core_WriteByte(r.DE, v);
    if (this->cells_[this->Core_MapAddress(r.DE)].Contended) {
      this->Core_Charge(this->delayNow());
      this->Core_Charge(this->delayNow());
    }
    const uint32_t l = this->tables_.IncTable[r.HL & 0xFF];
    r.F = flagEntryApply(l, r.F);
    r.HL = static_cast<uint16_t>((r.HL & 0xFF00) | flagEntryResult(l));
    const uint32_t d = this->tables_.IncTable[r.DE >> 8];
    r.F = flagEntryApply(d, r.F);
    r.DE = static_cast<uint16_t>(flagEntryResult(d) << 8 | (r.DE & 0xFF));
    r.Q = true;
  }

  NextPorts& ports_;
  bool ddPending_ = false;
};

using NextCore = NextCoreT<NoCoreProbe>;

extern template class Core<NextCoreT<NoCoreProbe>>;
extern template class UlaContendedCore<NextCoreT<NoCoreProbe>, NoCoreProbe>;
extern template class NextCoreT<NoCoreProbe>;

}  // namespace tarn
