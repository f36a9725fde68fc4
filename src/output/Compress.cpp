#include "output/Compress.h"

#include <algorithm>

#include "memory/MemoryImage.h"
#include "platform/TextFormat.h"

namespace tarn {

// Assembled from src/output/expander.asm; CompressTest assembles that
// file again and compares, so edit the source and these tables together.
const std::array<uint8_t, kExpandUnitSize> ExpandUnit = {
    0x21, 0x00, 0x00, 0x11, 0x00, 0x00, 0x7E, 0x23, 0xFE, 0xAA, 0x28, 0x08, 0xFE, 0xAB,
    0x28, 0x0E, 0x12, 0x13, 0x18, 0xF2, 0x7E, 0x23, 0x46, 0x23, 0x12, 0x13, 0x10, 0xFC,
    0x18, 0xE8, 0x4E, 0x23, 0x46, 0x78, 0xB1, 0xCA, 0x00, 0x00, 0x23, 0xDD, 0x60, 0xDD,
    0x69, 0x46, 0x23, 0xDD, 0x7E, 0x00, 0xDD, 0x23, 0x12, 0x13, 0x10, 0xF7, 0x18, 0xCE,
};

const std::array<uint8_t, kExpandBorderUnitSize> ExpandBorderUnit = {
    0x21, 0x00, 0x00, 0x11, 0x00, 0x00, 0x7E, 0x23, 0xFE, 0xAA, 0x28, 0x0C, 0xFE, 0xAB, 0x28,
    0x12, 0x12, 0x13, 0xE6, 0x02, 0xD3, 0xFE, 0x18, 0xEE, 0x7E, 0x23, 0x46, 0x23, 0x12, 0x13,
    0x10, 0xFC, 0x18, 0xE4, 0x4E, 0x23, 0x46, 0x78, 0xB1, 0xCA, 0x00, 0x00, 0x23, 0xDD, 0x60,
    0xDD, 0x69, 0x46, 0x23, 0xDD, 0x7E, 0x00, 0xDD, 0x23, 0x12, 0x13, 0x10, 0xF7, 0x18, 0xCA,
};

TExpander ExpanderFor(uint8_t Flags) {
  if (Flags & 1) return {ExpandBorderUnit.data(), kExpandBorderUnitSize, 40};
  return {ExpandUnit.data(), kExpandUnitSize, 36};
}

namespace {

constexpr uint32_t kMaxCopy = 256;
// A copy costs four bytes, so it pays only from five bytes on.
constexpr uint32_t kMinCopy = 5;
constexpr std::size_t kPackBufferStart = 129000;
constexpr uint32_t kHashBits = 16;
constexpr uint32_t kSpaceEnd = 0x10000;

// The search for earlier copies goes through chains of the positions that
// share a hash of their first kMinCopy bytes, kept in increasing order. A
// position outside its chain cannot match kMinCopy bytes, so the result is
// that of trying every earlier position in turn, at a fraction of the cost.
class Packer {
 public:
  Packer(const std::vector<uint8_t>& values, uint32_t start, std::vector<uint8_t>& out)
      : v_(values), n_(static_cast<uint32_t>(values.size())), start_(start), out_(out) {
    head_.assign(std::size_t{1} << kHashBits, -1);
    next_.assign(n_, -1);
    if (n_ >= kMinCopy)
      for (uint32_t i = n_ - kMinCopy + 1; i-- > 0;) {
        const uint32_t h = hash(i);
        next_[i] = head_[h];
        head_[h] = static_cast<int32_t>(i);
      }
  }

  void run() {
    uint32_t i = 0;
    uint8_t r = 0;
    uint32_t c = 0;  // 0: no run open
    do {
      const uint8_t v = v_[i];
      if (c == 0) {
        r = v;
        c = 1;
        ++i;
      } else if (v == r) {
        ++c;
        ++i;
      } else {
        flushRun(r, c);
        c = 0;
        uint32_t from = 0;
        const uint32_t length = findCopy(i, from);
        if (length >= kMinCopy) {
          const uint32_t address = start_ + from;
          out_.push_back(kPackCopy);
          out_.push_back(static_cast<uint8_t>(address));
          out_.push_back(static_cast<uint8_t>(address >> 8));
          out_.push_back(static_cast<uint8_t>(length));  // 256 is written as 0
          i += length;
        } else {
          r = v;
          c = 1;
          ++i;
        }
      }
    } while (i < n_);
    if (c > 0) flushRun(r, c);
    out_.push_back(kPackCopy);
    out_.push_back(0);
    out_.push_back(0);
  }

 private:
  uint32_t hash(uint32_t i) const {
    uint32_t h = 0;
    for (uint32_t k = 0; k < kMinCopy; ++k) h = h * 0x9E3779B1u + v_[i + k];
    return (h * 0x9E3779B1u) >> (32 - kHashBits);
  }

  void flushRun(uint8_t r, uint32_t c) {
    while (c > 0) {
      if (c < 4 && r != kPackRun && r != kPackCopy) {
        out_.insert(out_.end(), c, r);
        return;
      }
      if (c > kMaxCopy) {
        out_.push_back(kPackRun);
        out_.push_back(r);
        out_.push_back(0);
        c -= kMaxCopy;
      } else {
        out_.push_back(kPackRun);
        out_.push_back(r);
        out_.push_back(static_cast<uint8_t>(c));
        return;
      }
    }
  }

  // The first earlier position with the longest match at i (below kMinCopy:
  // 0). Matches stop at the block's end, so the expander never writes past
  // it. Address 0 cannot be a source: AB 00 00 is the end mark.
  uint32_t findCopy(uint32_t i, uint32_t& from) const {
    if (n_ - i < kMinCopy) return 0;
    const uint32_t limit = std::min(kMaxCopy, n_ - i);
    uint32_t best = 0;
    for (int32_t q = head_[hash(i)]; q >= 0 && static_cast<uint32_t>(q) < i; q = next_[q]) {
      const uint32_t p = static_cast<uint32_t>(q);
      if (start_ + p == 0) continue;
      uint32_t length = 0;
      while (length < limit && v_[p + length] == v_[i + length]) ++length;
      if (length > best) {
        best = length;
        from = p;
        if (best == limit) break;  // no later position can be longer
      }
    }
    return best >= kMinCopy ? best : 0;
  }

  const std::vector<uint8_t>& v_;
  const uint32_t n_;
  const uint32_t start_;
  std::vector<uint8_t>& out_;
  std::vector<int32_t> head_;
  std::vector<int32_t> next_;
};

// Would expanding Packed from address Data overwrite packed bytes that it has
// not read yet? The expander reads each item whole before writing its bytes,
// and writes upwards from Start. Gives the first such address.
bool overwritesUnread(const std::vector<uint8_t>& packed, uint32_t Data, uint32_t Start,
                      uint32_t& At) {
  const uint32_t dataEnd = Data + static_cast<uint32_t>(packed.size());
  uint32_t out = Start;
  std::size_t i = 0;
  while (i < packed.size()) {
    uint32_t count = 1;
    const uint8_t b = packed[i];
    if (b == kPackRun) {
      count = packed[i + 2] ? packed[i + 2] : 256;
      i += 3;
    } else if (b == kPackCopy) {
      if (packed[i + 1] == 0 && packed[i + 2] == 0) break;
      count = packed[i + 3] ? packed[i + 3] : 256;
      i += 4;
    } else {
      i += 1;
    }
    const uint32_t unread = Data + static_cast<uint32_t>(i);
    if (out < dataEnd && out + count > unread) {
      At = std::max(out, unread);
      return true;
    }
    out += count;
  }
  return false;
}

}  // namespace

void PackBlock(const MemoryImage& memory, uint32_t Start, uint32_t End,
               std::vector<uint8_t>& Packed) {
  const uint32_t n = End > Start ? End - Start : 1;
  std::vector<uint8_t> values(n);
  for (uint32_t i = 0; i < n; ++i) values[i] = memory.MemCells[Start + i].Value;
  Packed.clear();
  Packed.reserve(kPackBufferStart);
  Packer(values, Start, Packed).run();
}

bool CompressBlock(MemoryImage& memory, uint32_t Start, uint32_t End, uint32_t Exec, uint32_t Dest,
                   uint8_t Flags, uint32_t& EndOut, std::string& Error, uint32_t ProtectFrom) {
  const std::string prefix = "TARNCOMPRESS: ";
  if (Start >= kSpaceEnd || End > kSpaceEnd) {
    Error = prefix + "the block must lie within 0000..FFFF";
    return false;
  }
  std::vector<uint8_t> packed;
  PackBlock(memory, Start, End, packed);
  const TExpander ex = ExpanderFor(Flags);
  const uint64_t P = packed.size();
  const uint64_t L = ex.Length;
  // The expander writes the block, and one byte when the block is empty.
  const uint32_t written = End > Start ? End : Start + 1;

  // Where the form would be overwritten while the block is rebuilt and
  // there is room above the block, it first moves itself to the top of the
  // 64 KB space and expands from there.
  const bool moving = kSpaceEnd - L > End && Dest + L + kMoverLength + P >= Start && Dest < End;
  const uint64_t formLength = (moving ? kMoverLength : kInPlaceHeaderLength) + P + L;
  if (uint64_t{Dest} + formLength > kSpaceEnd) {
    Error = prefix + "the packed block (" + std::to_string(formLength) +
            " bytes with its expander) does not fit at " + hexDigits(Dest, 4) + " below 10000";
    return false;
  }
  const uint32_t expanderAt =
      static_cast<uint32_t>(moving ? kSpaceEnd - L : Dest + kInPlaceHeaderLength + P);
  const uint32_t dataAt =
      static_cast<uint32_t>(moving ? kSpaceEnd - L - P : Dest + kInPlaceHeaderLength);
  if (Start < expanderAt + L && written > expanderAt) {
    Error = prefix + "the block " + hexDigits(Start, 4) + ".." + hexDigits(written - 1, 4) +
            " would overwrite its expander at " + hexDigits(expanderAt, 4) +
            "; choose a destination away from the block";
    return false;
  }
  uint32_t at = 0;
  if (overwritesUnread(packed, dataAt, Start, at)) {
    Error = prefix + "rebuilding the block would overwrite unread packed data at " +
            hexDigits(at, 4) + "; choose a destination away from the block";
    return false;
  }
  const uint32_t formEnd = static_cast<uint32_t>(Dest + formLength);
  for (uint32_t a = std::max(Dest, ProtectFrom); a < formEnd; ++a) {
    if (a >= Start && a < End) continue;
    if (memory.MemCells[a].SourceFile >= 0) {
      Error = prefix + "the packed block grew in the last pass and would overwrite the code at " +
              hexDigits(a, 4) + " behind it";
      return false;
    }
  }

  // Planting.
  TMemCell* cells = memory.MemCells.get();
  for (uint32_t a = Start; a < End; ++a) cells[a].Value = 0;
  uint32_t a = Dest;
  auto put = [&](uint8_t b) { cells[a++].Value = b; };
  auto put16 = [&](uint32_t w) {
    put(static_cast<uint8_t>(w));
    put(static_cast<uint8_t>(w >> 8));
  };
  if (moving) {
    put(0xF3);  // DI
    put(0x21);  // LD HL, the last planted byte
    put16(formEnd - 1);
    put(0x11);  // LD DE, FFFF
    put16(0xFFFF);
    put(0x01);  // LD BC, data and expander
    put16(static_cast<uint32_t>(P + L));
    put(0xED);  // LDDR
    put(0xB8);
    put(0xC3);  // JP, the moved expander
    put16(static_cast<uint32_t>(kSpaceEnd - L));
  } else {
    put(0xF3);  // DI
    put(0xC3);  // JP, the expander
    put16(static_cast<uint32_t>(Dest + kInPlaceHeaderLength + P));
  }
  for (uint8_t b : packed) put(b);
  const uint32_t plantedExpander = a;
  for (uint32_t k = 0; k < L; ++k) put(ex.Bytes[k]);
  auto patch = [&](uint32_t offset, uint32_t w) {
    cells[plantedExpander + offset].Value = static_cast<uint8_t>(w);
    cells[plantedExpander + offset + 1].Value = static_cast<uint8_t>(w >> 8);
  };
  patch(1, dataAt);
  patch(4, Start);
  patch(ex.ExecOperand, Exec);

  for (uint32_t k = Dest; k < formEnd; ++k) cells[k].Readable = 1;
  for (uint32_t k = Dest; k < Dest + 16; ++k) cells[k].Executable = 1;
  for (uint32_t k = plantedExpander - 1; k < formEnd; ++k) cells[k].Executable = 1;
  for (uint32_t k = Start; k < End; ++k) cells[k].Writable = 1;
  EndOut = formEnd;
  return true;
}

}  // namespace tarn
