#include "memory/MemoryImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "memory/DriverServices.h"
#include "memory/ErrorSink.h"
#include "memory/Machine.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kNotSupportedForThisMachine = 230;

// The default view of the 128K family and the Next, by 8 KB slot of the Z80
// space: BankBase entries of bank 5, bank 2 and bank 0 (slots 0 and 1 are ROM).
constexpr std::array<uint8_t, 8> kDefaultSlotBank{0, 0, 10, 11, 4, 5, 0, 1};

// Cell of each 8 KB half of the 128K's eight 16 KB banks: bank 5 at 0x4000,
// bank 2 at 0x8000 and bank 0 at 0xC000, so the default paging maps Z80
// 0x4000-0xFFFF to equal cell numbers.
constexpr std::array<uint32_t, 16> k128KBankBase{
    0xC000,  0xE000,  0x0000, 0x2000, 0x8000,  0xA000,  0x10000, 0x12000,
    0x18000, 0x1A000, 0x4000, 0x6000, 0x1C000, 0x1E000, 0x14000, 0x16000,
};

}  // namespace

namespace {

constexpr size_t kCellBytes = sizeof(TMemCell) * kMemCellCount;

TMemCell* mapBlankCells() {
  void* p = mmap(nullptr, kCellBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<TMemCell*>(p);
}

}  // namespace

void MemoryImage::CellPagesRelease::operator()(TMemCell* cells) const {
  if (cells) munmap(cells, kCellBytes);
}

MemoryImage::MemoryImage() : MemCells(mapBlankCells()) {
  static_assert(std::is_trivially_destructible_v<TMemCell>);
  BankBase.fill(DiscardCell);
}

// Mapping ----------------------------------------------------------------------

uint32_t MemoryImage::mapAddress(uint32_t a) const {
  const uint32_t* entry;
  return mapAddressFrom(a, entry);
}

uint32_t MemoryImage::mapAddressFrom(uint32_t a, const uint32_t*& entry) const {
  entry = &kNoEntry;
  switch (MachineKind) {
    case kMachine48K:
    case kMachine48KULAPlus:
      return map48K(a, entry);
    case kMachine128K:
    case kMachine128KULAPlus:
    case kMachinePlus2:
    case kMachinePlus2ULAPlus:
    case kMachinePlus3:
    case kMachinePlus3ULAPlus:
      return map128K(a, entry);
    case kMachineNext:
      return mapNext(a, entry);
    default:
      return a;
  }
}

bool MemoryImage::AddressesWrapAt64K() const {
  // The machines whose addresses go through map48K.
  return MachineKind == kMachine48K || MachineKind == kMachine48KULAPlus;
}

uint32_t MemoryImage::map48K(uint32_t a, const uint32_t*& entry) const {
  // The ROM slots reach the ROM cells so that the assembler can plant into
  // the 48K ROM.
  const uint32_t slot = a & 0xE000;
  if (slot < 0x4000) return kRomCellBase + (a & 0x3FFF);
  entry = &BankBase[slot >> 13];
  return *entry + (a & 0x1FFF);
}

uint32_t MemoryImage::map128K(uint32_t a, const uint32_t*& entry) const {
  // Bits above 17 are ignored. 0x0000-0xFFFF is the default view (ROM,
  // banks 5, 2, 0); 0x10000 + b * 0x4000 is 16 KB bank b.
  const uint32_t k = a & 0x3E000;
  if (k < 0x4000 || k >= 0x30000) return DiscardCell;
  entry = &BankBase[k < 0x10000 ? kDefaultSlotBank[k >> 13] : (k - 0x10000) >> 13];
  return *entry + (a & 0x1FFF);
}

uint32_t MemoryImage::mapNext(uint32_t a, const uint32_t*& entry) const {
  const uint32_t p = a & 0xFFE000;
  if (p >= kRomCellBase && p <= kRomCellBase + 0xE000)
    return kRomCellBase + ((p - kRomCellBase) & ~0x3FFFu) + (a & 0x3FFF);
  if (p < 0x10000) {
    if (NextMapActive) {
      entry = &NextMapSlots[p >> 13];
    } else {
      if (p < 0x4000) return DiscardCell;
      entry = &BankBase[kDefaultSlotBank[p >> 13]];
    }
    return *entry + (a & 0x1FFF);
  }
  // A page's address is 0x40000 + page * 0x2000 whichever cells hold it.
  // Below 0x40000 the subtraction wraps to a huge page number, so
  // 0x10000-0x3FFFF is discarded too.
  const uint32_t page = (a - kNextRamCellBase) >> 13;
  if (page > static_cast<uint32_t>(kNextLastPage)) return DiscardCell;
  entry = &BankBase[page];
  return *entry + (a & 0x1FFF);
}

uint32_t MemoryImage::mapBlock(uint32_t address) {
  const uint32_t block = address >> 13;
  const uint32_t* entry = nullptr;
  const uint32_t first = mapAddressFrom(address & ~0x1FFFu, entry);
  // The image's last block is cut short by its end: it is never remembered,
  // so that the fast paths need no test of the address against the end.
  if ((block + 1) * 0x2000 <= kMemCellCount) {
    TMemCell* cells = first + 0x1FFF <= DiscardCell ? MemCells.get() + first : nullptr;
    blockMapping_ = {block, first, entry, *entry, MachineKind, NextMapActive, cells};
  }
  return first;
}

uint32_t MemoryImage::writeMemoryCellMapped(uint32_t address, uint8_t value, bool executable,
                                            uint8_t writable, uint8_t profile, SourcePos pos) {
  if (address >= kMemCellCount) return address;
  const uint32_t c = clampCell(mapBlock(address) + (address & 0x1FFF));
  PlantCell(MemCells[c], value, executable, writable, profile, pos);
  return c;
}

void MemoryImage::WriteMemoryCells(uint32_t address, const uint8_t* values, uint32_t count,
                                   bool executable, uint8_t writable, uint8_t profile,
                                   SourcePos pos) {
  constexpr uint32_t kBlock = 0x2000;
  // An instruction's few bytes nearly always lie in one block below the
  // image's end: the loop's first and only round, without its bounds.
  const uint32_t start = address & (kBlock - 1);
  if (start + count <= kBlock && address < kMemCellCount && count <= kMemCellCount - address)
      [[likely]] {
    const uint32_t first = mapBlock(address) + start;
    for (uint32_t k = 0; k < count; ++k)
      PlantCell(MemCells[clampCell(first + k)], values[k], executable, writable, profile, pos);
    return;
  }
  uint32_t i = 0;
  while (i < count) {
    const uint32_t a = address + i;
    const uint32_t offset = a & (kBlock - 1);
    uint32_t n = std::min(count - i, kBlock - offset);
    if (a < kMemCellCount) {
      n = std::min(n, kMemCellCount - a);
      // Unclamped: the block's first cell plus the offset is what mapAddress
      // gives each address, up to the clamp onto the discard cell.
      const uint32_t first = mapBlock(a) + offset;
      for (uint32_t k = 0; k < n; ++k)
        PlantCell(MemCells[clampCell(first + k)], values[i + k], executable, writable, profile,
                  pos);
    }
    i += n;
  }
}

uint32_t MemoryImage::NextPageToCell(int32_t page, ErrorSink* errors) const {
  if (MachineKind != kMachineNext && errors) errors->ReportError(kNotSupportedForThisMachine);
  if (page < 0 || page > kNextLastPage) return DiscardCell;
  return NextPageCell(static_cast<uint32_t>(page));
}

// Sums ---------------------------------------------------------------------

uint32_t MemoryImage::MemSum(uint32_t start, int64_t length) const {
  uint32_t sum = 0;
  for (int64_t i = 0; i < length; ++i)
    sum += MemCells[MapAddressToCell(start + static_cast<uint32_t>(i))].Value;
  return sum;
}

uint8_t MemoryImage::MemXor(uint32_t start, int64_t length) const {
  uint8_t x = 0;
  for (int64_t i = 0; i < length; ++i)
    x ^= MemCells[MapAddressToCell(start + static_cast<uint32_t>(i))].Value;
  return x;
}

// Byte column ----------------------------------------------------------------

std::string MemoryImage::byteColumnAddress(uint32_t cell) const {
  // Cells without a label entry (the discard cell among them) print as
  // plain cell numbers.
  const uint32_t page = cell >> 13;
  if (page < PageLabels.size() && !PageLabels[page].empty())
    return PageLabels[page] + hexDigits((PageLabelOffsets[page] + (cell & 0x1FFF)) & 0xFFFF, 4);
  return hexDigits(cell, 6);
}

// Reset --------------------------------------------------------------------

// A program's cells lie close together, and each first touch of a small
// page costs a kernel fault: a few hundred for a game's code, more than the
// rest of its assembly. Large pages, where the system grants them, bring the
// same cells in with one or two faults, but each is cleared whole at its
// first touch, so they are asked for only for a big program. Only advice:
// the cells read and write the same without it.
void MemoryImage::AdviseLargePages() {
  if (largePagesAdvised_) return;
  largePagesAdvised_ = true;
  madvise(MemCells.get(), kCellBytes, MADV_HUGEPAGE);
}

void MemoryImage::ResetMemoryCells(bool bOutputPass, EmulatorDriver* driver) {
  if (!bOutputPass) return;
  // Private anonymous pages handed back read as zero bytes again, which is
  // the blank cell; only the pages touched so far cost anything.
  if (madvise(MemCells.get(), kCellBytes, MADV_DONTNEED) != 0)
    std::fill_n(MemCells.get(), kMemCellCount, kBlankMemCell);
  if (driver) driver->Emulator_ColdReset();
}

void MemoryImage::commonLayoutStart() {
  Paging4K = 0;
  for (uint32_t n = 0; n < BankBase16K.size(); ++n) BankBase16K[n] = 0x10000 + n * 0x4000;
  for (auto& label : PageLabels) label.clear();
  PageLabelOffsets.fill(0);
  BankBase.fill(DiscardCell);
}

// ROM 0 in slots 0 and 1, banks 5, 2 and 0 above, screen from bank 5.
void MemoryImage::pageDefaultView() {
  PagingEnabled = 1;
  PageTable[0] = kRomCellBase;
  PageTable[1] = kRomCellBase;
  for (uint32_t slot = 2; slot < 8; ++slot)
    PageTable[slot] = BankBase[kDefaultSlotBank[slot]] - slot * 0x2000;
  ScreenBankOffset = 0;
}

void MemoryImage::layout128K() {
  std::copy(k128KBankBase.begin(), k128KBankBase.end(), BankBase.begin());
  pageDefaultView();
}

void MemoryImage::labels128K() {
  for (uint32_t bank = 0; bank < 8; ++bank) {
    const uint32_t firstPage = BankBase[2 * bank] >> 13;
    const bool inDefaultView = bank == 5 || bank == 2;
    for (uint32_t half = 0; half < 2; ++half) {
      const uint32_t page = firstPage + half;
      PageLabels[page] = inDefaultView ? " " : hexDigits(bank, 2) + ":";
      PageLabelOffsets[page] = inDefaultView ? page * 0x2000 : half * 0x2000;
    }
  }
}

void MemoryImage::layoutFlat() {
  for (uint32_t n = 0; n < 8; ++n) BankBase[n] = n * 0x2000;
  PagingEnabled = 0;
  PageTable.fill(0);
  ScreenBankOffset = 0;
}

void MemoryImage::labelsFlat() {
  for (uint32_t page = 0; page < 8; ++page) {
    PageLabels[page] = " ";
    PageLabelOffsets[page] = page * 0x2000;
  }
}

void MemoryImage::layout48K() {
  for (uint32_t n = 0; n < 16; ++n) BankBase[n] = n * 0x2000;
  PagingEnabled = 0;
  PageTable = {kRomCellBase, kRomCellBase, 0, 0, 0, 0, 0, 0};
  ScreenBankOffset = 0;
}

void MemoryImage::layout4K() {
  layoutFlat();
  for (uint32_t n = 0; n < PageTable4K.size(); ++n) PageTable4K[n] = n * 0x1000;
  Paging4K = 1;
}

void MemoryImage::layoutNext() {
  for (uint32_t n = 0; n <= static_cast<uint32_t>(kNextLastPage); ++n)
    BankBase[n] = NextPageCell(n);
  pageDefaultView();
  for (uint32_t n = 0; n < BankBase16K.size(); ++n) BankBase16K[n] = NextPageCell(2 * n);
  for (uint32_t n = 0; n <= static_cast<uint32_t>(kNextLastPage); ++n) {
    PageLabels[NextPageCell(n) >> 13] = hexDigits(n, 2) + ".";
    PageLabelOffsets[NextPageCell(n) >> 13] = 0;
  }
}

void MemoryImage::ResetMemoryMap(WindowModel& model, WindowServices* window) {
  const int item = model.combMachineType;
  commonLayoutStart();
  uint32_t viewBytes = 0x10000;
  if (IsModel128K(item)) {
    layout128K();
    labels128K();
    viewBytes = 0x30000;
  } else if (IsModelPlus2(item) || IsModelPlus3(item)) {
    layout128K();
    SpecialPagingMode = 0;
    SpecialPagingConfig = 0;
    RomSelect = 0;
    TopRamBank = 0;
    labels128K();
    viewBytes = 0x30000;
  } else if (IsModelCPM(item) || IsModelNascom(item) || IsModelMembership(item) ||
             IsModelBattle(item)) {
    layoutFlat();
    labelsFlat();
  } else if (IsModelOstrel(item)) {
    layoutFlat();
    labelsFlat();
    if (window) window->Homebrew_VDU_Setup(0);
  } else if (IsModelNubrin(item)) {
    layout4K();
    viewBytes = 0x100000;
  } else if (MachineKind == kMachineCPC64 || MachineKind == kMachineCPC128) {
    // Selected from the list, a CPC item runs as the 48K kind (its snapshot
    // writer works from the 48K image); only the emulate directive's CPC
    // kinds take the flat layout.
    layoutFlat();
    labelsFlat();
  } else if (IsModelNext(item)) {
    layoutNext();
    viewBytes = 0x200000;
  } else if (IsModelMorvo(item)) {
    layout4K();
    viewBytes = 0x100000;
  } else {
    layout48K();
    labelsFlat();
  }
  model.sbCodeWindowLHS_Max = static_cast<int>(viewBytes / 16);
  model.sbCodeWindowRHS_Max = static_cast<int>(viewBytes / 16);
  layoutItem_ = item;
  layoutKind_ = MachineKind;
}

bool MemoryImage::layoutMatches(const WindowModel& model) const {
  return layoutItem_ == model.combMachineType && layoutKind_ == MachineKind;
}

}  // namespace tarn
