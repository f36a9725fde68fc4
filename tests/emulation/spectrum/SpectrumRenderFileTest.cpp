// The Spectrum's screen written to files: the PNG read back through the
// platform's image reader holds the live view pixel for pixel, the .scr the
// 6,912 screen bytes; bad names and unwritable places fail with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/spectrum/SpectrumModel.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "emulation/spectrum/SpectrumScreen.h"
#include "memory/Z80Registers.h"
#include "output/ScrFiles.h"
#include "output/WriterTestSupport.h"
#include "platform/Picture.h"

namespace tarn {
namespace {

class SpectrumScreenFile : public WriterFixture {
 protected:
  SpectrumScreenFile() { select(0); }
  void select(int listIndex) {
    window.model().combMachineType = listIndex;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(listIndex));
  }
  // A frame captured of the image as it stands.
  std::unique_ptr<SpectrumModel> capturedModel() {
    auto m = std::make_unique<SpectrumModel>(sharedImage(), regs, window, counters);
    m->Spectrum_BuildTiming();
    m->Capture.frameEnd();
    return m;
  }
  // The picture in path as 0x00RRGGBB pixels.
  std::vector<uint32_t> readPng(const std::string& name) {
    const auto p = platform::loadPicture(path(name));
    if (!p) return {};
    EXPECT_EQ(p->Width, kSpectrumBitmapWidth);
    EXPECT_EQ(p->Height, kSpectrumBitmapHeight);
    EXPECT_FALSE(p->Indexed);
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i + 2 < p->Pixels.size(); i += 3)
      out.push_back(static_cast<uint32_t>(p->Pixels[i]) << 16 |
                    static_cast<uint32_t>(p->Pixels[i + 1]) << 8 | p->Pixels[i + 2]);
    return out;
  }

  Z80Registers regs;
  EmulatorCounters counters;
};

TEST_F(SpectrumScreenFile, APngHoldsTheWholeLiveViewPixelForPixel) {
  plant(0x4000, kScreenFileSize, pattern);
  plant(0x4000, {0x80});
  plant(0x5800, {0x4A});
  SpectrumSharedState shared;
  shared.SpectrumBorderColour = 3;
  OutputContext ctx(*assembly);
  ctx.spectrum = &shared;
  std::string error;
  ASSERT_TRUE(writeSpectrumStillScreen(ctx, path("sub/still.png"), error)) << error;

  auto model = capturedModel();
  model->Shared.SpectrumBorderColour = 3;
  model->Capture.frameEnd();
  SpectrumScreenRenderer renderer;
  renderer.UpdateEmulatorScreen_SpectrumNormal(model->Capture.BorderBuffer,
                                               model->Capture.ScreenFetchBuffer, 0, false);
  const std::vector<uint32_t> png = readPng("sub/still.png");
  ASSERT_EQ(png.size(), renderer.bitmap().pixels.size());
  EXPECT_TRUE(png == renderer.bitmap().pixels);
  EXPECT_EQ(png[0], 0xCC00CCu);  // the border in dim magenta
  // The first screen byte: one pixel of BRIGHT red ink, then blue paper.
  EXPECT_EQ(png[64 * 640 + 64], 0xFF0000u);
  EXPECT_EQ(png[65 * 640 + 65], 0xFF0000u);
  EXPECT_EQ(png[64 * 640 + 66], 0x0000FFu);
}

TEST_F(SpectrumScreenFile, TheRunsFileShowsItsCaptureTheScrTheMemory) {
  select(1);
  plant(0x4000, kScreenFileSize, [](uint32_t) { return 0; });
  auto model = capturedModel();
  // A ULA+ item with its palette mode on draws in the palette.
  model->Ports.Ula.UlaPlusMode = 1;
  model->Ports.Ula.UlaPlusPalette[8 + 7] = 0x102030;  // the border, colour 7
  model->Ports.Ula.UlaPlusPalette[8] = 0x405060;      // paper 0 of palette 0
  // Memory changed after the frame: the .scr has it, the picture not.
  const auto screen = plant(0x4000, kScreenFileSize, pattern);
  OutputContext ctx(*assembly);
  std::string error;
  ASSERT_TRUE(writeSpectrumScreen(ctx, *model, 0, path("run.png"), error)) << error;
  ASSERT_TRUE(writeSpectrumScreen(ctx, *model, 0, path("RUN.SCR"), error)) << error;
  const std::vector<uint32_t> png = readPng("run.png");
  ASSERT_EQ(png.size(), 640u * 512u);
  EXPECT_EQ(png[0], 0x102030u);
  EXPECT_EQ(png[64 * 640 + 64], 0x405060u);
  EXPECT_EQ(png[447 * 640 + 575], 0x405060u);
  EXPECT_EQ(fileBytes("RUN.SCR"), screen);
}

TEST_F(SpectrumScreenFile, BadNamesAndUnwritablePlacesFailWithAReason) {
  OutputContext ctx(*assembly);
  std::string error;
  EXPECT_EQ(ScreenFileKindOf("a.Png"), ScreenFileKind::Png);
  EXPECT_EQ(ScreenFileKindOf("a.sCr"), ScreenFileKind::Scr);
  EXPECT_EQ(ScreenFileKindOf("png"), ScreenFileKind::None);
  EXPECT_FALSE(writeSpectrumStillScreen(ctx, path("screen.gif"), error));
  EXPECT_NE(error.find("screen.gif"), std::string::npos) << error;

  // A file stands where the folder would be.
  ASSERT_TRUE(platform::writeWholeFile(path("block"), std::string_view("x")));
  error.clear();
  EXPECT_FALSE(writeSpectrumStillScreen(ctx, path("block/screen.png"), error));
  EXPECT_NE(error.find("block"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(writeSpectrumStillScreen(ctx, path("block/screen.scr"), error));
  EXPECT_NE(error.find("screen.scr"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarn
