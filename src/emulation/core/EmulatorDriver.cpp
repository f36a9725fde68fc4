#include "emulation/core/EmulatorDriver.h"

#include <algorithm>
#include <array>

#include "emulation/core/RomImages.h"
#include "memory/Machine.h"

namespace tarn {

namespace {

// The machine that serves a list item, tested in the dispatch order.
enum class Served { Spectrum, Cpm, Ostrel, Membership, Battle, Cpc, Nubrin, Next, Morvo, None };

Served servedBy(int i) {
  if (IsModel48K(i) || IsModel128K(i) || IsModelPlus2(i) || IsModelPlus3(i))
    return Served::Spectrum;
  if (IsModelCPM(i) || IsModelNascom(i)) return Served::Cpm;
  if (IsModelOstrel(i)) return Served::Ostrel;
  if (IsModelMembership(i)) return Served::Membership;
  if (IsModelBattle(i)) return Served::Battle;
  if (IsModelCPC(i)) return Served::Cpc;
  if (IsModelNubrin(i)) return Served::Nubrin;
  if (IsModelNext(i)) return Served::Next;
  if (IsModelMorvo(i)) return Served::Morvo;
  return Served::None;
}

constexpr uint32_t kRomPageFirst = 120;
constexpr uint32_t kRomPageFlat = 124;  // whose contention the other machines clear
constexpr uint32_t kRomPageMorvo = 125;
constexpr uint32_t kRomPageSize = 0x4000;
// The ULA contends the odd banks of the 128K, and banks 4 to 7 of the +2
// and +3, whose gate array sits on the upper half of the RAM. The +2/+3
// marks are set at every selection so that none are left from the model
// selected before.
constexpr uint8_t kContended128KBanks = 0xAA;
constexpr uint8_t kContendedPlus3Banks = 0xF0;
// Cells of the 16 KB banks 0..7 in the 128K family's fixed layout, which the
// +2/+3 marks follow whatever layout the previous model left in BankBase.
constexpr std::array<uint32_t, 8> kFamilyBankCells{0xC000,  0x0000, 0x8000,  0x10000,
                                                   0x18000, 0x4000, 0x1C000, 0x14000};

}  // namespace

const char* SelectHardwareKeyword(int listIndex) {
  switch (listIndex) {
    case 2:
    case 3:
      return "128K";
    case 4:
    case 15:
      return "2";
    case 16:
    case 17:
      return "3";
    case 5:
      return "CPM";
    case 6:
    case 7:
      return "NASCOM2";
    case 8:
      return "OSTREL";
    case 9:
      return "MEMBERSHIPCARD";
    case 12:
      return "BATTLE";
    case 13:
      return "NUBRIN";
    case 14:
      return "NEXT";
    case 18:
      return "MORVO";
    default:
      return "48K";
  }
}

Emulator::Emulator(MemoryImage& memory, Z80Registers& registers, WindowServices& window)
    : Breakpoints(registers, memory, window),
      Cpm(registers, memory, window, State, Breakpoints),
      memory_(memory),
      regs_(registers),
      window_(window) {
  Cpm.SelectHardware = [this] { SelectHardware(); };
  Breakpoints.sources().FrameTStates = &State.Counters.FrameTStates;
}

void Emulator::notAvailable() {
  const std::string caption(MachineListCaption(window_.model().combMachineType));
  window_.EmulationMsg("The " + caption + " machine is not available yet");
}

// Dispatch -----------------------------------------------------------------

void Emulator::Emulator_ColdReset() {
  memory_.Paging4K = 0;
  switch (servedBy(window_.model().combMachineType)) {
    case Served::Spectrum:
      Spectrum ? Spectrum->Spectrum_ColdReset() : notAvailable();
      break;
    case Served::Cpm:
      Cpm.CPM_ColdReset();
      break;
    case Served::Ostrel:
      Ostrel ? Ostrel->HomeBrew_ColdReset() : notAvailable();
      break;
    case Served::Membership:
      Membership ? Membership->Membership_ColdReset() : notAvailable();
      break;
    case Served::Battle:
      Battle ? Battle->Battle_ColdReset() : notAvailable();
      break;
    case Served::Cpc:
      memory_.ResetMemoryMap(window_.model(), &window_);
      break;
    case Served::Nubrin:
      Nubrin ? Nubrin->Nubrin_ColdReset() : notAvailable();
      break;
    case Served::Next:
      Next ? Next->Next_ColdReset() : notAvailable();
      break;
    case Served::Morvo:
      Morvo ? Morvo->Morvo_ColdReset() : notAvailable();
      break;
    case Served::None:
      break;
  }
}

void Emulator::Emulator_Reset(bool Cold) {
  window_.ShowAYRegisters(false);
  State.Counters.FrameTStates = 0;
  memory_.Paging4K = 0;
  if (SoundReset) SoundReset();
  switch (servedBy(window_.model().combMachineType)) {
    case Served::Spectrum:
      Spectrum ? Spectrum->Spectrum_Reset() : notAvailable();
      break;
    case Served::Cpm:
      Cpm.CPM_Reset(Cold);
      break;
    case Served::Ostrel:
      Ostrel ? Ostrel->HomeBrew_Reset() : notAvailable();
      break;
    case Served::Membership:
      Membership ? Membership->Membership_Reset() : notAvailable();
      break;
    case Served::Battle:
      Battle ? Battle->Battle_Reset() : notAvailable();
      break;
    case Served::Nubrin:
      Nubrin ? Nubrin->Nubrin_Reset() : notAvailable();
      break;
    case Served::Next:
      Next ? Next->Next_Reset() : notAvailable();
      break;
    case Served::Morvo:
      Morvo ? Morvo->Morvo_Reset(Cold) : notAvailable();
      break;
    case Served::Cpc:
    case Served::None:
      break;
  }
}

void Emulator::Emulator_Execute(uint32_t Budget, uint32_t Skip, bool Trap) {
  // A machine that is not there cannot run: stop, so the run timer does not
  // repeat the report every tick.
  auto absent = [this] {
    notAvailable();
    window_.EmulatorStop();
  };
  switch (servedBy(window_.model().combMachineType)) {
    case Served::Spectrum:
      Spectrum ? Spectrum->Spectrum_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Cpm:
      Cpm.CPM_Execute(Budget, Skip, Trap);
      break;
    case Served::Ostrel:
      Ostrel ? Ostrel->HomeBrew_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Membership:
      Membership ? Membership->Membership_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Battle:
      Battle ? Battle->Battle_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Nubrin:
      Nubrin ? Nubrin->Nubrin_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Next:
      Next ? Next->Next_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Morvo:
      Morvo ? Morvo->Morvo_Execute(Budget, Skip, Trap) : absent();
      break;
    case Served::Cpc:
    case Served::None:
      break;
  }
}

void Emulator::Emulator_AfterAssembly() {
  memory_.Paging4K = 0;
  switch (servedBy(window_.model().combMachineType)) {
    case Served::Spectrum:
      Spectrum ? Spectrum->Spectrum_AfterAssembly() : notAvailable();
      break;
    case Served::Cpm:
      Cpm.CPM_AfterAssembly();
      break;
    case Served::Ostrel:
      Ostrel ? Ostrel->HomeBrew_AfterAssembly() : notAvailable();
      break;
    case Served::Membership:
      Membership ? Membership->Membership_AfterAssembly() : notAvailable();
      break;
    case Served::Battle:
      Battle ? Battle->Battle_AfterAssembly() : notAvailable();
      break;
    case Served::Nubrin:
      Nubrin ? Nubrin->Nubrin_AfterAssembly() : notAvailable();
      break;
    case Served::Next:
      Next ? Next->Next_AfterAssembly() : notAvailable();
      break;
    case Served::Morvo:
      Morvo ? Morvo->Morvo_AfterAssembly() : notAvailable();
      break;
    case Served::Cpc:
    case Served::None:
      break;
  }
}

void Emulator::Emulator_KeyPress(char Ch) {
  switch (servedBy(window_.model().combMachineType)) {
    case Served::Cpm:
      Cpm.CPM_KeyPress(Ch);
      break;
    case Served::Ostrel:
      if (Ostrel) Ostrel->HomeBrew_KeyPress(Ch);
      break;
    case Served::Morvo:
      if (Morvo) Morvo->Morvo_PutInput(static_cast<uint8_t>(Ch));
      break;
    default:
      break;
  }
}

void Emulator::Emulator_BeforeRun() {
  State.SerialInputRing.flush();
  if (Morvo) Morvo->Morvo_FlushInput();
}

void Emulator::SelectHardware() {
  Emulator_SelectMachine(SelectHardwareKeyword(window_.model().combMachineType));
}

// Machine selection ------------------------------------------------------------

void Emulator::setContended(uint32_t first, uint32_t count, uint8_t value) {
  const uint32_t end = std::min<uint32_t>(first + count, kMemCellCount);
  for (uint32_t i = first; i < end; ++i) memory_.MemCells[i].Contended = value;
}

void Emulator::copyRom(const RomImageFile& rom, uint32_t page) {
  RomImage image = LoadRomImage(rom, window_.model());
  if (image.bStandIn && rom.FileName == k48KRomImage.FileName) {
    // The free replacement 48K ROM runs BASIC programs and loads tapes.
    const std::vector<uint8_t> free = ReadFreeSpectrumRom();
    if (!free.empty()) {
      if (reportedMissing_.insert(image.Path).second)
        window_.EmulationMsg("No 48K ROM file \"" + image.Path + "\": using the free ROM \"" +
                             std::string(kFreeSpectrumRomPath) + "\"");
      image.Bytes = free;
      image.bStandIn = false;
    }
  }
  if (image.bStandIn && reportedMissing_.insert(image.Path).second) {
    std::string text = RomMissingText(rom, image.Path);
    std::replace(text.begin(), text.end(), '\n', ' ');
    window_.EmulationMsg(text);
  }
  TMemCell* cells = memory_.MemCells.get() + page * kRomPageSize;
  for (uint32_t i = 0; i < kRomPageSize; ++i) {
    TMemCell& c = cells[i];
    if (!State.bNoROM) c.Value = c.Value2 = i < image.Bytes.size() ? image.Bytes[i] : 0xFF;
    c.Contended = 0;
    c.ROM = 1;
  }
}

void Emulator::bankPattern(uint8_t Contended) {
  for (uint32_t bank = 0; bank < 8; ++bank) {
    const uint8_t contended = (Contended >> bank) & 1;
    setContended(memory_.BankBase[2 * bank], 0x2000, contended);
    setContended(memory_.BankBase[2 * bank + 1], 0x2000, contended);
  }
}

void Emulator::plus3BankPattern() {
  for (uint32_t bank = 0; bank < 8; ++bank)
    setContended(kFamilyBankCells[bank], 0x4000, (kContendedPlus3Banks >> bank) & 1);
}

void Emulator::panelLayout(EmulatorPanel layout) {
  window_.EmulatorPanelLayout(layout);
  if (layout == EmulatorPanel::Terminal) State.SerialInputRing.clear();
  if (layout == EmulatorPanel::Nascom) {
    State.NascomKeyRows.fill(kNascomNoKeys);
    State.SerialInputRing.clear();
  }
  if (layout == EmulatorPanel::Ostrel) window_.Homebrew_VDU_Setup(Ostrel ? Ostrel->VDUMode() : 0);
}

void Emulator::Emulator_SelectMachine(const std::string& Keyword) {
  MemoryImage& m = memory_;
  // The machines without a Spectrum ROM: no contention in their RAM or in
  // the spare ROM page.
  auto flat = [&](uint8_t kind, EmulatorPanel layout) {
    m.MachineKind = kind;
    setPageContended(kRomPageFlat, 0);
    setContended(0, 0x10000, 0);
    panelLayout(layout);
  };
  auto romSet = [&](auto const& images) {
    uint32_t page = kRomPageFirst;
    for (const RomImageFile& rom : images) copyRom(rom, page++);
    m.PagingEnabled = 1;
  };

  if (Keyword == "2") {
    m.MachineKind = kMachinePlus2;
    romSet(kPlus2RomImages);
    plus3BankPattern();
    panelLayout(EmulatorPanel::Spectrum);
  } else if (Keyword == "3") {
    m.MachineKind = kMachinePlus3;
    romSet(kPlus3RomImages);
    plus3BankPattern();
    panelLayout(EmulatorPanel::Spectrum);
  } else if (Keyword == "CPM" || Keyword == "CP/M") {
    flat(kMachineCPM, EmulatorPanel::Terminal);
  } else if (Keyword == "NASCOM2") {
    flat(kMachineNascom2, EmulatorPanel::Nascom);
  } else if (Keyword == "OSTREL") {
    flat(kMachineOstrel, EmulatorPanel::Ostrel);
  } else if (Keyword == "MEMBERSHIPCARD") {
    flat(kMachineMembership, EmulatorPanel::Membership);
  } else if (Keyword == "128K") {
    m.MachineKind = kMachine128K;
    romSet(k128KRomImages);
    bankPattern(kContended128KBanks);
    panelLayout(EmulatorPanel::Spectrum);
  } else if (Keyword == "BATTLE") {
    flat(kMachineBattle, EmulatorPanel::Battle);
  } else if (Keyword == "NUBRIN") {
    m.MachineKind = kMachineNubrin;
    setContended(0, 0x100000, 0);
    panelLayout(EmulatorPanel::Nubrin);
  } else if (Keyword == "NEXT") {
    m.MachineKind = kMachineNext;
    copyRom(k48KRomImage, kRomPageFirst);
    m.PagingEnabled = 1;
    setPageContended(kRomPageFirst + 1, 0);
    bankPattern(kContended128KBanks);
    panelLayout(EmulatorPanel::Spectrum);
  } else if (Keyword == "MORVO") {
    m.MachineKind = kMachineMorvo;
    copyRom(kMorvoBootRomImage, kRomPageMorvo);
    m.PagingEnabled = 0;
    setContended(0, 0x100000, 0);
    panelLayout(EmulatorPanel::Morvo);
  } else {
    m.MachineKind = kMachine48K;
    copyRom(k48KRomImage, kRomPageFirst);
    m.PagingEnabled = 0;
    setContended(0x4000, 0x4000, 1);
    setContended(0x8000, 0x8000, 0);
    panelLayout(EmulatorPanel::Spectrum);
  }
  window_.ShowNubrinUtils(Keyword == "NUBRIN");
}

}  // namespace tarn
