#pragma once
// What the ULA put on the screen during the frame: the colour of every border
// cell as the beam passed it and the screen bytes of every group as the ULA
// fetched them, so stripes, split screens, late writes and snow show as they
// would on the machine. The renderers draw from these buffers.
#include <array>
#include <cstdint>
#include <functional>
#include <random>

#include "emulation/core/Core.h"
#include "emulation/spectrum/UlaTiming.h"
#include "memory/MemoryImage.h"

namespace tarn {

struct SpectrumSharedState;

// One fetched group: bitmap, attribute, next bitmap, next attribute.
using ScreenFetchGroup = std::array<uint8_t, 4>;

class SpectrumCapture {
 public:
  SpectrumCapture(MemoryImage& memory, Z80Registers& registers, EmulatorCounters& counters,
                  const UlaTiming& timing, SpectrumSharedState& shared);

  // Border colours 0..7 in beam order: 32 top lines of 40 cells, then the 4
  // left and 4 right cells of each screen line, then 32 bottom lines.
  std::array<uint8_t, kBorderCells> BorderBuffer{};
  uint32_t BorderIndex = 0;
  std::array<ScreenFetchGroup, kScreenGroups> ScreenFetchBuffer{};
  uint32_t ScreenFetchIndex = 0;
  // I holds 0x40..0x7F: the ULA's fetches may collide with the refresh.
  uint8_t SnowActive = 0;

  // The uniform [0, 1) source of the snow; replaceable for tests.
  std::function<double()> SnowRandom;

  // The current colour up to the current T-state; called before the colour
  // changes.
  void Spectrum_RecordBorder();
  // The groups fetched up to the current T-state. Inline: the core calls it
  // after every step that passes a group, many times a line.
  void Spectrum_CaptureScreenToNow() {
    const uint32_t n = timing_.FetchCount(counters_.FrameTStates);
    if (n <= ScreenFetchIndex) return;
    if (SnowActive) {
      captureSnowyTo(n);
      return;
    }
    captureGroupsTo(n);
  }

  // The rest of the frame's groups, at the frame end.
  void Spectrum_CaptureScreen();
  // The frame end's share: the rest of the border in the current colour,
  // the rest of the screen, both indexes back to 0.
  void frameEnd();
  // Reset: border record cleared to colour 0, both indexes at 0.
  void reset();

  // Frame T-state test of the core after each instruction: groups are due.
  bool captureDue() const;
  void setSnowFromI(uint8_t i) { SnowActive = (i >= 0x40 && i <= 0x7F) ? 1 : 0; }

 private:
  // The groups from ScreenFetchIndex up to n (at most all of them) as the
  // screen holds them now. Locals throughout: the stores of bytes would make
  // every member be read again.
  void captureGroupsTo(uint32_t n) {
    const TMemCell* const cells = memory_.MemCells.get();
    const uint32_t off = memory_.ScreenBankOffset;
    const uint16_t* const bitmaps = timing_.FetchBitmapAddress.data();
    const uint16_t* const attrs = timing_.FetchAttrAddress.data();
    ScreenFetchGroup* const out = ScreenFetchBuffer.data();
    const uint32_t end = n < kScreenGroups ? n : kScreenGroups;
    uint32_t i = ScreenFetchIndex;
    for (; i < end; ++i) {
      const uint32_t b = bitmaps[i] + off;
      const uint32_t a = attrs[i] + off;
      out[i] = {cells[b].Value, cells[a].Value, cells[b + 1].Value, cells[a + 1].Value};
    }
    ScreenFetchIndex = i;
  }
  // The groups up to n while snow may strike.
  void captureSnowyTo(uint32_t n);
  void captureGroup(uint32_t n);
  void captureSnowGroup(uint32_t n);

  MemoryImage& memory_;
  Z80Registers& regs_;
  EmulatorCounters& counters_;
  const UlaTiming& timing_;
  SpectrumSharedState& shared_;
  std::mt19937 random_{0x5EED};
};

}  // namespace tarn
