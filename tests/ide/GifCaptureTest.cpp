/*
 * Exercises GIF recording: which frames are kept, how they are clipped and scaled, and what the
 * buttons do to that state. The fixture joins a window model, which holds the output path,
 * interleave and delay, to a capture object, which holds the clip and scale. A recording goes from
 * start, through the frames handed in, to stop, which writes the file. Checks on the finished file
 * read it back with the external gifsicle tool and are skipped when it is not installed; the other
 * tests look at the capture's own counters and flags.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "common/TempFolder.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "ide/GifCapture.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

constexpr int kNubrinItem = 13;

// gifsicle's description of a file, empty when the tool is missing.
std::string gifInfo(const std::string& path) {
  std::string out;
  // Error output is folded into the text, so a failed read shows up in the assertion messages. The
  // pointer's deleter is pclose, which reaps the child process on return.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("gifsicle --info '" + path + "' 2>&1").c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe.get())) out += buf;
  return out;
}

bool haveGifsicle() {
  return std::system("gifsicle --version >/dev/null 2>&1") == 0;
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A Spectrum picture whose every frame differs, so no encoder folds two.
PixelBuffer spectrumPicture(int k) {
  PixelBuffer p(kSpectrumBitmapWidth, kSpectrumBitmapHeight, 0x0000CC);
  // The paper is 512 by 384 pixels starting at (64, 64), drawn in 16-pixel squares; adding k swaps
  // black and white from one frame to the next.
  for (int y = 64; y < 448; ++y)
    for (int x = 64; x < 576; ++x) p.setPixel(x, y, ((x / 16 + y / 16 + k) & 1) ? 0xFFFFFF : 0);
  return p;
}

// The capture is built from the model, so the model has to be declared before it.
struct GifCaptureTest : ::testing::Test {
  TempFolder temp{"tarn-gif"};
  WindowModel model;
  GifCapture gif{model};
  GifCaptureTest() { model.eGIF_Path = temp.path("clip.gif"); }
};

TEST_F(GifCaptureTest, RecordingReadsBackWithItsFramesLoopDelayAndPresetSize) {
  if (!haveGifsicle()) GTEST_SKIP() << "gifsicle is not installed";
  struct Case {
    const char* preset;
    double scale, interleave, delay;
    int frames, expectedImages;
    const char* screen;
  };
  // Frame 0 is kept and then every interleave-th one: 7 frames at 2 keep 0, 2, 4 and 6, while 7 at
  // 3 keep 0, 3 and 6. Scale 2 is the bitmap's own size and scale 1 is half of it, so the
  // 512-pixel paper comes out 256 wide.
  const Case cases[] = {
      {"none", 2, 2, 4, 7, 4, "512x384"},  // "No Borders" keeps the whole paper
      {"none", 1, 1, 10, 3, 3, "256x192"}, {"thin", 1, 3, 7, 7, 3, "288x224"},
      {"full", 2, 2, 4, 5, 3, "640x512"},  // the whole bitmap as it is
      {"full", 1, 1, 2, 2, 2, "320x256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " scale " + std::to_string(c.scale));
    std::string preset = c.preset;
    if (preset == "none") gif.btnNoBorderGIFClick();
    if (preset == "thin") gif.btnPartialBorderGIFClick();
    if (preset == "full") gif.btnFullScreenGIFClick();
    gif.jceGIF_Scale = c.scale;
    model.jceGIFFrameInterleave = c.interleave;
    model.jceGIFDelay = c.delay;
    gif.btnStartGIFClick();
    // The full preset covers the whole bitmap, so there is nothing to cut away.
    EXPECT_EQ(gif.bClippingGIF, preset != "full");
    for (int k = 0; k < c.frames; ++k) gif.SpectrumFrame(spectrumPicture(k));
    ASSERT_TRUE(gif.btnStopGIFClick()) << gif.lastError();
    const std::string info = gifInfo(model.eGIF_Path);
    EXPECT_NE(info.find(std::to_string(c.expectedImages) + " images"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen " + std::string(c.screen)), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    char delay[32];
    // The delay is in hundredths of a second, so 4 must read back as 0.04s, once for each image.
    std::snprintf(delay, sizeof delay, "delay %.2fs", c.delay / 100);
    EXPECT_EQ(countOf(info, delay), c.expectedImages) << info;
    EXPECT_EQ(countOf(info, "+ image #"), c.expectedImages) << info;
  }
}

TEST_F(GifCaptureTest, ButtonsPauseAndFrameCount) {
  EXPECT_FALSE(gif.btnPauseGIFEnabled);
  EXPECT_FALSE(gif.btnStopGIFEnabled);
  model.jceGIFFrameInterleave = 2;
  gif.btnStartGIFClick();
  EXPECT_TRUE(gif.btnPauseGIFEnabled && gif.btnStopGIFEnabled && gif.bCreatingGIF);
  const PixelBuffer picture = spectrumPicture(0);
  for (int k = 0; k < 3; ++k) gif.SpectrumFrame(picture);
  gif.SpectrumFrame(picture, false);  // a redraw between frame ends is no frame
  EXPECT_EQ(gif.GIF_Frame, 3);
  EXPECT_EQ(gif.GIF().frameCount(), 2u);  // frames 0 and 2
  gif.btnPauseGIFClick();
  EXPECT_EQ(gif.btnPauseGIFCaption, "Unpause GIF");
  for (int k = 0; k < 10; ++k) gif.SpectrumFrame(picture);
  EXPECT_EQ(gif.GIF_Frame, 3);
  gif.btnPauseGIFClick();
  EXPECT_EQ(gif.btnPauseGIFCaption, "Pause GIF");
  // This frame has number 3, which is no multiple of the interleave 2, so the frame counter moves
  // on but the stored count stays at 2.
  gif.SpectrumFrame(picture);
  EXPECT_EQ(gif.GIF_Frame, 4);
  EXPECT_EQ(gif.GIF().frameCount(), 2u);
  EXPECT_TRUE(gif.btnStopGIFClick());
  EXPECT_FALSE(gif.btnPauseGIFEnabled || gif.btnStopGIFEnabled || gif.bCreatingGIF);
  // A successful stop also drops the stored frames.
  EXPECT_EQ(gif.GIF().frameCount(), 0u);
}

TEST_F(GifCaptureTest, StartDuringARecordingWritesItFirst) {
  gif.btnStartGIFClick();
  gif.SpectrumFrame(spectrumPicture(0));
  // A second start first saves the running recording, then begins an empty one with its frame
  // number back at 0.
  gif.btnStartGIFClick();
  EXPECT_TRUE(std::ifstream(model.eGIF_Path).good());
  EXPECT_TRUE(gif.bCreatingGIF);
  EXPECT_EQ(gif.GIF_Frame, 0);
  EXPECT_EQ(gif.GIF().frameCount(), 0u);
}

TEST_F(GifCaptureTest, AnUnwritableFileSaysSoAndKeepsTheFrames) {
  // The second pass starts with the frame kept from the first failure; the count is 1 again and
  // not 2, so start has discarded it.
  for (const std::string& path : {std::string(), temp.path("no/such/folder/x.gif")}) {
    model.eGIF_Path = path;
    gif.btnStartGIFClick();
    gif.SpectrumFrame(spectrumPicture(0));
    EXPECT_FALSE(gif.btnStopGIFClick());
    EXPECT_NE(gif.lastError().find("could not be written"), std::string::npos);
    EXPECT_EQ(gif.GIF().frameCount(), 1u);
    EXPECT_FALSE(gif.btnStopGIFEnabled);
  }
}

TEST_F(GifCaptureTest, NubrinClipIsNormalisedAndScaled) {
  model.combMachineType = kNubrinItem;
  model.jceGIFFrameInterleave = 1;
  PixelBuffer screen(800, 600, 0x123456);
  screen.setPixel(20, 10, 0xFF0000);
  screen.setPixel(99, 49, 0x00FF00);
  for (int scale : {1, 2}) {
    // The corners are given backwards on purpose, and start must order them as 20, 10, 100, 50.
    // Right and bottom lie outside the clip, which makes it 80 by 40 pixels.
    gif.jceGIF_Left = 100, gif.jceGIF_Top = 50, gif.jceGIF_Right = 20, gif.jceGIF_Bottom = 10;
    gif.jceGIF_Scale = scale;
    gif.btnStartGIFClick();
    EXPECT_EQ(gif.clip(), (GifClipRect{20, 10, 100, 50}));
    gif.NubrinFrame(screen, true);
    gif.NubrinFrame(screen, false);
    EXPECT_EQ(gif.GIF_Frame, 1);
    EXPECT_TRUE(gif.bClippingGIF);
  }
  // On this machine the preset spans the full 800 by 600 screen, so the recording that follows
  // needs no clipping.
  gif.btnNoBorderGIFClick();
  EXPECT_EQ(gif.jceGIF_Right, 800);
  EXPECT_EQ(gif.jceGIF_Bottom, 600);
  gif.btnStartGIFClick();
  gif.NubrinFrame(screen, true);
  EXPECT_FALSE(gif.bClippingGIF);
}

TEST_F(GifCaptureTest, NubrinFrameSizesInTheFile) {
  if (!haveGifsicle()) GTEST_SKIP() << "gifsicle is not installed";
  model.combMachineType = kNubrinItem;
  const PixelBuffer screen(800, 600, 0x00FF00);
  for (int scale : {1, 2}) {
    gif.jceGIF_Left = 100, gif.jceGIF_Top = 50, gif.jceGIF_Right = 20, gif.jceGIF_Bottom = 10;
    gif.jceGIF_Scale = scale;
    gif.btnStartGIFClick();
    gif.NubrinFrame(screen, true);
    ASSERT_TRUE(gif.btnStopGIFClick());
    // Here scale 1 is the screen's own size and 2 doubles it, unlike the Spectrum, where 2 is the
    // bitmap's own size.
    const std::string size = scale == 1 ? "80x40" : "160x80";
    EXPECT_NE(gifInfo(model.eGIF_Path).find("logical screen " + size), std::string::npos);
  }
}

TEST_F(GifCaptureTest, NascomAndMorvoPicturesGoInWholeWhateverTheClip) {
  if (!haveGifsicle()) GTEST_SKIP() << "gifsicle is not installed";
  // A clip preset and a scale of 3 are set only to show that WholeFrame ignores both: the file
  // stays 384 by 256.
  gif.btnNoBorderGIFClick();
  gif.jceGIF_Scale = 3;
  model.jceGIFFrameInterleave = 1;
  gif.btnStartGIFClick();
  gif.WholeFrame(PixelBuffer(384, 256, 0xFFFFFF));
  ASSERT_TRUE(gif.btnStopGIFClick());
  EXPECT_NE(gifInfo(model.eGIF_Path).find("logical screen 384x256"), std::string::npos);
}

TEST(SafeTrunc, TruncatesTheMagnitude) {
  EXPECT_EQ(SafeTrunc(2.9999999999), 3);  // within 1e-9 of the next whole number
  EXPECT_EQ(SafeTrunc(2.7), 2);
  // Negative values go toward zero; rounding down would give -3.
  EXPECT_EQ(SafeTrunc(-2.7), -2);
  EXPECT_EQ(SafeTrunc(-32), -32);
}

}  // namespace
}  // namespace tarn
