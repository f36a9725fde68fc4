#pragma once
// The profile data export: one line per profiled memory-image cell, as a
// comma-separated text file that spreadsheets and scripts read. Headless, so
// that the window only shows the lines and asks for the file name.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class MemoryImage;
struct SourceTable;

// One line of the file (without its line end): the cell index, the sequence
// number and the count, each followed by blanks until the line reaches 8, 16
// and 25 characters, then the instruction text in double quotes (a quote in
// the text is doubled, so that a source line such as DEFM "A" stays one
// field).
std::string ProfileLine(uint32_t cell, uint64_t sequence, uint64_t count, const std::string& text);

// The Z80 address a cell is shown at: where the live paging maps it, else
// (a bank that is not paged in) where the 128K family pages its banks.
uint16_t ProfileCellAddress(const MemoryImage& memory, uint32_t cell);

// The instruction at a cell, decoded from the cell's own bytes and those
// after it (so a bank that is not paged in shows what was profiled), or the
// source line that planted it when its editor is open.
std::string ProfileCellText(const MemoryImage& memory, const SourceTable* sources, uint32_t cell);

// FillProfileData: the lines of every cell of the image (every bank, not
// only the 64 KB in view) whose profile count is not 0, in cell order.
std::vector<std::string> FillProfileData(const MemoryImage& memory, const SourceTable* sources);

// Writes the lines, each ended by CR/LF. False, with error naming the file,
// when the file cannot be written completely.
bool SaveProfileData(const std::vector<std::string>& lines, const std::string& fileName,
                     std::string& error);

}  // namespace tarn
