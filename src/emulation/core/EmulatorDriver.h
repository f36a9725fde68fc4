#pragma once
// The emulator driver: dispatches power-on, reset, run slices, the
// after-assembly start and typed keys to the machine of the selected machine
// list item, and selects machines by keyword (machine kind, ROM images,
// contention marks, panel layout). It owns the variables several machines
// share and the CP/M and NASCOM 2 machine.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "assembler/SpectrumServices.h"
#include "emulation/core/BattleServices.h"
#include "emulation/core/CpmMachine.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/HomebrewServices.h"
#include "emulation/core/MembershipServices.h"
#include "emulation/core/NextServices.h"
#include "memory/DriverServices.h"

namespace tarn {

struct RomImageFile;

// The keyword that the window's hardware selection passes for a machine list
// item.
const char* SelectHardwareKeyword(int listIndex);

class Emulator : public EmulatorDriver {
 public:
  Emulator(MemoryImage& memory, Z80Registers& registers, WindowServices& window);

  void Emulator_ColdReset() override;
  void Emulator_Reset(bool Cold) override;
  void Emulator_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override;
  void Emulator_AfterAssembly() override;
  void Emulator_KeyPress(char Ch) override;
  void Emulator_BeforeRun() override;
  void Emulator_SelectMachine(const std::string& Keyword) override;
  void setNoROM(bool bNoROM) override { State.bNoROM = bNoROM; }

  // Selection with the keyword of the selected list item, as the window's
  // SelectHardware does; every machine reset calls it.
  void SelectHardware();

  EmulatorDriverState State;
  DataBPEngine Breakpoints;
  CpmMachine Cpm;

  // The machines of the other folders; one left null is reported as not
  // available when the driver would call it.
  SpectrumMachine* Spectrum = nullptr;
  OstrelMachine* Ostrel = nullptr;
  MembershipMachine* Membership = nullptr;
  BattleMachine* Battle = nullptr;
  NubrinMachine* Nubrin = nullptr;
  NextMachine* Next = nullptr;
  MorvoMachine* Morvo = nullptr;

  // Resets the sound output's sample clock; connected once sound output is.
  std::function<void()> SoundReset;

 private:
  void notAvailable();
  void copyRom(const RomImageFile& rom, uint32_t page);
  void setContended(uint32_t first, uint32_t count, uint8_t value);
  void setPageContended(uint32_t page, uint8_t value) {
    setContended(page * 0x4000, 0x4000, value);
  }
  // Contention of the eight 16 KB banks: bit b of Contended marks bank b.
  void bankPattern(uint8_t Contended);
  void plus3BankPattern();
  void panelLayout(EmulatorPanel layout);

  MemoryImage& memory_;
  Z80Registers& regs_;
  WindowServices& window_;
  // Missing ROM files already named in the emulator messages.
  std::set<std::string> reportedMissing_;
};

}  // namespace tarn
