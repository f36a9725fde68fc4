/*
 * Turns the per-cell profile counts of the memory image into text lines and writes them to a file.
 * FillProfileData() walks the cells, skips those with no count, and asks ProfileCellText() for
 * each text: the source line when its editor has it, else a decode of the bytes at the address
 * ProfileCellAddress() gives. SaveProfileData() takes the finished lines and does not touch the
 * image.
 */
#include "ide/ProfileExport.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "disasm/LineDisassembler.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"

namespace tarn {
namespace {

void padTo(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

// The longest Z80 instruction, so one decode never needs more.
constexpr std::size_t kMaxInstructionBytes = 4;

}  // namespace

std::string ProfileLine(uint32_t cell, uint64_t sequence, uint64_t count, const std::string& text) {
  std::string line = std::to_string(cell);
  // The widths are minimums: a longer number shifts the rest of the line instead of being cut.
  padTo(line, 8);
  line += ',';
  line += std::to_string(sequence);
  padTo(line, 16);
  line += ',';
  line += std::to_string(count);
  padTo(line, 25);
  line += ",\"";
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
  return line;
}

uint16_t ProfileCellAddress(const MemoryImage& memory, uint32_t cell) {
  if (memory.Paging4K) {
    for (uint32_t slot = 0; slot < memory.PageTable4K.size(); ++slot) {
      const uint32_t offset = cell - memory.PageTable4K[slot];
      // A cell below the slot's start wraps to a huge offset; the first test rejects it.
      if (cell >= memory.PageTable4K[slot] && offset < 0x1000)
        return static_cast<uint16_t>(slot * 0x1000 + offset);
    }
  } else {
    for (uint32_t slot = 0; slot < memory.PageTable.size(); ++slot) {
      const uint32_t address = cell - memory.PageTable[slot];  // cell = PageTable[slot] + address
      // PageTable is biased by the slot's own address, so a match must also lie in the slot: slot
      // 2 accepts only 0x4000 to 0x5FFF.
      if (cell >= memory.PageTable[slot] && address >> 13 == slot)
        return static_cast<uint16_t>(address);
    }
  }
  if (cell < 0x10000) return static_cast<uint16_t>(cell);
  // Keeps the offset within a 16K bank: cell 0x15234 has offset 0x1234 and shows at 0xD234.
  return static_cast<uint16_t>(0xC000 | (cell & 0x3FFF));
}

std::string ProfileCellText(const MemoryImage& memory, const SourceTable* sources, uint32_t cell) {
  const TMemCell& c = memory.MemCells[cell];
  if (sources && c.SourceFile >= 0 && c.SourceFile < SourceTable::kMaxSources &&
      c.SourceLine >= 1) {
    const TSource& src = sources->SourceFiles[static_cast<std::size_t>(c.SourceFile)];
    // SourceLine counts from 1. A line beyond the editor's text falls through to the decoder.
    if (src.bHasEditor && c.SourceLine <= src.Lines.size()) return src.Lines[c.SourceLine - 1];
  }
  std::array<uint8_t, kMaxInstructionBytes> bytes{};
  // Near the end of the image fewer cells remain, so the read stops at the last; cell must be
  // below kMemCellCount.
  const std::size_t count = std::min<std::size_t>(kMaxInstructionBytes, kMemCellCount - cell);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = memory.MemCells[cell + i].Value;
  int length = 0;
  std::string text;
  DisassembleOne(ProfileCellAddress(memory, cell), length, bytes.data(), count, text, {});
  // DisassembleOne puts the bytes first, padded to 12 characters; the file
  // holds the instruction alone, or the bytes when they do not decode.
  const std::size_t bytesWidth = std::max<std::size_t>(12, static_cast<std::size_t>(length) * 3);
  if (text.size() > bytesWidth) return text.substr(bytesWidth);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> FillProfileData(const MemoryImage& memory, const SourceTable* sources) {
  std::vector<std::string> lines;
  uint64_t sequence = 1;
  // The discard cell and those after it hold nothing that was executed.
  for (uint32_t cell = 0; cell < DiscardCell; ++cell) {
    const uint64_t count = memory.MemCells[cell].ProfileTStates;
    if (count == 0) continue;
    // The sequence number advances only for listed cells, so it has no gaps.
    lines.push_back(ProfileLine(cell, sequence++, count, ProfileCellText(memory, sources, cell)));
  }
  return lines;
}

bool SaveProfileData(const std::vector<std::string>& lines, const std::string& fileName,
                     std::string& error) {
  // Binary mode keeps the CR/LF written below as it is on platforms that translate line ends.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (out) {
    for (const std::string& line : lines) out << line << "\r\n";
    out.close();
  }
  if (!out) {
    error = "Cannot write the profile data to " + fileName + ".";
    return false;
  }
  return true;
}

}  // namespace tarn
