#pragma once
// The Spectrum copy of the core on its own, without ROMs or contention
// marks, with a probe that records every contention check and port write.
#include <cstdint>
#include <utility>
#include <vector>

#include "emulation/core/DataBPEngine.h"
#include "emulation/spectrum/SpectrumCore.h"
#include "emulation/spectrum/SpectrumModel.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/HeadlessWindow.h"

namespace tarn {

struct BusCheck {
  uint64_t T;
  char Kind;  // 'M' memory (or an internal cycle's address), 'P' port
  uint16_t Address;
  bool operator==(const BusCheck&) const = default;
};

struct RecordingProbe {
  bool recordChecks = true;
  std::vector<BusCheck> checks;
  std::vector<std::pair<uint16_t, uint8_t>> written;
  void memoryCheck(uint64_t t, uint16_t a) {
    if (recordChecks) checks.push_back({t, 'M', a});
  }
  void portCheck(uint64_t t, uint16_t p) {
    if (recordChecks) checks.push_back({t, 'P', p});
  }
  void portWritten(uint16_t p, uint8_t v) { written.emplace_back(p, v); }
  // As the published tables' bus: a read gives the port's high byte.
  bool highByteReads = false;
  bool portRead(uint16_t p, uint8_t& v) {
    if (!highByteReads) return false;
    v = static_cast<uint8_t>(p >> 8);
    return true;
  }
};

// Model item's memory map and timetable; the caller marks what it wants
// contended. The machine's own copy runs with NoCoreProbe.
template <class Probe>
struct SpectrumCoreRigT {
  SpectrumCoreRigT(MemoryImage& image, int item)
      : memory(image),
        breakpoints(regs, memory, window),
        model(memory, regs, window, counters),
        core(regs, memory, window, counters, model, breakpoints) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    model.StopHook = [this] { core.Core_Stop(); };
    window.model().combMachineType = item;
    memory.MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(item));
    memory.ResetMemoryMap(window.model(), &window);
    model.Spectrum_BuildTiming();
  }

  void run(int32_t budget) { core.Spectrum_Execute(budget, 0, false); }

  MemoryImage& memory;
  HeadlessWindow window;
  Z80Registers regs;
  EmulatorCounters counters;
  DataBPEngine breakpoints;
  SpectrumModel model;
  SpectrumCoreT<Probe> core;
};

using SpectrumCoreRig = SpectrumCoreRigT<RecordingProbe>;

}  // namespace tarn
