// The emulator page's widgets over the areas: register entry from an edit,
// the run buttons, and the screen showing the machine's picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "EmulatorRig.h"
#include "ide/EmulatorScreen.h"
#include "ide/RegisterPanelWidget.h"
#include "ide/RunControlWidget.h"
#include "memory/Machine.h"

namespace tarn::test {
namespace {

int cpmItem() {
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModelCPM(i)) return i;
  return -1;
}

TEST(EmulatorWidgets, RegisterEditsWriteOnEnterAndShowEachRefresh) {
  EmulatorRig rig(cpmItem());
  rig.window.page = HostPage::Emulation;
  RegisterPanelWidget w(rig.panel);
  rig.regs().HL = 0xBEEF;
  rig.regs().F = 0x41;
  rig.panel.UpdateRegisterDisplay(false);
  EXPECT_EQ(w.eReg[kTagHL]->text(), "BEEF");
  // 0x41 has bits 6 and 0 set, so only Z and C show a letter and the other six flags are dots.
  EXPECT_EQ(w.eReg[kTagF]->text(), "41:.Z.....C");
  w.eReg[kTagHL]->setText("0x1234");
  w.eReg[kTagHL]->returnPressed();
  EXPECT_EQ(rig.regs().HL, 0x1234);
  EXPECT_EQ(w.eReg[kTagHL]->text(), "1234");
  // The console holds the HL row under its label.
  EXPECT_EQ(w.consoleLine(0).substr(50, 4), "[HL]");
  // The row starts at 1225h, which is 15 bytes below the new HL of 1234h.
  EXPECT_EQ(w.consoleLine(1).substr(1, 4), "1225");
}

TEST(EmulatorWidgets, RunButtonsFollowRunControl) {
  EmulatorRig rig(cpmItem());
  // The program jumps to itself, so it can't end on its own between the checks and runs until the
  // button stops it.
  rig.load({"        org 100h", "start:  jr start", "Tarn_PC equ start"});
  ASSERT_TRUE(rig.assemble());
  RunControlWidget w(rig.run, rig.window.model());
  rig.run.StateChanged = [&] { w.refresh(); };
  w.btnEmulate->click();
  EXPECT_TRUE(rig.run.running());
  EXPECT_EQ(w.btnRun->text(), "WAIT");
  w.btnRun->click();
  EXPECT_FALSE(rig.run.running());
  EXPECT_EQ(w.btnRun->text(), "RUN");
  w.cbColdReset->setChecked(true);
  EXPECT_TRUE(rig.run.cbColdReset);
  w.btnReset->click();
  // The tick holds for one reset: the reset drops it and the box follows.
  EXPECT_FALSE(w.cbColdReset->isChecked());
}

TEST(EmulatorWidgets, ScreenShowsThePixelBuffer) {
  ensureApplication();
  PixelBuffer p(640, 512, 0x0000CC);
  p.setPixel(320, 256, 0xFFFF00);
  EmulatorScreen s;
  // 4 more than the picture each way leaves a border of 2, so the picture is unscaled and its
  // pixel (x, y) is found at (2 + x, 2 + y).
  s.resize(644, 516);
  s.setBitmap(&p);
  const QImage shot = s.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(2 + 10, 2 + 10)), QColor(0, 0, 0xCC));
  EXPECT_EQ(QColor(shot.pixel(2 + 320, 2 + 256)), QColor(0xFF, 0xFF, 0));
  s.resize(400, 256);  // smaller: scaled down, its shape kept, centred
  // The height decides: 256 of 512 is half, so 640 becomes 320, and (400 - 320) / 2 leaves 40 on
  // the left.
  EXPECT_EQ(s.pictureRect(), QRect(40, 0, 320, 256));
}

}  // namespace
}  // namespace tarn::test
