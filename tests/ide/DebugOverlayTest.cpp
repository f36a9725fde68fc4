// The overlay readers over registers, memory and the last assembly's
// symbols, and the overlay they put into the active editor.
#include <gtest/gtest.h>

#include "EmulatorRig.h"
#include "memory/Machine.h"

namespace tarn::test {
namespace {

// Gives the first machine that is a CP/M model, or -1 if there is none.
int cpmItem() {
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModelCPM(i)) return i;
  return -1;
}

// The instructions before datum take 3, 3, 3, 2 and 1 bytes from 100h, which puts datum at 10Ch.
// Adding or resizing a line moves that address and the line numbers the tests use.
struct OverlayRig : EmulatorRig {
  OverlayRig() : EmulatorRig(cpmItem()) {
    load({"        org 100h",      // 1
          "start:  ld a,(datum)",  // 2
          "        ld b,(ix+5)",   // 3
          "        ld c,(ix-3)",   // 4
          "        ld d,ixh",      // 5
          "        nop ; 123abc",  // 6
          "datum:  dw 0BEEFh",     // 7
          "abc equ 7",             // 8
          "Tarn_PC equ start"});   // 9
    EXPECT_TRUE(assemble());
    // Each cell from 7FF0 to 800F holds the low byte of its own address, so an expected value can
    // be read off the address: 8005 holds 05 and 7FFD holds FD.
    for (uint32_t a = 0x7FF0; a < 0x8010; ++a) byte(a) = static_cast<uint8_t>(a);
    regs().IX = 0x8000;
  }
  // Memory is indexed by cell, not by Z80 address, so the address is translated first.
  uint8_t& byte(uint32_t a) {
    return session.memory().MemCells[session.memory().Z80AddressToCell(a)].Value;
  }
  // Built anew for each call, so registers changed just before a reading count.
  OverlayContext context() { return {regs(), session.memory(), session.symbols()}; }
  std::string line(int n) { return editor().Doc.GetLineText(n); }
};

TEST(DebugOverlay, IndirectOperands) {
  OverlayRig rig;
  OverlayText t;
  ASSERT_TRUE(IndirectOperandText(rig.line(3), 14, rig.context(), t));
  EXPECT_EQ(t.Text, "(IX+5) = $05");
  // Columns count from 1, and 19 is the closing parenthesis of the operand.
  EXPECT_EQ(t.Column, 19);
  ASSERT_TRUE(IndirectOperandText(rig.line(4), 15, rig.context(), t));
  EXPECT_EQ(t.Text, "(IX-3) = $FD");
  // ld a,(datum): the label's address, the byte there and the word there.
  const std::string l2 = rig.line(2);
  ASSERT_TRUE(IndirectOperandText(l2, static_cast<int>(l2.find("datum")) + 2, rig.context(), t));
  // The word is stored low byte first: EF at 010C and BE after it, which read together give BEEF.
  EXPECT_EQ(t.Text, "(010C) = $EF or $BEEF");
  rig.regs().HL = 0x8003;
  ASSERT_TRUE(IndirectOperandText("  ld (hl),a", 6, rig.context(), t));
  EXPECT_EQ(t.Text, "(HL) = $03");
  rig.regs().SP = 0x8004;
  ASSERT_TRUE(IndirectOperandText("  ex (sp),hl", 6, rig.context(), t));
  // The stack operand is read as a word: 04 at 8004 and 05 at 8005 make 0504.
  EXPECT_EQ(t.Text, "(SP)ish = $0504");
  // No overlay comes from an operand without parentheses, an unknown symbol or a parenthesis that
  // is never closed.
  EXPECT_FALSE(IndirectOperandText("  ld a,b", 5, rig.context(), t));
  EXPECT_FALSE(IndirectOperandText("  ld a,(nosuch)", 10, rig.context(), t));
  EXPECT_FALSE(IndirectOperandText("  ld a,(1", 9, rig.context(), t));
}

TEST(DebugOverlay, RegisterNames) {
  OverlayRig rig;
  Z80Registers& r = rig.regs();
  r.IX = 0x12AB;
  r.A = 0x5A;
  r.F = 0x41;
  r.DE = 0x1234;
  r.AFPrime = 0x3480;
  OverlayText t;
  // An empty text means the reader must return false. In the ld a,d case column 4 is the d of the
  // mnemonic, which must not pass for register D. For AF the flag byte 41 has bits 6 and 0 set,
  // shown as Z and C.
  struct Case {
    const char* line;
    int col;
    const char* text;
  } cases[] = {
      {"  ld d,ixh", 9, "IXH = $0012"},
      {"  ld d,IXL", 8, "IXL = $00AB"},
      {"  push af", 8, "AF = $5A41 .Z.....C"},
      {"  ex af,af'", 10, "AF' = $3480 S......."},
      {"  ld a,e", 8, "E = $34"},
      {"  ld a,d", 4, ""},
      {"  ld pc,1", 6, ""},
      {"  ld f,1", 6, ""},
  };
  for (const Case& c : cases) {
    const bool found = RegisterOverlayText(c.line, c.col, rig.context(), t);
    EXPECT_EQ(found, *c.text != 0) << c.line;
    if (found) {
      EXPECT_EQ(t.Text, c.text) << c.line;
    }
  }
}

TEST(DebugOverlay, SymbolsUnderTheMouse) {
  OverlayRig rig;
  OverlayText t;
  const std::string l6 = rig.line(6);
  // The mouse is on the 1 of 123abc, inside a comment, yet the symbol found is abc and the column
  // is that of its a: the leading digits are skipped.
  ASSERT_TRUE(SymbolOverlayText(l6, static_cast<int>(l6.find("123")) + 1, rig.context(), t));
  EXPECT_EQ(t.Text, "abc = $00000007");
  EXPECT_EQ(t.Column, static_cast<int>(l6.find("abc")) + 1);
  EXPECT_EQ(t.SourceID, 0);
  EXPECT_EQ(t.SourceLine, 8);
  EXPECT_FALSE(SymbolOverlayText("  nosuch", 4, rig.context(), t));
}

TEST(DebugOverlay, ShowsOnlyWhileTheEmulationIsFollowedInTheSource) {
  OverlayRig rig;
  TQelEditor& e = rig.editor();
  // The mouse fields are filled by hand, since IdleHandler reads the position from them.
  e.MouseStrLine = rig.line(8);
  e.MouseCol = 1;
  e.MouseLine = 8;
  rig.area.bShowEmulationInSource = false;
  rig.overlay.IdleHandler();
  EXPECT_TRUE(e.View.FOverlayStr.empty());
  rig.area.bShowEmulationInSource = true;
  rig.overlay.IdleHandler();
  EXPECT_EQ(e.View.FOverlayStr, "abc = $00000007");
  EXPECT_TRUE(rig.overlay.mnuGotoSymbolVisible);
  EXPECT_EQ(rig.overlay.cOverlaySrcLine, 8);
  e.MouseStrLine = "  ; plain words";
  e.MouseCol = 4;
  // With no symbol at the mouse, the next idle call takes away the old overlay and its menu item.
  rig.overlay.IdleHandler();
  EXPECT_TRUE(e.View.FOverlayStr.empty());
  EXPECT_FALSE(rig.overlay.mnuGotoSymbolVisible);
}

}  // namespace
}  // namespace tarn::test
