#include <gif_lib.h>
#include <gtest/gtest.h>

#include <vector>

#include "common/TempFolder.h"
#include "platform/GifWriter.h"

namespace tarn::platform {
namespace {

// The pixels of image i of a GIF file as 0x00RRGGBB, read back with giflib.
std::vector<uint32_t> readImage(const std::string& path, int i, int& width, int& height) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<uint32_t> out;
  if (!gif) return out;
  if (DGifSlurp(gif) == GIF_OK && i < gif->ImageCount) {
    const SavedImage& image = gif->SavedImages[i];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    width = image.ImageDesc.Width;
    height = image.ImageDesc.Height;
    for (int p = 0; p < width * height; ++p) {
      const GifColorType c = map->Colors[image.RasterBits[p]];
      out.push_back((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST(GifWriter, FewColoursComeBackExactlyAndManyThroughTheCube) {
  TempFolder temp("tarn-gifwriter");
  std::vector<uint32_t> few, many;
  for (int i = 0; i < 64 * 32; ++i) {
    few.push_back(0xFF000000u | static_cast<uint32_t>((i % 3) * 0x123457));
    many.push_back(static_cast<uint32_t>(i * 0x10101));  // 2,048 colours
  }
  GifWriter gif;
  gif.addFrame(64, 32, few, 5, true);
  gif.addFrame(0, 10, {}, 5, false);  // an empty frame writes nothing
  gif.addFrame(64, 32, many, 5, false);
  std::string error;
  ASSERT_TRUE(gif.save(temp.path("a.gif"), error)) << error;
  int w = 0, h = 0;
  const auto exact = readImage(temp.path("a.gif"), 0, w, h);
  ASSERT_EQ(exact.size(), few.size());
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  for (std::size_t i = 0; i < few.size(); ++i) ASSERT_EQ(exact[i], few[i] & 0xFFFFFF) << i;
  const auto cube = readImage(temp.path("a.gif"), 1, w, h);
  ASSERT_EQ(cube.size(), many.size());
  for (std::size_t i = 0; i < many.size(); ++i) {
    // Within a step of the 3-3-2 cube in every channel.
    for (int shift : {16, 8, 0}) {
      const int want = static_cast<int>((many[i] >> shift) & 0xFF);
      const int got = static_cast<int>((cube[i] >> shift) & 0xFF);
      ASSERT_LE(std::abs(want - got), shift == 0 ? 85 : 37) << i;
    }
  }
}

TEST(GifWriter, AnEmptyRecordingIsStillAFile) {
  TempFolder temp("tarn-gifwriter");
  GifWriter gif;
  std::string error;
  EXPECT_TRUE(gif.save(temp.path("empty.gif"), error)) << error;
  EXPECT_FALSE(gif.save("", error));
}

}  // namespace
}  // namespace tarn::platform
