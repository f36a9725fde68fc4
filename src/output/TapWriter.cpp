// TAP files: no file header, every block behind a 16-bit length word.
#include "output/OutBytes.h"
#include "output/TapeWriter.h"
#include "output/Writers.h"

namespace tarn {

namespace {

class TapFraming final : public TapeFraming {
 public:
  TFileKind kind() const override { return ftTAP; }
  const char* formatName() const override { return "TAP"; }
  void begin(OutputBuffers&, const std::string&, std::string&) const override {}
  void codeHeader(OutputBuffers& out, const std::string& tapeName, uint16_t load,
                  uint16_t length) const override {
    TapCodeHeader(out, tapeName, load, length);
  }
  void standardBlock(OutputBuffers& out, uint16_t blockLength) const override {
    TapBlockStart(out, blockLength);
  }
  bool recordStream(OutputBuffers& out, std::span<const uint8_t> stream, const TzxTurboTimings&,
                    uint16_t) const override {
    if (stream.size() >= kTapeBlockLengthMax) return false;
    TapBlockStart(out, static_cast<uint16_t>(stream.size() + 1));
    AppendTapeBytesAndChecksum(out, stream, 0);
    return true;
  }
  // The loader's first stream and the user's stream share the 64 KB a TAP
  // block can describe, less room for the loader's own bytes.
  bool userStreamsFit(uint32_t firstLength, uint32_t secondLength) const override {
    return firstLength < kTapeBlockLengthMax && uint64_t{firstLength} + secondLength < 0xFFDC;
  }
  bool customTimings() const override { return false; }
};

}  // namespace

bool WriteTAPFile(OutputContext& ctx, const TFILE_Def& Entry) {
  const TapFraming framing;
  return WriteTapeFile(ctx, Entry, framing);
}

}  // namespace tarn
