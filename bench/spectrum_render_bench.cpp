// Cost of drawing the Spectrum's live view: frames drawn per second of host
// time by the normal and the ULA+ renderers from a busy captured frame (every
// attribute and bitmap byte different, FLASH on), next to the plain copy of
// a whole 640 x 512 frame that any drawing must at least match, measured in
// the same run. The machine needs 50 frames per second.
//
//   spectrum_render_bench [frames, default 20000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "emulation/spectrum/SpectrumRender.h"
#include "emulation/spectrum/UlaPlus.h"

using namespace tarn;

namespace {

template <class F>
double timeFrames(int frames, F draw) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) draw(static_cast<uint32_t>(i));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return frames / s;
}

// The capture buffers are all a live view reads of the machine.
struct CaptureBuffers {
  std::array<uint8_t, kBorderCells> BorderBuffer{};
  std::array<ScreenFetchGroup, kScreenGroups> ScreenFetchBuffer{};
};

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: spectrum_render_bench [frames]\n");
    return 1;
  }
  static CaptureBuffers capture;
  for (uint32_t i = 0; i < kBorderCells; ++i) capture.BorderBuffer[i] = (i / 7) & 7;
  for (uint32_t g = 0; g < kScreenGroups; ++g)
    capture.ScreenFetchBuffer[g] = {static_cast<uint8_t>(g * 37), static_cast<uint8_t>(g * 11),
                                    static_cast<uint8_t>(g * 53), static_cast<uint8_t>(g * 29)};
  UlaPlus ulaPlus;
  for (uint32_t i = 0; i < kUlaPlusPaletteEntries; ++i) ulaPlus.UlaPlusPalette[i] = i * 0x030507;

  SpectrumScreenRenderer renderer;
  std::vector<uint32_t> copy(static_cast<std::size_t>(kSpectrumBitmapWidth) *
                             kSpectrumBitmapHeight);
  const double reference = timeFrames(frames, [&](uint32_t i) {
    std::memcpy(copy.data(), renderer.bitmap().pixels.data(), copy.size() * sizeof(uint32_t));
    copy[i % copy.size()] ^= i;
  });
  const double normal = timeFrames(frames, [&](uint32_t i) {
    renderer.UpdateEmulatorScreen_SpectrumNormal(capture.BorderBuffer, capture.ScreenFetchBuffer, i,
                                                 true);
  });
  const double plus = timeFrames(frames, [&](uint32_t) {
    renderer.UpdateEmulatorScreen_SpectrumULAPlus(capture.BorderBuffer, capture.ScreenFetchBuffer,
                                                  ulaPlus, true);
  });
  std::printf("frame copy (reference) %9.0f frames/s\n", reference);
  std::printf("normal renderer        %9.0f frames/s  %5.2f x the copy  %6.0f x real time\n",
              normal, normal / reference, normal / 50);
  std::printf("ULA+ renderer          %9.0f frames/s  %5.2f x the copy  %6.0f x real time\n", plus,
              plus / reference, plus / 50);
  return 0;
}
