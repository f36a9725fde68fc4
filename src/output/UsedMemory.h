#pragma once
// What an assembly actually produced, from the Used marks of the memory
// cells: the automatic tape modes save that instead of a range the source
// names. Every operation logs its work to the user-debug memo (shown only
// while the extra debugging tab is ticked).
#include <cstdint>

#include "assembler/OutputQueue.h"

namespace tarn {

class MemoryImage;
struct WindowModel;

// Narrows Start and Length to the block from the first to the last used
// byte of the 48K window (from 0x4000 with the screen, else from 0x5B00, to
// 0xFFFF). Without any used byte both keep the values they came in with.
void FindUsedBytesBase48K(const MemoryImage& memory, WindowModel& window, uint32_t& Start,
                          uint32_t& Length, bool IncludeScreen);

// Whether a high bank (1, 3, 4, 6 or 7) of a paged machine holds a used
// byte; always false on the other machines.
bool FindUsedBytesHighPages(const MemoryImage& memory, WindowModel& window);

// Count := 0, then every run of used bytes bank by bank (5, 2, 0, and on a
// paged machine 1, 3, 4, 6, 7), each bank by address. Only the first 512 runs
// are kept; the rest are dropped. On the 48K models the third window is
// 0xC000 to 0xFFFF (the bank-0 window would reach the ROM there).
void FindUsedBytes(const MemoryImage& memory, WindowModel& window, int32_t& Count,
                   TBLOCK_LIST& Blocks);

// The parts of the above.
void FindUsedBytesHighBlocks(const MemoryImage& memory, WindowModel& window, int32_t& Count,
                             TBLOCK_LIST& Blocks);
// The runs of the 16 KB window from WindowStart; none crosses its end.
void CollectUsedBlocks(const MemoryImage& memory, uint32_t WindowStart, int32_t& Count,
                       TBLOCK_LIST& Blocks);
// Advance Address to the next used (unused) byte before WindowEnd; the first
// says whether it found one, the second stops at WindowEnd.
bool FindNextUsedByte(const MemoryImage& memory, uint32_t& Address, uint32_t WindowEnd);
void FindNextUnusedByte(const MemoryImage& memory, uint32_t& Address, uint32_t WindowEnd);
void AddUsedBlock(int32_t& Count, TBLOCK_LIST& Blocks, uint32_t Base, uint32_t Length);
bool BankHasUsedBytes(const MemoryImage& memory, uint32_t WindowStart);

// The window that each bank is scanned at.
inline constexpr uint32_t kUsedBankWindowSize = 0x4000;
constexpr uint32_t UsedBankWindow(int Bank) {
  return 0x10000 + static_cast<uint32_t>(Bank) * 0x4000;
}

}  // namespace tarn
