// Assembling for a machine and running it: the emulate directive's RAW and
// NOROM as the machines see them, and the ROM stand-ins that our own
// assembler builds, each run on the machine it stands in for.
#include <memory>
#include <string>
#include <vector>

#include "emulation/core/DriverFixture.h"
#include "emulation/core/MachineAssembler.h"
#include "emulation/core/RomImages.h"

namespace tarn {
namespace {

class Run : public DriverTestBase {
 protected:
  bool assemble(std::vector<std::string> lines) {
    return source.assemble(window, memory, emu, regs, std::move(lines));
  }

  void runFrom(uint16_t pc) {
    regs.PC = pc;
    regs.IFF1 = regs.IFF2 = true;  // the stand-ins turn them off before they wait
    regs.Z80_SetRunning();
    emu.Emulator_Execute(100000, 0, false);
  }
  uint8_t at(uint32_t address) const {
    return memory.MemCells[memory.MapAddressToCell(address)].Value;
  }
  std::string where(const RomImageFile& rom) const {
    return (scratch / "roms" / std::string(rom.FileName)).string();
  }

  MachineAssembler source;
};

TEST_F(Run, RawKeepsTheCpmImagesOutUntilAnAssemblyWithoutIt) {
  ASSERT_TRUE(assemble({" emulate_spectrum \"CPM\", \"RAW\"", " org 100h", " nop"}));
  EXPECT_TRUE(regs.RawStart);
  EXPECT_EQ(at(0x0000), kBlankMemCell.Value);  // the power-on loaded no image
  EXPECT_EQ(at(0xD000), kBlankMemCell.Value);

  ASSERT_TRUE(assemble({" emulate_spectrum \"CPM\"", " org 100h", " nop"}));
  EXPECT_FALSE(regs.RawStart);
  EXPECT_EQ(at(0x0000), 0x21);  // the monitor's stand-in
  EXPECT_EQ(at(0x0100), 0x00);
}

TEST_F(Run, NoRomLeavesTheAssembledBytesInTheRomPage) {
  ASSERT_TRUE(assemble({" emulate_spectrum \"48K\", \"NOROM\"", " org 0", " db 0AAh"}));
  EXPECT_TRUE(emu.State.bNoROM);
  emu.SelectHardware();
  EXPECT_EQ(at(0x0000), 0xAA);
  EXPECT_EQ(memory.MemCells[memory.MapAddressToCell(0)].ROM, 1);

  ASSERT_TRUE(assemble({" emulate_spectrum \"48K\"", " org 0", " db 0AAh"}));
  EXPECT_FALSE(emu.State.bNoROM);
  emu.SelectHardware();
  EXPECT_EQ(at(0x0000), 0xF3);  // the stand-in for the missing 48.rom
}

// The compression pass powers the machine on once more, and that power-on
// reset the register file: the stack and register presets were lost.
TEST_F(Run, PresetsOutliveTheCompressionPass) {
  ASSERT_TRUE(
      assemble({" emulate_spectrum \"CPM\"", " org 08000h", "start: ld hl,message", " ret",
                "message: ds 300,'*'", "blockend:", " TARNCOMPRESS start, blockend, start, 06000h",
                "Tarn_SP equ 7000h", "Tarn_BC equ 1234h", "Tarn_IE equ 1"}));
  EXPECT_EQ(regs.PC, 0x6000);  // the expander runs first
  EXPECT_EQ(regs.SP, 0x7000);
  EXPECT_EQ(regs.BC(), 0x1234);
  EXPECT_TRUE(regs.IFF1);
}

TEST_F(Run, EveryCpmStandInPrintsItsFileAndPlaceThenWaits) {
  for (const RomImageFile& rom : kCpmRomImages) {
    SCOPED_TRACE(std::string(rom.FileName));
    powerOn(5);
    window.console.clear();
    runFrom(rom.LoadAddress);
    EXPECT_EQ(window.console, "ROM image file \"" + std::string(rom.FileName) +
                                  "\" is missing.\r\nIt belongs at " + where(rom) + "\r\n");
    EXPECT_EQ(regs.InterruptState, 2);  // halted, with nothing to wake it
    EXPECT_FALSE(regs.IFF1);
  }
}

TEST_F(Run, EveryNascomStandInShowsItsFileOnTheScreenThenWaits) {
  for (const RomImageFile& rom : kNascomRomImages) {
    SCOPED_TRACE(std::string(rom.FileName));
    powerOn(6);
    for (uint16_t a = 0x0800; a < 0x0C00; ++a) poke(a, {0});
    runFrom(rom.LoadAddress);
    // The first shown row; longer names wrap onto the next.
    const std::string text = "ROM image file \"" + std::string(rom.FileName) + "\" is missing.";
    const std::string expected = text.substr(0, 48);
    std::string line;
    for (uint32_t i = 0; i < expected.size(); ++i) line += static_cast<char>(peek(0x080A + i));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(regs.InterruptState, 2);
    EXPECT_FALSE(regs.IFF1);
  }
}

TEST_F(Run, TheHaltStandInRunsAnywhereAndKeepsItsTextForAMemoryView) {
  const std::vector<uint8_t> image = BuildRomStandIn(k48KRomImage, "/x/48.rom");
  ASSERT_EQ(image.size(), 16384u);
  powerOn(5);
  for (std::size_t i = 0; i < 64; ++i) memory.MemCells[0x8000 + i].Value = image[i];
  runFrom(0x8000);
  EXPECT_EQ(regs.PC, 0x8001);  // on its HALT
  EXPECT_EQ(regs.InterruptState, 2);
  EXPECT_FALSE(regs.IFF1);
  const std::string text = "ROM image file \"48.rom\" is missing.";
  EXPECT_EQ(std::string(image.begin() + 0x10, image.begin() + 0x10 + text.size()), text);
}

TEST_F(Run, AMessageLongerThanTheImageIsCutButStillEndsItsLine) {
  const std::string longPath(3000, 'p');
  const RomImageFile& monitor = kCpmRomImages[0];
  const std::vector<uint8_t> image = BuildRomStandIn(monitor, longPath);
  ASSERT_EQ(image.size(), monitor.Size);
  powerOn(5);
  for (std::size_t i = 0; i < image.size(); ++i) memory.MemCells[i].Value = image[i];
  window.console.clear();
  runFrom(0x0000);
  ASSERT_EQ(window.console.size(), monitor.Size - 0x20 - 1);
  EXPECT_EQ(window.console.substr(window.console.size() - 4), "pp\r\n");
  EXPECT_EQ(regs.InterruptState, 2);
}

}  // namespace
}  // namespace tarn
