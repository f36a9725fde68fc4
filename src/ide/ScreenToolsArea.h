#pragma once
// The emulation page's screen tools as one area of the main window: the
// GIF recording, the screen mouse and magnifier, the screens of the
// machines outside the Spectrum family, the screen optimiser and the tape
// menu, with the widgets that show them: the "&Tape" menu and the "Spectrum
// Options" side page (screen position, GIF options, tape testing options,
// "Optimise").
#include <QPointer>
#include <functional>
#include <memory>

#include "ide/GifCapture.h"
#include "ide/MachineScreens.h"
#include "ide/ScreenMouse.h"
#include "ide/TapeMenu.h"

class QMenu;
class QWidget;

namespace tarn {

class GifCaptureBox;
class MachineSet;
class MagnifierBox;
class MemoryImage;
class SpectrumPorts;
class SpectrumScreenRenderer;
class TapeMenuQt;
class TapeSupport;
class WindowServices;

class ScreenToolsArea {
 public:
  ScreenToolsArea(WindowServices& window, MemoryImage& memory, TapeSupport& tape, QWidget* parent);
  ~ScreenToolsArea();

  // The Spectrum renderer's frames go to the recording and its pictures to
  // the magnifier; the Kempston values to the machine's ports.
  void connectSpectrum(SpectrumScreenRenderer& renderer, SpectrumPorts* ports);
  // A Spectrum picture was drawn (the window's screen redraw).
  void spectrumDrawn(const PixelBuffer& bitmap) { screens.SpectrumPicture(bitmap); }

  // connectSpectrum for the set's Spectrum, and the Morvo's and the
  // Nubrin's redraws; the NASCOM's comes through the window's
  // NASCOM_UpdateScreen.
  void connectMachines(MachineSet& machines, SpectrumScreenRenderer& renderer);
  void NASCOM_UpdateScreen() { screens.NASCOM_UpdateScreen(memory_); }
  void UpdateEmulatorScreen_Nubrin(bool bNewFrame);

  // "Optimise": the screen in memory rewritten, then its view redrawn from
  // memory (by the connected renderer, else by the window).
  void btnOptimiseClick();
  // "Save Screen": the window saves the memory image's screen.
  std::function<void()> SaveScreen;

  QMenu* tapeMenu() const;
  QWidget* spectrumOptionsPage() const { return page_; }

  GifCapture gif;
  ScreenMouse mouse;
  MachineScreens screens;
  TapeMenu tape;
  // The page's widgets; they go with their parent, and the area then stops
  // showing anything in them.
  QPointer<MagnifierBox> magnifierBox;
  QPointer<GifCaptureBox> gifBox;

 private:
  WindowServices& window_;
  MemoryImage& memory_;
  MachineSet* machines_ = nullptr;
  SpectrumScreenRenderer* renderer_ = nullptr;
  uint32_t frameCount() const;
  std::unique_ptr<TapeMenuQt> tapeQt_;
  QWidget* page_ = nullptr;
};

}  // namespace tarn
