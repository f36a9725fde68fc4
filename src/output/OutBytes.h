#pragma once
// The two working buffers of the snapshot, screen and tape writers: OutBytes,
// into which a file is appended byte by byte, and FlatImage, one byte per
// assembler address (the memory image flattened through the address mapping),
// which the SNA writers also use as the buffer they build their file in. A
// writer builds the whole file in one of them and saves it with one call.
//
// Both start at the size of the memory image and grow when a writer goes past
// it, so no writer can run off their end.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/MemoryImage.h"

namespace tarn {

struct OutputContext;
struct Z80Registers;

inline constexpr uint32_t kOutBufferSize = kMemCellCount;  // 2,347,008 bytes
inline constexpr uint32_t kSZXPageSize = 0x4000;

class OutputBuffers {
 public:
  OutputBuffers();
  OutputBuffers(const OutputBuffers&) = delete;
  OutputBuffers& operator=(const OutputBuffers&) = delete;

  // Zeroes OutBytes and starts it empty.
  void ClearOutBytes();
  void AppendOutByte(uint8_t b) {
    if (OutCount >= OutBytes.size()) growOut(OutCount + 1);
    OutBytes[OutCount++] = b;
  }
  void AppendOutWord(uint16_t w) {
    AppendOutByte(static_cast<uint8_t>(w));
    AppendOutByte(static_cast<uint8_t>(w >> 8));
  }
  // Bits 0-7, 8-15 and 16-23.
  void AppendOutTriple(uint32_t v) {
    AppendOutByte(static_cast<uint8_t>(v));
    AppendOutByte(static_cast<uint8_t>(v >> 8));
    AppendOutByte(static_cast<uint8_t>(v >> 16));
  }
  // The bytes of s, without length or terminator.
  void AppendOutString(std::string_view s);
  // Four identifier characters (padded with spaces, cut at four), then the
  // length as a little-endian 32-bit word.
  void AppendSZXBlockHeader(std::string_view id, uint32_t length);
  // count bytes of FlatImage from index on; nothing when count < 1. Bytes
  // past the end of FlatImage append as 0.
  void AppendFlatBytes(uint32_t index, int32_t count);
  // Stores into bytes already appended (a length field filled in later);
  // an index at or past OutCount grows OutBytes and OutCount to cover it.
  void PutOutByte(uint32_t index, uint8_t b);
  void PutOutWord(uint32_t index, uint16_t w);

  void PutFlatByte(uint32_t index, uint8_t b) {
    if (index >= FlatImage.size()) growFlat(index + 1);
    FlatImage[index] = b;
  }
  void PutFlatWord(uint32_t index, uint16_t w) {
    PutFlatByte(index, static_cast<uint8_t>(w));
    PutFlatByte(index + 1, static_cast<uint8_t>(w >> 8));
  }
  void PutFlatString(uint32_t index, std::string_view s);

  // FlatImage[a] := the value of the cell that the assembler's address
  // mapping gives for a, for every address of the image.
  void FlattenMemoryImage(const MemoryImage& memory);

  // One SZX RAMP block: the 16,384 bytes of FlatImage from address on as a
  // zlib stream (level 9, window 15, memory level 8, default strategy),
  // always compressed. False, with nothing appended, when zlib fails.
  bool AppendSZXRamPage(uint32_t address, uint8_t page);

  std::span<const uint8_t> outData() const { return {OutBytes.data(), OutCount}; }
  std::span<const uint8_t> flatData(uint32_t count) const {
    return {FlatImage.data(), count < FlatImage.size() ? count : FlatImage.size()};
  }

  std::vector<uint8_t> OutBytes;
  uint32_t OutCount = 0;
  std::vector<uint8_t> FlatImage;

 private:
  void growOut(std::size_t atLeast);
  void growFlat(std::size_t atLeast);
};

// The buffers the writers of one context share: the ones the program gave
// the context, else a pair the context makes on first use and keeps.
OutputBuffers& OutputBuffersOf(OutputContext& ctx);

// The register file the snapshot writers take their registers from: the
// context's, else the assembler driver's; when neither is connected, Spare
// as a fresh register file with the source's register presets applied.
const Z80Registers& SnapshotRegisters(OutputContext& ctx, Z80Registers& Spare);

// True when the stack pointer and start address the source gave fit the
// snapshot's 16 bits (a negative one stands for the register file's); else
// false with the value in the output log, and no file is to be written.
bool SnapshotAddressesFit(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC);

// A warning line in the output log about a file that was written but cannot
// hold everything the source asked for.
void SnapshotWarning(OutputContext& ctx, const std::string& FileName, const std::string& Text);

// The snapshot forms, by what each can hold of the source's presets.
enum class SnapshotForm { SZX, Z80_48, Z80_128, SNA48, SNA128, CPC };

// Warns about every preset (register or paging port) the source set that the
// form does not store, and about bytes the source planted below 0x4000,
// which no Spectrum snapshot holds.
void WarnUnheldSnapshotState(OutputContext& ctx, const std::string& FileName, SnapshotForm Form);

// The assembler address of 16 KB RAM bank n (0 to 7) of the 128K family, and
// of the Next's first eight banks, in FlatImage.
inline uint32_t Spectrum128BankAddress(const MemoryImage& memory, uint32_t bank) {
  return memory.BankBase16K[bank & 7];
}

}  // namespace tarn
