// The Next's timing, paging, reset and start state, through its copy of the
// core and the whole machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "emulation/next/NextCoreFixture.h"

namespace tarn {
namespace {

// Each test gets a fresh memory image. The rigs only hold a reference to it, so it has to outlive
// them, as a fixture member does.
struct NextTest : ::testing::Test {
  MemoryImage image;
};

// --- Timing ------------------------------------------------------------------

TEST_F(NextTest, FrameTimetableAtNamedTStates) {
  // The frame is 69,888 T-states, so 69887 is its last one. The first contended stretch starts at
  // 14335 and lasts 128 T-states, which makes 14463 the first T-state past it. The fetch and
  // border counts are running totals, so their values at 69887 are those of a whole frame.
  NextCoreRig rig(image);
  const UlaTiming& t = rig.model.Timing;
  EXPECT_EQ(t.ContentionDelay(14335), 6);
  EXPECT_EQ(t.ContentionDelay(14341), 0);
  EXPECT_EQ(t.ContentionDelay(14342), 0);
  EXPECT_EQ(t.ContentionDelay(14463), 0);
  EXPECT_EQ(t.FetchCount(14336), 0);
  EXPECT_EQ(t.FetchCount(14337), 1);
  EXPECT_EQ(t.FetchCount(69887), 3072);
  EXPECT_EQ(t.BorderCount(69887), 4096);
}

TEST_F(NextTest, ContendedReadWaitsByTheTable) {
  NextCoreRig rig(image);
  // The rig does not mark contention by itself. The marks are placed through BankBase, so they
  // come after the rig has selected the layout. They cover bank 5 at 0x4000 but not bank 2 at
  // 0x8000, so the program's own fetches are not delayed.
  markNextContention(image);
  // LD A,(0x4000) at 0x8000: the read of 0x4000 falls at the 10th T-state.
  rig.poke(0x8000, {0x3A, 0x00, 0x40});
  struct Case {
    // Frame position of the opcode fetch. The opcode and the two address bytes take 4 + 3 + 3 = 10
    // T-states, so starting at 14325 puts the data read at 14335, where the table adds 6 to the
    // plain 13.
    uint32_t start;
    uint32_t tstates;
  } cases[] = {{14335 - 10, 13 + 6}, {14341 - 10, 13}, {1000, 13}};
  for (const Case& c : cases) {
    rig.regs.PC = 0x8000;
    rig.counters.FrameTStates = c.start;
    const uint64_t before = rig.regs.TotalTStates;
    // A budget of 1 is spent by the first instruction, so this is a single step.
    rig.run(1);
    EXPECT_EQ(rig.regs.TotalTStates - before, c.tstates) << c.start;
  }
}

TEST_F(NextTest, PortCyclesByPortAndHighByte) {
  NextCoreRig rig(image);
  markNextContention(image);
  // OUT (0xFE),A with A = 0x12: 4, 3, then 1, C, 3 on port 0x12FE.
  rig.poke(0x8000, {0xD3, 0xFE});
  struct Case {
    uint32_t start;
    uint32_t tstates;
  } cases[] = {{1000, 11}, {14335 - 8, 11 + 6}};
  // Port 0x12FE has an uncontended high byte and an even low byte, so there is one delayed point,
  // 4 + 3 + 1 = 8 T-states in. From 14327 that point is 14335, and the total is 11 + 6 = 17.
  for (const Case& c : cases) {
    rig.regs.PC = 0x8000;
    rig.regs.A = 0x12;
    rig.counters.FrameTStates = c.start;
    const uint64_t before = rig.regs.TotalTStates;
    rig.run(1);
    EXPECT_EQ(rig.regs.TotalTStates - before, c.tstates) << c.start;
  }
  // OUT (C),A to 0x7FFD: four contended single T-states.
  rig.poke(0x8000, {0xED, 0x79});
  rig.regs.PC = 0x8000;
  rig.regs.setBC(0x7FFD);
  rig.regs.A = 0;
  rig.counters.FrameTStates = 1000;
  // Only the checks of the next instruction may be counted. The list of written ports still holds
  // the earlier OUTs, so its last entry is the one compared.
  rig.core.probe.checks.clear();
  rig.run(1);
  int portChecks = 0;
  for (const BusCheck& b : rig.core.probe.checks) portChecks += b.Kind == 'P';
  EXPECT_EQ(portChecks, 4);
  ASSERT_FALSE(rig.core.probe.written.empty());
  EXPECT_EQ(rig.core.probe.written.back(), (std::pair<uint16_t, uint8_t>{0x7FFD, 0}));
}

TEST_F(NextTest, FrameWrapCarriesTheOvershoot) {
  NextCoreRig rig(image);
  rig.poke(0x8000, {0x00});
  rig.regs.PC = 0x8000;
  // A NOP takes 4 T-states: 69886 + 4 = 69890, which is 2 past the end of the frame. Those 2 must
  // be carried over, not dropped.
  rig.counters.FrameTStates = 69886;
  rig.run(1);
  EXPECT_EQ(rig.counters.FrameTStates, 2u);
  EXPECT_EQ(rig.counters.FrameCount, 1u);
}

TEST_F(NextTest, BorderBeeperAndReads) {
  NextCoreRig rig(image);
  rig.model.Ports.SoundPacing = 1;
  // 0x12 has border bits 2 and bit 4 set. The 0x0A written below has the same border but bit 3 set
  // in place of bit 4, which gives the lower level of 10.
  rig.ports.Next_PortOut(0x00FE, 0x12);
  EXPECT_EQ(rig.model.Shared.SpectrumBorderColour, 2);
  EXPECT_EQ(rig.regs.BeeperLevel, 31u);
  rig.ports.Next_PortOut(0x00FE, 0x0A);
  EXPECT_EQ(rig.regs.BeeperLevel, 10u);
  rig.counters.FrameTStates = 1000;  // no screen fetch
  EXPECT_EQ(rig.ports.Next_PortRead(0x7FFE), 0xBF);
  // High byte 0x7F has only address bit 15 low, which selects row 7. A pressed key clears its bit
  // in the row: 0xBF & 0xFE = 0xBE.
  rig.model.Stim.KeyRows[7] = 0xFE;
  EXPECT_EQ(rig.ports.Next_PortRead(0x7FFE), 0xBE);
  EXPECT_EQ(rig.ports.Next_PortRead(0x00FF), 0x00);
  EXPECT_EQ(rig.ports.Next_PortRead(0x001F), 0xFF);
  EXPECT_EQ(rig.ports.Next_PortRead(0x00E1), 0xFF);  // no decode, no fetch
  rig.model.Ports.KempstonMouseX = 0x21;
  rig.model.Ports.KempstonMouseY = 0x43;
  rig.model.Ports.KempstonMouseButtons = 0xFD;
  EXPECT_EQ(rig.ports.Next_PortRead(0xFBDF), 0x21);
  EXPECT_EQ(rig.ports.Next_PortRead(0xFFDF), 0x43);
  EXPECT_EQ(rig.ports.Next_PortRead(0xFADF), 0xFD);
  // During a fetch an undecoded port reads the screen byte being fetched.
  image.MemCells[rig.core.Core_MapAddress(0x4000)].Value = 0x5A;
  rig.counters.FrameTStates = 14338;
  EXPECT_EQ(rig.ports.Next_PortRead(0x00E1), 0x5A);
}

// --- Paging ------------------------------------------------------------------

constexpr uint8_t kRom1 = 254;  // the expected slot shows the second ROM page

// The writes are applied in order to a freshly built machine. The pages are the 8 KB pages then
// expected in the eight slots, where the two ROM values are markers and not indexes into BankBase.
struct PagingCase {
  const char* name;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  std::array<uint8_t, 8> pages;
};

TEST_F(NextTest, PagingTable) {
  constexpr uint8_t R = kNextRomPage;
  // A 16 KB bank n fills slots 6 and 7 with pages 2n and 2n + 1, so 0x17 (bank 7) gives 14 and 15.
  // Bit 5, as in 0x37, locks paging. 0xDFFD supplies the bank bits above the low three: 1 * 8 + 3
  // = 11, pages 22 and 23. Port 0x243B selects a register and 0x253B writes it, with 0x50 to 0x57
  // standing for slots 0 to 7.
  const PagingCase cases[] = {
      {"reset", {}, {R, R, 10, 11, 4, 5, 0, 1}},
      {"7FFD bank 7", {{0x7FFD, 0x17}}, {R, R, 10, 11, 4, 5, 14, 15}},
      {"locked",
       {{0x7FFD, 0x37}, {0x7FFD, 0x01}, {0x1FFD, 0x07}, {0xDFFD, 0x01}},
       {R, R, 10, 11, 4, 5, 14, 15}},
      {"unlocked by NextREG 8",
       {{0x7FFD, 0x37}, {0x243B, 0x08}, {0x253B, 0x80}, {0x7FFD, 0x01}},
       {R, R, 10, 11, 4, 5, 2, 3}},
      {"DFFD then 7FFD: bank 11", {{0xDFFD, 0x01}, {0x7FFD, 0x03}}, {R, R, 10, 11, 4, 5, 22, 23}},
      {"all-RAM 3", {{0x1FFD, 0x07}}, {8, 9, 14, 15, 12, 13, 6, 7}},
      {"all-RAM 0", {{0x1FFD, 0x01}}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"back to slots, ROM 1",
       {{0x1FFD, 0x07}, {0x1FFD, 0x04}},
       {kRom1, kRom1, 10, 11, 4, 5, 0, 1}},
      {"MMU slot 6", {{0x243B, 0x56}, {0x253B, 100}}, {R, R, 10, 11, 4, 5, 100, 1}},
      {"MMU slot 0 RAM", {{0x243B, 0x50}, {0x253B, 20}}, {20, R, 10, 11, 4, 5, 0, 1}},
      {"7FFD pages the ROM back",
       {{0x243B, 0x50}, {0x253B, 20}, {0x7FFD, 0}},
       {R, R, 10, 11, 4, 5, 0, 1}},
      // A 7FFD decode with other address lines.
      {"7FFD alias", {{0x403D, 0x16}}, {R, R, 10, 11, 4, 5, 12, 13}},
  };
  for (const PagingCase& c : cases) {
    // Paging and its lock would carry over from one case to the next, so each case has its own
    // memory and rig.
    MemoryImage fresh;
    NextCoreRig rig(fresh);
    for (const auto& [port, value] : c.writes) rig.ports.Next_PortOut(port, value);
    for (uint32_t slot = 0; slot < 8; ++slot) {
      const uint8_t page = c.pages[slot];
      uint32_t want;
      if (page == R)
        want = kNextRomBase0;
      else if (page == kRom1)
        want = kNextRomBase1;
      else
        want = fresh.BankBase[page] - slot * 0x2000;
      // An entry is the page's first cell less the slot's start address, so adding the full Z80
      // address lands on the right cell. If the subtraction goes below zero, the unsigned wrap is
      // undone by that addition. Both ROM slots hold the same entry, because the 16 KB image is
      // contiguous.
      EXPECT_EQ(fresh.PageTable[slot], want) << c.name << " slot " << slot;
    }
  }
}

TEST_F(NextTest, UnsetPageGoesToTheDiscardCell) {
  NextCoreRig rig(image);
  rig.ports.Next_PortOut(0x243B, 0x57);
  rig.ports.Next_PortOut(0x253B, 230);
  // The offset within the slot is lost: an address in an unset page maps to the one discard cell.
  // The register still reads back the page number written.
  EXPECT_EQ(rig.core.Core_MapAddress(0xE123), DiscardCell);
  EXPECT_EQ(rig.ports.Next_PortRead(0x253B), 230);
}

TEST_F(NextTest, WriteIntoPage100IsStored) {
  NextCoreRig rig(image);
  // LD A,0x56 / LD BC,0x243B / OUT (C),A / LD A,100 / INC B / OUT (C),A /
  // LD A,0xA5 / LD (0xC000),A / LD A,(0xC000)
  rig.poke(0x8000, {0x3E, 0x56, 0x01, 0x3B, 0x24, 0xED, 0x79, 0x3E, 100,  0x04, 0xED,
                    0x79, 0x3E, 0xA5, 0x32, 0x00, 0xC0, 0xAF, 0x3A, 0x00, 0xC0});
  rig.regs.PC = 0x8000;
  rig.counters.FrameTStates = 1000;
  // Ten single steps, one for each instruction. The XOR A before the last load clears A, so the
  // 0xA5 found there can only have come back from memory.
  for (int i = 0; i < 10; ++i) rig.run(1);
  EXPECT_EQ(rig.regs.PC, 0x8015);
  EXPECT_EQ(rig.regs.A, 0xA5);
  const uint32_t cell = image.NextPageToCell(100, nullptr);
  EXPECT_EQ(image.BankBase[100], cell);
  EXPECT_EQ(image.MemCells[cell].Value, 0xA5);
}

TEST_F(NextTest, PageRegisterBreakpointStopsAfterTheWrite) {
  NextCoreRig rig(image);
  rig.breakpoints.DataBP_Ready = true;
  rig.window.model().mDBPn(kDataBPPage).setText("addr = $7FFD && data = $17");
  rig.breakpoints.DataBP_CompileAll();
  rig.poke(0x8000, {0xED, 0x79});
  rig.regs.PC = 0x8000;
  rig.regs.setBC(0x7FFD);
  rig.regs.A = 0x17;
  // Running is set first so that finding it false proves the stop. The budget of 100 leaves room
  // for further instructions, so PC at 0x8002 shows that the breakpoint ended the call, and slot 6
  // shows that the write had already taken effect.
  rig.regs.Z80_SetRunning();
  rig.run(100);
  EXPECT_FALSE(rig.regs.Running);
  EXPECT_EQ(rig.regs.PC, 0x8002);
  EXPECT_EQ(image.PageTable[6], image.BankBase[14] - 6 * 0x2000);
}

// --- Reset and start state ---------------------------------------------------

TEST_F(NextTest, ResetIntoBasic) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  const Z80Registers& r = rig.regs;
  EXPECT_EQ(r.SP, 0xFF40);
  EXPECT_EQ(r.IY, 0x5C3A);
  EXPECT_EQ(r.IM, 1);
  EXPECT_EQ(r.PC, 0);
  EXPECT_FALSE(r.IFF1);
  EXPECT_FALSE(r.IFF2);
  NextCore& core = rig.next.Core;
  EXPECT_EQ(image.MemCells[core.Core_MapAddress(r.IY)].Value, 0xFF);
  EXPECT_EQ(image.MemCells[core.Core_MapAddress(0x5800)].Value, 0x38);
  EXPECT_EQ(image.MemCells[core.Core_MapAddress(0xFF40)].Value, 0x2B);
  EXPECT_EQ(rig.next.Model.Shared.SpectrumBorderColour, 7);
  EXPECT_EQ(rig.counters.FrameTStates, 32u);
  EXPECT_EQ(image.PageTable[0], kNextRomBase0);
  EXPECT_EQ(image.PageTable[2], image.BankBase[10] - 2 * 0x2000);
  // These marks come from the rig's SelectHardware hook: bank 5 is at 0x4000 and bank 2 at 0x8000.
  EXPECT_TRUE(image.MemCells[core.Core_MapAddress(0x4000)].Contended);
  EXPECT_FALSE(image.MemCells[core.Core_MapAddress(0x8000)].Contended);
}

TEST_F(NextTest, StartCycleAndPagingPresets) {
  NextMachineRig rig(image);
  int32_t cycle = 100;
  int32_t p1 = -1, p7 = -1, pd = -1;
  // The machine is given addresses, not values, so the changes made to these variables below are
  // seen by later calls. A preset of -1 means none.
  rig.next.setStartCycle(&cycle);
  rig.next.setPagingPresets({&p1, &p7, &pd});
  rig.next.Next_ColdReset();
  EXPECT_EQ(rig.counters.FrameTStates, 100u);
  // 70000 lies beyond the 69,888 T-states of a frame and -1 before its start. Both fall back to
  // the default of 32.
  for (int32_t bad : {70000, -1}) {
    cycle = bad;
    rig.next.Next_AfterAssembly();
    EXPECT_EQ(rig.counters.FrameTStates, 32u) << bad;
  }
  // Bank 3, so page 6 in slot 6. Bit 4 is set too, yet the first ROM stays in slot 0.
  p7 = 0x13;
  rig.next.Next_AfterAssembly();
  EXPECT_EQ(image.PageTable[6], image.BankBase[6] - 6 * 0x2000);
  EXPECT_EQ(image.PageTable[0], kNextRomBase0);
  // A reset drops the presets.
  rig.next.Next_Reset();
  EXPECT_EQ(p7, -1);
  EXPECT_EQ(image.PageTable[6], image.BankBase[0] - 6 * 0x2000);
}

TEST_F(NextTest, RawStartKeepsMemoryAndRegisters) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  rig.regs.RawStart = true;
  NextCore& core = rig.next.Core;
  image.MemCells[core.Core_MapAddress(0x5800)].Value = 0x47;
  rig.next.Next_Reset();
  // A reset into BASIC would have put 0x38 here. SP does change, to 0xFFFF and not BASIC's 0xFF40,
  // so a raw start skips the BASIC set-up without preserving SP.
  EXPECT_EQ(image.MemCells[core.Core_MapAddress(0x5800)].Value, 0x47);
  EXPECT_EQ(rig.regs.SP, 0xFFFF);
}

TEST_F(NextTest, HexLines) {
  NextMachineRig rig(image);
  rig.next.Next_ColdReset();
  NextCore& core = rig.next.Core;
  auto at = [&](uint16_t a) { return image.MemCells[core.Core_MapAddress(a)].Value; };
  rig.next.Next_LoadHexLine("8000  C3");
  EXPECT_EQ(at(0x8000), 0xC3);
  // A line whose address does not parse stores nothing, so the earlier 0xC3 survives.
  rig.next.Next_LoadHexLine("x8000  11");
  EXPECT_EQ(at(0x8000), 0xC3);
  // The byte ahead of the bad pair is kept, and the 03 after it does not move up into 0x9001.
  rig.next.Next_LoadHexLine("9000  01 g2 03");
  EXPECT_EQ(at(0x9000), 0x01);
  EXPECT_EQ(at(0x9001), 0x00);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// A run of DD/FD prefixes does not hold a run call past its budget.
TEST(NextCore, PrefixChainEndsTheCallOnItsBudget) {
  MemoryImage image;
  NextCoreRig rig(image);
  for (uint32_t a = 0x8000; a < 0x9000; ++a) rig.poke(static_cast<uint16_t>(a), {0xDD});
  rig.regs.PC = 0x8000;
  rig.counters.FrameTStates = 1000;
  rig.regs.Z80_SetRunning();
  rig.run(100);
  // Each prefix costs 4 T-states, so the budget of 100 ends the call after exactly 25 of them,
  // well inside the filled area.
  EXPECT_EQ(rig.regs.TotalTStates, 100u);
  EXPECT_EQ(rig.regs.PC, 0x8000 + 25);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// No RAM page shares a cell with another page or with a ROM image.
TEST(NextLayout, PagesKeepClearOfEachOtherAndOfTheRoms) {
  MemoryImage image;
  HeadlessWindow window;
  selectNextLayout(image, window);
  constexpr uint32_t kRomEnd = kMorvoBootRomCell + 0x4000;
  std::vector<uint32_t> bases;
  for (uint32_t p = 0; p <= static_cast<uint32_t>(kNextLastPage); ++p) {
    const uint32_t base = image.BankBase[p];
    EXPECT_EQ(base, image.NextPageToCell(static_cast<int32_t>(p), nullptr));
    // The page must lie wholly below the ROM images or wholly above them.
    EXPECT_TRUE(base + 0x2000 <= kRomCellBase || base >= kRomEnd) << p;
    EXPECT_LT(base + 0x2000, DiscardCell) << p;
    bases.push_back(base);
  }
  // All pages are the same size, so once the bases are sorted any overlap shows up between
  // neighbours. Two pages sharing a base fail as well.
  std::sort(bases.begin(), bases.end());
  for (size_t i = 1; i < bases.size(); ++i) EXPECT_GE(bases[i], bases[i - 1] + 0x2000);
}

}  // namespace
}  // namespace tarn
