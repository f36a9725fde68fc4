/*
 * Reads bytes from a file and stores them in memory cells at a fixed stride. The three number
 * fields are parsed before the file is opened, so a bad one changes no cell. After that the copy
 * goes byte by byte, and an import that stops midway keeps what it has stored and reports the
 * count in its result.
 */
#include "ide/MemoryImport.h"

#include <array>

#include "ide/CachedFileStream.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

std::string hexText(uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  // Testing at the end makes 0 come out as "0"; 0x1F gives F first, then 1 put in front.
  do {
    s.insert(s.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value);
  return s;
}

}  // namespace

std::optional<uint32_t> ParseImportHex(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ');
  uint64_t value = 0;
  // Blanks between digits still fail: "1 F" is refused, " 1F " is 31.
  for (std::size_t i = first; i <= last; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checking after each digit keeps the 64-bit value from overflowing however long the text is.
    // Leading zeros do no harm; "FFFFFFFF" passes and "100000000" does not.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

MemoryImportResult ImportMemory(MemoryImage& memory, const MemoryImportRequest& request) {
  MemoryImportResult result;
  if (request.cbExportAsUnitFile) return result;
  const struct {
    const std::string& text;
    const char* caption;
  } fields[] = {{request.eExportStart, "start address"},
                {request.eExportStride, "stride"},
                {request.eExportCount, "count"}};
  // Filled in the order of fields above, which the indices used for start, stride and count rely
  // on.
  std::array<uint32_t, 3> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto v = ParseImportHex(fields[i].text);
    if (!v) {
      result.error = std::string("Import: the ") + fields[i].caption + " \"" + fields[i].text +
                     "\" is not a hexadecimal number.";
      return result;
    }
    values[i] = *v;
  }
  // Widened to 64 bits because start + k * stride can exceed 32 bits; with 32-bit inputs it cannot
  // exceed 64.
  const uint64_t start = values[0], stride = values[1], count = values[2];
  if (request.eExportFN.empty() || count == 0) return result;
  try {
    TReadOnlyCachedFileStream in(request.eExportFN);
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t cell = start + k * stride;
      uint8_t b = 0;
      // Reading comes before the range test, so a file that ends exactly at the image's last cell
      // is no error.
      if (in.Read(&b, 1) != 1) break;  // the file has ended
      if (cell >= kMemCellCount) {
        result.error = "Import: the memory image ends before cell $" + hexText(cell) + "; " +
                       std::to_string(result.written) + " bytes were imported.";
        return result;
      }
      // Just the value changes; the cell's write time and source line stay as they were.
      memory.MemCells[cell].Value = b;
      // Counts bytes stored, so a stride of 0 counts repeated writes to the same cell.
      ++result.written;
    }
  } catch (const std::exception& e) {
    result.error = std::string("Import failed: ") + e.what();
  }
  return result;
}

}  // namespace tarn
