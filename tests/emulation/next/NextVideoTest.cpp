// The Next's sprites, patterns and palette through their ports, the line
// renderer, and one whole frame run on the machine and drawn with its
// sprites, against a stored picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulation/next/NextCoreFixture.h"
#include "emulation/next/NextScreen.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "platform/Picture.h"

namespace tarn {
namespace {

constexpr uint16_t kSlotPort = 0x303B;
constexpr uint16_t kPalettePort = 0x0053;
constexpr uint16_t kAttrPort = 0x0057;
constexpr uint16_t kPatternPort = 0x005B;

struct NextVideoTest : ::testing::Test {
  MemoryImage image;
};

void out(NextPorts& ports, uint16_t port, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) ports.Next_PortOut(port, b);
}

// Pattern `n` filled with one colour, with `mark` at row 0, column 1.
void uploadPattern(NextPorts& ports, uint8_t n, uint8_t fill, uint8_t mark) {
  out(ports, kSlotPort, {n});
  for (int i = 0; i < 256; ++i) out(ports, kPatternPort, {i == 1 ? mark : fill});
}

void sprite(NextPorts& ports, uint8_t n, int32_t x, uint8_t y, uint8_t flags, uint8_t pattern) {
  out(ports, kSlotPort, {n});
  out(ports, kAttrPort,
      {static_cast<uint8_t>(x), y, static_cast<uint8_t>(flags | ((x >> 8) & 1)),
       static_cast<uint8_t>(0x80 | pattern)});
}

const uint8_t* line(const NextVideo& video, uint32_t y) {
  return (*video.SpriteLineBuffer)[y].data();
}

TEST_F(NextVideoTest, PaletteConvertsRrrgggbb) {
  NextCoreRig rig(image);
  out(rig.ports, kSlotPort, {0});
  out(rig.ports, kPalettePort, {0xE0, 0x03, 0x1C, 0xFF, 0x49});
  const auto& p = rig.ports.Video.NextPalette;
  EXPECT_EQ(p[0], 0xFF0000u);
  EXPECT_EQ(p[1], 0x0000DBu);
  EXPECT_EQ(p[2], 0x00FF00u);
  EXPECT_EQ(p[3], 0xFFFFDBu);
  EXPECT_EQ(p[4], 0x494949u);
  EXPECT_EQ(p[5], Next_PaletteToRgb(5));
}

TEST_F(NextVideoTest, PatternUploadRunsOnIntoTheNextPattern) {
  NextCoreRig rig(image);
  out(rig.ports, kSlotPort, {63});
  for (int i = 0; i < 260; ++i) out(rig.ports, kPatternPort, {static_cast<uint8_t>(i)});
  const auto& patterns = rig.ports.Video.NextPatterns;
  EXPECT_EQ(patterns[63][0][0], 0);
  EXPECT_EQ(patterns[63][15][15], 255);
  EXPECT_EQ(patterns[63][1][2], 18);
  EXPECT_EQ(patterns[0][0][3], 3);
  EXPECT_EQ(patterns[0][0][4], kNextTransparent);
}

TEST_F(NextVideoTest, AttributesDecodeAndUploadRunsOnToTheNextSprite) {
  NextCoreRig rig(image);
  out(rig.ports, kSlotPort, {63});
  out(rig.ports, kAttrPort, {0x2C, 0x40, 0x5F, 0xC7, 0x01});
  const TNextSprite& s = rig.ports.Video.NextSprites[63];
  EXPECT_EQ(s.X, 0x12C);
  EXPECT_EQ(s.Y, 0x40);
  EXPECT_EQ(s.PaletteOffset, 5);
  EXPECT_TRUE(s.XMirror);
  EXPECT_TRUE(s.YMirror);
  EXPECT_TRUE(s.Rotate);
  EXPECT_TRUE(s.Visible);
  EXPECT_EQ(s.Pattern, 7);  // bit 6 ignored
  EXPECT_EQ(s.LastLine, 0x4F);
  EXPECT_EQ(s.LastColumn, 0x13B);
  EXPECT_EQ(rig.ports.Video.NextSprites[0].Attr[0], 0x01);
  // Hidden: no extent.
  out(rig.ports, kSlotPort, {63});
  out(rig.ports, kAttrPort, {0, 0, 0, 0x07});
  EXPECT_EQ(s.FirstLine, -1);
  EXPECT_EQ(s.LastColumn, -1);
}

TEST_F(NextVideoTest, BorderWindowClipsUnlessSpritesGoOverTheBorder) {
  NextCoreRig rig(image);
  NextVideo& video = rig.ports.Video;
  uploadPattern(rig.ports, 0, 0x10, 0x10);
  sprite(rig.ports, 0, 280, 100, 0, 0);
  sprite(rig.ports, 1, 100, 20, 0, 0);  // lines 20..35
  for (bool overBorder : {false, true}) {
    video.Next_SetSpriteControl(true, overBorder);
    video.Next_RenderSpriteLine(100);
    video.Next_RenderSpriteLine(25);
    for (uint32_t c = 280; c < 296; ++c)
      EXPECT_EQ(line(video, 100)[c], (overBorder || c <= 287) ? 0x10 : kNextTransparent) << c;
    EXPECT_EQ(line(video, 25)[100], overBorder ? 0x10 : kNextTransparent);
  }
}

TEST_F(NextVideoTest, PaletteOffsetWrapsIntoTransparency) {
  NextCoreRig rig(image);
  NextVideo& video = rig.ports.Video;
  uploadPattern(rig.ports, 0, 0xE2, 0xE3);
  sprite(rig.ports, 0, 64, 64, 0x10, 0);  // offset 1
  video.Next_SetSpriteControl(true, false);
  video.Next_RenderSpriteLine(64);
  EXPECT_EQ(line(video, 64)[64], kNextTransparent);
  EXPECT_EQ(line(video, 64)[65], 0xE4);
}

TEST_F(NextVideoTest, MirrorsAndRotationPlaceTheMarkedPixel) {
  struct Case {
    uint8_t flags;
    uint32_t row;     // from the sprite's top
    uint32_t column;  // from its left
  } cases[] = {
      {0x00, 0, 1}, {0x08, 0, 14}, {0x04, 15, 1}, {0x02, 1, 15}, {0x0A, 1, 0}, {0x0E, 14, 0},
  };
  for (const Case& c : cases) {
    NextCoreRig rig(image);
    NextVideo& video = rig.ports.Video;
    uploadPattern(rig.ports, 0, 0x20, 0x30);
    sprite(rig.ports, 0, 64, 64, c.flags, 0);
    video.Next_SetSpriteControl(true, false);
    for (uint32_t y = 64; y < 80; ++y) video.Next_RenderSpriteLine(static_cast<int32_t>(y));
    for (uint32_t r = 0; r < 16; ++r)
      for (uint32_t k = 0; k < 16; ++k)
        ASSERT_EQ(line(video, 64 + r)[64 + k], (r == c.row && k == c.column) ? 0x30 : 0x20)
            << "flags " << int{c.flags} << " at " << r << "," << k;
  }
}

TEST_F(NextVideoTest, OverlapSetsCollisionReadOnceThroughItsPort) {
  NextCoreRig rig(image);
  NextVideo& video = rig.ports.Video;
  uploadPattern(rig.ports, 0, 0x10, 0x10);
  sprite(rig.ports, 0, 64, 64, 0, 0);
  sprite(rig.ports, 1, 79, 70, 0x10, 0);  // one column shared; in front
  video.Next_SetSpriteControl(true, false);
  video.Next_RenderSpriteLine(64);
  EXPECT_EQ(rig.ports.Next_PortRead(kSlotPort), 0);
  video.Next_RenderSpriteLine(70);
  EXPECT_EQ(line(video, 70)[79], 0x11);
  EXPECT_EQ(rig.ports.Next_PortRead(kSlotPort), 1);
  EXPECT_EQ(rig.ports.Next_PortRead(kSlotPort), 0);
}

TEST_F(NextVideoTest, ALineIsRenderedAgainWhileSpritesCoverIt) {
  NextCoreRig rig(image);
  NextVideo& video = rig.ports.Video;
  uploadPattern(rig.ports, 0, 0x10, 0x10);
  sprite(rig.ports, 0, 64, 64, 0, 0);
  video.Next_SetSpriteControl(true, false);
  video.Next_RenderSpriteLine(64);
  video.Next_RenderSpriteLine(100);
  EXPECT_EQ(video.SpriteLineDirty[64], 1);
  EXPECT_EQ(video.SpriteLineDirty[100], 0);
  // Hidden, its old lines are cleaned at their next rendering.
  out(rig.ports, kSlotPort, {0});
  out(rig.ports, kAttrPort, {64, 64, 0, 0});
  video.Next_RenderSpriteLine(64);
  EXPECT_EQ(line(video, 64)[64], kNextTransparent);
  EXPECT_EQ(video.SpriteLineDirty[64], 0);
}

TEST(NextPixelAddress, ScreenLayoutAndOutside) {
  EXPECT_EQ(Next_PixelAddress(0, 0), 0x4000);
  EXPECT_EQ(Next_PixelAddress(255, 191), 0x57FF);
  EXPECT_EQ(Next_PixelAddress(8, 9), 0x4121);
  EXPECT_EQ(Next_PixelAddress(256, 0), 0);
  EXPECT_EQ(Next_PixelAddress(0, 192), 0);
}

// One frame on the machine with sprites moved in the middle of it: the
// picture it leaves, drawn as the window draws it (one pixel of each 2 x 2
// block), against the stored one. NEXT_VIDEO_GOLDEN_OUT=FILE writes the
// picture instead, to make a new stored one.
TEST_F(NextVideoTest, FrameWithSpritesMatchesTheStoredPicture) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextPorts& ports = rig.next.Ports;
  out(ports, kSlotPort, {0});
  for (int i = 0; i < 16; ++i) out(ports, kPalettePort, {static_cast<uint8_t>(0x24 * i + 3)});
  // Pattern 0: a ring of colour 1 with a cross of colour 2, clear elsewhere.
  out(ports, kSlotPort, {0});
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const bool ring = r == 0 || r == 15 || c == 0 || c == 15;
      const bool cross = r == c || r + c == 15;
      out(ports, kPatternPort, {static_cast<uint8_t>(ring ? 1 : cross ? 2 : kNextTransparent)});
    }
  // Pattern 1: a corner marker of colour 4.
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      out(ports, kPatternPort, {static_cast<uint8_t>(r < 4 && c < 8 ? 4 : 3)});
  sprite(ports, 0, 40, 40, 0x00, 0);
  sprite(ports, 1, 50, 46, 0x10, 0);    // overlaps sprite 0, colours 2 and 3
  sprite(ports, 2, 120, 80, 0x02, 1);   // rotated
  sprite(ports, 3, 160, 80, 0x0C, 1);   // both mirrors
  sprite(ports, 4, 280, 200, 0x00, 1);  // clipped at column 287
  sprite(ports, 5, 100, 10, 0x00, 1);   // in the top border: not drawn
  ports.Next_NextRegPoke(0x15, 0x01);
  ports.Next_PortOut(0x00FE, 0x01);  // blue border

  NextCore& core = rig.next.Core;
  rig.regs.PC = 0x8000;  // NOPs all the way
  rig.regs.IFF1 = rig.regs.IFF2 = false;
  rig.counters.FrameTStates = 32;
  rig.regs.Z80_SetRunning();
  // With the beam on line 100, sprite 2 moves down: the lines the beam
  // passed keep it at its old place, the lines below show the new one.
  core.Next_Execute(224 * 132, 0, false);
  ASSERT_EQ(Next_DisplayLineAt(rig.counters.FrameTStates), 100);
  sprite(ports, 2, 120, 110, 0x02, 1);
  while (rig.counters.FrameCount == 0) core.Next_Execute(224, 0, false);
  EXPECT_EQ(ports.Next_PortRead(kSlotPort), 1);

  SpectrumScreenRenderer renderer;
  Next_DrawScreen(renderer, rig.next, kNextItem, rig.counters.FrameCount);
  const PixelBuffer& bitmap = renderer.bitmap();
  std::vector<uint32_t> picture;
  for (int y = 0; y < bitmap.height; y += 2)
    for (int x = 0; x < bitmap.width; x += 2) picture.push_back(bitmap.row(y)[x] & 0xFFFFFF);
  const int width = bitmap.width / 2;
  const int height = bitmap.height / 2;
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 256);

  // Spot checks that do not lean on the stored picture.
  const auto at = [&](int x, int y) { return picture[static_cast<size_t>(y * width + x)]; };
  const auto& palette = ports.Video.NextPalette;
  EXPECT_EQ(at(0, 0), 0x0000CCu);       // border
  EXPECT_EQ(at(40, 40), palette[1]);    // ring of sprite 0
  EXPECT_EQ(at(51, 47), palette[3]);    // sprite 1's cross, in front
  EXPECT_EQ(at(50, 47), palette[2]);    // and its ring
  EXPECT_EQ(at(287, 205), palette[3]);  // sprite 4 up to the window's edge
  EXPECT_EQ(at(288, 205), 0x0000CCu);   // and no further
  EXPECT_EQ(at(100, 12), 0x0000CCu);    // sprite 5 hidden in the border
  EXPECT_EQ(at(121, 81), palette[3]);   // sprite 2 rotated, at its old place
  EXPECT_EQ(at(134, 81), palette[4]);   // (the marker turned to the right)
  EXPECT_EQ(at(134, 111), palette[4]);  // and at its new one
  EXPECT_EQ(at(119, 81), 0xCCCCCCu);    // paper beside it

  if (const char* save = std::getenv("NEXT_VIDEO_GOLDEN_OUT")) {
    std::string error;
    ASSERT_TRUE(platform::savePicture(save, width, height, picture, error)) << error;
    return;
  }
  const std::string stored =
      std::string(TARN_SOURCE_DIR) + "/tests/emulation/next/data/sprite_frame.png";
  const auto golden = platform::loadPicture(stored);
  ASSERT_TRUE(golden) << stored;
  ASSERT_EQ(golden->Width, width);
  ASSERT_EQ(golden->Height, height);
  ASSERT_FALSE(golden->Indexed);
  int differing = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const uint32_t g = uint32_t{golden->Pixels[3 * i]} << 16 |
                       uint32_t{golden->Pixels[3 * i + 1]} << 8 | golden->Pixels[3 * i + 2];
    if (g != picture[i] && differing++ < 5)
      ADD_FAILURE() << "pixel " << i % 320 << "," << i / 320 << std::hex << " is " << picture[i]
                    << ", stored " << g;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tarn
