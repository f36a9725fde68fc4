#pragma once
// What the ULA put on the screen during the frame: the colour of every border
// cell as the beam passed it and the screen bytes of every group as the ULA
// fetched them, so stripes, split screens, late writes and snow show as they
// would on the machine. The renderers draw from these buffers.
#include <array>
#include <cstdint>
#include <functional>
#include <random>

#include "emulation/spectrum/UlaTiming.h"

namespace tarn {

class MemoryImage;
struct Z80Registers;
struct EmulatorCounters;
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
  // The groups fetched up to the current T-state.
  void Spectrum_CaptureScreenToNow();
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
