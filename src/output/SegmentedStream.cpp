// The segmented bit stream of mode-4 tapes.
#include "output/SegmentedStream.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/SymbolTable.h"
#include "memory/MemoryImage.h"
#include "output/TapeLoaders.h"
#include "output/Writers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// The 128K's eight RAM banks one after the other, bank b at b * 0x4000.
constexpr uint32_t kBankSize = 0x4000;
constexpr uint32_t kBankLinearSize = 8 * kBankSize;
constexpr uint32_t kNoBank = 0xFFFFFFFF;
constexpr uint32_t kBlockAddressEnd = 0x238000;
constexpr uint32_t kScreenOffset = 5 * kBankSize;  // 0x4000 is bank 5
constexpr uint32_t kScreenLength = 0x1B00;
constexpr uint32_t kMaxDataRuns = 512;
constexpr uint32_t kMaxRecordLength = 256;
constexpr uint32_t kMaxBridgedGap = 5;

// The offset of an assembler address in the bank-linear image: 0x4000,
// 0x8000 and 0xC000 are banks 5, 2 and 0 (the 128K's default paging), and
// 0x10000 + b * 0x4000 is bank b. Addresses with no RAM bank give kNoBank.
uint32_t bankLinearOffset(uint32_t address) {
  const uint32_t a = address & 0x3FFFF;
  const uint32_t o = a & (kBankSize - 1);
  if (a < 0x4000 || a >= 0x30000) return kNoBank;
  if (a < 0x8000) return 5 * kBankSize + o;
  if (a < 0xC000) return 2 * kBankSize + o;
  if (a < 0x10000) return o;
  return a - 0x10000;
}

struct Z80Place {
  uint16_t address;
  uint8_t bank;
};

// Where the loader finds an offset: banks 5 and 2 at their fixed addresses
// (bank number 0, whatever is paged at 0xC000), the others paged at 0xC000.
Z80Place z80Place(uint32_t offset) {
  const uint32_t b = offset / kBankSize;
  const uint32_t o = offset % kBankSize;
  if (b == 2) return {static_cast<uint16_t>(0x8000 + o), 0};
  if (b == 5) return {static_cast<uint16_t>(0x4000 + o), 0};
  return {static_cast<uint16_t>(0xC000 + o), static_cast<uint8_t>(b)};
}

struct Span {
  uint32_t offset;
  uint32_t length;
};

// Cuts a run into pieces of at most maximum bytes (never more than 256),
// none crossing a bank boundary.
void splitIntoRecords(Span run, uint32_t maximum, std::vector<Span>& records) {
  maximum = std::min(maximum, kMaxRecordLength);
  uint32_t offset = run.offset;
  const uint32_t end = run.offset + run.length;
  while (offset < end) {
    const uint32_t bankEnd = (offset / kBankSize + 1) * kBankSize;
    const uint32_t length = std::min({maximum, end - offset, bankEnd - offset});
    records.push_back({offset, length});
    offset += length;
  }
}

// Nearest integer, halves to even.
uint32_t roundEven(double v) {
  return static_cast<uint32_t>(std::nearbyint(v));
}

// Bytes go in at the current bit position, most significant bit first.
// Past the limit everything is dropped and the address error is reported
// once.
class BitStream {
 public:
  BitStream(std::vector<uint8_t>& out, WindowModel& window) : out_(out), window_(window) {
    out_.clear();
  }

  void byte(uint8_t v) {
    check_ ^= v;
    partial_ |= static_cast<uint8_t>(v >> bits_);
    store();
    partial_ = static_cast<uint8_t>(v << (8 - bits_));
  }
  void bit(bool one) {
    if (one) partial_ |= static_cast<uint8_t>(0x80 >> bits_);
    if (++bits_ == 8) {
      bits_ = 0;
      store();
      partial_ = 0;
    }
  }
  void startRecord() { check_ = 0; }
  void endRecord() { byte(check_); }
  // Zero bits up to the next byte boundary.
  void flush() {
    while (bits_ != 0 && !full_) bit(false);
  }
  bool full() const { return full_; }

 private:
  void store() {
    if (full_) return;
    if (out_.size() >= kSegmentedStreamMax) {
      full_ = true;
      ReportTZXAddressError(window_);
      return;
    }
    out_.push_back(partial_);
  }

  std::vector<uint8_t>& out_;
  WindowModel& window_;
  uint8_t partial_ = 0;
  uint32_t bits_ = 0;
  uint8_t check_ = 0;
  bool full_ = false;
};

class SegmentBuilder {
 public:
  SegmentBuilder(OutputContext& ctx, std::vector<uint8_t>& stream, const char* formatName)
      : ctx_(ctx),
        formatName_(formatName),
        image_(kBankLinearSize),
        used_(kBankLinearSize),
        bits_(stream, window()) {}

  bool build(int32_t blockCount, const TBLOCK_LIST& blocks, uint32_t delay, uint32_t segments) {
    const int32_t extraSymbol = GetSymbolInt(ctx_.assembly.symbols, "zx_customextradatacount", 0);
    extra_ = extraSymbol > 0 ? static_cast<uint32_t>(extraSymbol) : 0;
    copyBlocks(blockCount, blocks);
    bridgeGaps();
    unmarkScreen();
    const uint32_t total = collectRuns();
    if (segments == 0) {
      OutputLog(ctx_,
                TapeCannotBeGenerated(formatName_) + "A mode-4 tape needs at least one segment.");
      return false;
    }
    const uint32_t share = roundEven(static_cast<double>(total) / segments);
    if (total > 0 && share == 0) {
      OutputLog(ctx_, TapeCannotBeGenerated(formatName_) +
                          "There are more than twice as many segments as bytes to load.");
      return false;
    }
    for (const Span& run : runs_) splitIntoRecords(run, share, records_);

    std::size_t k = 0;
    uint64_t loaded = 0;
    for (uint32_t s = 0; s < segments && !bits_.full(); ++s) {
      const auto target = static_cast<uint64_t>(
          std::nearbyint(static_cast<double>(total) * s / static_cast<double>(segments)));
      if (k < records_.size()) {
        loaded += records_[k].length;
        dataRecord(records_[k++]);
      }
      while (k < records_.size() && loaded < target && !bits_.full()) {
        loaded += records_[k].length;
        dataRecord(records_[k++]);
      }
      parameterRecord(s, delay);
    }
    while (k < records_.size() && !bits_.full()) dataRecord(records_[k++]);
    endPiece();
    return true;
  }

 private:
  WindowModel& window() { return ctx_.window.model(); }

  // Block 0 travelled in the first stream; the screen did too.
  void copyBlocks(int32_t blockCount, const TBLOCK_LIST& blocks) {
    const MemoryImage& memory = ctx_.memory;
    const auto count = static_cast<std::size_t>(std::clamp(blockCount, 0, kBlockListSize));
    for (std::size_t i = 1; i < count; ++i) {
      const TBLOCK_DEFN& b = blocks[i];
      const uint64_t end = std::min<uint64_t>(uint64_t{b.Base} + b.Length, kBlockAddressEnd);
      for (uint64_t a = b.Base; a < end; ++a) {
        const uint32_t offset = bankLinearOffset(static_cast<uint32_t>(a));
        if (offset == kNoBank) continue;
        image_[offset] = memory.MemCells[memory.MapAddressToCell(static_cast<uint32_t>(a))].Value;
        used_[offset] = 1;
      }
    }
  }

  // A hole of up to five bytes before a used byte is sent as well, so that
  // short holes do not break the records.
  void bridgeGaps() {
    uint32_t gapStart = 0;
    bool inGap = true;
    for (uint32_t i = 0; i < kBankLinearSize; ++i) {
      if (used_[i]) {
        if (inGap && i - gapStart >= 1 && i - gapStart <= kMaxBridgedGap)
          std::fill(used_.begin() + gapStart, used_.begin() + i, 1);
        inGap = false;
      } else if (!inGap) {
        inGap = true;
        gapStart = i;
      }
    }
  }

  // The loading screen came with the first stream; neither block bytes nor
  // bridged holes may overwrite it.
  void unmarkScreen() {
    std::fill(used_.begin() + kScreenOffset, used_.begin() + kScreenOffset + kScreenLength, 0);
  }

  uint32_t collectRuns() {
    uint32_t total = 0;
    uint32_t i = 0;
    while (i < kBankLinearSize && runs_.size() < kMaxDataRuns) {
      if (!used_[i]) {
        ++i;
        continue;
      }
      const uint32_t start = i;
      while (i < kBankLinearSize && used_[i]) ++i;
      runs_.push_back({start, i - start});
      total += i - start;
    }
    return total;
  }

  void dataRecord(Span r) {
    const Z80Place p = z80Place(r.offset);
    bits_.startRecord();
    bits_.byte(static_cast<uint8_t>(p.address));
    bits_.byte(static_cast<uint8_t>(p.address >> 8));
    bits_.byte(p.bank);
    bits_.byte(static_cast<uint8_t>(r.length));  // 256 is 0
    for (uint32_t i = 0; i < r.length; ++i) bits_.byte(image_[r.offset + i]);
    bits_.endRecord();
  }

  // The table lies in the cells as they are, without the address mapping;
  // cells past the image read as 0.
  uint8_t parameterByte(uint64_t cell) const {
    return cell < kMemCellCount ? ctx_.memory.MemCells[cell].Value : 0;
  }

  void parameterRecord(uint32_t s, uint32_t delay) {
    const uint64_t cell = kSegmentParameterCell + uint64_t{s} * (3 + uint64_t{extra_});
    const uint8_t bank = parameterByte(cell + 2);
    bits_.startRecord();
    bits_.byte(parameterByte(cell));
    bits_.byte(parameterByte(cell + 1));
    bits_.byte(static_cast<uint8_t>(bank | 0x80));
    for (uint32_t i = 0; i < extra_ && !bits_.full(); ++i) bits_.byte(parameterByte(cell + 3 + i));
    bits_.endRecord();
    // With bit 7 set these two look like the end marker: the loader would
    // stop, so the record gets no start bit and the source is told.
    if (bank == 0x7F || bank == 0xFF) {
      if (!reportedBadBank_)
        OutputLog(ctx_,
                  "Error - this TZX cannot be generated! There's a parameter byte of $7F or $FF.");
      reportedBadBank_ = true;
      return;
    }
    for (uint32_t i = 0; i < delay + 2 && !bits_.full(); ++i) bits_.bit(false);
    bits_.bit(true);
  }

  void endPiece() {
    bits_.startRecord();
    bits_.byte(0xFF);
    bits_.byte(0xFF);
    bits_.byte(0xFF);
    for (uint32_t i = 0; i < extra_ && !bits_.full(); ++i) bits_.byte(0xFF);
    bits_.endRecord();
    bits_.byte(0x00);
    bits_.flush();
  }

  OutputContext& ctx_;
  const char* formatName_;
  std::vector<uint8_t> image_;
  std::vector<uint8_t> used_;
  std::vector<Span> runs_;
  std::vector<Span> records_;
  BitStream bits_;
  uint32_t extra_ = 0;
  bool reportedBadBank_ = false;
};

}  // namespace

bool BalanceTapeSegments(OutputContext& ctx, int32_t BlockCount, const TBLOCK_LIST& Blocks,
                         uint32_t Delay, uint32_t Segments, std::vector<uint8_t>& Stream,
                         const char* FormatName) {
  SegmentBuilder builder(ctx, Stream, FormatName);
  return builder.build(BlockCount, Blocks, Delay, Segments);
}

}  // namespace tarn
