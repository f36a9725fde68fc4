// The register panel's texts and register entry.
#include <gtest/gtest.h>

#include "EmulatorRig.h"
#include "memory/Machine.h"

namespace tarn::test {
namespace {

// Walks the machine list in order and returns the first CP/M item, or -1 when there is none. The
// result is an index into the list, not a machine kind.
int cpmItem() {
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModelCPM(i)) return i;
  return -1;
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

// Each test builds its own rig, so register and memory changes don't leak between tests. The fill
// counter is 32 bits wide because a 16-bit one would wrap at FFFFh and never end the loop. The
// cast keeps the low byte, so address 0102h holds 02.
struct PanelRig : EmulatorRig {
  PanelRig() : EmulatorRig(cpmItem()) {
    window.page = HostPage::Emulation;
    // Bytes 0, 1, 2, ... from address 0 up, and FFh at the top.
    for (uint32_t a = 0; a < 0x10000; ++a)
      session.memory().MemCells[session.memory().Z80AddressToCell(a)].Value =
          static_cast<uint8_t>(a < 0xFF00 ? a : 0xFF);
  }
};

// Each set bit shows its letter and each clear bit a dot, bit 7 first: 41h has bits 6 and 0 set,
// which gives Z in the second place and C in the last.
TEST(RegisterPanel, FlagTexts) {
  EXPECT_EQ(FlagString(0xFF), "SZ5H3VNC");
  EXPECT_EQ(FlagString(0x00), "........");
  EXPECT_EQ(FlagString(0x41), ".Z.....C");
  PanelRig rig;
  rig.regs().F = 0xFF;
  // AF' is one 16-bit value: its high byte 12 is shown as A' and its low byte 00 as F'.
  rig.regs().AFPrime = 0x1200;
  rig.panel.UpdateRegisterDisplay(false);
  EXPECT_EQ(rig.panel.eReg[kTagF], "FF:SZ5H3VNC");
  EXPECT_EQ(rig.panel.eReg[kTagFPrime], "00:........");
  EXPECT_EQ(rig.panel.eReg[kTagAPrime], "12");
}

TEST(RegisterPanel, MemoryRowsAroundThePointers) {
  PanelRig rig;
  const RegisterPanel& p = rig.panel;
  // HL = 5: ten blanks before address 0.
  const std::string hl = p.MemoryRowText(5 - 15);
  // 5 - 15 is -10, which the row label shows as the 16-bit address FFF6. The ten cells below
  // address 0 are blanked instead of showing the bytes at the top of memory.
  EXPECT_EQ(hl.substr(0, 4), "FFF6");
  EXPECT_EQ(hl.substr(4, 30), repeat(" ..", 10));
  EXPECT_EQ(hl.substr(34, 9), " 00 01 02");
  // Four label characters and 31 cells of three characters make 97: fifteen cells before the
  // pointer, its own, and fifteen after.
  EXPECT_EQ(hl.size(), 97u);
  // IX = 3 and SP = FFF0 as the refresh writes them.
  rig.regs().IX = 3;
  rig.regs().SP = 0xFFF0;
  rig.panel.UpdateRegisterDisplay(false);
  // IX starts fifteen cells back as HL does: 3 - 15 gives FFF4 and twelve blanks, so address 0
  // appears at character 4 + 36 = 40.
  const std::string ix = p.qelCon1Rows[1];
  EXPECT_EQ(ix.substr(0, 4 + 36), "FFF4" + repeat(" ..", 12));
  EXPECT_EQ(ix.substr(40, 3), " 00");
  // The SP row starts at SP itself. From FFF0 there are sixteen cells up to FFFF, and the other
  // fifteen of the 31 stay blank instead of wrapping to address 0.
  const std::string sp = p.qelCon1Rows[5];
  EXPECT_EQ(sp.substr(0, 4), "FFF0");
  EXPECT_EQ(sp.substr(4 + 16 * 3), repeat(" ..", 15));
  EXPECT_EQ(sp.substr(4, 3), " FF");
  EXPECT_FALSE(p.EmuLine.empty());
}

TEST(RegisterPanel, RegisterEntryReadsTheAssemblersNumbersAndRefusesJunk) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // Digits without a mark are hexadecimal, so "1234" is 1234h, while a trailing dot makes "4660."
  // decimal, the same number. Blanks around the text are dropped, and what follows a colon is
  // ignored so that a flags text can be entered again.
  const Case good[] = {{"$1234", 0x1234},    {"0x1234", 0x1234}, {"1234h", 0x1234},
                       {"1234H", 0x1234},    {"1234", 0x1234},   {"#12AB", 0x12AB},
                       {"4660.", 4660},      {"%1010", 10},      {" 00ff ", 0xFF},
                       {"12:SZ..H...", 0x12}};
  for (const Case& c : good) {
    uint32_t v = 0;
    std::string error;
    EXPECT_TRUE(ParseRegisterText(c.text, v, error)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // These fail for different reasons: a prefix with no digits, a digit outside the base, a dot
  // that isn't last, and a value that needs more than 32 bits.
  for (const char* junk : {"", "xyz", "$", "0x", "12g", "1234.5", "%102", "$12345678FF"}) {
    uint32_t v = 0;
    std::string error;
    EXPECT_FALSE(ParseRegisterText(junk, v, error)) << junk;
    EXPECT_NE(error.find("is not a number"), std::string::npos) << junk;
  }

  PanelRig rig;
  rig.regs().HL = 0x5555;
  // ShowMessage isn't set yet, so this first refusal must work without a handler and must not fall
  // back to a message box.
  EXPECT_FALSE(rig.panel.eRegEnter(kTagHL, "junk"));
  EXPECT_EQ(rig.regs().HL, 0x5555) << "junk leaves the register as it was";
  ASSERT_EQ(rig.window.messageBoxes.size(), 0u);
  std::string shown;
  rig.panel.ShowMessage = [&](const std::string& m) { shown = m; };
  EXPECT_FALSE(rig.panel.eRegEnter(kTagHL, "junk"));
  EXPECT_NE(shown.find("\"junk\""), std::string::npos);

  // B and C are separate byte registers, so the pair's entry is split: the high byte 12h goes to B
  // and the low byte 34h to C. The shown text is refreshed as well.
  EXPECT_TRUE(rig.panel.eRegEnter(kTagBC, "$1234"));
  EXPECT_EQ(rig.regs().B, 0x12);
  EXPECT_EQ(rig.regs().C, 0x34);
  EXPECT_EQ(rig.panel.eReg[kTagBC], "1234");
  // A' and F' share one word, and each entry must keep the other half: AB5A becomes 125A, then
  // 12C3.
  rig.regs().AFPrime = 0xAB5A;
  EXPECT_TRUE(rig.panel.eRegEnter(kTagAPrime, "12"));
  EXPECT_EQ(rig.regs().AFPrime, 0x125A) << "only the high byte of AF' changes";
  EXPECT_TRUE(rig.panel.eRegEnter(kTagFPrime, "C3"));
  EXPECT_EQ(rig.regs().AFPrime, 0x12C3);
  EXPECT_TRUE(rig.panel.eRegEnter(kTagPC, "0x18000"));
  EXPECT_EQ(rig.regs().PC, 0x8000) << "a 16-bit register takes the low 16 bits";
  // The panel's own text reads back unchanged.
  rig.panel.UpdateRegisterDisplay(false);
  const std::string f = rig.panel.eReg[kTagF];
  const uint8_t before = rig.regs().F;
  EXPECT_TRUE(rig.panel.eRegEnter(kTagF, f));
  EXPECT_EQ(rig.regs().F, before);
}

TEST(RegisterPanel, FollowedEmulationMovesTheRunLineOnEveryRefresh) {
  PanelRig rig;
  rig.load({"        org 100h", "start:  nop", "        nop", "Tarn_PC equ start"});
  ASSERT_TRUE(rig.assemble());
  rig.window.page = HostPage::Source;
  rig.area.bShowEmulationInSource = true;
  rig.regs().PC = 0x101;
  rig.panel.UpdateRegisterDisplay(false);
  EXPECT_EQ(rig.editor().View.FRunLine, 3);
  rig.area.bShowEmulationInSource = false;
  rig.regs().PC = 0x100;
  rig.panel.UpdateRegisterDisplay(false);
  EXPECT_EQ(rig.editor().View.FRunLine, 3) << "not followed: the run line stays";
  rig.panel.UpdateRegisterDisplay(true);
  EXPECT_EQ(rig.editor().View.FRunLine, 2);
}

}  // namespace
}  // namespace tarn::test
