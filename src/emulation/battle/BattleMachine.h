#pragma once
// The Battle machine: a bare Z80 with 64 KB of RAM for the tank game's bot
// programs. No ROM, no devices, no interrupt source: IN reads 0 and OUT goes
// nowhere. It runs its own copy of the core with execution breakpoints,
// condition programs and stopwatches, but no memory or I/O breakpoints, and
// SCF and CCF take their undocumented bits from A alone.
#include <cstdint>

#include "emulation/core/BattleServices.h"
#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"

namespace tarn {

class Emulator;

struct BattleCoreTraits : ReferenceCoreTraits {
  static constexpr bool kDataBreakpoints = false;
  static constexpr bool kCoreStop = false;
  // SCF and CCF are the machine's own.
  static constexpr bool kUnprefixedOverrides = true;
};

class Z80Battle final : public Core<Z80Battle>, public BattleMachine {
 public:
  using Traits = BattleCoreTraits;

  // Connects itself to the driver, which runs it while the Battle item is
  // selected; the driver must outlive it.
  Z80Battle(Z80Registers& registers, MemoryImage& memory, WindowServices& window, Emulator& driver);
  ~Z80Battle() override;
  Z80Battle(const Z80Battle&) = delete;
  Z80Battle& operator=(const Z80Battle&) = delete;

  void Battle_ColdReset() override;
  void Battle_Reset() override;
  void Battle_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override {
    Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  }
  void Battle_AfterAssembly() override { counters_.FrameTStates = 0; }

  // Both banks AF = FFFFh, the rest 0; the stopwatches run on.
  void Core_ResetRegisters();

  // Core hooks.
  DataBPEngine& dataBreakpoints();
  bool overrideOpcode(uint8_t op) {
    if (op != 0x37 && op != 0x3F) [[likely]]
      return false;
    chargeOpcodeFetch(regs_.PCStart);
    scfCcf(op == 0x37);
    return true;
  }

 private:
  void scfCcf(bool scf);

  Emulator& driver_;
};

}  // namespace tarn
