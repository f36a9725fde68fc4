// A debugging session on a 48K as a user runs it from the window: margin
// breakpoint, Run, a register edited, Step, and a data breakpoint on a write.
#include <gtest/gtest.h>

#include <cctype>

#include "EmulatorRig.h"
#include "memory/Machine.h"

namespace tarn::test {
namespace {

int item48K() {
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModel48K(i) && !IsModelULAPlus(i)) return i;
  return -1;
}

const std::vector<std::string> kScreenFill = {
    "; fills the screen's first bytes",  // 1
    "        org 32768",                 // 2
    "start:  di",                        // 3
    "        ld hl,4000h",               // 4
    "        ld b,0",                    // 5
    "        ld a,55h",                  // 6
    "        nop",                       // 7
    "        nop",                       // 8
    "        nop",                       // 9
    "        nop",                       // 10
    "again:  inc b",                     // 11
    "        ld (hl),a",                 // 12
    "        inc hl",                    // 13
    "        jr again",                  // 14
    "Tarn_PC equ start",                 // 15
};

TEST(EmulatorSession, Spectrum48KBreakpointRegisterEditStepAndWriteBreakpoint) {
  EmulatorRig rig(item48K());
  rig.load(kScreenFill);
  ASSERT_TRUE(rig.assemble());
  ASSERT_EQ(rig.session.memory().MachineKind, kMachine48K);
  bool captured = false;
  rig.breakpoints.UserMouseEvent(rig.editor(), 12, 0, ueMouseDown, captured, 0, 0);

  rig.window.page = HostPage::Source;
  rig.run.EmulatorRun();  // the first Run after the assembly runs
  rig.tickUntilStopped(20);
  ASSERT_FALSE(rig.run.running());
  EXPECT_EQ(rig.window.model().mDebugMemo.lines().back(), "\"main.asm\":   12 : breakpoint!");
  EXPECT_EQ(rig.editor().View.FRunLine, 12);
  EXPECT_EQ(rig.panel.eReg[kTagHL], "4000");

  // A register edited in the panel, then one Step over the store.
  rig.window.page = HostPage::Emulation;
  ASSERT_TRUE(rig.panel.eRegEnter(kTagA, "$AA"));
  rig.run.EmulatorStep();
  const auto& cells = rig.session.memory().MemCells;
  EXPECT_EQ(cells[rig.session.memory().Z80AddressToCell(0x4000)].Value, 0xAA);
  EXPECT_EQ(rig.panel.eReg[kTagHL], "4000");
  EXPECT_EQ(rig.panel.eReg[kTagPC], "800E");
  std::string line = rig.panel.EmuLine;
  for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(line.find("INC HL"), std::string::npos) << rig.panel.EmuLine;

  // The margin breakpoint off, a data breakpoint on the write to 4005h.
  rig.breakpoints.UserMouseEvent(rig.editor(), 12, 0, ueMouseDown, captured, 0, 0);
  rig.dataBreakpoints.SetADataBreakpointText(11, "addr = $4005");
  ASSERT_TRUE(rig.dataBreakpoints.compileErrors(11).empty());
  rig.window.page = HostPage::Source;
  rig.run.EmulatorRun();
  rig.tickUntilStopped(20);
  ASSERT_FALSE(rig.run.running());
  EXPECT_EQ(cells[rig.session.memory().Z80AddressToCell(0x4005)].Value, 0xAA);
  EXPECT_EQ(cells[rig.session.memory().Z80AddressToCell(0x4006)].Value, 0);
  ASSERT_FALSE(rig.window.messages.empty());
  EXPECT_NE(rig.window.messages.back().find(" write breakpoint!"), std::string::npos)
      << rig.window.messages.back();
  EXPECT_EQ(rig.editor().View.FMarkedLine, 12) << "the writing line is marked";
}

}  // namespace
}  // namespace tarn::test
