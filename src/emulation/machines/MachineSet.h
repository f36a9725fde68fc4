#pragma once
// Every machine the driver can select, built and connected to one driver over
// one memory image and register file, as the program and the headless tools
// both need them: the window and tarn-batch run the same set.
#include <memory>

namespace tarn {

class AssemblerDriver;
class Emulator;
class MemoryImage;
class MembershipCard;
class MorvoComputer;
class NextComputer;
class Nubrin;
class Ostrel;
class SpectrumComputer;
class TapeSupport;
class ValueSlots;
class WindowServices;
class Z80Battle;
struct Z80Registers;

class MachineSet {
 public:
  // The driver's after-assembly start reads the assembly's presets (start
  // cycle, paging registers) and the Ostrel its value slots; the serial and
  // terminal output of the Morvo and the Ostrel goes to the window's CP/M
  // console output.
  MachineSet(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
             AssemblerDriver& assembler, ValueSlots& slots, TapeSupport& tape);
  ~MachineSet();
  MachineSet(const MachineSet&) = delete;
  MachineSet& operator=(const MachineSet&) = delete;

  Emulator& emulator() { return *emu; }

  std::unique_ptr<Emulator> emu;
  std::unique_ptr<MorvoComputer> morvo;
  std::unique_ptr<MembershipCard> membership;
  std::unique_ptr<Z80Battle> battle;
  std::unique_ptr<Ostrel> ostrel;
  std::unique_ptr<Nubrin> nubrin;
  std::unique_ptr<SpectrumComputer> spectrum;
  std::unique_ptr<NextComputer> next;
};

}  // namespace tarn
