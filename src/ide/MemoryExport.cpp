/*
 * Turns the text fields of the export form into a checked range of memory cells and writes their
 * bytes to a file. The numbers are parsed first, then the range is tested against the image, and
 * after that the data goes either to the unit writer or through a chunk buffer into a binary
 * stream. Failures come back as a message in the result.
 */
#include "ide/MemoryExport.h"

#include <vector>

#include "ide/CachedFileStream.h"
#include "memory/MemoryImage.h"
#include "output/Writers.h"

namespace tarn {

namespace {

// Bytes gathered before a write, 65,280; the stream is given the same figure.
constexpr int kExportCache = 0xFF00;

std::string notHex(const char* label, const std::string& text) {
  return std::string(label) + " \"" + text + "\" is not a hexadecimal number";
}

}  // namespace

std::optional<uint64_t> ParseExportHex(const std::string& Text) {
  // Sixteen digits of four bits fill 64 bits exactly, so the shift below cannot push a digit out.
  if (Text.empty() || Text.size() > 16) return std::nullopt;
  uint64_t v = 0;
  for (const char c : Text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

MemoryExportResult ExportMemory(OutputContext& Ctx, const MemoryExportFields& F) {
  MemoryExportResult r;
  const auto start = ParseExportHex(F.eExportStart);
  if (!start) return {false, notHex("Start Addr (Hex):", F.eExportStart)};
  const auto stride = ParseExportHex(F.eExportStride);
  if (!stride) return {false, notHex("Stride (Hex):", F.eExportStride)};
  const auto count = ParseExportHex(F.eExportCount);
  if (!count) return {false, notHex("Count (Hex):", F.eExportCount)};
  // Tested after parsing, so a bad number is reported even without a file name. It also keeps
  // *count - 1 below from wrapping.
  if (F.eExportFN.empty() || *count == 0) return r;

  // The last cell read, checked without overflow; a unit file ignores the
  // stride.
  const uint64_t step = F.cbExportAsUnitFile ? 1 : *stride;
  const uint64_t n = *count - 1;
  // Dividing the room left avoids an overflowing product. With the start 5 cells before the
  // image's end and a stride of 2, 4 / 2 = 2 allows n up to 2, so 3 cells. A step of 0 rereads the
  // start cell and is tested first because it cannot be a divisor.
  const bool inside =
      *start < kMemCellCount && (step == 0 || n <= (kMemCellCount - 1 - *start) / step);
  if (!inside)
    return {false, "Export of " + F.eExportFN +
                       " refused: the range runs past the end of the memory image (" +
                       std::to_string(kMemCellCount) + " cells)"};

  if (F.cbExportAsUnitFile) {
    r.Written = WriteUnitFile(Ctx, F.eExportFN, "Data", "Data", "", static_cast<int32_t>(*start),
                              static_cast<int32_t>(*count));
    if (!r.Written) r.Message = "Export of " + F.eExportFN + " failed (see the output log)";
    return r;
  }
  try {
    TWriteCachedFileStream out(F.eExportFN, kExportCache);
    std::vector<uint8_t> chunk;
    chunk.reserve(kExportCache);
    for (uint64_t k = 0; k < *count; ++k) {
      chunk.push_back(Ctx.memory.MemCells[*start + k * step].Value);
      // The second test flushes the remainder: a count of 10000 hex goes out as 65,280 bytes and
      // then 256.
      if (chunk.size() == kExportCache || k + 1 == *count) {
        if (out.Write(chunk.data(), static_cast<int64_t>(chunk.size())) !=
            static_cast<int64_t>(chunk.size()))
          throw EStreamError("Cannot write " + F.eExportFN + ".");
        chunk.clear();
      }
    }
    out.Close();
    // Set after Close, so an exception while closing still counts as a failure.
    r.Written = true;
  } catch (const std::exception& e) {
    r.Message = std::string("Export failed: ") + e.what();
  }
  return r;
}

}  // namespace tarn
