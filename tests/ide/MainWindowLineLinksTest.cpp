// After an assembly in the window each editor line points at the first memory
// cell it produced, and carries its margin breakpoint into that cell.
#include "ide/EditorBreakpoints.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/MainWindowTestSupport.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

using MainWindowLineLinksTest = MainWindowFixture;

TEST_F(MainWindowLineLinksTest, LinesFollowTheirCodeAndTakeTheirBreakpointsAcrossAssemblies) {
  window->openMainSource(write("main.asm", "  org 0x8000\nstart: ld a,1\n; no code\n  ld b,2\n"));
  TLine& line4 = editor(0).Doc.LineRec(4);
  line4.UserFlags = WithBreakpointValue(line4.UserFlags, 15);
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  MemoryImage& m = window->emulator->session.memory();
  const auto cell = [&m](uint32_t a) { return &m.MemCells[m.Z80AddressToCell(a)]; };
  EXPECT_EQ(editor(0).Doc.LineRec(1).User, nullptr);
  EXPECT_EQ(editor(0).Doc.LineRec(2).User, cell(0x8000));
  EXPECT_EQ(editor(0).Doc.LineRec(3).User, nullptr);
  EXPECT_EQ(editor(0).Doc.LineRec(4).User, cell(0x8002));
  EXPECT_EQ(cell(0x8000)->BreakpointByte & 15, 0);
  EXPECT_EQ(cell(0x8002)->BreakpointByte & 15, 15);

  // One byte shorter: the breakpoint moves with its line, none stays behind.
  edit(0, "  org 0x8001");
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  EXPECT_EQ(editor(0).Doc.LineRec(2).User, cell(0x8001));
  EXPECT_EQ(editor(0).Doc.LineRec(4).User, cell(0x8003));
  EXPECT_EQ(cell(0x8003)->BreakpointByte & 15, 15);
  EXPECT_EQ(cell(0x8002)->BreakpointByte & 15, 0);
}

}  // namespace
}  // namespace tarn
