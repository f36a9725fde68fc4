#pragma once
// Results and flags of the one-operand instructions and of DAA, precomputed
// for every operand so that the cores apply one entry instead of computing
// flags bit by bit. An entry holds the result byte in bits 16..23, the mask of
// flags to keep in bits 8..15 and the new flags in bits 0..7.
#include <array>
#include <cstdint>

namespace tarn {

using FlagTable = std::array<uint32_t, 256>;

struct FlagTables {
  std::array<uint8_t, 256> ParityTable{};  // kFlagP for an even number of 1 bits
  FlagTable IncTable{};
  FlagTable DecTable{};
  FlagTable RlcaTable{};
  FlagTable RrcaTable{};
  std::array<FlagTable, 2> RlaTable{};  // by carry in
  std::array<FlagTable, 2> RraTable{};
  FlagTable RlcTable{};
  FlagTable RrcTable{};
  std::array<FlagTable, 2> RlTable{};
  std::array<FlagTable, 2> RrTable{};
  // Index: A + 256 * N + 512 * H + 1024 * C.
  std::array<uint32_t, 2048> DaaTable{};
};

// Builds every table: parity first, since the rotates read it.
void Z80_InitFlagTables(FlagTables& t);

// The tables all cores share: built once at compile time, read-only.
const FlagTables& Z80_FlagTables();

inline constexpr uint8_t flagEntryResult(uint32_t e) {
  return static_cast<uint8_t>(e >> 16);
}
// F := (F AND keep mask) OR new flags.
inline constexpr uint8_t flagEntryApply(uint32_t e, uint8_t f) {
  return static_cast<uint8_t>((f & (e >> 8)) | e);
}

}  // namespace tarn
