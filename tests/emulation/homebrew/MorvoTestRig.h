#pragma once
// A Morvo over its own memory image, powered on with the boot ROM stand-in
// (the ROM folder points nowhere) and a clock fixed at a known moment.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "emulation/core/EmulatorDriverState.h"
#include "emulation/homebrew/MorvoMachine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {

inline constexpr HostDateTime kMorvoTestTime{2026, 12, 26, 19, 45, 7};

struct MorvoRig {
  MorvoRig() : memory(std::make_unique<MemoryImage>()), morvo(regs, *memory, window, state) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    window.model().combMachineType = 18;
    window.model().eRomFolder = "/nonexistent-tarn-rom-folder";
    morvo.Clock.HostClock = [this] { return now; };
    morvo.Morvo_ColdReset();
  }

  // Boot overlay off and the sixteen slots mapped straight onto pages 0..15.
  void flatMap() {
    memory->MorvoBootMode = 0;
    for (uint32_t s = 0; s < 16; ++s) memory->PageTable4K[s] = s * 4096;
  }
  void poke(uint32_t cell, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory->MemCells[cell++].Value = b;
  }
  uint8_t peek(uint32_t cell) const { return memory->MemCells[cell].Value; }
  void run(int32_t budget, int32_t skip = 0) {
    regs.Z80_SetRunning();
    morvo.Morvo_Execute(static_cast<uint32_t>(budget), static_cast<uint32_t>(skip), false);
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> m;
    for (const auto& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }

  HostDateTime now = kMorvoTestTime;
  Z80Registers regs;
  std::unique_ptr<MemoryImage> memory;
  RecordingWindow window;
  EmulatorDriverState state;
  MorvoComputer morvo;
};

}  // namespace tarn
