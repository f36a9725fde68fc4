/*
 * Builds one driver and the machines it runs over the same memory image, register file and window,
 * then joins them with raw pointers and callbacks. The driver comes first because the machines
 * take it, or parts of its state, at construction. Afterwards the driver reaches machines through
 * pointers, and some of them call back into it to select hardware.
 */
#include "emulation/machines/MachineSet.h"

#include "assembler/Driver.h"
#include "assembler/ValueSlots.h"
#include "emulation/battle/BattleMachine.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/MorvoMachine.h"
#include "emulation/homebrew/Nubrin.h"
#include "emulation/homebrew/Ostrel.h"
#include "emulation/membership/MembershipCard.h"
#include "emulation/next/NextComputer.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "emulation/spectrum/TapeSupport.h"

namespace tarn {

MachineSet::MachineSet(MemoryImage& memory, Z80Registers& regs, WindowServices& window,
                       AssemblerDriver& assembler, ValueSlots& slots, TapeSupport& tape) {
  emu = std::make_unique<Emulator>(memory, regs, window);
  // The callbacks below capture this plain pointer; it stays valid because emu keeps the driver on
  // the heap and is destroyed after the machines that hold them.
  Emulator* driver = emu.get();
  morvo = std::make_unique<MorvoComputer>(regs, memory, window, emu->State);
  morvo->SelectHardware = [driver] { driver->SelectHardware(); };
  morvo->SerialOut = [&window](uint8_t b) { window.CPM_OutputByte(b); };
  emu->Morvo = morvo.get();
  // No assignment to the driver follows, as it does for the Morvo: this constructor stores itself
  // in the driver's Membership pointer.
  membership = std::make_unique<MembershipCard>(regs, memory, window, *emu);
  battle = std::make_unique<Z80Battle>(regs, memory, window, *emu);
  ostrel = std::make_unique<Ostrel>(regs, memory, window, emu->State);
  ostrel->Slots = &slots;
  ostrel->EmuOutputAdd = [&window](uint8_t b) { window.CPM_OutputByte(b); };
  ConnectOstrel(*ostrel, *emu);
  nubrin = std::make_unique<Nubrin>(regs, memory, window, emu->State, emu->Breakpoints);
  ConnectNubrin(*nubrin, *emu);
  assembler.emulator = emu.get();
  spectrum = std::make_unique<SpectrumComputer>(memory, regs, window, emu->State.Counters,
                                                emu->Breakpoints);
  spectrum->SelectHardware = [driver] { driver->SelectHardware(); };
  spectrum->setTape(&tape);
  spectrum->setStartCycle(&assembler.TarnCycle);
  emu->Spectrum = spectrum.get();
  next =
      std::make_unique<NextComputer>(memory, regs, window, emu->State.Counters, emu->Breakpoints);
  next->SelectHardware = [driver] { driver->SelectHardware(); };
  next->setTape(&tape);
  next->setStartCycle(&assembler.TarnCycle);
  // Addresses, not values: the Next reads the presets at each after-assembly start, and a reset
  // that is not raw writes -1 back through them.
  next->setPagingPresets({&assembler.P1FFD, &assembler.P7FFD, &assembler.PDFFD});
  emu->Next = next.get();
}

// The machines disconnect themselves from the driver as they go, so the
// driver, declared first, goes last.
MachineSet::~MachineSet() = default;

}  // namespace tarn
