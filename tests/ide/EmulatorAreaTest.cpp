// The emulator services: where messages go, run and marked lines across
// the editors, and bringing a marked line forward.
#include <gtest/gtest.h>

#include "EmulatorRig.h"
#include "emulation/spectrum/SpectrumRender.h"
#include "memory/Machine.h"

namespace tarn::test {
namespace {

// Gives the first entry of the machine list that the predicate accepts, or -1; the rigs take this
// index as the machine to build.
int itemWhere(bool (*is)(int)) {
  for (int i = 0; i < kMachineCount; ++i)
    if (is(i)) return i;
  return -1;
}

TEST(EmulatorArea, MessagesGoToTheReportLogOnlyWhileTheSourcePageShows) {
  EmulatorRig rig(itemWhere([](int i) { return IsModelCPM(i); }));
  WindowModel& m = rig.window.model();
  // Counted first because building the rig may already have written to the report log.
  const std::size_t logBefore = m.mDebugMemo.count();
  rig.window.page = HostPage::Source;
  rig.area.EmulationMsg("\"main.asm\":    3 : breakpoint!");
  rig.window.page = HostPage::Emulation;
  rig.area.EmulationMsg("Illegal write to 0000");
  EXPECT_EQ(m.mDebugMemo.count(), logBefore + 1);
  EXPECT_EQ(m.mDebugMemo.lines().back(), "\"main.asm\":    3 : breakpoint!");
  // Both messages are kept here, whichever page shows; only the one sent while the source page
  // showed was added to the report log.
  ASSERT_EQ(m.mEmulatorMessages.count(), 2u);
  EXPECT_EQ(m.StatusBar1[2], "Illegal write to 0000");
  rig.area.mEmuDblClick();
  EXPECT_TRUE(m.mEmulatorMessages.empty());
  EXPECT_TRUE(m.StatusBar1[2].empty());
}

TEST(EmulatorArea, RunLineIsInOneEditorAtMost) {
  EmulatorRig rig(itemWhere([](int i) { return IsModelCPM(i); }));
  rig.load({"a", "b", "c"});
  // Slot 1 stays empty, and editorOf gives null for it, so moving the run line has to cope with a
  // gap between two editors.
  rig.window.editors[2] = std::make_unique<TQelEditor>();
  rig.window.editors[2]->LoadText("x\ny\nz");
  rig.area.SetRunLine(2, 3);
  EXPECT_EQ(rig.window.editors[2]->View.FRunLine, 3);
  EXPECT_EQ(rig.editor().View.FRunLine, 0);
  rig.area.SetRunLine(0, 2);
  EXPECT_EQ(rig.window.editors[2]->View.FRunLine, 0);
  EXPECT_EQ(rig.editor().View.FRunLine, 2);
  rig.area.SetRunLine(-1, 0);  // a cell without source
  EXPECT_EQ(rig.editor().View.FRunLine, 0);
  rig.area.SetMarkedLine(2, 1);
  EXPECT_EQ(rig.window.editors[2]->View.FMarkedLine, 1);
  rig.area.ClearMarkedLine();
  EXPECT_EQ(rig.window.editors[2]->View.FMarkedLine, 0);
}

TEST(EmulatorArea, MarkingALineThatCannotTakeTheFocusGivesUp) {
  EmulatorRig rig(itemWhere([](int i) { return IsModelCPM(i); }));
  rig.load({"a", "b", "c"});
  rig.window.page = HostPage::Emulation;
  // The editor is never shown, so it can never take the focus.
  rig.area.MarkALineInAnEditor(0, 2);
  EXPECT_EQ(rig.editor().View.FMarkedLine, 2);
  EXPECT_EQ(rig.window.page, HostPage::Source);
  EXPECT_EQ(rig.window.shownTab, 0);
  // The wait for the focus is bounded: it ends after 201 rounds of message processing, with the
  // mark, page and tab already set.
  EXPECT_EQ(rig.window.pumps, 201);
  rig.window.pumps = 0;
  // A source of -1 has no editor, so there is nothing to wait for.
  rig.area.MarkALineInAnEditor(-1, 2);
  EXPECT_EQ(rig.window.pumps, 0);
}

TEST(EmulatorArea, ScreenRedrawByMachine) {
  EmulatorRig nascom(itemWhere([](int i) { return IsModelNascom(i); }));
  int redraws = 0;
  nascom.area.ScreenChanged = [&] { ++redraws; };
  nascom.area.UpdateEmulatorScreen(false);
  EXPECT_EQ(redraws, 0) << "the NASCOM draws its own screen";
  EmulatorRig cpm(itemWhere([](int i) { return IsModelCPM(i); }));
  cpm.area.ScreenChanged = [&] { ++redraws; };
  // The counter is shared by both rigs: it is still 0 after the NASCOM, so the 1 comes from the
  // CP/M machine.
  cpm.area.UpdateEmulatorScreen(false);
  EXPECT_EQ(redraws, 1) << "the CP/M machine shows the Spectrum picture";
  EXPECT_EQ(cpm.area.spectrumBitmap().width, 640);
  EXPECT_EQ(cpm.area.spectrumBitmap().height, 512);
}

TEST(EmulatorArea, OnlyTheNextDrawsItsSpriteLayer) {
  EmulatorRig next(itemWhere([](int i) { return IsModelNext(i); }));
  next.area.UpdateEmulatorScreen(true);
  EXPECT_EQ(next.area.renderer().NextOverlay.size(), kNextOverlayBytes);
  // The same renderer after a change to a Spectrum shows no sprites.
  EmulatorRig spectrum(itemWhere([](int i) { return IsModel48K(i); }));
  // Copying the Next's layer in gives this renderer something to clear; had it started empty, the
  // check below would prove nothing.
  spectrum.area.renderer().NextOverlay = next.area.renderer().NextOverlay;
  spectrum.area.UpdateEmulatorScreen(true);
  EXPECT_TRUE(spectrum.area.renderer().NextOverlay.empty());
}

}  // namespace
}  // namespace tarn::test
