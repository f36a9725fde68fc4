#pragma once
// TARNCOMPRESS: packs a finished block of the program and plants in its
// place a self-expanding form (the packed data and a Z80 expander that
// rebuilds the block and jumps to the program), so that a tape carries fewer
// bytes. The block is taken as flat 64 KB memory: cell n holds address n.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class MemoryImage;

// The packed format's two escape bytes.
inline constexpr uint8_t kPackRun = 0xAA;   // AA v n: v n times
inline constexpr uint8_t kPackCopy = 0xAB;  // AB lo hi n: copy; AB 00 00: end

// The expanders, as src/output/expander.asm assembles them. Operands:
// packed data at offset 1, block start at 4, execute address at the JP Z.
inline constexpr uint32_t kExpandUnitSize = 56;
inline constexpr uint32_t kExpandBorderUnitSize = 60;
extern const std::array<uint8_t, kExpandUnitSize> ExpandUnit;
extern const std::array<uint8_t, kExpandBorderUnitSize> ExpandBorderUnit;

struct TExpander {
  const uint8_t* Bytes;
  uint32_t Length;
  uint32_t ExecOperand;  // offset of the execute address
};
// Bit 0 of Flags chooses the expander that flickers the border.
TExpander ExpanderFor(uint8_t Flags);

// Length of the header that moves the form to the top of memory first.
inline constexpr uint32_t kMoverLength = 15;
// Length of the header of the form that expands where it is planted.
inline constexpr uint32_t kInPlaceHeaderLength = 4;

// Packs cells Start .. End - 1 into Packed (replacing its contents). At least
// the cell at Start is packed, even when End <= Start.
void PackBlock(const MemoryImage& memory, uint32_t Start, uint32_t End,
               std::vector<uint8_t>& Packed);

// Packs Start .. End - 1, blanks the block and plants the self-expanding form
// at Dest that rebuilds it and jumps to Exec; EndOut := the address after the
// last planted byte. Cells at or above ProtectFrom outside the block that
// hold assembled bytes (a source position) are code placed behind an earlier
// planting of this form and must not be overwritten.
//
// False, with the image untouched, EndOut unchanged and Error naming the
// reason, when the block or the form would leave the 64 KB space or the form
// could not run without overwriting its own unread data or code.
bool CompressBlock(MemoryImage& memory, uint32_t Start, uint32_t End, uint32_t Exec, uint32_t Dest,
                   uint8_t Flags, uint32_t& EndOut, std::string& Error,
                   uint32_t ProtectFrom = 0xFFFFFFFFu);

}  // namespace tarn
