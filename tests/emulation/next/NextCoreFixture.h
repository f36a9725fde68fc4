#pragma once
// The Next's copy of the core on its own (no ROM file), over the Next's
// memory map with the 48K contention marks, with a probe that records every
// contention check and port write; and the whole machine for the reset and
// start-state cases.
#include <cstdint>

#include "emulation/core/DataBPEngine.h"
#include "emulation/next/NextComputer.h"
#include "emulation/next/NextCore.h"
#include "emulation/next/NextPorts.h"
#include "emulation/spectrum/SpectrumCoreFixture.h"
#include "emulation/spectrum/SpectrumModel.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/HeadlessWindow.h"

namespace tarn {

inline constexpr int kNextItem = 14;

// The machine selection's marks: 16 KB banks 1, 3, 5 and 7 contended.
inline void markNextContention(MemoryImage& memory) {
  for (uint32_t bank = 0; bank < 8; ++bank)
    for (uint32_t half = 0; half < 2; ++half) {
      const uint32_t base = memory.BankBase[2 * bank + half];
      for (uint32_t i = 0; i < 0x2000; ++i) memory.MemCells[base + i].Contended = bank & 1;
    }
}

inline void selectNextLayout(MemoryImage& memory, HeadlessWindow& window) {
  window.model().combMachineType = kNextItem;
  memory.MachineKind = kMachineNext;
  memory.ResetMemoryMap(window.model(), &window);
}

struct NextCoreRig {
  explicit NextCoreRig(MemoryImage& image)
      : memory(image),
        breakpoints(regs, memory, window),
        model(memory, regs, window, counters),
        ports(memory, regs, window, model),
        core(regs, memory, window, counters, model, ports, breakpoints) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    model.StopHook = [this] { core.Core_Stop(); };
    ports.Stop = [this] { core.Core_Stop(); };
    ports.Breakpoints = &breakpoints;
    selectNextLayout(memory, window);
    model.Timing.Ula48_BuildTable();
    ports.Next_RefreshSlots();
  }

  void run(int32_t budget) { core.Next_Execute(budget, 0, false); }
  // Places bytes at a Z80 address through the live mapping.
  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory.MemCells[core.Core_MapAddress(address++)].Value = b;
  }

  MemoryImage& memory;
  HeadlessWindow window;
  Z80Registers regs;
  EmulatorCounters counters;
  DataBPEngine breakpoints;
  SpectrumModel model;
  NextPorts ports;
  NextCoreT<RecordingProbe> core;
};

struct NextMachineRig {
  explicit NextMachineRig(MemoryImage& image)
      : memory(image),
        breakpoints(regs, memory, window),
        next(memory, regs, window, counters, breakpoints) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    selectNextLayout(memory, window);
    next.SelectHardware = [this] {
      memory.MachineKind = kMachineNext;
      memory.PagingEnabled = 1;
      markNextContention(memory);
    };
  }

  MemoryImage& memory;
  HeadlessWindow window;
  Z80Registers regs;
  EmulatorCounters counters;
  DataBPEngine breakpoints;
  NextComputer next;
};

}  // namespace tarn
