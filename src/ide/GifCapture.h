#pragma once
// GIF recording of the emulated screen: the clip, scale, interleave and
// delay controls of the "GIF Options" group, the Start, Pause and Stop
// buttons, the presets, and the hand-off through which every screen
// renderer offers its finished picture. The widgets only show and edit
// these fields; the file is written by the platform's GIF writer at Stop.
//
// Clip coordinates are machine pixels (Spectrum pixels relative to the top
// left of the paper, or Nubrin screen pixels); right and bottom are
// exclusive, so the presets name one past the last row and column they keep.
#include <cstdint>
#include <string>
#include "platform/NumberText.h"

#include "emulation/core/PixelBuffer.h"
#include "emulation/spectrum/SpectrumRenderGif.h"
#include "platform/GifWriter.h"

namespace tarn {

struct WindowModel;

// The value of a numeric edit as a whole number.
using platform::SafeTrunc;

struct GifClipRect {
  int32_t Left, Top, Right, Bottom;
  bool operator==(const GifClipRect&) const = default;
};

// The picture a preset names, for the selected machine.
inline constexpr GifClipRect kGifWholeSpectrum{-32, -32, 288, 224};
inline constexpr GifClipRect kGifSpectrumPaper{0, 0, 256, 192};
inline constexpr GifClipRect kGifThinBorder{-16, -16, 272, 208};
inline constexpr GifClipRect kGifWholeNubrin{0, 0, 800, 600};

class GifCapture {
 public:
  explicit GifCapture(const WindowModel& model) : model_(model) {}

  // The group's edits (jceGIFFrameInterleave, jceGIFDelay and eGIF_Path are
  // the window model's).
  double jceGIF_Left = kGifWholeSpectrum.Left;
  double jceGIF_Top = kGifWholeSpectrum.Top;
  double jceGIF_Right = kGifWholeSpectrum.Right;
  double jceGIF_Bottom = kGifWholeSpectrum.Bottom;
  double jceGIF_Scale = 1;
  // The buttons as they show.
  bool btnStartGIFEnabled = true;
  bool btnPauseGIFEnabled = false;
  bool btnStopGIFEnabled = false;
  std::string btnPauseGIFCaption = "Pause GIF";

  void btnNoBorderGIFClick();
  void btnPartialBorderGIFClick();
  void btnFullScreenGIFClick();
  // Starts a recording; one that runs is written first (its result is
  // lastError's, as from btnStopGIFClick).
  void btnStartGIFClick();
  void btnPauseGIFClick();
  // Ends the recording and writes the file. False, with the reason in
  // lastError(), when it cannot be written; the frames then stay until the
  // next start.
  bool btnStopGIFClick();

  // Hand-offs of the renderers. The Spectrum's and the Nubrin's count only
  // new frames; NASCOM and Morvo pictures go in whole on every call.
  void SpectrumFrame(const PixelBuffer& bitmap, bool bNewFrame = true);
  void NubrinFrame(const PixelBuffer& screen, bool bNewFrame);
  void WholeFrame(const PixelBuffer& bitmap);

  // The shift-drag over the screen sets the clip: press then moves.
  void ClipDragStart(int32_t X, int32_t Y) {
    jceGIF_Left = X;
    jceGIF_Top = Y;
  }
  void ClipDragMove(int32_t X, int32_t Y) {
    jceGIF_Right = X;
    jceGIF_Bottom = Y;
  }

  bool bCreatingGIF = false;
  bool bClippingGIF = false;
  int32_t GIF_Frame = 0;
  GifClipRect clip() const { return {GifClipLeft, GifClipTop, GifClipRight, GifClipBottom}; }
  int32_t GifScale = 1;

  const platform::GifWriter& GIF() const { return gif_; }
  const std::string& lastError() const { return lastError_; }

 private:
  void setClipEdits(const GifClipRect& r);
  void normaliseClip();
  // Counts a renderer frame and adds frame when it falls on the interleave.
  template <class MakeFrame>
  void handOff(MakeFrame&& make);

  const WindowModel& model_;
  platform::GifWriter gif_;
  int32_t GifClipLeft = kGifWholeSpectrum.Left;
  int32_t GifClipTop = kGifWholeSpectrum.Top;
  int32_t GifClipRight = kGifWholeSpectrum.Right;
  int32_t GifClipBottom = kGifWholeSpectrum.Bottom;
  std::string lastError_;
};

}  // namespace tarn
