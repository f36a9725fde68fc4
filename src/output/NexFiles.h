#pragma once
// The pieces of the NEX writer that are worth reaching on their own: the
// palette words, the bank order and the fetching of the loading screen and
// palette of an entry. WriteNexFile itself is declared with the other
// writers.
#include <array>
#include <cstdint>
#include <vector>

#include "assembler/OutputQueue.h"

namespace tarn {

class MemoryImage;

inline constexpr int kNexBankCount = 112;
inline constexpr uint32_t kNexHeaderSize = 512;
inline constexpr uint32_t kNexPaletteSize = 512;
inline constexpr uint32_t kNexBankSize = 0x4000;
// The whole file, header to extra data, never grows past this.
inline constexpr uint32_t kNexMaxFileSize = 2097157;
// A screen or palette file is read up to this many bytes.
inline constexpr uint32_t kNexMaxScreenFileRead = 1048577;

// The bank at position Position (0 to 111) of the file: 5, 2, 0, 1, 3, 4, 6,
// 7, then 8 onwards in order.
int NexBankOrder(int Position);

// A palette entry as the file stores it: RRRGGGBB, then the lowest blue bit.
struct NexPaletteWord {
  uint8_t Low = 0;
  uint8_t High = 0;
};
// An 8-bit RRRGGGBB colour, its third blue bit set when either blue bit is.
NexPaletteWord Nex8BitTo9Bit(uint8_t v);
NexPaletteWord NexRGBTo9Bit(uint8_t Red, uint8_t Green, uint8_t Blue);
// 512 bytes: entry i is Nex8BitTo9Bit(i).
std::vector<uint8_t> NexDefaultPalette();
// 256 one-byte entries to 512 bytes of palette words (the same for
// NexWidenPalette); longer input is cut at 256 entries.
std::vector<uint8_t> NexConvertPalette(const std::vector<uint8_t>& Palette);
std::vector<uint8_t> NexWidenPalette(const std::vector<uint8_t>& Palette);

// The loading screen (palette) bytes of an entry: from its file, or from the
// memory cells it names (cell indexes, not addresses). False, with Data
// empty, when the entry has none or they are empty or out of reach.
bool GetNexScreenData(const MemoryImage& memory, const TFILE_Def& Entry,
                      std::vector<uint8_t>& Data);
bool GetNexPaletteData(const MemoryImage& memory, const TFILE_Def& Entry,
                       std::vector<uint8_t>& Data);

}  // namespace tarn
