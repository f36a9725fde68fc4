#include "emulation/spectrum/SpectrumRenderGif.h"

#include <algorithm>

namespace tarn {

namespace {

constexpr int32_t kBorderPixels = 32;  // Spectrum pixels left of and above the screen

// Nearest-pixel stretch of the source rectangle (x0, y0) + (w, h) of from into
// an image of width x height; source pixels outside from are black.
PixelBuffer stretch(const PixelBuffer& from, int64_t x0, int64_t y0, int64_t w, int64_t h,
                    int width, int height) {
  PixelBuffer out(width, height);
  for (int y = 0; y < height; ++y) {
    const int64_t sy = y0 + static_cast<int64_t>(y) * h / height;
    if (sy < 0 || sy >= from.height) continue;
    const uint32_t* src = from.row(static_cast<int>(sy));
    uint32_t* dst = out.row(y);
    for (int x = 0; x < width; ++x) {
      const int64_t sx = x0 + static_cast<int64_t>(x) * w / width;
      if (sx >= 0 && sx < from.width) dst[x] = src[sx];
    }
  }
  return out;
}

}  // namespace

PixelBuffer SpectrumGifFrame(const PixelBuffer& bitmap, const SpectrumGifClip& clip) {
  if (!clip.bClippingGIF && clip.GifScale == 2) return bitmap;
  const int64_t w = std::max<int64_t>(0, int64_t{clip.GifClipRight} - clip.GifClipLeft);
  const int64_t h = std::max<int64_t>(0, int64_t{clip.GifClipBottom} - clip.GifClipTop);
  if (w == 0 || h == 0) return PixelBuffer();
  const int64_t x0 = (int64_t{clip.GifClipLeft} + kBorderPixels) * 2;
  const int64_t y0 = (int64_t{clip.GifClipTop} + kBorderPixels) * 2;
  if (clip.GifScale == 2)
    return stretch(bitmap, x0, y0, 2 * w, 2 * h, static_cast<int>(2 * w), static_cast<int>(2 * h));
  // One pixel per Spectrum pixel first, then enlarged.
  const PixelBuffer small =
      stretch(bitmap, x0, y0, 2 * w, 2 * h, static_cast<int>(w), static_cast<int>(h));
  const int64_t scale = std::max<int32_t>(1, clip.GifScale);
  if (scale == 1) return small;
  return stretch(small, 0, 0, w, h, static_cast<int>(scale * w), static_cast<int>(scale * h));
}

}  // namespace tarn
