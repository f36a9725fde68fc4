/*
 * Draws the Next's screen by handing the sprite layer and palette to the Spectrum renderer, which
 * then renders the picture from the machine's model. writeNextPicture takes the same path with a
 * renderer of its own and saves the resulting bitmap to a file.
 */
#include "emulation/next/NextScreen.h"

#include <filesystem>

#include "emulation/next/NextComputer.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "platform/Files.h"
#include "platform/Picture.h"

namespace tarn {

// Sprite rows are handed to the renderer without conversion, so both sides must agree on row size,
// line count and the transparent value; a mismatch stops the build.
static_assert(kSpriteBufferRowBytes == kNextOverlayRowBytes);
static_assert(kSpriteDisplayLines == kSpectrumPictureLines);
static_assert(kNextTransparent == kNextOverlayTransparent);

void Next_AttachSpriteLayer(SpectrumScreenRenderer& renderer, const NextComputer& next) {
  const NextVideo& video = next.Ports.Video;
  renderer.NextOverlay = {video.spriteRows(), kNextOverlayBytes};
  renderer.NextOverlayColours = video.NextPalette;
}

void Next_DrawScreen(SpectrumScreenRenderer& renderer, const NextComputer& next, int listIndex,
                     uint32_t FrameCount) {
  // The overlay has to be attached before the update that draws the picture.
  Next_AttachSpriteLayer(renderer, next);
  renderer.UpdateEmulatorScreen(next.Model, listIndex, FrameCount, false);
}

bool writeNextPicture(const NextComputer& next, int listIndex, uint32_t FrameCount,
                      const std::string& FileName, std::string& error) {
  SpectrumScreenRenderer renderer;
  Next_DrawScreen(renderer, next, listIndex, FrameCount);
  const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  // A bare file name has an empty parent path and needs no folder.
  if (!folder.empty() && !platform::createFolders(folder.string())) {
    error = "cannot create the folder \"" + folder.string() + "\"";
    return false;
  }
  const PixelBuffer& bitmap = renderer.bitmap();
  std::string reason;
  if (!platform::savePicture(FileName, bitmap.width, bitmap.height, bitmap.pixels, reason)) {
    error = "cannot write the picture \"" + FileName + "\": " + reason;
    return false;
  }
  return true;
}

}  // namespace tarn
