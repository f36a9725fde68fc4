#include "emulation/spectrum/SpectrumCapture.h"

#include <algorithm>

#include "assembler/SpectrumServices.h"
#include "emulation/core/Core.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

namespace {

// Snow hits about 4 captures in 100.
constexpr double kSnowThreshold = 0.96;

}  // namespace

SpectrumCapture::SpectrumCapture(MemoryImage& memory, Z80Registers& registers,
                                 EmulatorCounters& counters, const UlaTiming& timing,
                                 SpectrumSharedState& shared)
    : memory_(memory), regs_(registers), counters_(counters), timing_(timing), shared_(shared) {
  SnowRandom = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); };
}

void SpectrumCapture::Spectrum_RecordBorder() {
  const uint32_t n = std::min<uint32_t>(timing_.BorderCount(counters_.FrameTStates), kBorderCells);
  if (BorderIndex >= n) return;
  std::fill(BorderBuffer.begin() + BorderIndex, BorderBuffer.begin() + n,
            shared_.SpectrumBorderColour);
  BorderIndex = n;
}

bool SpectrumCapture::captureDue() const {
  return timing_.FetchCount(counters_.FrameTStates) > ScreenFetchIndex;
}

// The ULA reads the screen bank's cells straight, whatever the Z80 has paged
// in: bank 5, or bank 7 while the offset selects it.
void SpectrumCapture::captureGroup(uint32_t n) {
  const TMemCell* cells = memory_.MemCells.get();
  const uint32_t off = memory_.ScreenBankOffset;
  const uint32_t b = timing_.FetchBitmapAddress[n] + off;
  const uint32_t a = timing_.FetchAttrAddress[n] + off;
  ScreenFetchBuffer[n] = {cells[b].Value, cells[a].Value, cells[b + 1].Value, cells[a + 1].Value};
}

// Snow: the refresh address wins the bus, so the ULA gets the byte whose low
// address byte is R instead of its own, in the same screen bank and page.
void SpectrumCapture::captureSnowGroup(uint32_t n) {
  const TMemCell* cells = memory_.MemCells.get();
  const uint32_t off = memory_.ScreenBankOffset;
  const uint32_t r = regs_.R;
  auto snowy = [&](uint32_t address) { return cells[((address + off) & ~0xFFu) | r].Value; };
  const uint32_t b = timing_.FetchBitmapAddress[n];
  const uint32_t a = timing_.FetchAttrAddress[n];
  ScreenFetchBuffer[n] = {snowy(b), snowy(a), snowy(b + 1), snowy(a + 1)};
}

void SpectrumCapture::captureSnowyTo(uint32_t n) {
  n = std::min<uint32_t>(n, kScreenGroups);
  if (n <= ScreenFetchIndex) return;
  const bool snow = SnowRandom() >= kSnowThreshold;
  for (; ScreenFetchIndex < n; ++ScreenFetchIndex)
    snow ? captureSnowGroup(ScreenFetchIndex) : captureGroup(ScreenFetchIndex);
}

void SpectrumCapture::Spectrum_CaptureScreen() {
  captureGroupsTo(kScreenGroups);
}

void SpectrumCapture::frameEnd() {
  std::fill(BorderBuffer.begin() + BorderIndex, BorderBuffer.end(), shared_.SpectrumBorderColour);
  BorderIndex = 0;
  Spectrum_CaptureScreen();
  ScreenFetchIndex = 0;
}

void SpectrumCapture::reset() {
  BorderBuffer.fill(0);
  BorderIndex = 0;
  ScreenFetchIndex = 0;
}

}  // namespace tarn
