// The used-memory analysis of the automatic tape modes. Every address is
// mapped on its own through the assembler's mapping, so the answer is the
// same whatever the emulated machine has paged in.
#include "output/UsedMemory.h"

#include <algorithm>
#include <string>

#include "assembler/CommonServices.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

constexpr int kLowBanks[] = {5, 2, 0};
constexpr int kHighBanks[] = {1, 3, 4, 6, 7};

bool pagedMachine(const WindowModel& window) {
  const int item = window.combMachineType;
  return IsModel128K(item) || IsModelPlus2(item) || IsModelPlus3(item) || IsModelNext(item);
}

// An address without a cell of its own (it lands on the discard cell, which
// every unmapped plant also marks) has nothing the source produced.
bool usedAt(const MemoryImage& memory, uint32_t address) {
  const uint32_t cell = memory.MapAddressToCell(address);
  return cell != DiscardCell && memory.MemCells[cell].Used != 0;
}

void logHeading(WindowModel& window, const std::string& heading) {
  UserDebugLog(window, "");
  UserDebugLog(window, heading);
  UserDebugLog(window, "");
}

// On the 48K models the bank-0 window would reach the ROM cells through the
// 16-bit mapping and never the top 16 KB of RAM, so there the third window
// is the Z80 addresses 0xC000 to 0xFFFF themselves.
uint32_t lowBankWindow(const WindowModel& window, int bank) {
  if (bank == 0 && IsModel48K(window.combMachineType)) return 0xC000;
  return UsedBankWindow(bank);
}

}  // namespace

void FindUsedBytesBase48K(const MemoryImage& memory, WindowModel& window, uint32_t& Start,
                          uint32_t& Length, bool IncludeScreen) {
  logHeading(window, "Find Used Bytes In Base 48K ");
  UserDebugLog(window, "Start going in   $" + hex8(Start));
  UserDebugLog(window, "Length going in  $" + hex8(Length));
  UserDebugLog(window, std::string("Include Screen   ") + (IncludeScreen ? "-1" : "0"));
  uint32_t first = IncludeScreen ? 0x4000 : 0x5B00;
  while (first <= 0xFFFF && !usedAt(memory, first)) ++first;
  if (first <= 0xFFFF) {
    uint32_t last = 0xFFFF;
    while (last > first && !usedAt(memory, last)) --last;
    Start = first;
    Length = last - first + 1;
  }
  UserDebugLog(window, "Start going out  $" + hex8(Start));
  UserDebugLog(window, "Length going out $" + hex8(Length));
}

bool BankHasUsedBytes(const MemoryImage& memory, uint32_t WindowStart) {
  const uint32_t first = memory.MapAddressToCell(WindowStart);
  if (first == DiscardCell) return false;
  const uint32_t end = std::min<uint32_t>(first + kUsedBankWindowSize, DiscardCell);
  for (uint32_t c = first; c < end; ++c)
    if (memory.MemCells[c].Used) return true;
  return false;
}

bool FindUsedBytesHighPages(const MemoryImage& memory, WindowModel& window) {
  bool found = false;
  if (pagedMachine(window)) {
    for (int bank : kHighBanks) {
      if (BankHasUsedBytes(memory, UsedBankWindow(bank))) {
        found = true;
        break;
      }
    }
  }
  logHeading(window, "bThere Are Used Bytes In High Pages ");
  UserDebugLog(window, std::string("Yes? ") + (found ? "-1" : "0"));
  return found;
}

void AddUsedBlock(int32_t& Count, TBLOCK_LIST& Blocks, uint32_t Base, uint32_t Length) {
  // Count never passes the list's size: the writers index the list with it.
  if (Count < 0 || Count >= kBlockListSize) return;
  Blocks[static_cast<std::size_t>(Count)] = {Base, Length};
  ++Count;
}

bool FindNextUsedByte(const MemoryImage& memory, uint32_t& Address, uint32_t WindowEnd) {
  while (Address < WindowEnd && !usedAt(memory, Address)) ++Address;
  return Address < WindowEnd;
}

void FindNextUnusedByte(const MemoryImage& memory, uint32_t& Address, uint32_t WindowEnd) {
  while (Address < WindowEnd && usedAt(memory, Address)) ++Address;
}

void CollectUsedBlocks(const MemoryImage& memory, uint32_t WindowStart, int32_t& Count,
                       TBLOCK_LIST& Blocks) {
  const uint32_t end = WindowStart + kUsedBankWindowSize;
  uint32_t a = WindowStart;
  while (FindNextUsedByte(memory, a, end)) {
    const uint32_t base = a;
    FindNextUnusedByte(memory, a, end);
    AddUsedBlock(Count, Blocks, base, a - base);
  }
}

void FindUsedBytesHighBlocks(const MemoryImage& memory, WindowModel& window, int32_t& Count,
                             TBLOCK_LIST& Blocks) {
  logHeading(window, "Find Used Bytes In High Blocks");
  if (!pagedMachine(window)) return;
  for (int bank : kHighBanks) CollectUsedBlocks(memory, UsedBankWindow(bank), Count, Blocks);
}

void FindUsedBytes(const MemoryImage& memory, WindowModel& window, int32_t& Count,
                   TBLOCK_LIST& Blocks) {
  Count = 0;
  logHeading(window, "Find Used Bytes In All Blocks");
  for (int bank : kLowBanks) CollectUsedBlocks(memory, lowBankWindow(window, bank), Count, Blocks);
  FindUsedBytesHighBlocks(memory, window, Count, Blocks);
}

}  // namespace tarn
