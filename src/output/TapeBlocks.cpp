// Tape blocks as the ROM's loader reads them, and their TAP and TZX framing.
#include "output/TapeBlocks.h"

#include <array>

#include "output/OutBytes.h"

namespace tarn {

namespace {

constexpr uint16_t kHeaderBlockLength = 0x13;  // flag, 17-byte body, checksum
constexpr uint16_t kCodeParameter2 = 0x8000;
constexpr uint16_t kBasicLoaderAutostart = 2;

// Flag, body and checksum; the checksum is taken over the 18 bytes just
// appended, so it covers exactly what the ROM reads.
void headerBody(OutputBuffers& out, uint8_t type, std::string_view name, uint16_t length,
                uint16_t parameter1, uint16_t parameter2) {
  const uint32_t first = out.OutCount;
  out.AppendOutByte(kTapeHeaderFlag);
  out.AppendOutByte(type);
  out.AppendOutString(TapeNameField(name));
  out.AppendOutWord(length);
  out.AppendOutWord(parameter1);
  out.AppendOutWord(parameter2);
  out.AppendOutByte(TapeChecksum({out.OutBytes.data() + first, out.OutCount - first}));
}

// RANDOMIZE USR 23760 and the end of line 2: the two tokens, the digits, the
// number marker and the five-byte small-integer form of 23760.
constexpr std::array<uint8_t, 14> kLine2Body = {0xF9, 0xC0, 0x32, 0x33, 0x37, 0x36, 0x30,
                                                0x0E, 0x00, 0x00, 0xD0, 0x5C, 0x00, 0x0D};
// The variables area: the numeric variable "state" (long-name form) = 1.
constexpr std::array<uint8_t, 10> kVariables = {0xB3, 0x74, 0x61, 0x74, 0xE5,
                                                0x00, 0x00, 0x01, 0x00, 0x00};

}  // namespace

std::string TapeNameField(std::string_view name) {
  std::string field(name.substr(0, 10));
  field.resize(10, ' ');
  return field;
}

uint8_t TapeChecksum(std::span<const uint8_t> bytes, uint8_t seed) {
  for (const uint8_t b : bytes) seed ^= b;
  return seed;
}

void TapCodeHeader(OutputBuffers& out, std::string_view name, uint16_t loadAddress,
                   uint16_t length) {
  TapBlockStart(out, kHeaderBlockLength);
  headerBody(out, kTapeTypeCode, name, length, loadAddress, kCodeParameter2);
}

void TzxCodeHeader(OutputBuffers& out, std::string_view name, uint16_t loadAddress, uint16_t length,
                   uint16_t pause) {
  TzxStandardBlockStart(out, pause, kHeaderBlockLength);
  headerBody(out, kTapeTypeCode, name, length, loadAddress, kCodeParameter2);
}

void TapProgramHeader(OutputBuffers& out, std::string_view name, uint16_t dataLength,
                      uint16_t programLength, uint16_t autostartLine) {
  TapBlockStart(out, kHeaderBlockLength);
  headerBody(out, kTapeTypeProgram, name, dataLength, autostartLine, programLength);
}

void TzxProgramHeader(OutputBuffers& out, std::string_view name, uint16_t dataLength,
                      uint16_t programLength, uint16_t autostartLine, uint16_t pause) {
  TzxStandardBlockStart(out, pause, kHeaderBlockLength);
  headerBody(out, kTapeTypeProgram, name, dataLength, autostartLine, programLength);
}

void TapBlockStart(OutputBuffers& out, uint16_t blockLength) {
  out.AppendOutWord(blockLength);
}

void TzxStandardBlockStart(OutputBuffers& out, uint16_t pause, uint16_t blockLength) {
  out.AppendOutByte(0x10);
  out.AppendOutWord(pause);
  out.AppendOutWord(blockLength);
}

void TzxTurboBlockStart(OutputBuffers& out, const TzxTurboTimings& timings, uint16_t pause,
                        uint32_t dataLength) {
  out.AppendOutByte(0x11);
  out.AppendOutWord(timings.pilot);
  out.AppendOutWord(timings.sync1);
  out.AppendOutWord(timings.sync2);
  out.AppendOutWord(timings.zero);
  out.AppendOutWord(timings.one);
  out.AppendOutWord(timings.pilotLength);
  out.AppendOutByte(8);
  out.AppendOutWord(pause);
  out.AppendOutTriple(dataLength);
}

void AppendTapeBytesAndChecksum(OutputBuffers& out, std::span<const uint8_t> bytes, uint8_t seed) {
  for (const uint8_t b : bytes) {
    out.AppendOutByte(b);
    seed ^= b;
  }
  out.AppendOutByte(seed);
}

void TapeBasicLoader(OutputBuffers& out, TFileKind fileKind, std::string_view name,
                     std::span<const uint8_t> code, uint16_t pause) {
  if (fileKind != ftTAP && fileKind != ftTZX) return;
  const auto n = static_cast<uint32_t>(code.size());
  if (!TapeBasicLoaderFits(n)) return;
  const auto dataLength = static_cast<uint16_t>(n + kBasicLoaderOverhead);
  const auto programLength = static_cast<uint16_t>(n + kBasicLoaderProgramOverhead);
  const auto blockLength = static_cast<uint16_t>(n + kBasicLoaderOverhead + 2);
  if (fileKind == ftTAP) {
    TapProgramHeader(out, name, dataLength, programLength, kBasicLoaderAutostart);
    TapBlockStart(out, blockLength);
  } else {
    TzxProgramHeader(out, name, dataLength, programLength, kBasicLoaderAutostart, 0);
    TzxStandardBlockStart(out, pause, blockLength);
  }
  const uint32_t first = out.OutCount;
  out.AppendOutByte(kTapeDataFlag);
  // Line 1: REM and the code. Line numbers are stored high byte first.
  out.AppendOutByte(0x00);
  out.AppendOutByte(0x01);
  out.AppendOutWord(static_cast<uint16_t>(n + 2));
  out.AppendOutByte(0xEA);
  for (const uint8_t b : code) out.AppendOutByte(b);
  out.AppendOutByte(0x0D);
  // Line 2.
  out.AppendOutByte(0x00);
  out.AppendOutByte(0x02);
  out.AppendOutWord(static_cast<uint16_t>(kLine2Body.size()));
  for (const uint8_t b : kLine2Body) out.AppendOutByte(b);
  for (const uint8_t b : kVariables) out.AppendOutByte(b);
  out.AppendOutByte(TapeChecksum({out.OutBytes.data() + first, out.OutCount - first}));
}

void TzxFileHeader(OutputBuffers& out) {
  out.AppendOutString("ZXTape!");
  out.AppendOutByte(0x1A);
  out.AppendOutByte(0x01);
  out.AppendOutByte(0x14);
}

void TzxTextBlock(OutputBuffers& out, std::string_view text) {
  auto emit = [&out](std::string_view line) {
    if (line.empty()) return;
    // The length byte counts at most 255; a longer line keeps its first 255
    // characters so the block stays as long as it says.
    if (line.size() > kTzxTextMax) line = line.substr(0, kTzxTextMax);
    out.AppendOutByte(0x30);
    out.AppendOutByte(static_cast<uint8_t>(line.size()));
    out.AppendOutString(line);
  };
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    emit(text.substr(lineStart, i - lineStart));
    lineStart = i + 1;
  }
  emit(text.substr(lineStart));
}

}  // namespace tarn
