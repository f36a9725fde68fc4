#pragma once
// What the TAP and TZX writers share: the five tape modes are built the same
// way for both, and each format supplies its framing and its limits.
#include <cstdint>
#include <span>
#include <string>

#include "assembler/OutputQueue.h"
#include "output/TapeBlocks.h"

namespace tarn {

struct OutputContext;
class OutputBuffers;

class TapeFraming {
 public:
  virtual ~TapeFraming() = default;

  virtual TFileKind kind() const = 0;
  // "TAP" or "TZX", for the debug dump and the messages.
  virtual const char* formatName() const = 0;

  // What comes before the first block; may give an empty tape name its
  // default.
  virtual void begin(OutputBuffers& out, const std::string& comment,
                     std::string& tapeName) const = 0;
  virtual void codeHeader(OutputBuffers& out, const std::string& tapeName, uint16_t load,
                          uint16_t length) const = 0;
  // The framing of a standard-speed block of blockLength bytes (flag and
  // checksum included) followed by a pause of 0.
  virtual void standardBlock(OutputBuffers& out, uint16_t blockLength) const = 0;

  // The record stream after the record loader, as one headerless block.
  // False (nothing appended) when the format cannot hold it.
  virtual bool recordStream(OutputBuffers& out, std::span<const uint8_t> stream,
                            const TzxTurboTimings& timings, uint16_t pause) const = 0;
  // Whether a mode-4 tape with streams of these lengths fits the format.
  virtual bool userStreamsFit(uint32_t firstLength, uint32_t secondLength) const = 0;
  // Whether the format carries the custom pulse timings of mode 4.
  virtual bool customTimings() const = 0;
};

// Builds the tape of Entry in OutBytes in the entry's mode and writes it.
// False when the file was not written or a step reported an error.
bool WriteTapeFile(OutputContext& ctx, const TFILE_Def& Entry, const TapeFraming& Framing);

// The line for a tape whose blocks do not fit the format's length fields.
std::string TapeTooLongMessage(const TapeFraming& Framing);

// Whether the tape leaves BASIC intact: everything between the end of the
// BASIC loader's variables (0x5CDE) and the loaders' resident area (0xFD00).
bool CheckTapeSegments(uint32_t Start, uint32_t Length, int32_t BlockCnt,
                       const TBLOCK_LIST& BlockList);

}  // namespace tarn
