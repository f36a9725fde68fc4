/*
 * Builds the side page of screen tools and joins its widgets to the objects that do the work. The
 * constructor lays out the page and sets the callbacks: mouse movement redraws the zoom or
 * refreshes the recording box, and a new magnifier view goes to its box. connectSpectrum later
 * adds the frames for the recording and the ports for the mouse.
 */
#include "ide/ScreenToolsArea.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "emulation/spectrum/ScreenOptimiser.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "ide/GifCaptureBox.h"
#include "ide/MagnifierBox.h"
#include "ide/TapeMenuQt.h"
#include "window/WindowServices.h"

namespace tarn {

// Members are built in the order the header declares them, and screens is built from gif and
// mouse, so these two must come first.
ScreenToolsArea::ScreenToolsArea(WindowServices& window, MemoryImage& memory, TapeSupport& tape,
                                 QWidget* parent)
    : gif(window.model()),
      mouse(window.model()),
      screens(window.model(), gif, mouse),
      tape(window.model(), tape),
      window_(window),
      memory_(memory) {
  mouse.Gif = &gif;
  // Inside the constructor plain tape is the TapeSupport parameter, hence this->tape.
  tapeQt_ = std::make_unique<TapeMenuQt>(this->tape, window.model(), parent);
  page_ = new QWidget(parent);
  auto* column = new QVBoxLayout(page_);
  magnifierBox = new MagnifierBox(window.model(), page_);
  gifBox = new GifCaptureBox(gif, window.model(), page_);
  auto* saveScreen = new QGroupBox(
      QStringLiteral("Save Spectrum Screen (useful for obtaining screens for tape loaders)"),
      page_);
  auto* saveRow = new QHBoxLayout(saveScreen);
  auto* save = new QPushButton(QStringLiteral("Save Screen"), saveScreen);
  save->setObjectName("btnSaveScreen");
  auto* optimise = new QPushButton(QStringLiteral("Optimise"), saveScreen);
  saveRow->addWidget(save);
  saveRow->addWidget(optimise);
  saveRow->addStretch(1);
  column->addWidget(magnifierBox);
  column->addWidget(gifBox);
  column->addWidget(saveScreen);
  column->addWidget(tapeQt_->gbTapeOptions);
  column->addStretch(1);
  QObject::connect(optimise, &QPushButton::clicked, page_, [this] { btnOptimiseClick(); });
  QObject::connect(save, &QPushButton::clicked, page_, [this] {
    // Tested at the click, so SaveScreen may be set after construction.
    if (SaveScreen) SaveScreen();
  });

  screens.MagnifierChanged = [this](const MagnifierView& v) {
    // The QPointer turns null once the widget's parent has deleted it.
    if (magnifierBox) magnifierBox->showView(v);
  };
  mouse.ZoomMoved = [this] { screens.DrawMouseZoom(); };
  mouse.ClipMoved = [this] {
    if (gifBox) gifBox->refresh();
  };
}

// Defined here because the unique_ptr needs the complete TapeMenuQt to delete it.
ScreenToolsArea::~ScreenToolsArea() = default;

void ScreenToolsArea::connectSpectrum(SpectrumScreenRenderer& renderer, SpectrumPorts* ports) {
  renderer.FrameHandOff = [this](const PixelBuffer& b) { gif.SpectrumFrame(b); };
  mouse.Ports = ports;
}

void ScreenToolsArea::btnOptimiseClick() {
  OptimiseSpectrumScreen(memory_);
  // connectSpectrum alone leaves renderer_ null; connectMachines sets it.
  if (!renderer_) {
    window_.UpdateSpectrumScreenPrimitive();
    return;
  }
  renderer_->UpdateSpectrumScreenPrimitive(memory_, frameCount());
  screens.SpectrumPicture(renderer_->bitmap());
}

QMenu* ScreenToolsArea::tapeMenu() const {
  return tapeQt_->mnuTapeTop;
}

}  // namespace tarn
