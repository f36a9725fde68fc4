// Breakpoints set in the editor margin, their marks, and an end-to-end run
// from the window's buttons to a stop on a margin breakpoint.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "EmulatorRig.h"
#include "memory/Machine.h"

namespace tarn::test {
namespace {

int cpmItem() {
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModelCPM(i)) return i;
  return -1;
}

// Twelve lines before the loop's store, so the breakpoint sits on line 12.
const std::vector<std::string> kProgram = {
    "; counts into memory",  // 1
    "        org 100h",      // 2
    "start:  ld sp,8000h",   // 3
    "        ld hl,4000h",   // 4
    "        ld b,0",        // 5
    "        xor a",         // 6
    "; the loop",            // 7
    "again:  inc a",         // 8
    "        nop",           // 9
    "        nop",           // 10
    "        inc b",         // 11
    "        ld (hl),a",     // 12
    "        inc hl",        // 13
    "        jr again",      // 14
    "Tarn_PC equ start",     // 15
};

TEST(EditorBreakpoints, ClicksToggleAndShiftDragPicksTheProgram) {
  EmulatorRig rig(cpmItem());
  rig.load(kProgram);
  TQelEditor& e = rig.editor();
  EditorBreakpoints& b = rig.breakpoints;
  e.Doc.LineRec(4).UserFlags = 0xAB00;
  bool captured = false;
  b.UserMouseEvent(e, 4, 0, ueMouseDown, captured, 10, 10);
  EXPECT_EQ(e.Doc.LineRec(4).UserFlags, 0xAB0F) << "a breakpoint keeps the other flag bits";
  b.UserMouseEvent(e, 4, 0, ueMouseDown, captured, 10, 10);
  EXPECT_EQ(e.Doc.LineRec(4).UserFlags, 0xAB00);
  EXPECT_FALSE(captured);

  b.UserMouseEvent(e, 4, ssShift, ueMouseDown, captured, 100, 100);
  EXPECT_TRUE(captured);
  EXPECT_EQ(e.Doc.LineRec(4).UserFlags & 15, 1);
  // The drag is measured on the captured line wherever the pointer is;
  // halves round to even.
  for (const auto& [dx, program] :
       {std::pair{16, 2}, {24, 3}, {40, 3}, {56, 5}, {128, 9}, {144, 1}}) {
    b.UserMouseEvent(e, 9, ssShift, ueMouseMove, captured, 100 + dx, 100);
    EXPECT_EQ(e.Doc.LineRec(4).UserFlags & 15, program) << dx;
    EXPECT_EQ(e.Doc.LineRec(4).UserFlags & 0xFFF0, 0xAB00);
  }
  EXPECT_EQ(e.Doc.LineRec(9).UserFlags, 0);
}

TEST(EditorBreakpoints, MarksByValueAndCode) {
  EXPECT_EQ(MarkFor(0, false), BreakpointMark::None);
  EXPECT_EQ(MarkFor(0, true), BreakpointMark::CodeDot);
  EXPECT_EQ(MarkFor(12, true), BreakpointMark::CodeDot);
  EXPECT_EQ(MarkFor(12, false), BreakpointMark::None);
  EXPECT_EQ(MarkFor(9, false), BreakpointMark::ProgramDigit);
  EXPECT_EQ(MarkFor(9, true), BreakpointMark::ProgramOnCode);
  EXPECT_EQ(MarkFor(15, false), BreakpointMark::Ring);
  EXPECT_EQ(MarkFor(15, true), BreakpointMark::Disc);
  // The disc is red in the middle of the margin cell and hides the text.
  EmulatorRig rig(cpmItem());
  rig.load(kProgram);
  ASSERT_TRUE(rig.assemble());
  bool captured = false;
  rig.breakpoints.UserMouseEvent(rig.editor(), 3, 0, ueMouseDown, captured, 0, 0);
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  bool show = true;
  rig.breakpoints.DrawUserArea(rig.editor(), 3, p, TRect{0, 0, 20, 20}, show);
  p.end();
  EXPECT_FALSE(show);
  EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(255, 0, 0));
}

TEST(EditorBreakpoints, MarginBreakpointStopsRunOnItsLine) {
  EmulatorRig rig(cpmItem());
  rig.load(kProgram);
  ASSERT_TRUE(rig.assemble());
  // Set after the assembly: the click reaches the line's cell at once.
  bool captured = false;
  rig.breakpoints.UserMouseEvent(rig.editor(), 12, 0, ueMouseDown, captured, 0, 0);
  rig.window.page = HostPage::Source;
  rig.run.bFirstStep = false;
  rig.run.EmulatorRun();
  EXPECT_TRUE(rig.area.bShowEmulationInSource);
  EXPECT_LT(rig.tickUntilStopped(10), 10);
  EXPECT_FALSE(rig.run.running());
  EXPECT_EQ(rig.regs().B, 1) << "line 11 ran";
  EXPECT_EQ(rig.session.memory().MemCells[rig.session.memory().Z80AddressToCell(0x4000)].Value, 0)
      << "line 12 did not";
  EXPECT_EQ(rig.regs().PC, 0x10D);
  const std::string report = "\"main.asm\":   12 : breakpoint!";
  ASSERT_FALSE(rig.window.model().mDebugMemo.empty());
  EXPECT_EQ(rig.window.model().mDebugMemo.lines().back(), report);
  EXPECT_EQ(rig.window.model().mEmulatorMessages.lines().back(), report);
  EXPECT_EQ(rig.window.model().StatusBar1[2], report);
  EXPECT_EQ(rig.editor().View.FRunLine, 12);
  EXPECT_EQ(rig.run.btnRunCaption, "RUN");

  // Run again: past the breakpoint at PC, once round the loop, and stop on
  // line 12 again.
  rig.run.EmulatorRun();
  rig.tickUntilStopped(10);
  EXPECT_EQ(rig.regs().B, 2);
  EXPECT_EQ(rig.regs().PC, 0x10D);
  EXPECT_EQ(rig.editor().View.FRunLine, 12);
  // A new assembly keeps the margin's breakpoint.
  ASSERT_TRUE(rig.assemble());
  rig.run.bFirstStep = false;
  rig.run.EmulatorRun();
  rig.tickUntilStopped(10);
  EXPECT_EQ(rig.regs().PC, 0x10D);
}

// The walk at every stop: each line's first cell takes the line's
// breakpoint program, every other cell loses a stale one.
TEST(EditorBreakpoints, LinkingLinesMarksFirstCellsAndClearsStaleMarks) {
  EmulatorRig rig(cpmItem());
  rig.load(kProgram);
  ASSERT_TRUE(rig.assemble());
  MemoryImage& m = rig.session.memory();
  auto cell = [&](uint16_t a) -> TMemCell& { return m.MemCells[m.Z80AddressToCell(a)]; };
  rig.editor().Doc.LineRec(3).UserFlags = 0x0A03;  // ld sp,8000h at 100h, three bytes
  cell(0x101).BreakpointByte = 0x15;               // a stale mark inside the line
  cell(0x9000).BreakpointByte = 0x27;              // and one on a blank cell
  LinkEditorLinesToCells(rig.window, m);
  EXPECT_EQ(cell(0x100).BreakpointByte & 15, 3);
  EXPECT_EQ(cell(0x101).BreakpointByte, 0x10);
  EXPECT_EQ(cell(0x9000).BreakpointByte, 0x20);
  EXPECT_EQ(rig.editor().Doc.GetLineUser(3), &cell(0x100));
  EXPECT_EQ(rig.editor().Doc.GetLineUser(1), nullptr) << "a comment line has no cell";
}

TEST(DataBreakpoints, AddMarksTheLineOfAnAddress) {
  EmulatorRig rig(cpmItem());
  rig.load(kProgram);
  ASSERT_TRUE(rig.assemble());
  DataBreakpointArea& d = rig.dataBreakpoints;
  d.AddADataBreakpoint(0, 0x103);  // ld hl,4000h on line 4
  EXPECT_EQ(EditorBreakpoints::lineValue(rig.editor(), 4), 15);
  d.AddADataBreakpoint(9, 0x10D);
  EXPECT_EQ(EditorBreakpoints::lineValue(rig.editor(), 12), 9);
  d.AddADataBreakpoint(10, 0x103);
  EXPECT_EQ(EditorBreakpoints::lineValue(rig.editor(), 4), 15) << "10 is no line program";
  d.AddADataBreakpoint(0, 0x9000);  // no source there
  const TMemCell& cell =
      rig.session.memory().MemCells[rig.session.memory().Z80AddressToCell(0x103)];
  EXPECT_EQ(cell.BreakpointByte & 15, 15);
}

TEST(DataBreakpoints, EditsCompileAndEraseAllEmptiesEveryProgram) {
  EmulatorRig rig(cpmItem());
  rig.load(kProgram);
  ASSERT_TRUE(rig.assemble());
  DataBreakpointArea& d = rig.dataBreakpoints;
  int shown = 0;
  d.MemoChanged = [&](int) { ++shown; };
  d.SetADataBreakpointText(11, "this is not a program (");
  EXPECT_FALSE(d.compileErrors(11).empty());
  d.SetADataBreakpointText(15, "ignored");
  d.SetADataBreakpointText(0, "ignored");
  EXPECT_EQ(shown, 1);
  d.mnuDBP_EraseAllClick();
  EXPECT_EQ(shown, 15);
  for (int n = 1; n <= 14; ++n) {
    EXPECT_TRUE(rig.window.model().mDBPn(n).empty()) << n;
    EXPECT_TRUE(d.compileErrors(n).empty()) << n;
  }
  d.mnuDBP_DisableClick();
  EXPECT_FALSE(rig.window.model().cbEnableDataBreakpoints);
  d.mnuDBP_EnableClick();
  EXPECT_TRUE(rig.window.model().cbEnableDataBreakpoints);
}

}  // namespace
}  // namespace tarn::test
