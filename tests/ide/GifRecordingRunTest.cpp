// A 48K program running under the driver, recorded frame by frame as the
// window records it, and read back by an independent GIF reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "common/TempFolder.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "ide/GifCapture.h"
#include "ide/MachineScreens.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// A recording window that passes screen updates to a function set later, so the machine can be
// built and reset before there is a renderer. With no function set, an update does nothing.
struct DrawingWindow : RecordingWindow {
  std::function<void(bool)> Screen;
  void UpdateEmulatorScreen(bool bFlag) override {
    if (Screen) Screen(bFlag);
  }
};

std::string gifInfo(const std::string& path) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("gifsicle --info '" + path + "' 2>&1").c_str(), "r"), pclose);
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe.get())) out += buf;
  return out;
}

TEST(GifRecordingRun, ARunning48KProgramIsRecordedFrameByFrame) {
  if (std::system("gifsicle --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gifsicle is not installed";
  TempFolder temp("tarn-gifrun");
  auto memory = std::make_unique<MemoryImage>();
  DrawingWindow window;
  Z80Registers regs;
  Emulator emu(*memory, regs, window);
  SpectrumComputer machine(*memory, regs, window, emu.State.Counters, emu.Breakpoints);
  window.setStopHandler([&] { regs.Z80_ClearRunning(); });
  // Machine and driver need each other: the machine calls back to select hardware and the driver
  // holds a pointer to the machine. Both links are made before the cold reset.
  machine.SelectHardware = [&] { emu.SelectHardware(); };
  emu.Spectrum = &machine;
  window.model().combMachineType = 0;
  memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(0));
  emu.Emulator_ColdReset();

  GifCapture gif(window.model());
  ScreenMouse mouse(window.model());
  MachineScreens screens(window.model(), gif, mouse);
  SpectrumScreenRenderer renderer;
  renderer.FrameHandOff = [&](const PixelBuffer& b) { gif.SpectrumFrame(b); };
  // A screen update from the running machine arrives here; the renderer draws it and passes
  // finished frames through FrameHandOff to the recorder, and the bitmap then goes to the
  // on-screen picture.
  window.Screen = [&](bool bNewFrame) {
    renderer.UpdateEmulatorScreen(machine.Model, window.model().combMachineType,
                                  emu.State.Counters.FrameCount, bNewFrame);
    screens.SpectrumPicture(renderer.bitmap());
  };

  // DI; loop: INC A; OUT (FEh),A; JR loop - the border stripes move.
  const uint8_t program[] = {0xF3, 0x3C, 0xD3, 0xFE, 0x18, 0xFB};
  for (uint16_t i = 0; i < sizeof program; ++i)
    memory->MemCells[machine.Core.Core_MapAddress(0x8000 + i)].Value = program[i];
  // Execution starts at the first program byte, which the loop above placed through the machine's
  // address mapping, since MemCells is not indexed by Z80 address.
  regs.PC = 0x8000;

  window.model().eGIF_Path = temp.path("run.gif");
  window.model().jceGIFFrameInterleave = 3;
  window.model().jceGIFDelay = 2;
  gif.btnNoBorderGIFClick();
  gif.jceGIF_Scale = 2;
  gif.btnStartGIFClick();
  // A 48K frame lasts 224 * 312 = 69888 T-states, so ten slices must produce ten frames. The
  // running flag is set before each slice, so none depends on how the last one ended.
  for (int slice = 0; slice < 10; ++slice) {
    regs.Z80_SetRunning();
    machine.Spectrum_Execute(69888, 0, false);
  }
  ASSERT_EQ(gif.GIF_Frame, 10);
  ASSERT_TRUE(gif.btnStopGIFClick()) << gif.lastError();
  const std::string info = gifInfo(window.model().eGIF_Path);
  EXPECT_NE(info.find("4 images"), std::string::npos) << info;  // frames 0, 3, 6, 9
  EXPECT_NE(info.find("logical screen 512x384"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.02s"), std::string::npos) << info;
  ASSERT_NE(screens.picture(), nullptr);
}

}  // namespace
}  // namespace tarn
