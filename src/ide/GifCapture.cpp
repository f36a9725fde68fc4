/*
 * Gathers emulator frames in a GIF writer and saves them at the end. Start copies the edited clip
 * and scale into the recording's own fields, the renderers' frame calls then pass pictures through
 * handOff, which thins them out and feeds the writer, and Stop saves the file. bCreatingGIF gates
 * the frame calls, so Pause only flips it and the gathered frames stay. Presets and drags change
 * the edits alone and reach the clip at the next Start.
 */
#include "ide/GifCapture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "memory/Machine.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

// Nudges the value upward before rounding: 2.499995 gives 3 and -2.5 gives -2. NaN fails r == r
// and gives 0. The clamp precedes the cast because casting an out-of-range double is undefined.
int32_t roundedValue(double v) {
  const double r = std::round(v + 0.00001);
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// The clip (left, top) - (right, bottom) of screen at scale, nearest pixel;
// what lies beyond the screen is black.
PixelBuffer cutAndScale(const PixelBuffer& screen, const GifClipRect& r, int32_t scale) {
  // 64-bit differences cannot overflow at extreme edges; a reversed or empty clip comes out as 0
  // and yields an empty buffer.
  const int64_t w = std::max<int64_t>(0, int64_t{r.Right} - r.Left);
  const int64_t h = std::max<int64_t>(0, int64_t{r.Bottom} - r.Top);
  const int64_t s = std::max<int32_t>(1, scale);
  if (w == 0 || h == 0) return PixelBuffer();
  PixelBuffer out(static_cast<int>(w * s), static_cast<int>(h * s));
  for (int y = 0; y < out.height; ++y) {
    // Integer division repeats each source row s times: at scale 3, output rows 0..2 read row Top.
    const int64_t sy = r.Top + y / s;
    if (sy < 0 || sy >= screen.height) continue;
    const uint32_t* src = screen.row(static_cast<int>(sy));
    uint32_t* dst = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      const int64_t sx = r.Left + x / s;
      if (sx >= 0 && sx < screen.width) dst[x] = src[sx];
    }
  }
  return out;
}

}  // namespace

void GifCapture::setClipEdits(const GifClipRect& r) {
  jceGIF_Left = r.Left;
  jceGIF_Top = r.Top;
  jceGIF_Right = r.Right;
  jceGIF_Bottom = r.Bottom;
}

void GifCapture::btnNoBorderGIFClick() {
  setClipEdits(IsModelNubrin(model_) ? kGifWholeNubrin : kGifSpectrumPaper);
}

void GifCapture::btnPartialBorderGIFClick() {
  setClipEdits(IsModelNubrin(model_) ? kGifWholeNubrin : kGifThinBorder);
}

void GifCapture::btnFullScreenGIFClick() {
  setClipEdits(IsModelNubrin(model_) ? kGifWholeNubrin : kGifWholeSpectrum);
}

void GifCapture::normaliseClip() {
  if (GifClipLeft > GifClipRight) std::swap(GifClipLeft, GifClipRight);
  if (GifClipTop > GifClipBottom) std::swap(GifClipTop, GifClipBottom);
}

void GifCapture::btnStartGIFClick() {
  lastError_.clear();
  // Has to precede the lines below, because stopping clears the flags they set.
  if (bCreatingGIF) btnStopGIFClick();
  bCreatingGIF = true;
  btnPauseGIFEnabled = true;
  btnStopGIFEnabled = true;
  GifClipLeft = SafeTrunc(jceGIF_Left);
  GifClipTop = SafeTrunc(jceGIF_Top);
  GifClipRight = SafeTrunc(jceGIF_Right);
  GifClipBottom = SafeTrunc(jceGIF_Bottom);
  GifScale = std::clamp(SafeTrunc(jceGIF_Scale), 1, 5);
  if (clip() == kGifWholeSpectrum) {
    bClippingGIF = false;
  } else {
    normaliseClip();
    bClippingGIF = true;
  }
  gif_.clear();
  GIF_Frame = 0;
  btnPauseGIFCaption = "Pause GIF";
}

void GifCapture::btnPauseGIFClick() {
  bCreatingGIF = !bCreatingGIF;
  btnPauseGIFCaption = bCreatingGIF ? "Pause GIF" : "Unpause GIF";
}

bool GifCapture::btnStopGIFClick() {
  btnPauseGIFCaption = "Pause GIF";
  btnPauseGIFEnabled = false;
  bCreatingGIF = false;
  std::string error;
  const bool written = gif_.save(model_.eGIF_Path, error);
  if (written) {
    gif_.clear();
    lastError_.clear();
  } else {
    lastError_ = "The GIF could not be written to \"" + model_.eGIF_Path + "\": " + error;
  }
  btnStopGIFEnabled = false;
  return written;
}

// make runs only for frames that are kept: interleave 3 keeps frames 0, 3 and 6. Interleave and
// delay are read afresh on each call, so edits apply during a recording; the floor of 1 prevents a
// division by zero.
template <class MakeFrame>
void GifCapture::handOff(MakeFrame&& make) {
  const int32_t interleave = std::max(1, roundedValue(model_.jceGIFFrameInterleave));
  const int32_t delay = roundedValue(model_.jceGIFDelay);
  if (GIF_Frame % interleave == 0) {
    const PixelBuffer frame = make();
    gif_.addFrame(frame.width, frame.height, frame.pixels, delay, GIF_Frame == 0);
  }
  ++GIF_Frame;
}

void GifCapture::SpectrumFrame(const PixelBuffer& bitmap, bool bNewFrame) {
  if (!bCreatingGIF || !bNewFrame) return;
  handOff([&] {
    SpectrumGifClip c;
    c.GifClipLeft = GifClipLeft;
    c.GifClipTop = GifClipTop;
    c.GifClipRight = GifClipRight;
    c.GifClipBottom = GifClipBottom;
    c.GifScale = GifScale;
    c.bClippingGIF = bClippingGIF;
    return SpectrumGifFrame(bitmap, c);
  });
}

void GifCapture::NubrinFrame(const PixelBuffer& screen, bool bNewFrame) {
  if (!bCreatingGIF || !bNewFrame) return;
  // Start compares the clip with the Spectrum's whole picture, so the flag is settled again here
  // for the Nubrin's.
  if (clip() == kGifWholeNubrin) {
    bClippingGIF = false;
  } else {
    normaliseClip();
    bClippingGIF = true;
  }
  handOff([&] { return cutAndScale(screen, clip(), GifScale); });
}

// Clip and scale are not applied here, but the interleave is.
void GifCapture::WholeFrame(const PixelBuffer& bitmap) {
  if (!bCreatingGIF) return;
  handOff([&] { return bitmap; });
}

}  // namespace tarn
