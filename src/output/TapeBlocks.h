#pragma once
// The byte-level pieces of a ZX Spectrum tape image: ROM-style header and
// data blocks with their flag bytes and XOR checksums, their framing in a TAP
// file (a length word per block) and in a TZX 1.20 file (the file header and
// the blocks 0x10, 0x11 and 0x30), and the BASIC program that every
// loader-based tape starts with. Every piece is appended to OutBytes.
//
// The length fields of TAP and TZX blocks are 16 bits wide (24 bits in block
// 0x11). The pieces take their lengths as 16-bit values; the writers check
// that what they frame fits before they call them, so no field wraps.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assembler/OutputQueue.h"

namespace tarn {

class OutputBuffers;

// The largest payload the length word of a TAP block or the block length of
// TZX block 0x10 can count, flag and checksum included.
inline constexpr uint32_t kTapeBlockLengthMax = 0xFFFF;
// The largest data length of TZX block 0x11.
inline constexpr uint32_t kTzxTurboLengthMax = 0xFFFFFF;
// The BASIC loader program adds this many bytes to its n machine-code bytes,
// and its data block (flag and checksum) two more.
inline constexpr uint32_t kBasicLoaderOverhead = 34;
inline constexpr uint32_t kBasicLoaderProgramOverhead = 24;
// Where the machine code of the REM line lies once loaded.
inline constexpr uint16_t kBasicLoaderCodeAddress = 23760;
inline constexpr uint32_t kTzxTextMax = 255;

inline constexpr uint8_t kTapeHeaderFlag = 0x00;
inline constexpr uint8_t kTapeDataFlag = 0xFF;
inline constexpr uint8_t kTapeTypeProgram = 0;
inline constexpr uint8_t kTapeTypeCode = 3;

// The pulse timings of TZX block 0x11, in T-states of a 3.5 MHz clock.
struct TzxTurboTimings {
  uint16_t pilot = 2168;
  uint16_t sync1 = 667;
  uint16_t sync2 = 735;
  uint16_t zero = 855;
  uint16_t one = 1710;
  uint16_t pilotLength = 3223;
};

// The ten characters of a name on tape: the name cut to ten characters,
// padded with blanks.
std::string TapeNameField(std::string_view name);

// XOR of every byte of bytes, starting from seed.
uint8_t TapeChecksum(std::span<const uint8_t> bytes, uint8_t seed = 0);

// Header blocks: a TAP length word 0x13 0x00 (in TZX the block length of a
// block 0x10 after its ID and pause), flag 0x00, the 17-byte body and the
// checksum.
void TapCodeHeader(OutputBuffers& out, std::string_view name, uint16_t loadAddress,
                   uint16_t length);
void TzxCodeHeader(OutputBuffers& out, std::string_view name, uint16_t loadAddress, uint16_t length,
                   uint16_t pause);
void TapProgramHeader(OutputBuffers& out, std::string_view name, uint16_t dataLength,
                      uint16_t programLength, uint16_t autostartLine);
void TzxProgramHeader(OutputBuffers& out, std::string_view name, uint16_t dataLength,
                      uint16_t programLength, uint16_t autostartLine, uint16_t pause);

// The framing in front of a block of blockLength bytes (flag and checksum
// included): TAP its length word; TZX 0x10, the pause and the length.
void TapBlockStart(OutputBuffers& out, uint16_t blockLength);
void TzxStandardBlockStart(OutputBuffers& out, uint16_t pause, uint16_t blockLength);
// TZX 0x11 with the timings, 8 bits in the last byte, the pause and the
// 24-bit data length.
void TzxTurboBlockStart(OutputBuffers& out, const TzxTurboTimings& timings, uint16_t pause,
                        uint32_t dataLength);

// Appends bytes followed by their XOR taken from seed (the flag byte, or 0
// for a block without one).
void AppendTapeBytesAndChecksum(OutputBuffers& out, std::span<const uint8_t> bytes, uint8_t seed);

// Whether the BASIC loader for n machine-code bytes fits the 16-bit fields
// of its blocks.
constexpr bool TapeBasicLoaderFits(uint32_t n) {
  return n <= kTapeBlockLengthMax - kBasicLoaderOverhead - 2;
}

// The program header and data block of the BASIC loader: line 1 a REM with
// the code, line 2 RANDOMIZE USR 23760, and the variable "state" = 1. TZX:
// the header with pause 0, the data block with the given pause. Nothing for
// any other kind, or when the code does not fit (TapeBasicLoaderFits).
void TapeBasicLoader(OutputBuffers& out, TFileKind fileKind, std::string_view name,
                     std::span<const uint8_t> code, uint16_t pause);

// "ZXTape!", 0x1A, version 1.20.
void TzxFileHeader(OutputBuffers& out);
// One block 0x30 per non-empty line of text (lines end at a carriage
// return); a line longer than 255 characters keeps its first 255.
void TzxTextBlock(OutputBuffers& out, std::string_view text);

}  // namespace tarn
