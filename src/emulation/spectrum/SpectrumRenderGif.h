#pragma once
// The shape of a GIF frame cut from the Spectrum's live picture: the clip
// rectangle the recording was started with, in Spectrum pixels relative to
// the screen's top left (the border at -32..-1 and 256..287 across, 192..223
// down; right and bottom exclusive), at the recording's scale, where scale 2
// keeps the bitmap's own 2 x 2 blocks. The recording decides which frames
// it takes; this only cuts and scales the one it takes.
#include <cstdint>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

struct SpectrumGifClip {
  int32_t GifClipLeft = -32;
  int32_t GifClipTop = -32;
  int32_t GifClipRight = 287;
  int32_t GifClipBottom = 223;
  int32_t GifScale = 1;
  // The clip differs from the whole picture; without it scale 2 takes the
  // whole 640 x 512 bitmap.
  bool bClippingGIF = false;
};

// The frame of bitmap (the renderer's 640 x 512 picture) for clip: at scale
// 2 the clip's bitmap pixels as they are, at any other scale the clip taken
// down to one pixel per Spectrum pixel and then enlarged scale times. Parts
// of the clip beyond the picture come out black; a clip without width or
// height gives an empty frame.
PixelBuffer SpectrumGifFrame(const PixelBuffer& bitmap, const SpectrumGifClip& clip);

}  // namespace tarn
