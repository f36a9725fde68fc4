// The writer of the data kinds of the output queue: a range of the assembled
// image as a binary file, bytes written into an existing file, Intel HEX,
// Motorola S-records and plain hex text, plus the hand-over of the text
// kinds, the CP/M files and the link blocks to their own writers.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/CommonServices.h"
#include "assembler/LinkServices.h"
#include "memory/MemoryImage.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "platform/TextFormat.h"

namespace tarn {

namespace {

// Every line of a text output ends with CR LF, the last one too.
constexpr const char* kEol = "\r\n";

uint8_t rangeByte(const MemoryImage& mem, uint32_t address) {
  return mem.MemCells[mem.MapAddressToCell(address)].Value;
}

bool rangeTooLong(OutputContext& ctx, const TFILE_Def& e, uint64_t limit) {
  if (e.Length <= limit) return false;
  ReportOutputFailure(ctx, e.FileName,
                      "the range of " + std::to_string(e.Length) + " bytes is longer than the " +
                          std::to_string(limit) + " bytes a file of this kind can hold");
  return true;
}

// The range copied into one working buffer; false (reported) when it is
// longer than the buffer.
bool readRange(OutputContext& ctx, const TFILE_Def& e, std::vector<uint8_t>& bytes) {
  if (rangeTooLong(ctx, e, kOutputWorkBufferSize)) return false;
  bytes.resize(e.Length);
  for (uint32_t i = 0; i < e.Length; ++i) bytes[i] = rangeByte(ctx.memory, e.Start + i);
  return true;
}

// The records of both HEX formats follow the 16-byte address grid, so that a
// record never straddles a 64 KB boundary and so never needs two extended
// address records.
uint32_t gridRecordLength(uint64_t address, uint64_t remaining) {
  const uint64_t room = 16 - (address & 15);
  return static_cast<uint32_t>(remaining < room ? remaining : room);
}

void appendIntelExtendedAddress(std::string& out, uint32_t address) {
  const uint32_t upper = address >> 16;
  const uint8_t sum = static_cast<uint8_t>(0x02 + 0x04 + (upper >> 8) + (upper & 0xFF));
  out += ":02000004";
  appendHexDigits(out, upper, 4);
  appendHexDigits(out, static_cast<uint8_t>(-sum), 2);
  out += kEol;
}

std::string intelHexText(const TFILE_Def& e, const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2 + bytes.size() / 16 * 13 + 64);
  appendIntelExtendedAddress(out, e.Start);
  uint32_t upper = e.Start >> 16;
  uint32_t address = e.Start;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const uint32_t count = gridRecordLength(address, bytes.size() - pos);
    if ((address >> 16) != upper) {
      appendIntelExtendedAddress(out, address);
      upper = address >> 16;
    }
    uint8_t sum = static_cast<uint8_t>(count + ((address >> 8) & 0xFF) + (address & 0xFF));
    out += ':';
    appendHexDigits(out, count, 2);
    appendHexDigits(out, address & 0xFFFF, 4);
    out += "00";
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[pos + i];
      appendHexDigits(out, b, 2);
      sum = static_cast<uint8_t>(sum + b);
    }
    appendHexDigits(out, static_cast<uint8_t>(-sum), 2);
    out += kEol;
    address += count;
    pos += count;
  }
  out += ":00000001FF";
  out += kEol;
  return out;
}

std::string srecText(const TFILE_Def& e, const std::vector<uint8_t>& bytes) {
  // One address size for the whole file, the smallest that holds its end.
  const uint64_t end = static_cast<uint64_t>(e.Start) + e.Length;
  const int addressBytes = end <= 0x10000 ? 2 : end <= 0x1000000 ? 3 : 4;
  const char* type = addressBytes == 2 ? "S1" : addressBytes == 3 ? "S2" : "S3";

  std::string out;
  out.reserve(bytes.size() * 2 + bytes.size() / 16 * 16 + 64);
  out += "S00600004844521B";
  out += kEol;
  uint32_t address = e.Start;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const uint32_t count = gridRecordLength(address, bytes.size() - pos);
    const uint32_t recordCount = count + static_cast<uint32_t>(addressBytes) + 1;
    uint8_t sum = static_cast<uint8_t>(recordCount);
    out += type;
    appendHexDigits(out, recordCount, 2);
    for (int i = addressBytes - 1; i >= 0; --i) {
      const uint8_t a = static_cast<uint8_t>(address >> (8 * i));
      appendHexDigits(out, a, 2);
      sum = static_cast<uint8_t>(sum + a);
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[pos + i];
      appendHexDigits(out, b, 2);
      sum = static_cast<uint8_t>(sum + b);
    }
    appendHexDigits(out, static_cast<uint8_t>(~sum), 2);
    out += kEol;
    address += count;
    pos += count;
  }
  out += addressBytes == 2 ? "S9030000FC" : addressBytes == 3 ? "S804000000FB" : "S70500000000FA";
  out += kEol;
  return out;
}

bool writeRawHex(OutputContext& ctx, const TFILE_Def& e) {
  // The bytes come straight from the image, so no working buffer limits the
  // range; the text is still built whole, so a range longer than the image
  // itself (which could only repeat the discard cell) is refused instead of
  // exhausting memory.
  if (rangeTooLong(ctx, e, kMemCellCount)) return false;
  // An address is at most eight digits; a wider field is a typo, and taken
  // literally it would ask for absurd amounts of padding.
  if (e.Param1 > 8) {
    ReportOutputFailure(ctx, e.FileName,
                        "an address width of " + std::to_string(e.Param1) +
                            " digits is more than the 8 an address can need");
    return false;
  }
  const int digits = static_cast<int>(e.Param1);
  // Zero bytes per line would never fill a line; take the directive's default.
  const uint32_t perLine = e.Param2 == 0 ? 16 : e.Param2;

  std::string out;
  out.reserve(static_cast<std::size_t>(e.Length) * 3 +
              (static_cast<std::size_t>(e.Length) / perLine + 1) * (digits + 2));
  uint32_t inLine = 0;
  for (uint32_t i = 0; i < e.Length; ++i) {
    const uint32_t address = e.Start + i;
    if (inLine == 0 && digits != 0) appendHexDigits(out, address, digits);
    if (inLine != 0 || digits != 0) out += ' ';
    appendHexDigits(out, rangeByte(ctx.memory, address), 2);
    if (++inLine == perLine) {
      out += kEol;
      inLine = 0;
    }
  }
  if (inLine != 0) out += kEol;
  return SaveOutputFile(ctx, e.FileName, out);
}

bool writeBinaryInsert(OutputContext& ctx, const TFILE_Def& e, const std::vector<uint8_t>& bytes) {
  ForceFileDir(e.FileName);
  if (!platform::fileExists(e.FileName)) {
    ReportOutputFailure(ctx, e.FileName,
                        "the file to write into cannot be opened (does it exist?)");
    return false;
  }
  if (!platform::writeIntoFile(e.FileName, e.Param1, bytes)) {
    ReportOutputFailure(ctx, e.FileName, "writing into the file failed");
    return false;
  }
  return true;
}

}  // namespace

bool WriteOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  const TFILE_Def& e = Entry;
  std::vector<uint8_t> bytes;
  switch (e.Sort) {
    case ftBinary:
      if (!readRange(ctx, e, bytes)) return false;
      return SaveOutputFile(ctx, e.FileName, std::span<const uint8_t>(bytes));
    case ftBinaryInsert:
      if (!readRange(ctx, e, bytes)) return false;
      return writeBinaryInsert(ctx, e, bytes);
    case ftIntelHex:
      if (!readRange(ctx, e, bytes)) return false;
      return SaveOutputFile(ctx, e.FileName, std::string_view(intelHexText(e, bytes)));
    case ftSrecHex:
      if (!readRange(ctx, e, bytes)) return false;
      return SaveOutputFile(ctx, e.FileName, std::string_view(srecText(e, bytes)));
    case ftRawHex:
      return writeRawHex(ctx, e);
    case ftHexDB:
    case ftHexDH:
      if (!readRange(ctx, e, bytes)) return false;
      return WriteDataTextFile(ctx, e, bytes);
    case ftDelphiUnit:
      return WriteUnitFile(ctx, e.FileName, e.UnitName, e.UnitVarName, e.Comment,
                           static_cast<int32_t>(e.Start), static_cast<int32_t>(e.Length));
    case ftCrayonArray:
      return WriteCHeaderFile(ctx, e.FileName, e.UnitName, e.UnitVarName, e.Comment,
                              static_cast<int32_t>(e.Start), static_cast<int32_t>(e.Length),
                              static_cast<int32_t>(e.Param2));
    case ftCPM:
      if (!readRange(ctx, e, bytes)) return false;
      return CpmWriteFile(ctx, e.FileName, static_cast<int32_t>(e.Param1), e.Length, bytes.data());
    case ftKelo:
      if (ctx.link) ctx.link->Torvex_AddBlock(e.Start, e.Length, static_cast<uint32_t>(e.PC));
      return true;
    default:
      return true;  // not a data kind
  }
}

}  // namespace tarn
