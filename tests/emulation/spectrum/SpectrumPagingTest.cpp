// Paging of the Spectrum models through their ports: which cells the Z80
// addresses reach after each write, the lock, the special configurations and
// the screen bank.
#include <gtest/gtest.h>

#include "SpectrumFixture.h"
#include "emulation/core/EmulatorDriver.h"

namespace tarn {
namespace {

// Writes to the paging ports of the Spectrum models and checks which memory cell a Z80 address
// reaches afterwards. A test picks a machine with select(), pages through out() and reads the
// result from cellOf() and from the latches in memory and model->Shared. RAM banks do not lie in
// number order in the cells: bank 5 is at 0x4000, bank 2 at 0x8000 and bank 0 at 0xC000, so the
// default map is one to one, while the ROM pages start at 0x1E0000. select() also resets the
// paging state, so call it before the first write.
constexpr int k48K = 0, k128K = 2, kPlus2 = 4, kPlus3 = 16, kPlus3UlaPlus = 17;

class SpectrumPaging_ : public SpectrumTestBase {
 protected:
  // Goes through the full port decoder, so the address lines are tested along with the value.
  void out(uint16_t port, uint8_t value) { model->Ports.Spectrum_PortOut(port, value); }
};

TEST_F(SpectrumPaging_, TheDefaultMapIsOneToOneAboveTheRom) {
  for (int item : {k48K, k128K, kPlus2, kPlus3}) {
    select(item);
    EXPECT_EQ(cellOf(0x0000), 0x1E0000u) << item;
    EXPECT_EQ(cellOf(0x3FFF), 0x1E3FFFu) << item;
    EXPECT_EQ(cellOf(0x4000), 0x4000u) << item;
    EXPECT_EQ(cellOf(0xBFFF), 0xBFFFu) << item;
    EXPECT_EQ(cellOf(0xFFFF), 0xFFFFu) << item;
  }
}

TEST_F(SpectrumPaging_, The128KPagesOnEveryPortWithA15AndA1Clear) {
  select(k128K);
  // These ports differ in A12 to A14, which the 128K ignores. The write of 0x00 at the end of a
  // round restores bank 0; without it a dead port would pass on the mapping left by the one
  // before.
  for (uint16_t port : {0x7FFD, 0x1FFD, 0x3FFD, 0x5FFD, 0x0001}) {
    out(port, 0x01);
    EXPECT_EQ(cellOf(0xC000), 0x0000u) << std::hex << port;  // bank 1
    EXPECT_EQ(cellOf(0xFFFF), 0x3FFFu) << std::hex << port;
    out(port, 0x00);
    EXPECT_EQ(cellOf(0xC000), 0xC000u) << std::hex << port;
  }
  // A15 or A1 set: no paging port.
  out(0xFFFD, 0x03);
  // 0xFFFD fails on A15 and 0x7FFF on A1. Had either write been taken, bank 3 would show as
  // 0x10000.
  out(0x7FFF, 0x03);
  EXPECT_EQ(cellOf(0xC000), 0xC000u);
}

TEST_F(SpectrumPaging_, The128KBanksAndRomPagesReachTheirCells) {
  select(k128K);
  struct Case {
    uint8_t value;
    uint32_t c000, rom;
  };
  // Bits 0 to 2 pick the bank at 0xC000 and bit 4 the ROM page: 0x15 is bank 5 (0x4000) with ROM 1
  // (0x1E4000). Bank 5 is then visible at 0x4000 and at 0xC000 alike.
  for (auto [value, c000, rom] : {Case{0x00, 0xC000, 0x1E0000},
                                  {0x03, 0x10000, 0x1E0000},
                                  {0x04, 0x18000, 0x1E0000},
                                  {0x15, 0x4000, 0x1E4000},
                                  {0x16, 0x1C000, 0x1E4000},
                                  {0x07, 0x14000, 0x1E0000}}) {
    out(0x7FFD, value);
    EXPECT_EQ(cellOf(0xC000), c000) << int(value);
    // The upper 8K of the window has to move together with the lower.
    EXPECT_EQ(cellOf(0xE000), c000 + 0x2000) << int(value);
    EXPECT_EQ(cellOf(0x0000), rom) << int(value);
    EXPECT_EQ(model->Shared.Last7FFD, value);
  }
  // Slots 2..5 never move on the 128K.
  EXPECT_EQ(cellOf(0x4000), 0x4000u);
  EXPECT_EQ(cellOf(0x8000), 0x8000u);
}

TEST_F(SpectrumPaging_, BitFiveLocksEveryPagingPortUntilTheNextReset) {
  for (int item : {k128K, kPlus3}) {
    select(item);
    // The locking write itself still counts: it pages bank 0 and ROM 0 and stays in Last7FFD.
    out(0x7FFD, 0x20);
    EXPECT_EQ(memory.PagingEnabled, 0) << item;
    out(0x7FFD, 0x07);
    // On the +3 this would replace the ROM by RAM; on the 128K it is one more paging port and
    // would bring in bank 1.
    out(0x1FFD, 0x01);
    EXPECT_EQ(cellOf(0xC000), 0xC000u) << item;
    EXPECT_EQ(cellOf(0x0000), 0x1E0000u) << item;
    EXPECT_EQ(model->Shared.Last7FFD, 0x20) << item;
    EXPECT_EQ(model->Shared.Last1FFD, 0x00) << item;
    select(item);
    EXPECT_EQ(memory.PagingEnabled, 1) << item;
  }
}

TEST_F(SpectrumPaging_, The48KNeverPages) {
  select(k48K);
  // Asks for bank 7 and ROM 1, so a 48K that paged at all would fail on both addresses.
  out(0x7FFD, 0x17);
  EXPECT_EQ(cellOf(0xC000), 0xC000u);
  EXPECT_EQ(cellOf(0x0000), 0x1E0000u);
  EXPECT_EQ(model->Shared.Last7FFD, 0);
}

TEST_F(SpectrumPaging_, ThePlus3DecodesA14ForItsPort7FFDAndA12ToA15For1FFD) {
  select(kPlus3);
  // A14 is clear, which rules out 7FFD, and A13 is set, which rules out 1FFD. The 128K would
  // accept this port.
  out(0x3FFD, 0x07);  // neither port
  EXPECT_EQ(cellOf(0xC000), 0xC000u);
  out(0x7FFD, 0x07);
  EXPECT_EQ(cellOf(0xC000), 0x14000u);
  out(0x5FFD, 0x01);
  EXPECT_EQ(cellOf(0xC000), 0x0000u);
  EXPECT_EQ(memory.TopRamBank, 1u);
  // The +3 builds its ROM number from two ports: bit 2 of 1FFD is the high bit, bit 4 of 7FFD the
  // low one. 0x04 here gives ROM 2, at 0x1E0000 + 2 * 0x4000.
  out(0x1FFD, 0x04);
  EXPECT_EQ(memory.RomSelect, 2u);
  EXPECT_EQ(cellOf(0x0000), 0x1E8000u);
  // Sets the low ROM bit and must keep the high bit latched from 1FFD, hence ROM 3 and not ROM 1.
  out(0x7FFD, 0x11);
  EXPECT_EQ(memory.RomSelect, 3u);
  EXPECT_EQ(cellOf(0x0000), 0x1EC000u);
  EXPECT_EQ(model->Shared.Last1FFD, 0x04);
}

TEST_F(SpectrumPaging_, ThePlus3SpecialConfigurationsMapFourRamBanks) {
  select(kPlus3UlaPlus);
  // Bank cells: 0 C000, 1 0000, 2 8000, 3 10000, 4 18000, 5 4000, 6 1C000, 7 14000.
  constexpr std::array<uint32_t, 8> cell{0xC000,  0x0000, 0x8000,  0x10000,
                                         0x18000, 0x4000, 0x1C000, 0x14000};
  for (uint8_t config = 0; config < 4; ++config) {
    // Bit 0 turns special mode on and bits 1 and 2 carry the configuration: configuration 2 is
    // written as 0x05.
    out(0x1FFD, static_cast<uint8_t>(1 | config << 1));
    EXPECT_EQ(memory.SpecialPagingConfig, config);
    for (uint32_t w = 0; w < 4; ++w) {
      const uint32_t bank = kPlus3SpecialBanks[config][w];
      // RAM fills all four 16K windows, the ROM's at 0x0000 included; first and last cell of a
      // window are checked.
      EXPECT_EQ(cellOf(static_cast<uint16_t>(w * 0x4000)), cell[bank]) << int(config) << w;
      EXPECT_EQ(cellOf(static_cast<uint16_t>(w * 0x4000 + 0x3FFF)), cell[bank] + 0x3FFF);
    }
  }
  // 0x07 is configuration 3; 0x04 then leaves special mode with ROM page 2.
  out(0x1FFD, 0x07);
  EXPECT_EQ(cellOf(0x4000), 0x14000u);
  // With bit 0 clear, bit 2 is a ROM bit again and no longer part of the configuration number.
  out(0x1FFD, 0x04);
  EXPECT_EQ(cellOf(0x0000), 0x1E8000u);
  EXPECT_EQ(cellOf(0x4000), 0x4000u);
  EXPECT_EQ(cellOf(0x8000), 0x8000u);
  EXPECT_EQ(cellOf(0xC000), 0xC000u);
}

TEST_F(SpectrumPaging_, Bit3MovesTheScreenToBank7) {
  for (int item : {k128K, kPlus2}) {
    select(item);
    out(0x7FFD, 0x08);
    // The offset is added to the usual screen address: 0x4000 + 0x10000 is 0x14000, where bank 7
    // starts.
    EXPECT_EQ(memory.ScreenBankOffset, 0x10000u) << item;
    out(0x7FFD, 0x00);
    EXPECT_EQ(memory.ScreenBankOffset, 0u) << item;
  }
}

// The page-register program is asked before the write takes effect, and the
// write happens whatever it answers.
TEST_F(SpectrumPaging_, ThePageRegisterProgramSeesTheWriteAndStopsWithItsMessage) {
  select(k128K);
  DataBPEngine engine(regs, memory, window);
  engine.DataBP_Ready = true;
  window.model().mDBPn(kDataBPPage).setText("addr = $7FFD && data = 3");
  engine.DataBP_CompileAll();
  model->attachBreakpoints(&engine);
  // The engine is compiled and attached before the run call begins; the assertion below makes sure
  // the program is active, or the silent writes would prove nothing.
  model->Spectrum_BeginRunCall(&engine);
  ASSERT_EQ(model->Paging.PageActive, 1);
  regs.Running = true;
  out(0x7FFD, 0x02);
  EXPECT_TRUE(regs.Running);
  out(0x7FFD, 0x03);
  EXPECT_FALSE(regs.Running);
  EXPECT_EQ(cellOf(0xC000), 0x10000u);
  EXPECT_TRUE(window.saw("EmulationMsg  page register breakpoint!"));
  // Locked: no program runs for the ignored writes.
  out(0x7FFD, 0x20);
  // Drops the earlier message, so that the write of 3, which matched before, can be seen to report
  // nothing now.
  window.events.clear();
  regs.Running = true;
  out(0x7FFD, 0x03);
  EXPECT_TRUE(regs.Running);
  EXPECT_TRUE(window.events.empty());
}

// Selecting the +2 or +3 after a 128K must not leave the 128K's marks.
TEST_F(SpectrumPaging_, ThePlus2AndPlus3ContendBanks4To7AtEverySelection) {
  Emulator emu(memory, regs, window);
  window.model().eRomFolder = "/nonexistent";
  for (const char* keyword : {"2", "3"}) {
    window.model().combMachineType = k128K;
    memory.ResetMemoryMap(window.model(), &window);
    emu.Emulator_SelectMachine("128K");
    // Whatever layout the previous model left in the bank table.
    window.model().combMachineType = k48K;
    memory.ResetMemoryMap(window.model(), &window);
    emu.Emulator_SelectMachine(keyword);
    constexpr std::array<uint32_t, 8> cell{0xC000,  0x0000, 0x8000,  0x10000,
                                           0x18000, 0x4000, 0x1C000, 0x14000};
    for (uint32_t bank = 0; bank < 8; ++bank) {
      // The banks that tell the two rules apart are 1, 3, 4 and 6, since the real 128K contends
      // the odd banks.
      EXPECT_EQ(memory.MemCells[cell[bank]].Contended, bank >= 4) << keyword << bank;
      EXPECT_EQ(memory.MemCells[cell[bank] + 0x3FFF].Contended, bank >= 4) << keyword << bank;
    }
    EXPECT_EQ(memory.MemCells[0x1E0000].Contended, 0);
  }
}

}  // namespace
}  // namespace tarn
