// Placing the record loader's page in a 128 KB bank-linear copy of the
// blocks, and the record stream that the loader reads: the loading screen
// in the chosen line order with the data records spread over its lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "assembler/CommonServices.h"
#include "memory/MemoryImage.h"
#include "output/LoaderImages.h"
#include "output/TapeLoaders.h"
#include "output/Writers.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint32_t kBankSize = 0x4000;
constexpr uint32_t kLinearSize = 8 * kBankSize;
constexpr uint32_t kNoBank = 0xFFFFFFFF;
constexpr uint32_t kScreenBytes = 0x1B00;
constexpr uint32_t kScreenOffset = 5 * kBankSize;
constexpr uint32_t kBlockAddressLimit = 0x238000;
constexpr uint32_t kLoaderPageOffset = 2 * kBankSize + 0x3F00;  // 0xBF00
constexpr uint32_t kOverlayLength = 270;

// The bank-linear offset of an assembler address; kNoBank for the ROM area
// and the range above the eight banks.
uint32_t BankLinearOffset(uint32_t address) {
  const uint32_t a = address & 0x3FFFF;
  if (a < 0x4000 || a >= 0x30000) return kNoBank;
  if (a < 0x8000) return 5 * kBankSize + (a - 0x4000);
  if (a < 0xC000) return 2 * kBankSize + (a - 0x8000);
  if (a < 0x10000) return a - 0xC000;
  return a - 0x10000;
}

struct Z80Place {
  uint16_t address;
  uint8_t bank;
};

Z80Place z80Place(uint32_t offset) {
  const uint32_t b = offset / kBankSize, o = offset % kBankSize;
  if (b == 2) return {static_cast<uint16_t>(0x8000 + o), 0};
  if (b == 5) return {static_cast<uint16_t>(0x4000 + o), 0};
  return {static_cast<uint16_t>(0xC000 + o), static_cast<uint8_t>(b)};
}

constexpr uint32_t screenLineOffset(uint32_t y) {
  return (y & 7) * 256 + (y & 0x38) * 4 + (y & 0xC0) * 32;
}

struct Piece {
  uint32_t offset;
  uint32_t length;
};

class RecordStream {
 public:
  RecordStream(const std::vector<uint8_t>& image, std::vector<uint8_t>& out)
      : image_(image), out_(out) {}

  void EmitRecord(uint32_t offset, uint32_t length) {
    if (length == 0) return;
    if (offset + length > kLinearSize || length > 256) {
      error_ = true;
      return;
    }
    const Z80Place z = z80Place(offset);
    check_ = 0;
    put(static_cast<uint8_t>(z.address));
    put(static_cast<uint8_t>(z.address >> 8));
    put(z.bank);
    put(static_cast<uint8_t>(length));
    for (uint32_t i = 0; i < length; ++i) put(image_[offset + i]);
    put(check_);
  }
  void EmitTrimmedRecord(uint32_t offset, uint32_t length) {
    while (length > 0 && image_[offset] == 0) {
      ++offset;
      --length;
    }
    while (length > 1 && image_[offset + length - 1] == 0) --length;
    if (length > 0) EmitRecord(offset, length);
  }
  void EmitEnd(Z80Place exec) {
    check_ = 0;
    put(static_cast<uint8_t>(exec.address));
    put(static_cast<uint8_t>(exec.address >> 8));
    put(static_cast<uint8_t>(exec.bank | 0x80));
    put(check_);
  }
  bool error() const { return error_; }

 private:
  void put(uint8_t b) {
    if (out_.size() >= kTapeStreamBufferSize) {
      error_ = true;
      return;
    }
    out_.push_back(b);
    check_ ^= b;
  }

  const std::vector<uint8_t>& image_;
  std::vector<uint8_t>& out_;
  uint8_t check_ = 0;
  bool error_ = false;
};

// Pieces of at most maximum bytes (capped at 256), none past a bank's end.
void SplitIntoRecords(uint32_t offset, uint32_t length, uint32_t maximum,
                      std::vector<Piece>& pieces) {
  maximum = std::clamp<uint32_t>(maximum, 1, 256);
  while (length > 0) {
    const uint32_t toBankEnd = kBankSize - offset % kBankSize;
    const uint32_t n = std::min({length, maximum, toBankEnd});
    pieces.push_back({offset, n});
    offset += n;
    length -= n;
  }
}

// The first run of length free bytes in banks 0 to 7, never crossing a
// bank, never in the screen, the last 256 bytes of bank 0 or the loader
// page that the overlay is to free.
bool FindOverlaySpace(const std::vector<uint8_t>& used, uint32_t length, uint32_t& found) {
  for (uint32_t bank = 0; bank < 8; ++bank) {
    uint32_t run = 0;
    for (uint32_t o = 0; o < kBankSize; ++o) {
      const uint32_t off = bank * kBankSize + o;
      const bool blocked = used[off] || (bank == 5 && o < kScreenBytes) ||
                           (bank == 0 && o >= kBankSize - 256) ||
                           (off >= kLoaderPageOffset && off < kLoaderPageOffset + 256);
      run = blocked ? 0 : run + 1;
      if (run == length) {
        found = off + 1 - length;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void TapeScreenLineOrder(uint32_t options, std::array<uint32_t, 192>& order) {
  const uint32_t kind = (options >> 24) & 7;
  // Any generator will do; a fixed seed makes the same source give the
  // same tape.
  std::mt19937 random(0x7A4E);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (uint32_t i = 0; i < 192; ++i) {
    switch (kind) {
      case 1:
        order[i] = 191 - i;
        break;
      case 2:
        order[i] = i % 2 == 0 ? 95 - i / 2 : 96 + i / 2;
        break;
      case 3:
        order[i] = i % 2 == 0 ? i / 2 : 191 - i / 2;
        break;
      default:
        order[i] = i;
        break;
    }
  }
  if (kind == 4 || kind == 5)
    for (uint32_t i = 0; i < 192; ++i)
      std::swap(order[i], order[std::min<uint32_t>(i + below(kind == 4 ? 3 : 16), 191)]);
  if (kind == 6)
    for (uint32_t i = 0; i < 192; ++i) std::swap(order[i], order[below(192)]);
}

std::string TapeCannotBeGenerated(const char* FormatName) {
  return std::string("Error - this ") + FormatName + " cannot be generated! ";
}

bool PlaceTapeLoader(OutputContext& ctx, bool EIVariant, uint32_t Options, bool On48K,
                     const TBLOCK_LIST& Blocks, int32_t BlockCount, uint32_t Exec,
                     std::vector<uint8_t>& Stream, uint16_t& P, const char* FormatName) {
  Stream.clear();
  P = 0xBF00;
  const MemoryImage& memory = ctx.memory;
  auto cellValue = [&](uint32_t address) {
    return memory.MemCells[memory.MapAddressToCell(address)].Value;
  };

  const uint32_t execOffset = BankLinearOffset(Exec);
  Z80Place exec =
      execOffset == kNoBank ? Z80Place{static_cast<uint16_t>(Exec), 0} : z80Place(execOffset);

  std::vector<uint8_t> image(kLinearSize, 0), used(kLinearSize, 0);
  const int32_t count = std::clamp<int32_t>(BlockCount, 0, static_cast<int32_t>(Blocks.size()));
  for (int32_t i = 0; i < count; ++i) {
    const TBLOCK_DEFN& b = Blocks[static_cast<std::size_t>(i)];
    for (uint32_t k = 0; k < b.Length; ++k) {
      const uint32_t a = b.Base + k;
      if (a >= kBlockAddressLimit) break;
      const uint32_t off = BankLinearOffset(a);
      if (off == kNoBank) continue;
      image[off] = cellValue(a);
      used[off] = 1;
    }
  }
  // The screen travels in screen records, not as data.
  std::fill_n(used.begin() + kScreenOffset, kScreenBytes, 0);

  auto pageFree = [&](uint32_t page) {
    const uint32_t off = BankLinearOffset(page);
    return std::none_of(used.begin() + off, used.begin() + off + 256, [](uint8_t u) { return u; });
  };
  uint32_t page = On48K ? (EIVariant ? 0xFD00 : 0xFE00) : 0xBF00;
  while (page >= 0x8000 && !pageFree(page)) page -= 0x100;
  if (page >= 0x8000) {
    P = static_cast<uint16_t>(page);
  } else if (On48K) {
    OutputLog(ctx,
              TapeCannotBeGenerated(FormatName) + "There's not enough free room for the loader.");
    return false;
  } else {
    uint32_t o = 0;
    if (!FindOverlaySpace(used, kOverlayLength, o)) {
      OutputLog(ctx, TapeCannotBeGenerated(FormatName) +
                         "There's not enough free room for the loader or even an overlay");
      return false;
    }
    P = 0xBF00;
    std::copy_n(image.begin() + kLoaderPageOffset, 256, image.begin() + o);
    std::copy_n(used.begin() + kLoaderPageOffset, 256, used.begin() + o);
    std::fill_n(used.begin() + kLoaderPageOffset, 256, 0);
    // Puts the page's bytes back once the loader is done with it.
    const uint16_t from = z80Place(o).address;
    const uint8_t stub[14] = {0x21,
                              static_cast<uint8_t>(from),
                              static_cast<uint8_t>(from >> 8),
                              0x11,
                              0x00,
                              0xBF,
                              0x01,
                              0x00,
                              0x01,
                              0xED,
                              0xB0,
                              0xC3,
                              static_cast<uint8_t>(exec.address),
                              static_cast<uint8_t>(exec.address >> 8)};
    for (uint32_t i = 0; i < 14; ++i) {
      image[o + 256 + i] = stub[i];
      used[o + 256 + i] = 1;
    }
    exec = z80Place(o + 256);
  }

  // Data runs, in increasing order.
  std::vector<Piece> runs;
  for (uint32_t off = 0; off < kLinearSize;) {
    if (!used[off]) {
      ++off;
      continue;
    }
    const uint32_t from = off;
    while (off < kLinearSize && used[off]) ++off;
    runs.push_back({from, off - from});
  }

  for (uint32_t i = 0; i < kScreenBytes; ++i) image[kScreenOffset + i] = cellValue(0x4000 + i);
  auto rowHasInk = [&](uint32_t off) {
    return std::any_of(image.begin() + off, image.begin() + off + 32, [](uint8_t v) { return v; });
  };
  std::array<bool, 24> pending{};
  std::array<bool, 192> lineInk{};
  uint64_t a = 0, l = 0;
  for (uint32_t r = 0; r < 24; ++r)
    if ((pending[r] = rowHasInk(kScreenOffset + 0x1800 + 32 * r))) ++a;
  for (uint32_t y = 0; y < 192; ++y)
    if ((lineInk[y] = rowHasInk(kScreenOffset + screenLineOffset(y)))) ++l;
  if (l == 0) {
    lineInk[0] = true;
    l = 1;
  }

  std::vector<Piece> records;
  uint64_t total = 0;
  for (const Piece& run : runs) total += run.length;
  const double share = static_cast<double>(total) / static_cast<double>(a + l);
  const auto maximum = static_cast<uint32_t>(std::min(std::nearbyint(1.0 + share), 256.0));
  for (const Piece& run : runs) SplitIntoRecords(run.offset, run.length, maximum, records);

  std::array<uint32_t, 192> order{};
  TapeScreenLineOrder(Options, order);

  RecordStream s(image, Stream);
  uint64_t rows = 0, loaded = 0;
  std::size_t k = 0;
  for (uint32_t i = 0; i < 192; ++i) {
    const uint32_t y = order[i];
    const uint32_t r = y / 8;
    if (pending[r]) {
      s.EmitTrimmedRecord(kScreenOffset + 0x1800 + 32 * r, 32);
      pending[r] = false;
    }
    if (!lineInk[y]) continue;
    s.EmitTrimmedRecord(kScreenOffset + screenLineOffset(y), 32);
    ++rows;
    // loaded / total < rows / l, without dividing by a total of 0.
    while (k < records.size() && loaded * l < rows * total) {
      s.EmitRecord(records[k].offset, records[k].length);
      loaded += records[k].length;
      ++k;
    }
  }
  for (; k < records.size(); ++k) s.EmitRecord(records[k].offset, records[k].length);
  s.EmitEnd(exec);

  if (s.error()) {
    ReportTZXAddressError(ctx.window.model());
    return false;
  }
  return true;
}

}  // namespace tarn
