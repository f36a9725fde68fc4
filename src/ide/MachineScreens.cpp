/*
 * Takes each finished picture, makes it the current one and redraws the magnifier from it. The
 * update calls end in that order, show before the zoom, because the zoom reads the picture that
 * show has just stored. Only a pointer is kept, so a bitmap must stay alive until another replaces
 * it: the screen mouse can ask for a redraw between frames through DrawMouseZoom.
 */
#include "ide/MachineScreens.h"

#include "ide/GifCapture.h"
#include "memory/Machine.h"
#include "window/WindowModel.h"

namespace tarn {

MachineScreens::MachineScreens(const WindowModel& model, GifCapture& gif, ScreenMouse& mouse)
    : model_(model), gif_(gif), mouse_(mouse) {
  // NASCOM and Morvo frames reach the recording through these hooks; the Nubrin's is handed over
  // by its own update call.
  Nascom.FrameHandOff = [this](const PixelBuffer& b) { gif_.WholeFrame(b); };
  Morvo.FrameHandOff = [this](const PixelBuffer& b) { gif_.WholeFrame(b); };
}

void MachineScreens::show(const PixelBuffer& bitmap) {
  // Stored before the hook runs, so a listener that calls picture() gets the new one.
  picture_ = &bitmap;
  if (PictureChanged) PictureChanged(bitmap);
}

void MachineScreens::NASCOM_UpdateScreen(const MemoryImage& memory) {
  // The character generator is read when first needed, once the settings
  // have named the ROM folder.
  if (!bCharSetLoaded_) {
    Nascom.LoadCharSet(model_);
    bCharSetLoaded_ = true;
  }
  Nascom.NASCOM_UpdateScreen(memory, IsModelNascomChess(model_));
  show(Nascom.bitmap());
  DrawTheSpectrumMouseZoom();
}

void MachineScreens::Morvo_UpdateScreen(const MemoryImage& memory) {
  Morvo.Morvo_UpdateScreen(memory);
  show(Morvo.bitmap());
  DrawTheSpectrumMouseZoom();
}

void MachineScreens::UpdateEmulatorScreen_Nubrin(const PixelBuffer* NubrinScreen, bool bNewFrame) {
  if (!NubrinScreen) return;
  show(*NubrinScreen);
  gif_.NubrinFrame(*NubrinScreen, bNewFrame);
  DrawTheNubrinMouseZoom();
}

void MachineScreens::SpectrumPicture(const PixelBuffer& bitmap) {
  show(bitmap);
  DrawTheSpectrumMouseZoom();
}

void MachineScreens::DrawTheSpectrumMouseZoom() {
  // Before the first picture there is nothing to enlarge, and MagnifierChanged stays silent.
  if (!picture_) return;
  // The tarn:: prefix selects the free function; the bare name would find this method instead.
  magnifier_ = tarn::DrawTheSpectrumMouseZoom(*picture_, mouse_.SpectrumMouseZoomX,
                                              mouse_.SpectrumMouseZoomY, model_);
  if (MagnifierChanged) MagnifierChanged(magnifier_);
}

void MachineScreens::DrawTheNubrinMouseZoom() {
  if (!picture_) return;
  magnifier_ =
      tarn::DrawTheNubrinMouseZoom(*picture_, mouse_.SpectrumMouseZoomX, mouse_.SpectrumMouseZoomY);
  if (MagnifierChanged) MagnifierChanged(magnifier_);
}

void MachineScreens::DrawMouseZoom() {
  if (IsModelNubrin(model_))
    DrawTheNubrinMouseZoom();
  else
    DrawTheSpectrumMouseZoom();
}

}  // namespace tarn
