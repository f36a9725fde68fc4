#pragma once
// "Import (to Tarn)": bytes of a file into memory-image cells, from a start
// cell with a stride, as many as the count asks or the file holds. The start
// is a cell index (no address mapping), so any bank can be filled.
#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

class MemoryImage;

struct MemoryImportRequest {
  std::string eExportStart = "0";   // hexadecimal
  std::string eExportStride = "1";  // hexadecimal
  std::string eExportCount = "1";   // hexadecimal, taken as unsigned 32-bit
  std::string eExportFN;
  bool cbExportAsUnitFile = false;  // the import does nothing then
};

struct MemoryImportResult {
  uint32_t written = 0;  // cells that got a byte
  std::string error;     // empty on success (or when there was nothing to do)
};

// A hexadecimal number of up to 32 bits, blanks around it allowed.
std::optional<uint32_t> ParseImportHex(const std::string& text);

// Stops at the end of the file and before the first cell past the image;
// a bad number, an unreadable file or an import cut short by the image's end
// is reported in error.
MemoryImportResult ImportMemory(MemoryImage& memory, const MemoryImportRequest& request);

}  // namespace tarn
