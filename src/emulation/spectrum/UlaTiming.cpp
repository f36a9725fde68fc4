#include "emulation/spectrum/UlaTiming.h"

#include <algorithm>

namespace tarn {

namespace {

constexpr uint32_t kTopBorderLines = 32;
constexpr uint32_t kDisplayLines = 256;
constexpr uint32_t kCellsPerBorderLine = 40;
constexpr uint32_t kCellsPerSide = 4;
constexpr uint32_t kGroupsPerLine = 16;
constexpr uint32_t kTStatesPerCell = 4;
constexpr uint32_t kTStatesPerGroup = 8;
constexpr std::array<uint8_t, 8> kDelayRun{6, 5, 4, 3, 2, 1, 0, 0};

}  // namespace

UlaTiming::UlaTiming()
    : delay_(kUlaTimingEntries),
      fetchCount_(kUlaTimingEntries),
      borderCount_(kUlaTimingEntries),
      fetchAddress_(kUlaTimingEntries),
      blockSteps_(4 * kUlaTimingEntries) {
  build(kUla48Layout);
}

void UlaTiming::build(const UlaLayout& layout) {
  UlaFrameLength = layout.FrameLength;
  LineTStates = layout.LineTStates;
  Entries = std::min(layout.FrameLength + layout.LineTStates, kUlaTimingEntries);
  std::fill(delay_.begin(), delay_.end(), uint8_t{0});
  std::fill(fetchCount_.begin(), fetchCount_.end(), uint16_t{0});
  std::fill(borderCount_.begin(), borderCount_.end(), uint16_t{0});
  std::fill(fetchAddress_.begin(), fetchAddress_.end(), kNoFetch);

  // Border: a run of cells starts at a marked T-state and adds one cell every
  // 4 T-states after it. The marks sit in the counts until the walk.
  auto mark = [&](uint32_t t, uint16_t cells) {
    if (t < Entries) borderCount_[t] = cells;
  };
  for (uint32_t line = 0; line < kDisplayLines; ++line) {
    const uint32_t first = layout.FirstBorderCell + layout.LineTStates * line;
    if (line < kTopBorderLines || line >= kTopBorderLines + kScreenLines) {
      mark(first, kCellsPerBorderLine);
    } else {
      mark(first, kCellsPerSide);
      mark(first + layout.SecondBorderRun, kCellsPerSide);
    }
  }
  uint16_t count = 0;
  uint32_t pending = 0;
  uint32_t phase = 0;
  for (uint32_t t = 0; t < Entries; ++t) {
    if (borderCount_[t] != 0) {
      pending = borderCount_[t];
      phase = 0;
    }
    if (phase % kTStatesPerCell == 0 && pending > 0) {
      ++count;
      --pending;
    }
    borderCount_[t] = count;
    ++phase;
  }

  // Contention, group marks and fetches, line by line. Groups count from 1,
  // so that an entry reading 0 always means "nothing fetched yet".
  uint16_t groups = 0;
  for (uint32_t k = 0; k < kScreenLines; ++k) {
    const uint32_t contended = layout.FirstContended + layout.LineTStates * k;
    const uint32_t marks = layout.FirstGroupMark + layout.LineTStates * k;
    const uint32_t fetch = layout.FirstFetch + layout.LineTStates * k;
    for (uint32_t i = 0; i < kGroupsPerLine * kTStatesPerGroup; ++i)
      if (contended + i < Entries) delay_[contended + i] = kDelayRun[i % kTStatesPerGroup];
    for (uint32_t g = 0; g < kGroupsPerLine; ++g) {
      const uint32_t n = kGroupsPerLine * k + g;
      const auto bitmap = static_cast<uint16_t>(DisplayLineAddress[k] + 2 * g);
      const auto attr = static_cast<uint16_t>(0x5800 + 32 * (k / 8) + 2 * g);
      FetchBitmapAddress[n] = bitmap;
      FetchAttrAddress[n] = attr;
      ++groups;
      if (marks + kTStatesPerGroup * g < Entries)
        fetchCount_[marks + kTStatesPerGroup * g] = groups;
      const uint32_t t = fetch + kTStatesPerGroup * g;
      const std::array<uint16_t, 4> bytes{bitmap, attr, static_cast<uint16_t>(bitmap + 1),
                                          static_cast<uint16_t>(attr + 1)};
      for (uint32_t j = 0; j < bytes.size(); ++j)
        if (t + j < Entries) fetchAddress_[t + j] = bytes[j];
    }
  }
  uint16_t last = 0;
  for (uint32_t t = 0; t < Entries; ++t) {
    if (fetchCount_[t] == 0)
      fetchCount_[t] = last;
    else
      last = fetchCount_[t];
  }

  // Past the layout's slack the storage repeats its last entry.
  for (uint32_t t = Entries; t < kUlaTimingEntries; ++t) {
    fetchCount_[t] = fetchCount_[Entries - 1];
    borderCount_[t] = borderCount_[Entries - 1];
  }

  // The repeating LDIR step in machine-cycle order: the two opcode fetches
  // (4 each), the read (3), the write (3), 2 internal T-states and the
  // repeat's 5, each of the last seven a single contended T-state.
  for (uint32_t kind = 0; kind < 4; ++kind) {
    const bool readContended = kind & 1;
    const bool writeContended = kind & 2;
    for (uint32_t t0 = 0; t0 < kUlaTimingEntries; ++t0) {
      uint32_t t = t0 + 8;
      auto access = [&](bool contended, uint32_t n) {
        if (contended) t += ContentionDelay(t);
        t += n;
      };
      access(readContended, 3);
      access(writeContended, 3);
      const auto toWriteEnd = static_cast<uint8_t>(t - t0);
      for (int i = 0; i < 7; ++i) access(writeContended, 1);
      blockSteps_[kind * kUlaTimingEntries + t0] = {toWriteEnd, static_cast<uint8_t>(t - t0)};
    }
  }
}

}  // namespace tarn
