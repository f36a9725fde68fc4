/*
 * Writes a Spectrum screen to a file, with the ending of the name choosing between a rendered
 * picture and the raw screen bytes. For a machine that has not run, a temporary model captures one
 * frame from the same memory image and then takes the same path as a running one. Failures come
 * back as false with a message in error.
 */
#include "emulation/spectrum/SpectrumScreen.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "emulation/spectrum/SpectrumModel.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "memory/Z80Registers.h"
#include "output/ScrFiles.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "platform/Picture.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

bool endsWith(const std::string& name, const char* suffix) {
  const std::string s = suffix;
  // Without this test the start position below would lie before the beginning of a shorter name.
  if (name.size() < s.size()) return false;
  return std::equal(s.begin(), s.end(), name.end() - static_cast<std::ptrdiff_t>(s.size()),
                    [](char a, char b) {
                      // tolower is undefined for negative values, which a plain char can hold for
                      // non-ASCII bytes.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// A picture goes where a screen file would: missing folders are made.
bool writePicture(const PixelBuffer& bitmap, const std::string& FileName, std::string& error) {
  // A bare name such as "a.png" has an empty parent, and there is no folder to make.
  const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  if (!folder.empty() && !platform::createFolders(folder.string())) {
    error = "cannot create the folder \"" + folder.string() + "\"";
    return false;
  }
  std::string reason;
  if (!platform::savePicture(FileName, bitmap.width, bitmap.height, bitmap.pixels, reason)) {
    error = "cannot write the picture \"" + FileName + "\": " + reason;
    return false;
  }
  return true;
}

}  // namespace

ScreenFileKind ScreenFileKindOf(const std::string& FileName) {
  if (endsWith(FileName, ".png")) return ScreenFileKind::Png;
  if (endsWith(FileName, ".scr")) return ScreenFileKind::Scr;
  return ScreenFileKind::None;
}

bool writeSpectrumScreen(OutputContext& ctx, const SpectrumModel& model, uint32_t FrameCount,
                         const std::string& FileName, std::string& error) {
  switch (ScreenFileKindOf(FileName)) {
    case ScreenFileKind::Png: {
      // A renderer of its own leaves the window's picture alone. It has no sprite layer or
      // hand-off set, so the file shows the ULA picture by itself.
      SpectrumScreenRenderer renderer;
      renderer.UpdateEmulatorScreen(model, ctx.window.model().combMachineType, FrameCount, false);
      return writePicture(renderer.bitmap(), FileName, error);
    }
    case ScreenFileKind::Scr:
      // The output log names the file that failed.
      if (SaveScreenFile(ctx, FileName)) return true;
      error = "cannot write the screen file \"" + FileName + "\"";
      return false;
    case ScreenFileKind::None:
      // Leaves the switch for the message about the ending below.
      break;
  }
  error = "a screen file ends in .png or .scr, not \"" + FileName + "\"";
  return false;
}

bool writeSpectrumStillScreen(OutputContext& ctx, const std::string& FileName, std::string& error) {
  // A model of its own over the image: one whole frame captured with no
  // change during it.
  Z80Registers registers;
  EmulatorCounters counters;
  SpectrumModel still(ctx.memory, registers, ctx.window, counters);
  // Without a Spectrum state the new model keeps its own defaults.
  if (ctx.spectrum) still.Shared = *ctx.spectrum;
  still.Spectrum_BuildTiming();
  // Fills the capture buffers that the picture is drawn from, so it must come before the write.
  still.Capture.frameEnd();
  // Frame count 0 falls in the first half of the FLASH cycle, so ink and paper are not swapped.
  return writeSpectrumScreen(ctx, still, 0, FileName, error);
}

}  // namespace tarn
