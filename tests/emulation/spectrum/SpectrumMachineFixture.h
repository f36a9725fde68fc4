#pragma once
// A whole Spectrum model as the emulator driver runs it: the driver selects
// the hardware (ROM images from the shared ROM folder when it is there,
// contention marks), the machine resets into its start state, and the
// assembler can plant programs as Assemble-then-Emulate does.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "assembler/AsmFixture.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "memory/Machine.h"

namespace tarn {

// Machine list items.
inline constexpr int kItem48K = 0;
inline constexpr int kItem128K = 2;
inline constexpr int kItemPlus2 = 4;
inline constexpr int kItemPlus3 = 16;

inline std::string sharedRomFolder() {
  return std::string(TARN_SHARED_DIR) + "/roms";
}
inline bool haveSharedRom(const char* name) {
  return std::filesystem::exists(sharedRomFolder() + "/" + name);
}

class SpectrumMachineTest : public AsmFixture {
 protected:
  SpectrumMachineTest()
      : emu(sharedImage(), regs, window),
        machine(sharedImage(), regs, window, emu.State.Counters, emu.Breakpoints) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    machine.SelectHardware = [this] { emu.SelectHardware(); };
    emu.Spectrum = &machine;
    assembly->driver.registers = &regs;
    assembly->driver.emulator = &emu;
    machine.setStartCycle(&assembly->driver.TarnCycle);
    window.model().eRomFolder = sharedRomFolder();
  }

  MemoryImage& memory() { return sharedImage(); }
  EmulatorCounters& counters() { return emu.State.Counters; }

  // Power-on of the list item, as the window's creation does it.
  void powerOn(int item, bool raw = false) {
    window.model().combMachineType = item;
    memory().MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(item));
    regs.RawStart = raw;
    emu.Emulator_ColdReset();
  }

  TMemCell& cell(uint16_t a) { return memory().MemCells[machine.Core.Core_MapAddress(a)]; }
  uint8_t peek(uint16_t a) { return cell(a).Value; }
  void poke(uint16_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) cell(a++).Value = b;
  }

  // One run call; the T-states it took.
  uint64_t execute(int32_t budget, int32_t skip = 0) {
    const uint64_t before = regs.TotalTStates;
    regs.Z80_SetRunning();
    machine.Spectrum_Execute(static_cast<uint32_t>(budget), static_cast<uint32_t>(skip),
                             window.model().cbEmulateTrapping);
    return regs.TotalTStates - before;
  }
  // Step: budget 4, the breakpoint under PC passed over.
  uint64_t step() { return execute(4, 1); }
  // Runs until PC is at address at a pass start, the machine stops or limit
  // T-states have passed; true at the address.
  bool runUntil(uint16_t address, uint64_t limit) {
    TMemCell& c = cell(address);
    const uint8_t saved = c.BreakpointByte;
    c.BreakpointByte = 0x0F;
    const uint64_t end = regs.TotalTStates + limit;
    regs.Z80_SetRunning();
    while (regs.Running && regs.TotalTStates < end && regs.PC != address)
      machine.Spectrum_Execute(70000, 0, false);
    c.BreakpointByte = saved;
    return regs.PC == address;
  }

  // Runs n frames' worth of T-states; false when the machine stopped.
  bool frames(uint32_t n) {
    regs.Z80_SetRunning();
    for (uint32_t i = 0; i < n && regs.Running; ++i) machine.Spectrum_Execute(70000, 0, false);
    return regs.Running;
  }
  // Holds the keys (half-row, bit mask) for a few frames, then lets go.
  struct Key {
    uint8_t Row;
    uint8_t Mask;
  };
  static constexpr Key kCapsShift{0, 0x01};
  static constexpr Key kSymbolShift{7, 0x02};
  static constexpr Key kEnter{6, 0x01};
  static Key key(char c) {
    static const char* const kRows[8] = {"^zxcv", "asdfg", "qwert",  "12345",
                                         "09876", "poiuy", "\nlkjh", " #mnb"};
    for (uint8_t row = 0; row < 8; ++row)
      for (uint8_t bit = 0; bit < 5; ++bit)
        if (kRows[row][bit] == c) return {row, static_cast<uint8_t>(1u << bit)};
    return {7, 0x01};
  }
  bool press(std::initializer_list<Key> keys) {
    auto& rows = machine.Model.Stim.KeyRows;
    for (Key k : keys) rows[k.Row] &= static_cast<uint8_t>(~k.Mask);
    const bool held = frames(4);
    for (Key k : keys) rows[k.Row] |= k.Mask;
    return held && frames(4);
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> m;
    for (const auto& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }

  Z80Registers regs;
  Emulator emu;
  SpectrumComputer machine;
};

}  // namespace tarn
