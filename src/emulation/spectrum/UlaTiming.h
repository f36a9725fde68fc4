#pragma once
// The ULA's view of the video frame, one entry per T-state: how long a
// contended access started then waits, how many screen groups and border
// cells the ULA has produced by then, and which screen byte it is fetching
// (the floating bus). The core looks contention up on every contended access,
// so each field is its own compact array indexed directly by the frame
// T-state.
#include <array>
#include <cstdint>
#include <vector>

namespace tarn {

// Storage for the longer layout: 70,908 T-states plus one line of slack. An
// instruction may carry the frame T-state past the frame end before the
// frame check sees it; the slack covers that.
inline constexpr uint32_t kUlaTimingEntries = 71136;
inline constexpr uint32_t kBorderCells = 4096;   // 64 x 40 + 192 x 8
inline constexpr uint32_t kScreenGroups = 3072;  // 192 lines x 16 groups
inline constexpr uint32_t kScreenLines = 192;

// The beam's timetable of one model family. Screen line k is display line
// 32 + k; a group is two bitmap bytes and their two attribute bytes (16
// pixels, 8 T-states).
struct UlaLayout {
  uint32_t LineTStates;
  uint32_t FrameLength;
  uint32_t FirstBorderCell;  // of display line 0; + LineTStates per line
  uint32_t SecondBorderRun;  // right-hand border of a screen line, after its left
  uint32_t FirstContended;   // of screen line 0
  uint32_t FirstGroupMark;   // of screen line 0
  uint32_t FirstFetch;       // of screen line 0
};

inline constexpr UlaLayout kUla48Layout{224, 69888, 7159, 144, 14335, 14337, 14338};
inline constexpr UlaLayout kUla128Layout{228, 70908, 7056, 144, 14361, 14361, 14364};

// Display-file address of the first byte of screen line y.
constexpr uint32_t DisplayLineAddressOf(uint32_t y) {
  return 0x4000 + 256 * (y & 7) + 32 * ((y >> 3) & 7) + 2048 * (y >> 6);
}

inline constexpr std::array<uint16_t, kScreenLines> DisplayLineAddress = [] {
  std::array<uint16_t, kScreenLines> t{};
  for (uint32_t y = 0; y < kScreenLines; ++y) t[y] = static_cast<uint16_t>(DisplayLineAddressOf(y));
  return t;
}();

class UlaTiming {
 public:
  UlaTiming();

  void Ula48_BuildTable() { build(kUla48Layout); }
  void Ula128_BuildTable() { build(kUla128Layout); }
  // Any layout in the same shape; the other machines with a ULA build theirs.
  void build(const UlaLayout& layout);

  // Lookups by frame T-state. A T-state beyond the storage reads the last
  // entry, which lies past every layout's frame: no delay, every group and
  // cell done, no fetch.
  uint8_t ContentionDelay(uint32_t t) const { return delay_[at(t)]; }
  uint16_t FetchCount(uint32_t t) const { return fetchCount_[at(t)]; }
  uint16_t BorderCount(uint32_t t) const { return borderCount_[at(t)]; }
  // The Z80 address fetched at t, or -1.
  int32_t FetchAddress(uint32_t t) const {
    const uint16_t a = fetchAddress_[at(t)];
    return a == kNoFetch ? -1 : a;
  }
  const uint8_t* contentionTable() const { return delay_.data(); }

  // One repeating step of LDIR or LDDR whose two opcode bytes lie in
  // uncontended memory, started at frame T-state t: the T-states up to the
  // end of its write and in all, with its read (HL) and its write (DE, which
  // the step's internal cycles also hold on the bus) contended or not. A
  // whole step costs one look-up in place of nine dependent ones; the
  // entries are taken from the contention table itself.
  struct BlockStep {
    uint8_t ToWriteEnd;
    uint8_t Total;
  };
  BlockStep RepeatingBlockStep(uint32_t t, bool readContended, bool writeContended) const {
    const uint32_t kind = (readContended ? 1u : 0u) | (writeContended ? 2u : 0u);
    return blockSteps_[kind * kUlaTimingEntries + at(t)];
  }
  // The tables themselves, for a loop that keeps its T-state within the
  // storage and reads ahead.
  const BlockStep* blockStepTable() const { return blockSteps_.data(); }
  const uint16_t* fetchCountTable() const { return fetchCount_.data(); }

  uint32_t UlaFrameLength = kUla48Layout.FrameLength;
  uint32_t LineTStates = kUla48Layout.LineTStates;
  // Entries the layout defines (frame length plus one line); the rest of the
  // storage repeats its last entry.
  uint32_t Entries = kUla48Layout.FrameLength + kUla48Layout.LineTStates;

  // Addresses of group n's first bitmap byte and first attribute byte.
  std::array<uint16_t, kScreenGroups> FetchBitmapAddress{};
  std::array<uint16_t, kScreenGroups> FetchAttrAddress{};

 private:
  // No screen byte lives at address 0, so it stands for "no fetch".
  static constexpr uint16_t kNoFetch = 0;
  static uint32_t at(uint32_t t) { return t < kUlaTimingEntries ? t : kUlaTimingEntries - 1; }

  std::vector<uint8_t> delay_;
  std::vector<uint16_t> fetchCount_;
  std::vector<uint16_t> borderCount_;
  std::vector<uint16_t> fetchAddress_;
  std::vector<BlockStep> blockSteps_;
};

}  // namespace tarn
