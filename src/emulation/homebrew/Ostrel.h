#pragma once
// The Ostrel homebrew computer: 64 KB without paging, a system ROM at the
// bottom and a program ROM at the top, a VDU that shows one or two windows
// of memory as characters, a text terminal on ports 1 and 2, a keyboard on
// ports 254 and 255, three switches on port 0 and a front panel whose
// address and data LEDs glow with the bus activity of the running program.
// It runs its own copy of the Z80 core; the window reads the plain values
// below to draw the panel and the VDU.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "emulation/core/Core.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/HomebrewServices.h"
#include "emulation/core/RomImages.h"

namespace tarn {

class Emulator;
class ValueSlots;

struct OstrelCoreTraits : ReferenceCoreTraits {
  // Only unconditional execution breakpoints: no condition programs, no
  // memory or I/O breakpoints, no stopwatches.
  static constexpr bool kConditionBreakpoints = false;
  static constexpr bool kDataBreakpoints = false;
  static constexpr bool kStopwatches = false;
  static constexpr bool kCoreStop = false;
};

inline constexpr std::array<RomImageFile, 2> kOstrelRomImages{{
    {"ostrel_os.rom", 2048, 0x0000, RomStandIn::CpmConsole},     // HomeBrewOS
    {"ostrel_c400.rom", 15360, 0xC400, RomStandIn::CpmConsole},  // HomeBrewC400
}};

inline constexpr uint32_t kOstrelVDUEntries = 2048;

// Key codes of the navigation keys (virtual-key codes).
inline constexpr uint16_t kVKPageUp = 33;
inline constexpr uint16_t kVKHome = 36;
inline constexpr uint16_t kVKLeft = 37;
inline constexpr uint16_t kVKUp = 38;
inline constexpr uint16_t kVKRight = 39;
inline constexpr uint16_t kVKDown = 40;

class Ostrel : public Core<Ostrel>, public OstrelMachine {
 public:
  using Traits = OstrelCoreTraits;

  Ostrel(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
         EmulatorDriverState& state);

  // Driver operations.
  void HomeBrew_ColdReset() override;
  void HomeBrew_Reset() override;
  void HomeBrew_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override;
  void HomeBrew_AfterAssembly() override { counters_.FrameTStates = 0; }
  void HomeBrew_KeyPress(char Ch) override;
  int VDUMode() const override { return HomeBrewVDUMode; }

  void HomeBrew_PowerOn();
  void HomeBrew_KeyDown(uint16_t Key);
  void HomeBrew_KeyUp(uint16_t) {}
  bool HomeBrew_PutInput(uint8_t Value);
  uint8_t HomeBrew_MapKey(uint8_t Key) const;
  uint8_t HomeBrew_PortIn(uint16_t Port);
  void HomeBrew_ClearBusActivity() {
    HomeBrewBusCounts.fill(0);
    HomeBrewBusSamples = 0;
    busLow_.fill(0);
    busHigh_.fill(0);
    busData_.fill(0);
  }
  void HomeBrew_CountBusActivity(uint32_t Address, uint8_t Data) {
    for (int i = 0; i < 16; ++i) HomeBrewBusCounts[static_cast<size_t>(i)] += (Address >> i) & 1;
    for (int j = 0; j < 8; ++j) HomeBrewBusCounts[static_cast<size_t>(16 + j)] += (Data >> j) & 1u;
    ++HomeBrewBusSamples;
  }
  void HomeBrew_Poke(uint16_t Address, uint8_t Value);
  // The VDU windows, columns and rows of Mode, the windows starting at value
  // slot 0 (or where they started before); each window's end is the first
  // address past it.
  void HomeBrew_VDULayout(int Mode);

  // The window's selection of the hardware; the driver connects it.
  std::function<void()> SelectHardware;
  // The window's emulator text output (OUT to port 1) and its front-panel
  // and VDU refresh at the end of a slice.
  std::function<void(uint8_t)> EmuOutputAdd;
  std::function<void()> HomeBrew_UpdateScreen;
  // The window's emulator text input: port 2 asks whether a byte waits,
  // port 1 takes it. Without the window's hooks the text below is read.
  std::function<bool()> WindowEmuInputAvailable;
  std::function<uint8_t()> WindowEmuInput;
  std::string EmuInputText;
  size_t EmuInputRead = 0;
  bool EmuInputAvailable() const {
    return WindowEmuInputAvailable ? WindowEmuInputAvailable() : EmuInputRead < EmuInputText.size();
  }
  // The source's emulate options (value slots 0 to 2), read at each reset.
  const ValueSlots* Slots = nullptr;

  std::array<uint8_t, 3> HomeBrewSwitches{};
  std::array<uint32_t, 24> HomeBrewBusCounts{};
  uint32_t HomeBrewBusSamples = 0;
  uint32_t HomeBrewVDUWin1Start = 0, HomeBrewVDUWin1End = 0;
  uint32_t HomeBrewVDUWin2Start = 0, HomeBrewVDUWin2End = 0;
  uint32_t HomeBrewVDUColumns = 64, HomeBrewVDURows = 15;
  int32_t HomeBrewRawKeys = 0;
  int32_t HomeBrewVDUMode = 0;
  std::array<uint16_t, kOstrelVDUEntries> HomeBrewVDUText{};
  std::array<uint16_t, kOstrelVDUEntries> HomeBrewVDUShown{};

  // Core hooks.
  void chargeOpcodeFetch(uint16_t address) {
    Core_Charge(4);
    // The run loop's own opcode fetch also puts PC + 1 and the refresh
    // address on the bus.
    if (address == regs_.PCStart) {
      countBus(regs_.PC, State.Opcode);
      countBus(static_cast<uint32_t>(regs_.I << 8 | regs_.R), 0);
    }
  }
  void chargePortIn(uint16_t) {}
  void chargePortOut(uint16_t) {}
  uint8_t portIn(uint16_t port) { return HomeBrew_PortIn(port); }
  void portOut(uint16_t port, uint8_t value) {
    if ((port & 0xFF) == 1 && EmuOutputAdd) EmuOutputAdd(value);
  }
  void cellRead(uint32_t cell, uint8_t value) { countBus(cell, value); }
  void operandRead(uint16_t address, uint8_t value) { countBus(address, value); }
  void memoryWritten(uint16_t address, uint8_t value) {
    vduMirror(address, value);
    countBus(address, value);
    // LD (BC),A, LD (DE),A and the word stores count each byte twice.
    const uint8_t op = State.Opcode;
    if (op == 0x02 || op == 0x12 || op == 0x22 || op == 0xE3 ||
        (op == 0xED && (State.Opcode2 & 0xCF) == 0x43))
      countBus(address, value);
  }
  void afterInstruction();
  void endOfSlice() {
    foldBusActivity();
    if (HomeBrew_UpdateScreen) HomeBrew_UpdateScreen();
  }

 private:
  void vduMirror(uint32_t a, uint8_t value) {
    if (a >= HomeBrewVDUWin1Start && a < HomeBrewVDUWin1End)
      HomeBrewVDUText[(a - HomeBrewVDUWin1Start) & (kOstrelVDUEntries - 1)] =
          static_cast<uint16_t>(value + 256);
    else if (a >= HomeBrewVDUWin2Start && a < HomeBrewVDUWin2End)
      HomeBrewVDUText[(a - HomeBrewVDUWin2Start) & (kOstrelVDUEntries - 1)] = value;
  }
  void loadRoms();
  // The core's bus cycles are counted by value, three increments each, and
  // folded into the line counters when the slice ends.
  void countBus(uint32_t address, uint8_t data) {
    ++busLow_[address & 0xFF];
    ++busHigh_[(address >> 8) & 0xFF];
    ++busData_[data];
  }
  void foldBusActivity();

  std::array<uint32_t, 256> busLow_{};
  std::array<uint32_t, 256> busHigh_{};
  std::array<uint32_t, 256> busData_{};

  EmulatorDriverState& state_;
  bool prefixBefore_ = false;
  uint32_t vduStart_ = 0;
};

// Makes the driver run machine for the Ostrel list item.
void ConnectOstrel(Ostrel& machine, Emulator& emu);

}  // namespace tarn
