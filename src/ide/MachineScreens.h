#pragma once
// The screens of the machines outside the Spectrum family as the emulation
// page shows them: each renderer's finished picture becomes the screen
// image's picture, goes to the GIF recording, and the magnifier is redrawn
// over it. The Spectrum renderers hand their pictures in here too, so the
// magnifier and the screen mouse always look at what is shown. The screen
// widget listens to PictureChanged and MagnifierChanged and only draws.
#include <functional>

#include "emulation/core/NascomScreen.h"
#include "emulation/core/PixelBuffer.h"
#include "emulation/homebrew/MorvoScreen.h"
#include "ide/ScreenMouse.h"

namespace tarn {

class GifCapture;
class MemoryImage;
struct WindowModel;

class MachineScreens {
 public:
  MachineScreens(const WindowModel& model, GifCapture& gif, ScreenMouse& mouse);

  // The renderers' end-of-slice and end-of-frame calls.
  void NASCOM_UpdateScreen(const MemoryImage& memory);
  void Morvo_UpdateScreen(const MemoryImage& memory);
  // Nothing while the Nubrin has no screen yet.
  void UpdateEmulatorScreen_Nubrin(const PixelBuffer* NubrinScreen, bool bNewFrame);
  // A Spectrum picture drawn by its renderers (their frame hand-off goes to
  // the GIF recording on its own).
  void SpectrumPicture(const PixelBuffer& bitmap);

  void DrawTheSpectrumMouseZoom();
  void DrawTheNubrinMouseZoom();
  // The magnifier of the machine selected: the screen mouse calls it when
  // its point moves.
  void DrawMouseZoom();

  // What the screen image shows; null before the first picture.
  const PixelBuffer* picture() const { return picture_; }
  const MagnifierView& magnifier() const { return magnifier_; }

  std::function<void(const PixelBuffer&)> PictureChanged;
  std::function<void(const MagnifierView&)> MagnifierChanged;

  NascomScreen Nascom;
  MorvoScreen Morvo;

 private:
  void show(const PixelBuffer& bitmap);

  const WindowModel& model_;
  GifCapture& gif_;
  ScreenMouse& mouse_;
  const PixelBuffer* picture_ = nullptr;
  bool bCharSetLoaded_ = false;
  MagnifierView magnifier_;
};

}  // namespace tarn
