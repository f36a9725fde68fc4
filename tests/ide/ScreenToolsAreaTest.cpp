/*
 * Builds the whole tools area and checks the connections between its parts: a rendered frame
 * reaches the recorder, a shift-drag reaches the clip's spin boxes, and a button in the options
 * page reaches the window. Recording must be started before the frame is handed off for it to be
 * counted.
 */
#include "ide/ScreenToolsArea.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "emulation/spectrum/SpectrumRender.h"
#include "emulation/spectrum/TapeSupport.h"
#include "ide/GifCaptureBox.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// Counts the redraw requests, so the effect of the button can be seen without a real screen.
struct RedrawWindow : RecordingWindow {
  int primitive = 0;
  void UpdateSpectrumScreenPrimitive() override { ++primitive; }
};

TEST(ScreenToolsArea, WiresTheRecordingTheDragAndTheOptimiser) {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  RedrawWindow window;
  auto memory = std::make_unique<MemoryImage>();
  Z80Registers regs;
  TapeSupport tape(regs, window);
  QWidget parent;
  ScreenToolsArea area(window, *memory, tape, &parent);
  EXPECT_EQ(area.tapeMenu()->title().toStdString(), "&Tape");

  SpectrumScreenRenderer renderer;
  area.connectSpectrum(renderer, nullptr);
  window.model().jceGIFFrameInterleave = 1;
  area.gif.btnStartGIFClick();
  renderer.FrameHandOff(renderer.bitmap());
  EXPECT_EQ(area.gif.GIF_Frame, 1);

  const ShownImage exact;
  // The drag starts at 64 / 2 - 32 = 0 and ends at 200 / 2 - 32 = 68 across and 18 down.
  area.mouse.Image1MouseDown(MouseButton::Left, true, 64, 64, exact);
  area.mouse.Image1MouseMove(200, 100, exact);
  EXPECT_EQ(area.gifBox->jceGIF_Left->value(), 0);
  EXPECT_EQ(area.gifBox->jceGIF_Right->value(), 68);
  EXPECT_EQ(area.gifBox->jceGIF_Bottom->value(), 18);

  memory->MachineKind = 0;
  QPushButton* optimise = nullptr;
  // The button is found by its caption, so a change of that text makes the assertion below fail.
  for (QPushButton* b : area.spectrumOptionsPage()->findChildren<QPushButton*>())
    if (b->text() == QLatin1String("Optimise")) optimise = b;
  ASSERT_NE(optimise, nullptr);
  optimise->click();
  EXPECT_EQ(window.primitive, 1);
}

}  // namespace
}  // namespace tarn
