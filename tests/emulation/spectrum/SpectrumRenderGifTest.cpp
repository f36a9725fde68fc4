// GIF frames cut from the Spectrum's picture: the whole bitmap, a clip at the
// bitmap's own scale, and clips taken down to Spectrum pixels and enlarged.
#include "emulation/spectrum/SpectrumRenderGif.h"

#include <gtest/gtest.h>

#include "emulation/spectrum/SpectrumRender.h"

namespace tarn {
namespace {

// A picture whose every Spectrum pixel (x, y) has its own colour, as a 2 x 2
// block; x and y are machine coordinates (-32.., screen top left at 0, 0).
uint32_t colourOf(int x, int y) {
  return static_cast<uint32_t>((x + 32) << 12 | (y + 32));
}

PixelBuffer picture() {
  PixelBuffer b(kSpectrumBitmapWidth, kSpectrumBitmapHeight);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) b.setPixel(x, y, colourOf(x / 2 - 32, y / 2 - 32));
  return b;
}

SpectrumGifClip clipOf(int left, int top, int right, int bottom, int scale) {
  SpectrumGifClip c;
  c.GifClipLeft = left;
  c.GifClipTop = top;
  c.GifClipRight = right;
  c.GifClipBottom = bottom;
  c.GifScale = scale;
  c.bClippingGIF = !(left == -32 && top == -32 && right == 287 && bottom == 223);
  return c;
}

struct GifCase {
  const char* what;
  SpectrumGifClip clip;
  int width, height;
  int scale;  // frame pixels per Spectrum pixel
};

TEST(SpectrumRenderGif, FramesHaveTheClipsSizeAtTheScaleAndItsPixels) {
  const PixelBuffer full = picture();
  const GifCase cases[] = {
      {"the whole picture at scale 2", clipOf(-32, -32, 287, 223, 2), 640, 512, 2},
      {"the whole picture at scale 1", clipOf(-32, -32, 287, 223, 1), 319, 255, 1},
      {"the screen at scale 2", clipOf(0, 0, 256, 192, 2), 512, 384, 2},
      {"the screen at scale 1", clipOf(0, 0, 256, 192, 1), 256, 192, 1},
      {"No Borders at scale 1", clipOf(0, 0, 255, 191, 1), 255, 191, 1},
      {"a thin border at scale 3", clipOf(-16, -16, 271, 207, 3), 861, 669, 3},
      {"a small clip at scale 5", clipOf(10, 20, 30, 25, 5), 100, 25, 5},
  };
  for (const GifCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelBuffer f = SpectrumGifFrame(full, c.clip);
    ASSERT_EQ(f.width, c.width);
    ASSERT_EQ(f.height, c.height);
    // Frame pixel (fx, fy) shows Spectrum pixel left + fx / scale, top + fy / scale.
    for (int fy = 0; fy < f.height; fy += 7)
      for (int fx = 0; fx < f.width; fx += 5)
        ASSERT_EQ(f.pixel(fx, fy),
                  colourOf(c.clip.GifClipLeft + fx / c.scale, c.clip.GifClipTop + fy / c.scale))
            << fx << "," << fy;
  }
}

TEST(SpectrumRenderGif, ClipsBeyondThePictureAreBlackAndEmptyClipsEmpty) {
  const PixelBuffer full = picture();
  const PixelBuffer f = SpectrumGifFrame(full, clipOf(280, 200, 300, 230, 1));
  ASSERT_EQ(f.width, 20);
  ASSERT_EQ(f.height, 30);
  EXPECT_EQ(f.pixel(7, 23), colourOf(287, 223));
  EXPECT_EQ(f.pixel(8, 0), 0u);
  EXPECT_EQ(f.pixel(0, 24), 0u);
  EXPECT_EQ(SpectrumGifFrame(full, clipOf(10, 10, 10, 50, 2)).pixels.size(), 0u);
  EXPECT_EQ(SpectrumGifFrame(full, clipOf(10, 10, 50, 10, 1)).pixels.size(), 0u);
}

}  // namespace
}  // namespace tarn
