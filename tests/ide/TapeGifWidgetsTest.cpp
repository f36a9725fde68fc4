/*
 * Works the tape menu, GIF capture box and magnifier box through their Qt controls and checks the
 * models behind them. A value set on a scroll bar, spin box or button must arrive in the model,
 * and the state must come back as a caption, an enabled button or a pixmap. The widgets refer to
 * models declared before them on the stack, so those models outlive them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "emulation/spectrum/TapeSupport.h"
#include "ide/GifCapture.h"
#include "ide/GifCaptureBox.h"
#include "ide/MagnifierBox.h"
#include "ide/ScreenMouse.h"
#include "ide/TapeMenuQt.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// A QWidget cannot exist without a QApplication. argc and argv are static because QApplication
// keeps referring to them for as long as it lives.
void ensureApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

TEST(QtFileFilter, TurnsTheDialogFiltersIntoQtsForm) {
  EXPECT_EQ(QtFileFilter(kOpenTZXFilter).toStdString(),
            "Tape files (*.tap *.tzx);;TZX only (*.tzx);;TAP only (*.tap);;All Files (*)");
  EXPECT_EQ(QtFileFilter(kSaveWAVFilter).toStdString(), "WAV files (*.wav);;All Files (*)");
}

TEST(TapeMenuQt, TheMenuInOrderAndTheScrollBarsDriveTheCaption) {
  ensureApp();
  RecordingWindow window;
  Z80Registers regs;
  TapeSupport tape(regs, window);
  TapeMenu menu(window.model(), tape);
  QWidget parent;
  TapeMenuQt qt(menu, window.model(), &parent);
  EXPECT_EQ(qt.mnuTapeTop->title().toStdString(), "&Tape");
  QStringList items;
  for (QAction* a : qt.mnuTapeTop->actions()) items << a->text();
  EXPECT_EQ(items.join(QLatin1Char('/')).toStdString(),
            "&Open_TZX or TAP/&Play/P&ause/&Rewind/&ExportWAV (Clean)/ExportWAV (&Dirty)");
  EXPECT_EQ(qt.gbTapeOptions->title().toStdString(), "Tape Testing Options (0.0%,0.0%,0.1Hz)");
  // Speed is in tenths of a percent with 1000 as nominal, so 10 gives (10 - 1000) / 10 = -99.0%.
  // Amplitude 500 reads as 50.0%.
  qt.sbTapeSpeedError->setValue(10);
  qt.sbTapeWowAndFlutterAmplitude->setValue(500);
  EXPECT_EQ(qt.gbTapeOptions->title().toStdString(), "Tape Testing Options (-99.0%,50.0%,0.1Hz)");
  EXPECT_EQ(window.model().sbTapeSpeedError, 10);
  EXPECT_EQ(tape.TapeSpeed, 10u);
}

TEST(GifCaptureBox, PresetsAndButtonsShowTheRecordingsState) {
  ensureApp();
  WindowModel model;
  GifCapture gif(model);
  GifCaptureBox box(gif, model);
  EXPECT_FALSE(box.btnStopGIF->isEnabled());
  for (QPushButton* b : box.findChildren<QPushButton*>())
    if (b->text() == QLatin1String("No Borders")) b->click();
  EXPECT_EQ(box.jceGIF_Right->value(), 256);
  EXPECT_EQ(box.jceGIF_Bottom->value(), 192);
  box.jceGIF_Scale->setValue(2);
  EXPECT_EQ(gif.jceGIF_Scale, 2);
  box.btnStartGIF->click();
  EXPECT_TRUE(box.btnStopGIF->isEnabled());
  box.btnPauseGIF->click();
  EXPECT_EQ(box.btnPauseGIF->text().toStdString(), "Unpause GIF");
}

TEST(MagnifierBox, ShowsTheReadOuts) {
  ensureApp();
  WindowModel model;
  MagnifierBox box(model);
  const PixelBuffer picture(640, 512, 0x00FF00);
  // (255, 191) is the last pixel of the 256 by 192 Spectrum screen, so its byte is $57FF, the end
  // of the bitmap, and its bit is 0, the rightmost.
  box.showView(DrawTheSpectrumMouseZoom(picture, 255, 191, model));
  EXPECT_EQ(box.lScreenAddr->text().toStdString(), "PIXEL: $57FF:0");
  EXPECT_EQ(box.Mag->pixmap().toImage().pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
  box.eNIRVANABASE->setText("8000");
  box.jceNIRVANAROWS->setValue(5);
  EXPECT_EQ(model.jceNIRVANAROWS, 5);
}

}  // namespace
}  // namespace tarn
