/*
 * Feeds screen updates of several emulated machines through one set of screens and checks what
 * each update passes on. The fixture builds a GIF recorder, a mouse and the screens around one
 * window model, and its two callbacks only count calls. The tests start recording first, send
 * updates, then compare the counts with the recorded frames.
 */
#include "ide/MachineScreens.h"

#include <gtest/gtest.h>

#include <memory>

#include "ide/GifCapture.h"
#include "memory/MemoryImage.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

struct MachineScreensTest : ::testing::Test {
  // Members are built in declaration order: model has to come first, and gif and mouse before
  // screens, which takes all three.
  WindowModel model;
  GifCapture gif{model};
  ScreenMouse mouse{model};
  MachineScreens screens{model, gif, mouse};
  std::unique_ptr<MemoryImage> memory = std::make_unique<MemoryImage>();
  int pictures = 0, magnifiers = 0;
  MachineScreensTest() {
    screens.PictureChanged = [this](const PixelBuffer&) { ++pictures; };
    screens.MagnifierChanged = [this](const MagnifierView&) { ++magnifiers; };
    model.jceGIFFrameInterleave = 1;
  }
};

TEST_F(MachineScreensTest, EveryNascomAndMorvoCallIsShownMagnifiedAndRecordedWhole) {
  gif.btnNoBorderGIFClick();
  gif.btnStartGIFClick();
  screens.NASCOM_UpdateScreen(*memory);
  screens.NASCOM_UpdateScreen(*memory);
  screens.Morvo_UpdateScreen(*memory);
  EXPECT_EQ(pictures, 3);
  EXPECT_EQ(magnifiers, 3);
  EXPECT_EQ(screens.picture(), &screens.Morvo.bitmap());
  EXPECT_EQ(gif.GIF_Frame, 3);
  EXPECT_EQ(gif.GIF().frameCount(), 3u);
}

TEST_F(MachineScreensTest, TheNubrinShowsOnlyOnceItHasAScreenAndRecordsOnlyNewFrames) {
  model.combMachineType = 13;
  gif.btnStartGIFClick();
  // A null picture is ignored even with the new-frame flag set.
  screens.UpdateEmulatorScreen_Nubrin(nullptr, true);
  EXPECT_EQ(pictures, 0);
  EXPECT_EQ(screens.picture(), nullptr);
  const PixelBuffer nubrin(800, 600, 0x112233);
  mouse.SpectrumMouseZoomX = 400;
  mouse.SpectrumMouseZoomY = 300;
  // Both calls show the picture, but only the one passing true adds a GIF frame: two pictures, one
  // frame.
  screens.UpdateEmulatorScreen_Nubrin(&nubrin, false);
  screens.UpdateEmulatorScreen_Nubrin(&nubrin, true);
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(gif.GIF_Frame, 1);
  EXPECT_EQ(screens.magnifier().Mag.pixel(20, 20), 0x112233u);
  EXPECT_EQ(screens.magnifier().lScreenAddr, "");
  mouse.ZoomMoved = [this] { screens.DrawMouseZoom(); };
  mouse.Image1DblClick();
  mouse.Image1MouseMove(10, 10, StretchedImage(800, 600, 800, 600));
  EXPECT_EQ(screens.magnifier().lScreenX, "X: 10   ");
  EXPECT_EQ(screens.magnifier().lScreenAddr, "");
}

}  // namespace
}  // namespace tarn
