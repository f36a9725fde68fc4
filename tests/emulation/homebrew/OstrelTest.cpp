// The Ostrel: its key map and ports, the VDU mirror of memory writes, the
// front panel's bus counters, the ROM images and its core copy's T-states
// (the documented Z80 timings, with port accesses that cost nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/ValueSlots.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/Ostrel.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// Drives the Ostrel core one small slice at a time and compares registers, T-states, VDU entries
// and lamp counts with worked values. A test plants machine code straight into the cells, sets PC
// and the registers the code uses, then runs it with a tiny T-state budget. Settings go in through
// value slots and take hold at the next HomeBrew_Reset, so a test that sets a slot resets before
// it looks. Output is gathered in a string and stop messages in the recording window's event list.
// The last test goes through the Emulator driver instead of calling the machine directly.
constexpr int kOstrelListItem = 8;

// Members are built in declaration order, so ostrel must stay below the registers, window and
// state whose references it is given. The memory image is allocated once for the suite and handed
// to each test by reference.
class OstrelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }

  OstrelTest() : memory(*image_), ostrel(regs, memory, window, state) {
    // The image outlives a test, so whole cells are replaced, not just their values: a ROM flag,
    // breakpoint or unreadable mark left by one test would otherwise change the next.
    for (uint32_t i = 0; i < 0x10000; ++i) memory.MemCells[i] = kBlankMemCell;
    // A stop request has to clear Running, which is how a breakpoint or an illegal read ends a
    // slice before its budget is spent.
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    window.model().combMachineType = kOstrelListItem;
    window.model().cbStepLDIREtc = false;
    // The slots are connected before the cold reset so that they are in place when the machine
    // reads its settings.
    ostrel.Slots = &slots;
    ostrel.EmuOutputAdd = [this](uint8_t b) { output += static_cast<char>(b); };
    ostrel.HomeBrew_ColdReset();
    regs.Z80_SetRunning();
  }

  // Writes the cells directly, past the ROM flag, the VDU mirror and the bus counters, and takes
  // the Z80 address as the cell number. The address is 16 bits wide and wraps from FFFFh to 0.
  void poke(uint16_t address, std::vector<uint8_t> bytes) {
    for (uint8_t b : bytes) memory.MemCells[address++].Value = b;
  }
  // Runs the instruction at PC alone (a block instruction: one step) and
  // gives its T-states.
  uint64_t step() {
    // A budget of one T-state is overspent by the first instruction, so exactly one runs and the
    // difference is its full cost: 4 for a NOP, 21 for an LDIR that repeats.
    const uint64_t before = regs.TotalTStates;
    ostrel.HomeBrew_Execute(1, 0, false);
    return regs.TotalTStates - before;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> m;
    // Keeps events that begin with the 13 characters of the prefix and cuts those off. A message
    // may itself begin with a space, as the breakpoint's does.
    for (const auto& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }
  void setSlot(int n, int32_t v) { slots.setValueSlot(n, TExpRes::integer(v)); }

  static MemoryImage* image_;
  MemoryImage& memory;
  Z80Registers regs;
  RecordingWindow window;
  EmulatorDriverState state;
  ValueSlots slots;
  Ostrel ostrel;
  std::string output;
};

MemoryImage* OstrelTest::image_ = nullptr;

// Empties the ring as it reads, a negative result marking the end, so each key case starts with
// nothing pending.
std::vector<int> ringBytes(InputRing& ring) {
  std::vector<int> out;
  for (int b = ring.read(); b >= 0; b = ring.read()) out.push_back(b);
  return out;
}

TEST_F(OstrelTest, TypedKeysAreMappedToTheOstrelCodes) {
  // Letters of either case and the characters from [ to _ keep their low five bits: 'z' is 7Ah and
  // gives 1Ah, '[' is 5Bh and gives 1Bh. Return, Escape and backspace have codes of their own, and
  // the rest pass unchanged.
  const std::vector<std::pair<char, int>> cases = {
      {'a', 0x01},  {'A', 0x01}, {'z', 0x1A},  {'Z', 0x1A}, {'\r', 0xFF},  {'\x1B', 0x41},
      {'\b', 0x21}, {'[', 0x1B}, {'\\', 0x1C}, {']', 0x1D}, {'^', 0x1E},   {'_', 0x1F},
      {'1', '1'},   {' ', ' '},  {'`', '`'},   {'{', '{'},  {'\x7F', 0x7F}};
  for (const auto& [typed, code] : cases) {
    ostrel.HomeBrew_KeyPress(typed);
    EXPECT_EQ(ringBytes(state.SerialInputRing), std::vector<int>{code}) << int(typed);
  }
}

TEST_F(OstrelTest, RawKeysPassUnchangedButCursorKeysStillGiveCodes) {
  setSlot(2, 1);
  ostrel.HomeBrew_Reset();
  ostrel.HomeBrew_KeyPress('a');
  ostrel.HomeBrew_KeyPress('\r');
  // Nine keys go in and six codes come out: the last three, 34, 35 and 65, add nothing to the
  // ring.
  for (uint16_t key : {kVKLeft, kVKRight, kVKUp, kVKDown, kVKHome, kVKPageUp, uint16_t{34},
                       uint16_t{35}, uint16_t{65}})
    ostrel.HomeBrew_KeyDown(key);
  EXPECT_EQ(ringBytes(state.SerialInputRing),
            (std::vector<int>{'a', '\r', 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}));
}

TEST_F(OstrelTest, AResetDropsPendingKeysAndAFullRingRefusesRatherThanOverwrites) {
  ostrel.HomeBrew_KeyPress('a');
  ostrel.HomeBrew_Reset();
  EXPECT_FALSE(state.SerialInputRing.holdsByte());
  // The ring takes kMask bytes. The next is refused with false, and the oldest byte is still the
  // first one read.
  for (uint32_t i = 0; i < InputRing::kMask; ++i) ASSERT_TRUE(ostrel.HomeBrew_PutInput(1));
  EXPECT_FALSE(ostrel.HomeBrew_PutInput(2));
  EXPECT_EQ(state.SerialInputRing.read(), 1);
}

TEST_F(OstrelTest, InputPortsDecodeTheLowByteOnly) {
  // Port FEh is the status of the key ring, 40h when empty and C0h when a byte waits; port FFh
  // takes that byte out.
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x00FE), 0x40);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x00FF), 0x00);  // empty ring: 0
  ostrel.HomeBrew_PutInput(0x33);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x03FE), 0xC0);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x12FF), 0x33);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x00FE), 0x40);

  // Ports 2 and 1 are the same pair for the terminal's input text: each read of port 1 uses up one
  // character, and the status falls back to 40h after the last.
  EXPECT_EQ(ostrel.HomeBrew_PortIn(2), 0x40);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(1), 0x00);
  ostrel.EmuInputText = "hi";
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x7702), 0xC0);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(1), 'h');
  EXPECT_EQ(ostrel.HomeBrew_PortIn(1), 'i');
  EXPECT_EQ(ostrel.HomeBrew_PortIn(2), 0x40);

  EXPECT_EQ(ostrel.HomeBrew_PortIn(0), 0);
  // Switch n is bit n of port 0, so 1, 0, 1 reads as 1 + 4 = 5. A reset clears the switches.
  ostrel.HomeBrewSwitches = {1, 0, 1};
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x5500), 0x05);
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0x33), 0);
  ostrel.HomeBrew_Reset();
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0), 0);
}

TEST_F(OstrelTest, PortInstructionsTakeSevenTStatesAndPortOneIsTheTerminal) {
  ostrel.HomeBrew_PutInput(0x44);
  regs.PC = 0x8000;
  regs.A = 0x03;
  // The waiting byte makes the status C0h, which lands in A and is what OUT (1),A prints. OUT
  // (2),A leaves no trace in the output.
  poke(0x8000, {0xDB, 0xFE,    // IN A,(0FEh) with A = 3: port 03FEh
                0xD3, 0x01,    // OUT (1),A
                0xD3, 0x02,    // OUT (2),A
                0x3E, 'K',     // LD A,'K'
                0x0E, 0x01,    // LD C,1
                0xED, 0x79});  // OUT (C),A
  EXPECT_EQ(step(), 7u);
  EXPECT_EQ(regs.A, 0xC0);
  EXPECT_EQ(step(), 7u);
  EXPECT_EQ(step(), 7u);
  step();
  step();
  // Two opcode fetches of 4 and nothing for the port itself.
  EXPECT_EQ(step(), 8u);
  EXPECT_EQ(output, "\xC0K");
}

TEST_F(OstrelTest, WritesAreMirroredIntoTheVDUTextWindows) {
  // Mode 0 has two windows of 400h bytes onto the same entries. 3C05h and 4005h are both entry 5;
  // the first window stores the byte with bit 8 set, the second with it clear, and 4400h is just
  // past both.
  setSlot(0, 0x3C00);
  setSlot(1, 0);
  ostrel.HomeBrew_Reset();
  EXPECT_TRUE(window.saw("Homebrew_VDU_Setup 0"));
  regs.PC = 0x8000;
  regs.A = 0x41;
  poke(0x8000, {0x02, 0x02, 0x02});  // LD (BC),A three times
  regs.setBC(0x3C05);
  step();
  EXPECT_EQ(ostrel.HomeBrewVDUText[5], 0x141);
  EXPECT_EQ(memory.MemCells[0x3C05].Value, 0x41);
  regs.setBC(0x4005);
  step();
  EXPECT_EQ(ostrel.HomeBrewVDUText[5], 0x041);
  const auto before = ostrel.HomeBrewVDUText;
  regs.setBC(0x4400);
  step();
  EXPECT_EQ(ostrel.HomeBrewVDUText, before);
  EXPECT_EQ(ostrel.HomeBrewVDUColumns, 64u);
  EXPECT_EQ(ostrel.HomeBrewVDURows, 15u);

  // A write that the ROM flag keeps out of the cell still reaches the VDU.
  memory.MemCells[0x3C06].ROM = 1;
  regs.PC = 0x8000;
  regs.setBC(0x3C06);
  step();
  EXPECT_EQ(memory.MemCells[0x3C06].Value, 0);
  EXPECT_EQ(ostrel.HomeBrewVDUText[6], 0x141);
}

TEST_F(OstrelTest, OneWindowModesCoverTwoKilobytes) {
  // One window of 800h bytes starts at 3000h, so 37FFh is entry 2047. 3800h is the first address
  // outside and must not wrap round to entry 0.
  for (int mode : {1, 2}) {
    setSlot(0, 0x3000);
    setSlot(1, mode);
    ostrel.HomeBrew_Reset();
    EXPECT_EQ(ostrel.HomeBrewVDUColumns, mode == 1 ? 80u : 64u);
    EXPECT_EQ(ostrel.HomeBrewVDURows, mode == 1 ? 25u : 32u);
    ostrel.HomeBrew_Poke(0x37FF, 0x41);
    EXPECT_EQ(ostrel.HomeBrewVDUText[2047], 0x141);
    ostrel.HomeBrew_Poke(0x3800, 0x42);
    EXPECT_EQ(ostrel.HomeBrewVDUText[0], 0);
  }
  // A reset marks every entry for redrawing and keeps the text.
  EXPECT_EQ(ostrel.HomeBrewVDUShown[2047], 0x142);
}

TEST_F(OstrelTest, ADepositIntoAROMCellChangesNothing) {
  setSlot(0, 0x3C00);
  ostrel.HomeBrew_Reset();
  memory.MemCells[0x3C01].ROM = 1;
  // A deposit stops at the ROM flag before it reaches the VDU, unlike a write by the processor,
  // and it adds no bus sample.
  ostrel.HomeBrew_Poke(0x3C01, 0x55);
  EXPECT_EQ(memory.MemCells[0x3C01].Value, 0);
  EXPECT_EQ(ostrel.HomeBrewVDUText[1], 0);
  ostrel.HomeBrew_Poke(0x3C02, 0x55);
  EXPECT_EQ(memory.MemCells[0x3C02].Value, 0x55);
  EXPECT_EQ(ostrel.HomeBrewVDUText[2], 0x155);
  EXPECT_EQ(ostrel.HomeBrewBusSamples, 0u);
}

TEST_F(OstrelTest, AResetReloadsTheROMsUnlessRawStartIsSet) {
  // Without image files the stand-in prints its text on the terminal.
  regs.PC = 0;
  // InterruptState 2 means halted. The cap on slices turns a program that never halts into a
  // failed check, not a hang.
  for (int i = 0; i < 2000 && regs.InterruptState != 2; ++i) ostrel.HomeBrew_Execute(100, 0, false);
  EXPECT_NE(output.find("ostrel_os.rom"), std::string::npos) << output;
  EXPECT_NE(memory.MemCells[0xC400].Value, 0);

  memory.MemCells[0x0000].Value = 0x12;
  memory.MemCells[0xFFFF].Value = 0x34;
  regs.RawStart = true;
  ostrel.HomeBrew_Reset();
  EXPECT_EQ(memory.MemCells[0x0000].Value, 0x12);
  EXPECT_EQ(memory.MemCells[0xFFFF].Value, 0x34);
  regs.RawStart = false;
  ostrel.HomeBrew_Reset();
  EXPECT_NE(memory.MemCells[0x0000].Value, 0x12);
}

TEST_F(OstrelTest, TheFrontPanelCountsTheBusCyclesOfASlice) {
  regs.PC = 0x8000;
  regs.I = 0x12;
  poke(0x8000, {0x00});
  ostrel.HomeBrew_Execute(1, 0, false);
  // NOP: (PC, 0), (PC + 1, 0) and the refresh address I:R.
  EXPECT_EQ(ostrel.HomeBrewBusSamples, 3u);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[15], 2u);                // A15 of 8000h and 8001h
  EXPECT_EQ(ostrel.HomeBrewBusCounts[0], 1u + (regs.R & 1));  // A0 of 8001h and R
  EXPECT_EQ(ostrel.HomeBrewBusCounts[12], 1u);                // A12 of 12xxh
  for (int j = 16; j < 24; ++j) EXPECT_EQ(ostrel.HomeBrewBusCounts[j], 0u);

  // Each slice starts its counts afresh, so the figures below are not running totals. None of the
  // planted opcodes has bit 7 set, which leaves counter 23 to the data moved.
  poke(0x8001, {0x3A, 0x00, 0x10});  // LD A,(1000h)
  memory.MemCells[0x1000].Value = 0xFF;
  ostrel.HomeBrew_Execute(1, 0, false);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[23], 2u);  // the byte read, counted twice
  poke(0x8004, {0x02, 0x70});                   // LD (BC),A; LD (HL),B
  regs.setBC(0x1000);
  regs.HL = 0x1001;
  ostrel.HomeBrew_Execute(1, 0, false);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[23], 2u);  // A = FFh stored, counted twice
  // B can change only now, as it was the high half of the pointer for LD (BC),A.
  regs.B = 0x80;
  ostrel.HomeBrew_Execute(1, 0, false);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[23], 1u);  // once
  ostrel.HomeBrew_ClearBusActivity();
  EXPECT_EQ(ostrel.HomeBrewBusSamples, 0u);
}

TEST_F(OstrelTest, OnlyUnconditionalBreakpointsStop) {
  regs.PC = 0x8000;
  // The jump ends at 8005h and goes back 5 to 8000h. A pass costs 24 T-states, so a slice of 100
  // crosses the byte at 8001h several times without stopping.
  poke(0x8000, {0x00, 0x00, 0x00, 0x18, 0xFB});   // NOPs, JR back
  memory.MemCells[0x8001].BreakpointByte = 0x35;  // program 5, stopwatch bits
  ostrel.HomeBrew_Execute(100, 0, false);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(regs.Timer1.Running);
  memory.MemCells[0x8002].BreakpointByte = 0x0F;
  ostrel.HomeBrew_Execute(100, 0, false);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], " breakpoint!");
  // The stop comes before the instruction at the breakpoint has run.
  EXPECT_EQ(regs.PC, 0x8002);
  // Step from the breakpoint runs its instruction.
  regs.Z80_SetRunning();
  ostrel.HomeBrew_Execute(4, 1, false);
  EXPECT_EQ(regs.PC, 0x8003);
}

TEST_F(OstrelTest, AnIllegalReadStopsAfterTheInstruction) {
  window.model().cbEmulateTrapping = true;
  regs.PC = 0x8000;
  regs.SP = 0x9000;
  poke(0x8000, {0xC1, 0x00});  // POP BC
  poke(0x9000, {0x34, 0x12});
  // Only the second byte of the popped word is unreadable. The load still completes, and the
  // message names the address where the word starts.
  memory.MemCells[0x9001].Readable = 0;
  ostrel.HomeBrew_Execute(100, 0, false);
  EXPECT_EQ(regs.BC(), 0x1234);
  EXPECT_EQ(regs.PC, 0x8001);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Illegal reads from 9000");
}

TEST_F(OstrelTest, UnknownEDStopsWithItsMessage) {
  regs.PC = 0x4000;
  poke(0x4000, {0xED, 0xB5});
  // Only the prefix is charged, and PC stays on it; ED 00 in the timing table runs on and costs 8.
  EXPECT_EQ(step(), 4u);
  EXPECT_EQ(regs.PC, 0x4000);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Unknown ED instruction: ED,B5 at 4000");
}

TEST_F(OstrelTest, ARunOfPrefixesEndsOnTheBudget) {
  // With DDh in every cell no chain of prefixes ever reaches an opcode, so the slice can end only
  // if the budget is checked between prefixes, at 4 T-states each.
  for (uint32_t a = 0; a < 0x10000; ++a) memory.MemCells[a].Value = 0xDD;
  regs.PC = 0;
  ostrel.HomeBrew_Execute(400, 0, false);
  EXPECT_GE(regs.TotalTStates, 400u);
  EXPECT_LT(regs.TotalTStates, 420u);
}

// The exceptions this machine keeps from the chip: R after DD CB d op and
// MEMPTR after a repeating CPIR or CPDR.
TEST_F(OstrelTest, KeepsItsOwnModelOfRAfterIndexCBAndMEMPTRAfterCPIR) {
  regs.PC = 0x8000;
  regs.R = 0x80;
  regs.IX = 0x9000;
  poke(0x8000, {0xDD, 0xCB, 0x05, 0x00});  // RLC (IX+5),B
  memory.MemCells[0x9005].Value = 0x81;
  EXPECT_EQ(step(), 23u);
  // Three steps of the low seven bits, with bit 7 kept. The rotated 81h gives 03h, which also goes
  // to B.
  EXPECT_EQ(regs.R, 0x83);
  EXPECT_EQ(regs.B, 0x03);
  EXPECT_EQ(regs.MEMPTR, 0x9005);

  for (uint8_t op : {uint8_t{0xB1}, uint8_t{0xB9}}) {
    regs.PC = 0x8010;
    poke(0x8010, {0xED, op});
    regs.HL = 0x9100;
    regs.setBC(5);
    // A differs from the blank cell at 9100h and BC has not run out, so both compares repeat and
    // PC goes back to the instruction.
    regs.A = 0x77;
    EXPECT_EQ(step(), 21u);
    EXPECT_EQ(regs.PC, 0x8010);
    EXPECT_EQ(regs.MEMPTR, op == 0xB1 ? 0x8012 : 0x8010);
  }
}

struct Timing {
  const char* name;
  std::vector<uint8_t> bytes;
  uint64_t tstates;
};

TEST_F(OstrelTest, InstructionTStates) {
  // Port rows lack the chip's 4 T-states for the access, so IN B,(C) is 8. In the last row the DD
  // has no effect but costs 4 on top of the 15 of SBC HL,BC.
  const std::vector<Timing> table = {
      {"NOP", {0x00}, 4},
      {"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x55}, 19},
      {"EX (SP),HL", {0xE3}, 19},
      {"RLC B", {0xCB, 0x00}, 8},
      {"RLC (HL)", {0xCB, 0x06}, 15},
      {"BIT 0,(HL)", {0xCB, 0x46}, 12},
      {"SET 1,(IY+d),A", {0xFD, 0xCB, 0xFF, 0xCF}, 23},
      {"BIT 7,(IY+d)", {0xFD, 0xCB, 0xFF, 0x7E}, 20},
      {"ED 00", {0xED, 0x00}, 8},
      {"NEG", {0xED, 0x44}, 8},
      {"IM 2", {0xED, 0x5E}, 8},
      {"LD I,A", {0xED, 0x47}, 9},
      {"LD A,R", {0xED, 0x5F}, 9},
      {"IN B,(C)", {0xED, 0x40}, 8},
      {"OUT (C),0", {0xED, 0x71}, 8},
      {"SBC HL,DE", {0xED, 0x52}, 15},
      {"LD (nn),DE", {0xED, 0x53, 0x00, 0x90}, 20},
      {"LD SP,(nn)", {0xED, 0x7B, 0x00, 0x90}, 20},
      {"RETN", {0xED, 0x45}, 14},
      {"RLD", {0xED, 0x6F}, 18},
      {"LDI", {0xED, 0xA0}, 16},
      {"CPD", {0xED, 0xA9}, 16},
      {"INI", {0xED, 0xA2}, 12},
      {"OUTD", {0xED, 0xAB}, 12},
      {"DD ED 42", {0xDD, 0xED, 0x42}, 19},
  };
  for (const Timing& t : table) {
    // Set again for each row, since the previous one may have moved them. The pointers keep stores
    // away from the code at 8000h, and B = 1 lets the block port instructions end their count.
    regs.PC = 0x8000;
    regs.SP = 0xA000;
    regs.HL = 0x9000;
    regs.IY = 0x9000;
    regs.setBC(0x0105);
    poke(0x8000, t.bytes);
    const uint64_t before = regs.TotalTStates;
    ostrel.HomeBrew_Execute(1, 0, false);
    EXPECT_EQ(regs.TotalTStates - before, t.tstates) << t.name;
  }

  // LDIR with BC = 3: two steps that repeat, then the last.
  regs.PC = 0x8000;
  poke(0x8000, {0xED, 0xB0});
  regs.setBC(3);
  regs.HL = 0x9000;
  regs.DE = 0xA000;
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(regs.PC, 0x8000);
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(step(), 16u);
  EXPECT_EQ(regs.PC, 0x8002);
  EXPECT_EQ(regs.BC(), 0);
  // P/V tells whether BC is still above zero after the copy, so the last step clears it.
  EXPECT_FALSE(regs.F & kFlagP);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST(OstrelDriverTest, TheDriverSelectsResetsAndRunsTheOstrel) {
  MemoryImage memory;
  Z80Registers regs;
  RecordingWindow window;
  window.setStopHandler([&] { regs.Z80_ClearRunning(); });
  window.model().combMachineType = kOstrelListItem;
  Emulator emu(memory, regs, window);
  Ostrel ostrel(regs, memory, window, emu.State);
  // Connected before the cold reset, which is where the driver picks the machine from the list
  // item.
  ConnectOstrel(ostrel, emu);
  emu.Emulator_ColdReset();
  EXPECT_EQ(memory.MachineKind, kMachineOstrel);
  emu.Emulator_KeyPress('a');
  EXPECT_EQ(ostrel.HomeBrew_PortIn(0xFF), 0x01);
  memory.MemCells[0x8000].Value = 0x00;
  memory.MemCells[0x8001].Value = 0x76;  // HALT
  regs.PC = 0x8000;
  regs.Z80_SetRunning();
  emu.Emulator_Execute(100, 0, false);
  // PC rests on the HALT itself. The NOP and HALT cost only 8 T-states, and the halted machine
  // uses up the rest of the 100.
  EXPECT_EQ(regs.PC, 0x8001);
  EXPECT_EQ(regs.InterruptState, 2);
  EXPECT_GE(regs.TotalTStates, 100u);
}

}  // namespace
}  // namespace tarn
