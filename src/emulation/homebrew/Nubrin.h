#pragma once
// The Nubrin homebrew machine: 1 MB of RAM seen through sixteen 4 KB page
// registers, a display-list video processor with an 800 x 600 screen, no
// ROM, no keyboard and no interrupt source. Its copy of the Z80 core counts
// time in machine cycles, one per timing step of an instruction, never
// updates MEMPTR or Q, and renders one video line every 1,056 cycles.
#include <array>
#include <cstdint>
#include <functional>

#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/HomebrewServices.h"
#include "emulation/homebrew/NubrinCycles.h"
#include "emulation/homebrew/NubrinVideo.h"

namespace tarn {

class Emulator;

struct NubrinCoreTraits : ReferenceCoreTraits {
  // Execution breakpoints with their condition programs and the
  // stopwatches; no memory or I/O breakpoints.
  static constexpr bool kDataBreakpoints = false;
  static constexpr bool kCoreStop = false;
};

class Nubrin : public Core<Nubrin>, public NubrinMachine {
 public:
  using Traits = NubrinCoreTraits;

  Nubrin(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
         EmulatorDriverState& state, DataBPEngine& breakpoints);

  void Nubrin_ColdReset() override;
  void Nubrin_Reset() override;
  void Nubrin_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override;
  void Nubrin_AfterAssembly() override;
  void Nubrin_FreeScreen() { Video.Nubrin_FreeScreen(); }

  // One cycle, then the port map.
  void Nubrin_PortOut(uint16_t port, uint8_t value) {
    Nubrin_Tick(1);
    portOut(port, value);
  }
  uint8_t Nubrin_PortIn(uint16_t port) { return portIn(port); }

  // The cycle charge: n cycles on every counter, and the video line that
  // they complete.
  void Nubrin_Tick(uint32_t n) {
    Core_Charge(n);
    Video.NubrinLineCycles += static_cast<int32_t>(n);
    if (Video.NubrinLineCycles > kNubrinLineCycles) {
      Video.NubrinLineCycles -= kNubrinLineCycles;
      if (Video.Nubrin_RenderLine()) window_.UpdateEmulatorScreen(true);
    }
  }

  // The window's selection of the hardware; the driver connects it.
  std::function<void()> SelectHardware;

  NubrinVideo Video;

  // Core hooks.
  uint32_t Core_MapAddress(uint16_t address) const {
    return memory_.PageTable4K[address >> 12] + (address & 0xFFFu);
  }
  DataBPEngine& dataBreakpoints() { return breakpoints_; }
  void chargeOpcodeFetch(uint16_t address) {
    if (address == regs_.PCStart) {
      const uint8_t op = State.Opcode;
      reads_ = 0;
      if (prefixBefore_) {
        Nubrin_Tick(kNubrinCycles.indexed[op]);
        mode_ = op == 0xCB ? NubrinChargeMode::IndexCB : kNubrinCycles.mode[op];
      } else {
        Nubrin_Tick(kNubrinCycles.main[op]);
        mode_ = kNubrinCycles.mode[op];
      }
      return;
    }
    // The operation byte of CB xx or ED xx.
    const uint8_t op2 = State.Opcode2;
    if (State.Opcode == 0xCB) {
      Nubrin_Tick(kNubrinCycles.cb[op2]);
      mode_ = NubrinChargeMode::Plain;
    } else {
      Nubrin_Tick(kNubrinCycles.ed[op2]);
      mode_ = kNubrinCycles.edMode[op2];
    }
  }

  void chargeMemoryRead(uint16_t) {
    if (mode_ == NubrinChargeMode::CondRet) {
      if (reads_++ == 0) Nubrin_Tick(1);
    } else if (mode_ == NubrinChargeMode::IndexCB) {
      // The displacement and the operand each take a cycle; the operation
      // byte's are charged after it.
      if (reads_++ != 1) Nubrin_Tick(1);
    }
  }
  void chargeMemoryWrite(uint16_t) { Nubrin_Tick(1); }
  void chargePortIn(uint16_t) {}
  void chargePortOut(uint16_t) { Nubrin_Tick(1); }
  void chargeInternal(uint16_t, uint32_t n) {
    switch (mode_) {
      case NubrinChargeMode::CondJump:
        if (n == 5) Nubrin_Tick(1);
        break;
      case NubrinChargeMode::CondCall:
      case NubrinChargeMode::BlockLD:
        Nubrin_Tick(1);
        break;
      case NubrinChargeMode::Block:
        if (regs_.PC == regs_.PCStart) Nubrin_Tick(1);
        break;
      case NubrinChargeMode::IndexCB:
        Nubrin_Tick(n);
        break;
      default:
        break;
    }
  }
  uint8_t portIn(uint16_t port);
  void portOut(uint16_t port, uint8_t value);
  void afterInstruction();

 private:
  void Nubrin_ResetRegisters();

  EmulatorDriverState& state_;
  DataBPEngine& breakpoints_;
  NubrinChargeMode mode_ = NubrinChargeMode::Plain;
  uint32_t reads_ = 0;
  bool prefixBefore_ = false;
  // MEMPTR and Q as the slice found them: no instruction changes them here.
  uint16_t memptr_ = 0;
  bool q_ = false;
};

// Makes the driver run machine for the Nubrin list item.
void ConnectNubrin(Nubrin& machine, Emulator& emu);

}  // namespace tarn
