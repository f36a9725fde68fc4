// Power-on, reset and the start states of the four models; the
// after-assembly start; assembled programs that run from their start state
// and return to BASIC through the ROM.
#include <gtest/gtest.h>

#include "emulation/spectrum/SpectrumMachineFixture.h"
#include "emulation/spectrum/SpectrumPaging.h"
#include "emulation/spectrum/SpectrumStartStates.h"

namespace tarn {
namespace {

uint32_t romPageCell(uint32_t page) {
  return kRomCellBase + kRomPageCells * page;
}

TEST_F(SpectrumMachineTest, The48KStartsAsBasicCallingUsr32768) {
  powerOn(kItem48K);
  EXPECT_EQ(regs.PC, 0);
  EXPECT_EQ(regs.SP, 0xFF40);
  EXPECT_EQ(regs.IY, 0x5C3A);
  EXPECT_EQ(regs.BC(), 0x8000);
  EXPECT_EQ(regs.IM, 1);
  EXPECT_FALSE(regs.IFF1);
  EXPECT_FALSE(regs.IFF2);
  for (uint16_t a = 0x5800; a < 0x5B00; ++a) ASSERT_EQ(peek(a), 0x38) << a;
  EXPECT_EQ(machine.shared().SpectrumBorderColour, 7);
  EXPECT_EQ(memory().PageTable[0], romPageCell(0));
  // The end of the stack (USR's return into STACK-BC at SP), then the
  // letter A of the user-defined graphics.
  const uint8_t row[16] = {0x52, 0x1B, 0x76, 0x1B, 0x03, 0x13, 0x00, 0x3E,
                           0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(peek(static_cast<uint16_t>(0xFF50 + i)), row[i]);
  EXPECT_EQ(peek(0xFF40) | peek(0xFF41) << 8, 0x2D2B);
  EXPECT_EQ(counters().FrameTStates, 32u);
}

TEST_F(SpectrumMachineTest, The128KFamilyStartsWithTheirPagingRoutineAndRomPage) {
  struct Case {
    int item;
    uint32_t romPage;
    uint16_t sp;
  } cases[] = {{kItem128K, 1, 0xFF3E}, {kItemPlus2, 3, 0xFF3E}, {kItemPlus3, 3, 0xFF3C}};
  const uint8_t paging[16] = {0xF5, 0xC5, 0x01, 0xFD, 0x7F, 0x3A, 0x5C, 0x5B,
                              0xEE, 0x10, 0xF3, 0x32, 0x5C, 0x5B, 0xED, 0x79};
  for (const Case& c : cases) {
    // Something planted before the reset.
    memory().MemCells[0x9000].Value = 0x77;
    powerOn(c.item);
    EXPECT_EQ(regs.SP, c.sp) << c.item;
    // A program's RET goes back to BASIC through STACK-BC, as after USR.
    EXPECT_EQ(peek(c.sp) | peek(static_cast<uint16_t>(c.sp + 1)) << 8, 0x2D2B) << c.item;
    EXPECT_EQ(memory().PageTable[0], romPageCell(c.romPage)) << c.item;
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(peek(static_cast<uint16_t>(0x5B00 + i)), paging[i]) << c.item;
    EXPECT_EQ(peek(0x5800), 0x38);
    // Only the 128K clears its low 64K cells.
    EXPECT_EQ(memory().MemCells[0x9000].Value, c.item == kItem128K ? 0 : 0x77) << c.item;
    if (c.item != kItem128K) {
      EXPECT_EQ(memory().RomSelect, 3u);
      EXPECT_EQ(memory().MemCells[0x10000].Value, 0xE5);
      // A later OUT to 0x7FFD with bit 4 set keeps ROM page 3.
      poke(0x8000, {0x01, 0xFD, 0x7F, 0x3E, 0x10, 0xED, 0x79});  // LD BC; LD A,10h; OUT (C),A
      regs.PC = 0x8000;
      for (int i = 0; i < 3; ++i) execute(1);
      EXPECT_EQ(memory().PageTable[0], romPageCell(3)) << c.item;
    }
  }
}

TEST_F(SpectrumMachineTest, ARawStartKeepsTheRegisterResetAndRomPageZero) {
  powerOn(kItem128K, true);
  EXPECT_EQ(regs.SP, 0xFFFF);
  EXPECT_EQ(regs.A, 0xFF);
  EXPECT_EQ(regs.F, 0xFF);
  EXPECT_EQ(memory().PageTable[0], romPageCell(0));
  EXPECT_FALSE(regs.IFF1);
}

TEST_F(SpectrumMachineTest, TheAfterAssemblyStartTakesTarnCycleWithinTheFrame) {
  powerOn(kItem48K);
  for (auto [cycle, frame] :
       {std::pair{69886, 69886u}, std::pair{69887, 32u}, std::pair{-1, 32u}, std::pair{0, 0u}}) {
    assembly->driver.TarnCycle = cycle;
    machine.Spectrum_AfterAssembly();
    EXPECT_EQ(counters().FrameTStates, frame) << cycle;
  }
}

TEST_F(SpectrumMachineTest, AResetReloadsTheTapeAndLeavesItStopped) {
  TapeSupport tape(regs, window);
  machine.setTape(&tape);
  tape.state().FileName = "/nonexistent/tape.tzx";
  tape.state().Playing = true;
  powerOn(kItem48K);
  EXPECT_FALSE(tape.state().Playing);
  EXPECT_EQ(tape.machineClock(), kTapeClock48K);
  powerOn(kItem128K);
  EXPECT_EQ(tape.machineClock(), kTapeClock128K);
  machine.setTape(nullptr);
}

TEST_F(SpectrumMachineTest, StartStateLinesStopAtTheFirstTokenThatIsNotANumber) {
  TMemCell* cells = memory().MemCells.get();
  ApplyStartStateLine("9000  01 2FF zz 04", cells);
  EXPECT_EQ(cells[0x9000].Value, 0x01);
  EXPECT_EQ(cells[0x9001].Value, 0xFF);  // low eight bits
  EXPECT_EQ(cells[0x9002].Value, 0x00);
  ApplyStartStateLine("xx 05", cells);
  ApplyStartStateLine("", cells);
  EXPECT_EQ(cells[0x9003].Value, 0x00);
  for (StartModel m :
       {StartModel::Spectrum48K, StartModel::Spectrum128K, StartModel::Plus2, StartModel::Plus3})
    for (std::string_view line : SpectrumStartLines(m)) {
      // Every built-in line is a cell index and 16 bytes.
      int tokens = 0;
      for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) ++tokens;
      EXPECT_EQ(tokens, 17) << line;
    }
}

// Assembled programs, as Assemble-then-Emulate starts them.
class SpectrumProgram : public SpectrumMachineTest {
 protected:
  // Resets item, assembles the source and runs it until it returns to BASIC
  // through STACK-BC; true when it did.
  bool runToBasic(int item, std::vector<std::string> source) {
    powerOn(item);
    window.model().combMachineType = item;
    if (!assemble(std::move(source))) return false;
    machine.Spectrum_AfterAssembly();
    return runUntil(0x2D2B, 5'000'000);
  }
};

TEST_F(SpectrumProgram, AProgramAssembledForEachModelRunsAndReturnsToBasic) {
  // Each model whose 48K BASIC image is there (the +2's is its fourth).
  const std::pair<int, const char*> models[] = {{kItem48K, "48.rom"},
                                                {kItem128K, "128-1.rom"},
                                                {kItemPlus2, "plus2-3.rom"},
                                                {kItemPlus3, "plus3-3.rom"}};
  if (!haveSharedRom("48.rom") || !haveSharedRom("128-1.rom"))
    GTEST_SKIP() << "the original ROMs are not in " << sharedRomFolder();
  for (const auto& [item, rom] : models) {
    if (!haveSharedRom(rom)) continue;
    ASSERT_TRUE(runToBasic(item, {" org 32768", "start: ld a,5", " out (254),a", " ld hl,4000h",
                                  " ld (hl),0AAh", " ld bc,1234", " ret", " end start"}))
        << item << " PC " << regs.PC;
    EXPECT_EQ(machine.shared().SpectrumBorderColour, 5) << item;
    EXPECT_EQ(peek(0x4000), 0xAA) << item;
    EXPECT_EQ(regs.BC(), 1234) << item;
    // BASIC goes on from there: its frame counter runs and nothing reset
    // the machine (which would clear the program).
    const auto framesVar = [this] { return peek(0x5C78) | peek(0x5C79) << 8; };
    const int before = framesVar();
    ASSERT_TRUE(frames(50)) << item;
    EXPECT_GE((framesVar() - before) & 0xFFFF, 45) << item << " PC " << regs.PC;
    EXPECT_EQ(peek(0x8000), 0x3E) << item;
  }
}

// The 128K's reset clears its low 64K cells: the program assembled after it
// is still there and runs.
TEST_F(SpectrumProgram, AProgramAssembledForThe128KRuns) {
  powerOn(kItem128K);
  ASSERT_TRUE(assemble({" org 32768", "start: ld a,3", " out (254),a", " ld (0C000h),a", " di",
                        " halt", " end start"}));
  machine.Spectrum_AfterAssembly();
  EXPECT_EQ(regs.PC, 0x8000);
  execute(1000);
  EXPECT_EQ(regs.InterruptState, 2);
  EXPECT_EQ(machine.shared().SpectrumBorderColour, 3);
  EXPECT_EQ(peek(0xC000), 3);
}

TEST_F(SpectrumProgram, AProgramCallsTheRomToPrint) {
  if (!haveSharedRom("48.rom")) GTEST_SKIP() << "no 48.rom in " << sharedRomFolder();
  // CLS, then "A" through RST 10h to the upper screen.
  ASSERT_TRUE(runToBasic(kItem48K, {" org 32768", "start: call 0DAFh", " ld a,2", " call 1601h",
                                    " ld a,'A'", " rst 10h", " ret", " end start"}));
  // The letter A of the ROM's character set at the top left: pixel rows
  // 1..6 of the first character cell.
  const uint8_t letterA[8] = {0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00};
  for (int row = 0; row < 8; ++row)
    EXPECT_EQ(peek(static_cast<uint16_t>(0x4000 + 256 * row)), letterA[row]) << row;
}

}  // namespace
}  // namespace tarn
