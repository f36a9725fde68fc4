/*
 * Turns paging port writes into PageTable entries that lead addresses to the chosen ROM page or
 * RAM bank. A write passes the lock test, then the breakpoint check, and then changes the mapping.
 * The 128K maps its slots directly, while the +2 and +3 store their selections first and rebuild
 * all eight slots from them.
 */
#include "emulation/spectrum/SpectrumPaging.h"

#include "assembler/SpectrumServices.h"
#include "emulation/core/CoreMessages.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/spectrum/SpectrumCapture.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint8_t kLockBit = 0x20;
constexpr const char* kMsgPageBreakpoint = " page register breakpoint!";

// Needs A15 clear, A14 set and A1 clear, the other bits being ignored: 0x4000 matches, 0x1FFD does
// not.
bool isPlus3Port7FFD(uint16_t port) {
  return (port | 0x3FFD) == 0x7FFD;
}
bool isPlus3Port1FFD(uint16_t port) {
  return (port | 0x0FFD) == 0x1FFD;
}

}  // namespace

SpectrumPaging::SpectrumPaging(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                               SpectrumSharedState& shared, SpectrumCapture& capture)
    : memory_(memory), regs_(registers), window_(window), shared_(shared), capture_(capture) {}

void SpectrumPaging::mapBank(uint32_t bank, uint32_t slot) {
  bank &= 7;
  // Rounds down to the first slot of a 16 KB window, so 7 becomes 6.
  slot &= 6;
  // The slot's base is subtracted so that base + address lands in the bank;
  // the unsigned wrap is intended.
  memory_.PageTable[slot] = memory_.BankBase[2 * bank] - 0x2000 * slot;
  memory_.PageTable[slot + 1] = memory_.BankBase[2 * bank + 1] - 0x2000 * (slot + 1);
}

void SpectrumPaging::mapRom(uint32_t page) {
  const uint32_t base = kRomCellBase + kRomPageCells * (page & 3);
  memory_.PageTable[0] = base;
  // Both slots share one base because the address itself supplies the offset: 0x2005 reaches base
  // + 0x2005.
  memory_.PageTable[1] = base;
}

void SpectrumPaging::setScreenBank(uint8_t value) {
  // Groups the ULA fetched before this write keep the old bank's bytes.
  capture_.Spectrum_CaptureScreenToNow();
  memory_.ScreenBankOffset = (value & 0x08) ? kBank7ScreenOffset : 0;
}

void SpectrumPaging::Plus3_RecomputeMap() {
  // Special paging replaces all four windows, ROM included. RomSelect and TopRamBank are left
  // alone, so the normal map returns when the mode is cleared.
  if (memory_.SpecialPagingMode) {
    const auto& banks = kPlus3SpecialBanks[memory_.SpecialPagingConfig & 3];
    for (uint32_t w = 0; w < 4; ++w) mapBank(banks[w], 2 * w);
    return;
  }
  mapRom(memory_.RomSelect);
  mapBank(5, 2);
  mapBank(2, 4);
  mapBank(memory_.TopRamBank, 6);
}

void SpectrumPaging::pageRegisterBreakpoint(uint16_t port, uint8_t value) {
  if (!PageActive || !Breakpoints) return;
  Breakpoints->Context.ADDR = port;
  Breakpoints->Context.DATA = value;
  if (!Breakpoints->DataBP_Evaluate(kDataBPPage)) return;
  if (Stop)
    Stop();
  else
    window_.EmulatorStop();
  // The instruction doing the write began at PCStart.
  const TMemCell& cell = memory_.MemCells[Core_MapAddress(regs_.PCStart)];
  coreMarkDataBreakpointLine(cell, window_);
  window_.EmulationMsg(coreSourcePrefix(cell, window_) + kMsgPageBreakpoint);
}

void SpectrumPaging::Spectrum_PagingWrite(uint16_t port, uint8_t value) {
  if (!memory_.PagingEnabled) return;
  // Runs before the shared port values change, so they still hold the previous write. A hit asks
  // for a stop, but the write below is still carried out.
  pageRegisterBreakpoint(port, value);
  const int item = window_.model().combMachineType;
  bool through7FFD = false;
  if (IsModel128K(item)) {
    // The 128K decodes A15 and A1 only.
    shared_.Last7FFD = value;
    mapBank(value & 7, 6);
    setScreenBank(value);
    mapRom((value & 0x10) ? 1 : 0);
    through7FFD = true;
  } else if (IsModelPlus2(item) || IsModelPlus3(item)) {
    if (isPlus3Port7FFD(port)) {
      shared_.Last7FFD = value;
      memory_.TopRamBank = value & 7;
      setScreenBank(value);
      // This port supplies ROM bit 0 and 0x1FFD supplies bit 1, each keeping the other's: with
      // RomSelect at 2, writing 0x10 gives 3.
      memory_.RomSelect = (memory_.RomSelect & 2) | ((value >> 4) & 1);
      Plus3_RecomputeMap();
      through7FFD = true;
    } else if (isPlus3Port1FFD(port)) {
      shared_.Last1FFD = value;
      memory_.SpecialPagingMode = value & 1;
      // Writing 0x05 turns the mode on with configuration 2, banks 4, 5, 6 and 3. Bit 2 is also
      // the high ROM bit below, which shows once the mode is off.
      memory_.SpecialPagingConfig = (value >> 1) & 3;
      memory_.RomSelect = (memory_.RomSelect & 1) | ((value & 0x04) ? 2 : 0);
      Plus3_RecomputeMap();
    }
  }
  // Locked until the next reset, 0x1FFD included.
  if (through7FFD && (value & kLockBit)) memory_.PagingEnabled = 0;
}

}  // namespace tarn
