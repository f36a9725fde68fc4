/*
 * Drives ScreenMouse and the magnifier functions with plain numbers, without a widget. A widget
 * point goes through a ShownImage to a picture pixel, then to a screen coordinate, and from there
 * to the Kempston values, the magnifier position and the GIF clip. The options in the window model
 * change the result of the same point, so a test sets them before the call that depends on them.
 */
#include "ide/ScreenMouse.h"

#include <gtest/gtest.h>

#include "ide/GifCapture.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

// An index in the machine list, as combMachineType holds it, not a machine kind.
constexpr int kNubrinItem = 13;

// The model is declared before the mouse because members are built in that order and the mouse is
// constructed from it.
struct ScreenMouseTest : ::testing::Test {
  WindowModel model;
  ScreenMouse mouse{model};
};

// The picture has two pixels for each screen pixel and a border of 32, so picture x 575 gives 287
// - 32 = 255. The Kempston values stretch the 256 by 192 screen to a range starting at -128: y 191
// gives 191 * 256 / 192 = 254, less 128 is 126, which is why y ends one short of x. Border points
// are held at the nearest end.
TEST_F(ScreenMouseTest, WidgetPointsMapThroughTheShownScaleAndOffset) {
  struct Case {
    ShownImage shown;
    double wx, wy;
    int32_t x, y, kx, ky;
  };
  const ShownImage exact = StretchedImage(640, 512, 640, 512);
  const ShownImage panel = StretchedImage(644, 516, 640, 512);  // the Spectrum's panel
  const ShownImage twice = StretchedImage(1280, 1024, 640, 512);
  const ShownImage half = StretchedImage(320, 256, 640, 512);
  const ShownImage wide = CentredImage(1000, 600, 640, 512);  // 750 x 600 from x = 125
  const Case cases[] = {
      {exact, 0, 0, -32, -32, -128, -128},
      {exact, 639, 511, 287, 223, 127, 126},
      {exact, 64, 64, 0, 0, -128, -128},
      {exact, 575, 447, 255, 191, 127, 126},
      {exact, 320, 256, 128, 96, 0, 0},
      {panel, 643.9, 515.9, 287, 223, 127, 126},
      {panel, 64.5, 64.5, 0, 0, -128, -128},
      {twice, 1279, 1023, 287, 223, 127, 126},
      {twice, 128, 128, 0, 0, -128, -128},
      {twice, 640, 512, 128, 96, 0, 0},
      {half, 32, 32, 0, 0, -128, -128},
      {half, 319, 255, 287, 223, 127, 126},
      {wide, 125, 0, -32, -32, -128, -128},
      {wide, 125 + 375, 300, 128, 96, 0, 0},
      {wide, 874.9, 599.9, 287, 223, 127, 126},
      {wide, 10, 300, -32, 96, -128, 0},  // left of the picture: its edge
      {wide, 990, -5, 287, -32, 127, -128},
  };
  for (const Case& c : cases) {
    mouse.Image1MouseMove(c.wx, c.wy, c.shown);
    EXPECT_EQ(mouse.SpectrumMouseX, c.x) << c.wx << "," << c.wy;
    EXPECT_EQ(mouse.SpectrumMouseY, c.y) << c.wx << "," << c.wy;
    EXPECT_EQ(mouse.KempstonMouseX, c.kx) << c.wx << "," << c.wy;
    EXPECT_EQ(mouse.KempstonMouseY, c.ky) << c.wx << "," << c.wy;
  }
}

TEST_F(ScreenMouseTest, InvertedYAxisAndTheNubrinsOwnPixels) {
  const ShownImage exact;
  // Inverting swaps the ends of the vertical range -128 to 126, so the top of the screen gives 126
  // and the bottom -128.
  model.cbInvertJoypadYAxis = true;
  mouse.Image1MouseMove(64, 64, exact);  // the screen's top
  EXPECT_EQ(mouse.KempstonMouseY, 126);
  mouse.Image1MouseMove(64, 447, exact);
  EXPECT_EQ(mouse.KempstonMouseY, -128);
  // This machine's picture is neither halved nor given a border: at twice the size, 1200 and 900
  // are simply pixel 600 and 450.
  model.combMachineType = kNubrinItem;
  mouse.Image1MouseMove(1200, 900, StretchedImage(1600, 1200, 800, 600));
  EXPECT_EQ(mouse.SpectrumMouseX, 600);
  EXPECT_EQ(mouse.SpectrumMouseY, 450);
}

// Button bits are low while pressed: right clears bit 1 (FDh), left clears bit 0 as well (FCh),
// and each release sets its own bit again without touching the other.
TEST_F(ScreenMouseTest, ButtonsFollowThePressesAndShiftDragSetsTheClip) {
  GifCapture gif(model);
  mouse.Gif = &gif;
  const ShownImage twice = StretchedImage(1280, 1024, 640, 512);
  mouse.Image1MouseDown(MouseButton::Right, false, 10, 10, twice);
  EXPECT_EQ(mouse.KempstonMouseButtons, 0xFD);
  EXPECT_FALSE(mouse.bClipDragging);
  mouse.Image1MouseDown(MouseButton::Left, true, 128, 128, twice);
  EXPECT_EQ(mouse.KempstonMouseButtons, 0xFC);
  EXPECT_TRUE(mouse.bClipDragging);
  mouse.Image1MouseMove(600, 600, twice);
  // The last move before the release decides the far corner: 1150 / 2 = 575, halved to 287, less
  // 32 is 255, and 894 gives 191 in the same way. The clip is then the whole screen without its
  // border.
  mouse.Image1MouseMove(1150, 894, twice);
  mouse.Image1MouseUp(MouseButton::Left);
  mouse.Image1MouseMove(20, 20, twice);  // after the release the clip stays
  EXPECT_EQ(mouse.KempstonMouseButtons, 0xFD);
  mouse.Image1MouseUp(MouseButton::Right);
  EXPECT_EQ(mouse.KempstonMouseButtons, 0xFF);
  EXPECT_EQ(gif.jceGIF_Left, 0);
  EXPECT_EQ(gif.jceGIF_Top, 0);
  EXPECT_EQ(gif.jceGIF_Right, 255);
  EXPECT_EQ(gif.jceGIF_Bottom, 191);
}

// The magnifier position stays at 0 until a double click turns following on; then 100 / 2 - 32
// gives 18. The second double click freezes it there, so the last move neither changes it nor asks
// for a redraw.
TEST_F(ScreenMouseTest, DoubleClickTogglesTheMagnifierFollowingTheMouse) {
  int redraws = 0;
  mouse.ZoomMoved = [&] { ++redraws; };
  const ShownImage exact;
  mouse.Image1MouseMove(100, 100, exact);
  EXPECT_EQ(mouse.SpectrumMouseZoomX, 0);
  mouse.Image1DblClick();
  mouse.Image1MouseMove(100, 100, exact);
  EXPECT_EQ(mouse.SpectrumMouseZoomX, 18);
  EXPECT_EQ(mouse.SpectrumMouseZoomY, 18);
  mouse.Image1DblClick();
  mouse.Image1MouseMove(300, 300, exact);
  EXPECT_EQ(mouse.SpectrumMouseZoomX, 18);
  EXPECT_EQ(redraws, 1);
}

TEST_F(ScreenMouseTest, ReadOutsOfTheScreenAndNirvanaAddresses) {
  struct Case {
    int32_t zx, zy;
    double rows;
    const char* base;
    const char *pixel, *attr, *line, *nirvana;
  };
  const Case cases[] = {
      {0, 0, 23, "DD77", "PIXEL: $4000:7", "ATTR:  $5800 ", "NIRVANA LINE ...",
       "NIRVANA ATTR $...."},
      {255, 191, 23, "DD77", "PIXEL: $57FF:0", "ATTR:  $5AFF ", "NIRVANA LINE 198",
       "NIRVANA ATTR $FAEB"},
      {0, 8, 23, "DD77", "PIXEL: $4020:7", "ATTR:  $5820 ", "NIRVANA LINE 16",
       "NIRVANA ATTR $DD90"},
      {64, 11, 23, "DD77", "PIXEL: $4328:7", "ATTR:  $5828 ", "NIRVANA LINE 18",
       "NIRVANA ATTR $DDD2"},
      {64, 11, 23, "nonsense", "PIXEL: $4328:7", "ATTR:  $5828 ", "NIRVANA LINE 18",
       "NIRVANA ATTR $DDD2"},
      {64, 11, 23, "8000", "PIXEL: $4328:7", "ATTR:  $5828 ", "NIRVANA LINE 18",
       "NIRVANA ATTR $805B"},
      {0, 15, 1, "DD77", "PIXEL: $4720:7", "ATTR:  $5820 ", "NIRVANA LINE 22",
       "NIRVANA ATTR $DE86"},
      {0, 16, 1, "DD77", "PIXEL: $4040:7", "ATTR:  $5840 ", "NIRVANA LINE ...",
       "NIRVANA ATTR $...."},
      {-1, 100, 23, "DD77", "PIXEL: $0000:0", "ATTR:  $0000 ", "NIRVANA LINE ...",
       "NIRVANA ATTR $...."},
  };
  const PixelBuffer picture(640, 512);
  for (const Case& c : cases) {
    model.jceNIRVANAROWS = c.rows;
    model.eNIRVANABASE = c.base;
    const MagnifierView v = DrawTheSpectrumMouseZoom(picture, c.zx, c.zy, model);
    SCOPED_TRACE(std::to_string(c.zx) + "," + std::to_string(c.zy));
    EXPECT_EQ(v.lScreenX, "X: " + std::to_string(c.zx) + "   ");
    EXPECT_EQ(v.lScreenY, "Y: " + std::to_string(c.zy) + "   ");
    EXPECT_EQ(v.lScreenAddr, c.pixel);
    EXPECT_EQ(v.lScreenAttrAddr, c.attr);
    EXPECT_EQ(v.lScreenNIVANA_Line, c.line);
    EXPECT_EQ(v.lScreenNIVANA_Attr, c.nirvana);
  }
}

TEST_F(ScreenMouseTest, MagnifierShowsFivePixelsNineTimesOverWithItsGrid) {
  // Every Spectrum pixel of the picture has a colour of its own.
  PixelBuffer picture(640, 512);
  // The colour holds the halved x above bit 12 and the halved y below it, so a magnified pixel
  // tells which screen pixel it came from.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 640; ++x)
      picture.setPixel(x, y, static_cast<uint32_t>(((x / 2) << 12) | (y / 2)));
  // Adds the border back, since the picture starts 32 pixels left of and above the screen's
  // origin.
  auto spectrumPixel = [](int zx, int zy) {
    return static_cast<uint32_t>(((zx + 32) << 12) | (zy + 32));
  };
  const MagnifierView v = DrawTheSpectrumMouseZoom(picture, 100, 50, model);
  ASSERT_EQ(v.Mag.width, 46);
  ASSERT_EQ(v.Mag.height, 46);
  // Five cells of nine pixels and a closing grid line make 46. The centre cell spans 18 to 26, so
  // (20, 20) is the pointed pixel; 12 falls in the cell before it, and 40 in the last, two pixels
  // to the right.
  EXPECT_EQ(v.Mag.pixel(20, 20), spectrumPixel(100, 50));
  EXPECT_EQ(v.Mag.pixel(12, 12), spectrumPixel(99, 49));
  EXPECT_EQ(v.Mag.pixel(40, 3), spectrumPixel(102, 48));
  EXPECT_EQ(v.Mag.pixel(22, 5), 0xFFFFFFu);  // the white cross
  EXPECT_EQ(v.Mag.pixel(9, 5), 0u);          // the grid
  EXPECT_EQ(v.Mag.pixel(45, 10), 0u);        // beyond the stretched area

  PixelBuffer nubrin(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) nubrin.setPixel(x, y, static_cast<uint32_t>((x << 12) | y));
  // The pointer is at the bottom left corner, so cells 0 and 1 across lie outside the picture and
  // come out black. Position (30, 12) is cell 3 across and 1 down, which is pixel (1, 598).
  const MagnifierView n = DrawTheNubrinMouseZoom(nubrin, 0, 599);
  EXPECT_EQ(n.Mag.pixel(20, 20), 599u);
  EXPECT_EQ(n.Mag.pixel(3, 3), 0u);  // beyond the screen's corner
  EXPECT_EQ(n.Mag.pixel(30, 12), static_cast<uint32_t>((1 << 12) | 598));
  EXPECT_EQ(n.lScreenAddr, "");
  EXPECT_EQ(n.lScreenNIVANA_Line, std::string(18, ' '));
}

}  // namespace
}  // namespace tarn
