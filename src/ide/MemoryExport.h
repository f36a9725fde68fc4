#pragma once
// "Import or Export Memory": count bytes of the memory image from a start
// cell at a stride, written as a raw binary file or as a Pascal unit. The
// export stays inside the image; a range past its end, a field that is not
// hexadecimal or a file that cannot be written is said, never swallowed.
#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

struct OutputContext;

struct MemoryExportFields {
  std::string eExportStart = "0";
  std::string eExportStride = "1";
  std::string eExportCount = "1";
  std::string eExportFN = "/tmp/data.bin";
  bool cbExportAsUnitFile = false;
};

struct MemoryExportResult {
  bool Written = false;
  // Empty when the export was written or there was nothing to write (an
  // empty file name or a count of 0).
  std::string Message;
};

// A hexadecimal field as the export reads it: 1 to 16 digits, nothing else.
std::optional<uint64_t> ParseExportHex(const std::string& Text);

MemoryExportResult ExportMemory(OutputContext& Ctx, const MemoryExportFields& Fields);

}  // namespace tarn
