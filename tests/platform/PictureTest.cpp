// The picture layer: sizes, palette indexes row by row from the top, the
// palette itself, and the file's own bit depth.
#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "common/TempFolder.h"
#include "platform/TestBitmaps.h"

namespace tarn {
namespace {

using testing::BitmapColour;
using testing::makeBitmap;
using testing::writeBytes;

class PictureTest : public ::testing::Test, public TempFolder {
 protected:
  PictureTest() : TempFolder("tarn-picture") {}
};

std::vector<BitmapColour> greyRamp(int n) {
  std::vector<BitmapColour> p;
  for (int i = 0; i < n; ++i)
    p.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x40});
  return p;
}

TEST_F(PictureTest, An8BitBitmapGivesItsIndexesFromTheTopRowAndItsPalette) {
  // Width 5 makes every stored row padded, and rows are stored bottom up.
  const auto bmp = makeBitmap(5, 3, 8, greyRamp(256), [](int x, int y) { return y * 16 + x; });
  ASSERT_TRUE(writeBytes(path("a.bmp"), bmp));
  const auto p = platform::loadPicture(path("a.bmp"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Width, 5);
  EXPECT_EQ(p->Height, 3);
  EXPECT_EQ(p->BitsPerPixel, 8);
  EXPECT_TRUE(p->Indexed);
  ASSERT_EQ(p->Pixels.size(), 15u);
  EXPECT_EQ(p->Pixels[0], 0);
  EXPECT_EQ(p->Pixels[4], 4);
  EXPECT_EQ(p->Pixels[5], 16);
  EXPECT_EQ(p->Pixels[14], 36);
  ASSERT_EQ(p->Palette.size(), 256u);
  EXPECT_EQ(p->Palette[200].Red, 200);
  EXPECT_EQ(p->Palette[200].Green, 55);
  EXPECT_EQ(p->Palette[200].Blue, 0x40);
  int w = 0, h = 0;
  EXPECT_TRUE(platform::pictureSize(path("a.bmp"), w, h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
}

TEST_F(PictureTest, TheFilesOwnBitDepthIsKept) {
  ASSERT_TRUE(writeBytes(path("four.bmp"),
                         makeBitmap(8, 2, 4, greyRamp(16), [](int x, int) { return x; })));
  const auto four = platform::loadPicture(path("four.bmp"));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->BitsPerPixel, 4);
  EXPECT_EQ(four->Width, 8);

  ASSERT_TRUE(writeBytes(path("rgb.bmp"), makeBitmap(2, 1, 24, {}, [](int x, int) {
                           return x ? 0x123456 : 0xFF0080;
                         })));
  const auto rgb = platform::loadPicture(path("rgb.bmp"));
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->BitsPerPixel, 24);
  EXPECT_FALSE(rgb->Indexed);
  EXPECT_EQ(rgb->Pixels, (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0x12, 0x34, 0x56}));
}

TEST_F(PictureTest, MissingAndNonPictureFilesDoNotLoad) {
  ASSERT_TRUE(writeBytes(path("text.bmp"), {'h', 'e', 'l', 'l', 'o'}));
  for (const char* name : {"missing.bmp", "text.bmp"}) {
    EXPECT_FALSE(platform::loadPicture(path(name))) << name;
    int w = 1, h = 1;
    EXPECT_FALSE(platform::pictureSize(path(name), w, h)) << name;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
}

TEST_F(PictureTest, AWrittenPictureReadsBackOpaqueAndAWrongOneIsRefused) {
  // The top byte of our pixels is 0; the file must not come out transparent.
  const std::vector<uint32_t> pixels{0x00FF0080, 0x00123456, 0x00000000, 0x00FFFFFF};
  std::string error;
  ASSERT_TRUE(platform::savePicture(path("two.png"), 2, 2, pixels, error)) << error;
  const auto p = platform::loadPicture(path("two.png"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Width, 2);
  EXPECT_EQ(p->Height, 2);
  EXPECT_EQ(p->Pixels,
            (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0x12, 0x34, 0x56, 0, 0, 0, 0xFF, 0xFF, 0xFF}));

  EXPECT_FALSE(platform::savePicture(path("short.png"), 2, 3, pixels, error));
  EXPECT_EQ(error, "the picture's pixels do not fill its size");
  error.clear();
  EXPECT_FALSE(platform::savePicture(path("two.nosuchformat"), 2, 2, pixels, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(path("short.png")));
}

}  // namespace
}  // namespace tarn
