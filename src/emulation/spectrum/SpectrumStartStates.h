#pragma once
// The ready-made start states of the four Spectrum models: the memory and
// registers of a machine that has just started BASIC and is calling the
// code at 0x8000 (USR 32768), so an assembled program finds the system
// variables, the stack and the ROM page and can call ROM routines at once.
// The memory comes as lines of hexadecimal text, each a cell index and 16
// bytes; tools/spectrum-start-states rebuilds them by booting each model's
// ROM in our emulator.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

enum class StartModel { Spectrum48K, Spectrum128K, Plus2, Plus3 };

struct StartRegisters {
  uint16_t SP, AF, BC, DE, HL, AFPrime, HLPrime, BCPrime, DEPrime, IX, IY;
  uint8_t I, R, IM;
};

struct StartStateLayout {
  bool ClearLow64K;          // cells 0..0xFFFF cleared first
  uint32_t AttributeBytes;   // 0x38 from 0x5800
  uint32_t AttributesAfter;  // lines written before the attribute fill
  bool FillSpareBanks;       // 0xE5 into banks 3, 4 and 6
  uint32_t RomPage;          // at 0x0000
  StartRegisters Registers;
};

const StartStateLayout& SpectrumStartLayout(StartModel model);
std::span<const std::string_view> SpectrumStartLines(StartModel model);

// Reads one line: put(index, byte) for each byte, the leading number being
// the first byte's index and each further byte's one more; reading stops at
// the first token that is not hexadecimal, and a byte token keeps its low
// eight bits.
void ForEachStartStateByte(std::string_view line,
                           const std::function<void(uint32_t, uint8_t)>& put);

// Writes one line's bytes into the cells' values, the leading number being
// the cell index, used as it stands.
void ApplyStartStateLine(std::string_view line, TMemCell* cells);

// The start state's registers into the register file.
void ApplyStartRegisters(const StartRegisters& start, Z80Registers& regs);

// The whole memory part of a start state.
void ApplyStartStateMemory(StartModel model, TMemCell* cells);

}  // namespace tarn
