/*
 * Puts a Spectrum model's start state into memory cells and registers. A fixed table gives the
 * fills and register values, while the remaining bytes come from text lines that are parsed as
 * they are applied. Memory and registers are set by separate calls, so a caller wanting the
 * complete state needs both. Within the memory part the order matters, because later writes
 * replace earlier ones.
 */
#include "emulation/spectrum/SpectrumStartStates.h"

#include <array>

namespace tarn {

// The line tables, generated.
std::span<const std::string_view> SpectrumStartLines48K();
std::span<const std::string_view> SpectrumStartLines128K();
std::span<const std::string_view> SpectrumStartLinesPlus2();
std::span<const std::string_view> SpectrumStartLinesPlus3();

namespace {

// Indexed by the value of StartModel, so the entries must stay in the enum's order: 48K, 128K,
// Plus2, Plus3. The values are positional too, with the registers starting SP, AF, BC, DE, HL.
constexpr std::array<StartStateLayout, 4> kSpecs{{
    {false,
     768,
     0,
     false,
     0,
     {0xFF40, 0x0054, 0x8000, 0x5CDB, 0x2D2B, 0x0044, 0x2758, 0x1721, 0x369B, 0x03D4, 0x5C3A, 0x3F,
      0x74, 1}},
    {true,
     672,
     20,
     false,
     1,
     // SP: where the ROM leaves USR's return to BASIC (STACK-BC) when it
     // calls the code; eight bytes higher a RET would leave for 0x000D.
     {0xFF3E, 0x0054, 0x8000, 0x5CDA, 0x2D2B, 0x2CC9, 0x2758, 0x1801, 0x369B, 0xFD6C, 0x5C3A, 0x3F,
      0x74, 1}},
    {false,
     768,
     12,
     true,
     3,
     {0xFF3E, 0x0054, 0x8000, 0x5CDB, 0x2D2B, 0x02F7, 0x2758, 0x1801, 0x369B, 0xFD6C, 0x5C3A, 0x00,
      0x04, 1}},
    {false,
     768,
     12,
     true,
     3,
     {0xFF3C, 0x025C, 0x1DC3, 0x5CDA, 0x2D2B, 0x25A1, 0x2758, 0x1801, 0x369B, 0xFD98, 0x5C3A, 0x00,
      0x3F, 1}},
}};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next blank-separated token as a hexadecimal number; false at the end
// or at a token that is not one.
bool nextNumber(std::string_view& rest, uint32_t& value) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (rest.empty()) return false;
  uint32_t v = 0;
  std::size_t n = 0;
  while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t') {
    const int d = hexDigit(rest[n]);
    // One bad character rejects the whole token, and rest still begins at that token because it is
    // shortened only on success.
    if (d < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "5C" gives 5, then 0x5C. Beyond eight
    // digits the highest are lost.
    v = (v << 4) | static_cast<uint32_t>(d);
    ++n;
  }
  rest.remove_prefix(n);
  value = v;
  return true;
}

}  // namespace

const StartStateLayout& SpectrumStartLayout(StartModel model) {
  // There is no range check, so model must be one of the four enumerators.
  return kSpecs[static_cast<std::size_t>(model)];
}

std::span<const std::string_view> SpectrumStartLines(StartModel model) {
  switch (model) {
    case StartModel::Spectrum128K:
      return SpectrumStartLines128K();
    case StartModel::Plus2:
      return SpectrumStartLinesPlus2();
    case StartModel::Plus3:
      return SpectrumStartLinesPlus3();
    default:
      return SpectrumStartLines48K();
  }
}

void ForEachStartStateByte(std::string_view line,
                           const std::function<void(uint32_t, uint8_t)>& put) {
  uint32_t index = 0;
  // A blank line, or one whose index is not hexadecimal, puts nothing. The line "5800 38 07" puts
  // 0x38 at 0x5800 and 0x07 at 0x5801.
  if (!nextNumber(line, index)) return;
  uint32_t byte = 0;
  while (nextNumber(line, byte)) put(index++, static_cast<uint8_t>(byte));
}

void ApplyStartStateLine(std::string_view line, TMemCell* cells) {
  ForEachStartStateByte(line, [cells](uint32_t cell, uint8_t byte) {
    // Bytes past the end of memory are dropped, so cells must point to at least kMemCellCount
    // entries.
    if (cell < kMemCellCount) cells[cell].Value = byte;
  });
}

// StartRegisters has no program counter, so setting that is left to the caller.
void ApplyStartRegisters(const StartRegisters& start, Z80Registers& regs) {
  regs.SP = start.SP;
  regs.setAF(start.AF);
  regs.setBC(start.BC);
  regs.DE = start.DE;
  regs.HL = start.HL;
  regs.AFPrime = start.AFPrime;
  regs.HLPrime = start.HLPrime;
  regs.BCPrime = start.BCPrime;
  regs.DEPrime = start.DEPrime;
  regs.IX = start.IX;
  regs.IY = start.IY;
  regs.I = start.I;
  regs.R = start.R;
  regs.IM = start.IM;
}

void ApplyStartStateMemory(StartModel model, TMemCell* cells) {
  const StartStateLayout& spec = SpectrumStartLayout(model);
  if (spec.ClearLow64K)
    for (uint32_t i = 0; i < 0x10000; ++i) cells[i].Value = 0;
  // The fills come before the lines, so a line can still place its own bytes in these banks. Cells
  // 0x14000..0x17FFF between the two ranges are not filled.
  if (spec.FillSpareBanks) {
    for (uint32_t i = 0x10000; i < 0x14000; ++i) cells[i].Value = 0xE5;
    for (uint32_t i = 0x18000; i < 0x20000; ++i) cells[i].Value = 0xE5;
  }
  const auto lines = SpectrumStartLines(model);
  auto fillAttributes = [&] {
    // 768 bytes cover all 24 attribute rows; 672 cover 21 and leave the bottom three, from 0x5AA0,
    // to the other writes.
    for (uint32_t i = 0; i < spec.AttributeBytes; ++i) cells[0x5800 + i].Value = 0x38;
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n == spec.AttributesAfter) fillAttributes();
    ApplyStartStateLine(lines[n], cells);
  }
  // The loop does not reach the fill when there are too few lines. The two conditions exclude each
  // other, so the fill runs exactly once.
  if (lines.size() <= spec.AttributesAfter) fillAttributes();
}

}  // namespace tarn
