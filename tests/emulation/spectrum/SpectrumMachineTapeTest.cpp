// Tapes written by our own tape writer, loaded on the emulated machine by
// its own ROM (LOAD "" typed at the BASIC prompt; the ROM loader starts the
// tape), run to the program and its screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "emulation/spectrum/SpectrumMachineFixture.h"
#include "output/Writers.h"

namespace tarn {
namespace {

class SpectrumTapeLoad : public SpectrumMachineTest {
 protected:
  std::string tapePath() const {
    return (std::filesystem::temp_directory_path() /
            ("tarn-spectrum-tape-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(::getpid()) + ".tzx"))
        .string();
  }
  // Assembles the source (which queues the tape) and writes its files.
  bool writeTape(int item, std::vector<std::string> source) {
    window.model().combMachineType = item;
    memory().MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(item));
    if (!assemble(std::move(source))) return false;
    OutputContext ctx(*assembly);
    return WriteAllOutputFiles(ctx) && std::filesystem::exists(tapePath());
  }
  // A raw start of the item with the tape in the player, up to BASIC's
  // prompt; the memory is blank again, as after power-on.
  void bootWithTape(int item, TapeSupport& tape) {
    tape.state().FileName = tapePath();
    machine.setTape(&tape);
    for (uint32_t i = 0; i < 0x20000; ++i) memory().MemCells[i].Value = 0;
    powerOn(item, true);
    ASSERT_TRUE(frames(150));
  }
  // K mode: J is LOAD; symbol shift P is a double quote.
  void typeLoadQuotes() {
    ASSERT_TRUE(press({key('j')}));
    ASSERT_TRUE(press({kSymbolShift, key('p')}));
    ASSERT_TRUE(press({kSymbolShift, key('p')}));
  }
  TapeSupport tape{regs, window};

  void TearDown() override {
    machine.setTape(nullptr);
    std::filesystem::remove(tapePath());
  }
};

TEST_F(SpectrumTapeLoad, EveryModeOfThe48KLoadsWithTheRomAndRuns) {
  if (!haveSharedRom("48.rom")) GTEST_SKIP() << "no 48.rom in " << sharedRomFolder();
  for (int mode : {1, 2}) {
    ASSERT_TRUE(
        writeTape(kItem48K, {" org 4000h", " ds 32,81h", " org 5800h", " ds 32,0Eh", " org 8000h",
                             "start: jr start", " ds 100h-2,0A5h",
                             " output_tzx \"" + tapePath() + "\",\"\",\"loader\",8000h,100h," +
                                 std::to_string(mode) + ",8000h"}))
        << mode;
    bootWithTape(kItem48K, tape);
    typeLoadQuotes();
    ASSERT_TRUE(press({kEnter}));
    EXPECT_TRUE(runUntil(0x8000, 40 * 3'500'000ull)) << mode << " PC " << regs.PC;
    EXPECT_EQ(peek(0x8000), 0x18) << mode;
    EXPECT_EQ(peek(0x8001), 0xFE) << mode;
    EXPECT_EQ(peek(0x80FF), 0xA5) << mode;
    if (mode == 1) {
      // The screen travels with the code and the loader paints it.
      EXPECT_EQ(peek(0x4000), 0x81);
      EXPECT_EQ(peek(0x401F), 0x81);
      EXPECT_EQ(peek(0x5800), 0x0E);
    }
  }
}

TEST_F(SpectrumTapeLoad, AMode3TapeLoadsFromThe128KTapeLoaderIntoItsBanks) {
  if (!haveSharedRom("128-0.rom") || !haveSharedRom("128-1.rom"))
    GTEST_SKIP() << "no 128K ROMs in " << sharedRomFolder();
  ASSERT_TRUE(
      writeTape(kItem128K, {" org 4000h", " ds 32,0Fh", " org 5A00h", " ds 32,47h", " org 8000h",
                            "start: jr start", " ds 0FEh,12h", " org 1C100h", " ds 400h,34h",
                            " output_tzx \"" + tapePath() +
                                "\",\"\",\"loader\",8000h,100h,3,8000h,00010001h,"
                                "1C100h,400h"}));
  bootWithTape(kItem128K, tape);
  // The menu's first item, Tape Loader.
  ASSERT_TRUE(press({kEnter}));
  EXPECT_TRUE(runUntil(0x8000, 60 * 3'500'000ull)) << "PC " << regs.PC;
  EXPECT_EQ(peek(0x8000), 0x18);
  EXPECT_EQ(peek(0x80FF), 0x12);
  EXPECT_EQ(peek(0x4000), 0x0F);
  EXPECT_EQ(memory().MemCells[memory().MapAddressToCell(0x1C100)].Value, 0x34);
  EXPECT_EQ(memory().MemCells[memory().MapAddressToCell(0x1C4FF)].Value, 0x34);
}

TEST_F(SpectrumTapeLoad, AHeaderAndCodeTapeLoadsWithLoadCode) {
  if (!haveSharedRom("48.rom")) GTEST_SKIP() << "no 48.rom in " << sharedRomFolder();
  ASSERT_TRUE(
      writeTape(kItem48K, {" org 9000h", "start: ds 40h,5Ah",
                           " output_tzx \"" + tapePath() + "\",\"\",\"code\",9000h,40h,0,9000h"}));
  bootWithTape(kItem48K, tape);
  typeLoadQuotes();
  // Extended mode, then I: CODE.
  ASSERT_TRUE(press({kCapsShift, kSymbolShift}));
  ASSERT_TRUE(press({key('i')}));
  ASSERT_TRUE(press({kEnter}));
  ASSERT_TRUE(frames(15 * 50));
  for (uint16_t a = 0x9000; a < 0x9040; ++a) ASSERT_EQ(peek(a), 0x5A) << a;
}

}  // namespace
}  // namespace tarn
