// The chunk stream of the 48K loader: the loading screen line by line, each
// line's chunk carrying an even share of the code block.
#include <array>
#include <string>

#include "memory/MemoryImage.h"
#include "output/LoaderImages.h"
#include "output/TapeLoaders.h"
#include "output/Writers.h"

namespace tarn {

namespace {

constexpr uint32_t screenLineAddress(uint32_t y) {
  return 0x4000 + (y & 7) * 256 + (y & 0x38) * 4 + (y & 0xC0) * 32;
}

class ChunkStream {
 public:
  ChunkStream(const MemoryImage& memory, std::vector<uint8_t>& out, uint32_t cur, uint32_t n)
      : memory_(memory), out_(out), cur_(cur), n_(n) {}

  uint8_t at(uint32_t address) const {
    return memory_.MemCells[memory_.MapAddressToCell(address)].Value;
  }
  bool rowHasInk(uint32_t address) const {
    for (uint32_t i = 0; i < 32; ++i)
      if (at(address + i) != 0) return true;
    return false;
  }

  void EmitScreenChunk(uint32_t a) {
    check_ = 0;
    put(static_cast<uint8_t>(a));
    put(static_cast<uint8_t>(a >> 8));
    for (uint32_t column = 0; column < 32; ++column) {
      for (uint32_t i = 0; i < n_; ++i) put(at(cur_++));
      put(at(a + column));
    }
    out_.push_back(check_);
  }
  void EmitEnd(uint16_t exec) {
    check_ = 0;
    put(0);
    put(0);
    put(static_cast<uint8_t>(exec >> 8));
    put(static_cast<uint8_t>(exec));
    out_.push_back(check_);
  }
  uint32_t cur() const { return cur_; }

 private:
  void put(uint8_t b) {
    out_.push_back(b);
    check_ ^= b;
  }

  const MemoryImage& memory_;
  std::vector<uint8_t>& out_;
  uint32_t cur_;
  uint32_t n_;
  uint8_t check_ = 0;
};

}  // namespace

bool TapeLoadingScreen(OutputContext& ctx, uint32_t Start, uint32_t Length, uint16_t Exec,
                       std::vector<uint8_t>& Stream, uint8_t& N, std::optional<bool> EIVariant) {
  Stream.clear();
  N = 1;
  const uint32_t end0 = Start + Length;
  // The loader cannot load over itself: refuse a block that reaches the
  // resident part or its stack, rather than write a tape that crashes.
  const bool ei = EIVariant.value_or(Start >= 0x5CDE && end0 < 0xFD00);
  const uint32_t residentLow = (ei ? kLoaderEIResident : kLoaderDIResident) - kLoaderStackDepth;
  const uint32_t residentHigh = ei ? kLoaderEIResidentEnd : kLoaderDIResidentEnd;
  if (Length > 0 && Start < residentHigh && end0 > residentLow) {
    OutputLog(ctx,
              "Error - this tape cannot be generated! The code block would overwrite the "
              "loader or its stack.");
    return false;
  }

  ChunkStream probe(ctx.memory, Stream, Start, 1);
  std::array<bool, 24> attrInk{};
  std::array<bool, 192> lineInk{};
  uint32_t a = 0, l = 0;
  for (uint32_t r = 0; r < 24; ++r)
    if ((attrInk[r] = probe.rowHasInk(0x5800 + 32 * r))) ++a;
  for (uint32_t y = 0; y < 192; ++y)
    if ((lineInk[y] = probe.rowHasInk(screenLineAddress(y)))) ++l;
  if (l == 0) {
    lineInk[0] = true;
    l = 1;
  }

  const bool attributesFirst = Start == 0x5800;
  uint32_t n = attributesFirst ? Length / (32 * l) : Length / (32 * (a + l));
  if (n > 255) n = 255;
  if (n == 0) n = 1;
  N = static_cast<uint8_t>(n);

  ChunkStream s(ctx.memory, Stream, Start, n);
  std::array<bool, 24> pending = attrInk;
  for (uint32_t y = 0; y < 192; ++y) {
    const uint32_t r = y / 8;
    const uint32_t row = 0x5800 + 32 * r;
    if (attributesFirst) {
      if (!lineInk[y]) continue;
      // Attribute rows arrive as code once the block reaches them.
      if (s.cur() < row && pending[r]) {
        s.EmitScreenChunk(row);
        pending[r] = false;
      }
      s.EmitScreenChunk(screenLineAddress(y));
    } else if (lineInk[y]) {
      if (pending[r]) {
        s.EmitScreenChunk(row);
        pending[r] = false;
      }
      s.EmitScreenChunk(screenLineAddress(y));
    } else {
      for (uint32_t p = 0; p <= r; ++p)
        if (pending[p]) {
          s.EmitScreenChunk(0x5800 + 32 * p);
          pending[p] = false;
        }
    }
  }
  // The rest of the block: its top travels in the screen-byte places, its
  // bottom as code bytes, until they meet.
  uint32_t end = end0;
  while (s.cur() < end) {
    end -= 32;
    s.EmitScreenChunk(end);
  }
  s.EmitEnd(Exec);
  return true;
}

}  // namespace tarn
