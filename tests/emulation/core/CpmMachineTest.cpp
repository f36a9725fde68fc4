// The CP/M machine: console ports, the input ring, the Compact Flash drive
// file, paste and upload, and its ROM images or their stand-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "emulation/core/DriverFixture.h"

namespace tarn {
namespace {

class Cpm : public DriverTestBase {
 protected:
  Cpm() { powerOn(5); }

  void out(uint8_t port, uint8_t v) { emu.Cpm.CPM_PortOut(port, v); }
  uint8_t in(uint8_t port) { return emu.Cpm.CPM_PortIn(port); }
  void run(uint16_t pc, uint32_t budget) {
    regs.PC = pc;
    regs.Z80_SetRunning();
    emu.Emulator_Execute(budget, 0, false);
  }
  // A drive file of `sectors` sectors, sector n filled with n + 1.
  void makeDrive(int sectors) {
    std::ofstream f(window.model().eCPM_Path, std::ios::binary);
    for (int s = 0; s < sectors; ++s) f << std::string(512, static_cast<char>(s + 1));
  }
  std::string sectorOf(uint64_t n) {
    std::ifstream f(window.model().eCPM_Path, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(n * 512));
    std::string s(512, '\0');
    f.read(s.data(), 512);
    s.resize(static_cast<std::size_t>(f.gcount()));
    return s;
  }
  void command(uint32_t sector, uint8_t count, uint8_t cmd) {
    out(19, static_cast<uint8_t>(sector));
    out(20, static_cast<uint8_t>(sector >> 8));
    out(21, static_cast<uint8_t>(sector >> 16));
    out(18, count);
    out(23, cmd);
  }
};

TEST_F(Cpm, AProgramPrintsThroughTheConsolePort) {
  // ld hl,msg / next: ld a,(hl) / or a / jr z,done / out (1),a / inc hl /
  // jr next / done: halt / msg: db "HI",0
  poke(0x0100,
       {0x21, 0x0D, 0x01, 0x7E, 0xB7, 0x28, 0x05, 0xD3, 0x01, 0x23, 0x18, 0xF7, 0x76, 'H', 'I', 0});
  run(0x0100, 10000);
  EXPECT_EQ(window.console, "HI");
  EXPECT_EQ(regs.PC, 0x010C);  // waiting on its HALT
}

TEST_F(Cpm, AMissingMonitorSaysWhichFileAndWhereOnTheConsole) {
  run(0x0000, 100000);
  const std::string where = (scratch / "roms" / "cpm_monitor.rom").string();
  EXPECT_EQ(window.console,
            "ROM image file \"cpm_monitor.rom\" is missing.\r\nIt belongs at " + where + "\r\n");
  EXPECT_EQ(peek(regs.PC), 0x76);  // then it waits
}

TEST_F(Cpm, RomFilesAreLoadedAndRawStartKeepsMemory) {
  file("roms/cpm_basic.rom", "\x01\x02\x03");
  powerOn(5);
  EXPECT_EQ(peek(0x2000), 1);
  EXPECT_EQ(peek(0x2002), 3);
  EXPECT_EQ(peek(0x0000), 0x21);  // the monitor is still a stand-in

  regs.RawStart = true;
  poke(0x0000, {0xAA});
  poke(0x2000, {0xBB});
  powerOn(5);
  EXPECT_EQ(peek(0x0000), 0xAA);
  EXPECT_EQ(peek(0x2000), 0xBB);
}

TEST_F(Cpm, ConsoleInputPorts) {
  EXPECT_EQ(in(0), 0);
  EXPECT_EQ(in(1), 0);
  EXPECT_EQ(emu.State.SerialInputRing.ReadIndex, 0u);
  emu.Cpm.CPM_KeyPress('A');
  emu.Cpm.CPM_KeyDown(38);  // Up
  emu.Cpm.CPM_KeyDown(65);  // a letter: left to the key-press path
  EXPECT_EQ(in(0), 1);
  EXPECT_EQ(in(1), 'A');
  EXPECT_EQ(in(1), 0x05);
  EXPECT_EQ(in(0), 0);
}

TEST_F(Cpm, AFullInputRingRefusesInputAndSaysSoOnce) {
  // Before: a byte past the ring's capacity overwrote the oldest unread one
  // without a word, and a full lap left the ring looking empty.
  for (uint32_t i = 0; i < InputRing::kSize - 1; ++i)
    ASSERT_TRUE(emu.Cpm.CPM_PutInput(static_cast<uint8_t>(i)));
  EXPECT_TRUE(window.messages().empty());
  EXPECT_FALSE(emu.Cpm.CPM_PutInput(0xEE));
  EXPECT_FALSE(emu.Cpm.CPM_PutInput(0xEE));
  EXPECT_EQ(window.messages().size(), 1u);
  EXPECT_EQ(in(1), 0);  // the oldest byte is intact
  EXPECT_TRUE(emu.Cpm.CPM_PutInput(0x77));
  EXPECT_FALSE(emu.Cpm.CPM_PutInput(0xEE));
  EXPECT_EQ(window.messages().size(), 2u);  // a new overrun is told again
  EXPECT_EQ(in(1), 1);
  EXPECT_EQ(emu.State.SerialInputRing.pending(), InputRing::kSize - 2);
}

TEST_F(Cpm, AReadCommandDeliversConsecutiveSectors) {
  makeDrive(8);
  out(22, 0x7F);  // LBA3 takes no part in the address
  command(5, 2, 0x20);
  std::string got;
  for (int i = 0; i < 1024; ++i) {
    got += static_cast<char>(in(16));
    ASSERT_EQ(in(23), 0);
  }
  EXPECT_EQ(got, std::string(512, 6) + std::string(512, 7));
  EXPECT_EQ(in(18), 0);
  // Past the last sector the data port stays inside the buffer.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(in(16), 0xFF);
  EXPECT_EQ(emu.Cpm.CompactFlash.BufferIndex, 512u);
}

TEST_F(Cpm, AProgramReadsASectorWithInir) {
  makeDrive(8);
  // ld a,1 / out (18),a / ld a,3 / out (19),a / xor a / out (20),a /
  // out (21),a / ld a,20h / out (23),a / ld hl,8000h / ld c,16 / ld b,0 /
  // inir / inir / halt
  poke(0x0100,
       {0x3E, 0x01, 0xD3, 0x12, 0x3E, 0x03, 0xD3, 0x13, 0xAF, 0xD3, 0x14, 0xD3, 0x15, 0x3E, 0x20,
        0xD3, 0x17, 0x21, 0x00, 0x80, 0x0E, 0x10, 0x06, 0x00, 0xED, 0xB2, 0xED, 0xB2, 0x76});
  poke(0x8200, {0x99});
  run(0x0100, 100000);
  EXPECT_EQ(regs.PC, 0x011C);
  EXPECT_EQ(peek(0x8000), 4);
  EXPECT_EQ(peek(0x81FF), 4);
  EXPECT_EQ(peek(0x8200), 0x99);
  EXPECT_EQ(emu.Cpm.CompactFlash.SectorCount, 0);
}

TEST_F(Cpm, AWriteCommandWritesWhenTheLastByteArrives) {
  makeDrive(8);
  command(2, 1, 0x30);
  for (int i = 0; i < 511; ++i) out(16, 0xAB);
  EXPECT_EQ(sectorOf(2), std::string(512, 3));
  out(16, 0xAB);
  EXPECT_EQ(sectorOf(2), std::string(512, static_cast<char>(0xAB)));
  // Bytes after the command's last sector change nothing.
  for (int i = 0; i < 600; ++i) out(16, 0xCD);
  EXPECT_EQ(sectorOf(3), std::string(512, 4));
  EXPECT_EQ(emu.Cpm.CompactFlash.BufferIndex, 512u);
  // A count of 0 writes nothing.
  command(4, 0, 0x30);
  for (int i = 0; i < 1024; ++i) out(16, 0xCD);
  EXPECT_EQ(sectorOf(4), std::string(512, 5));
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Cpm, SectorsFromFourGigabytesUpHaveTheirOwnPlace) {
  // Before: the offset was formed in 32 bits, so sector 0x800000 landed on
  // sector 0 and overwrote it.
  makeDrive(1);
  command(0x800000, 1, 0x30);
  for (int i = 0; i < 512; ++i) out(16, 0x5A);
  EXPECT_EQ(sectorOf(0), std::string(512, 1));
  EXPECT_EQ(std::filesystem::file_size(window.model().eCPM_Path), 0x800001ull * 512);
  command(0x800000, 1, 0x20);
  EXPECT_EQ(in(16), 0x5A);
  command(0x7FFFFF, 1, 0x20);  // the gap the write left holds zeros
  EXPECT_EQ(in(16), 0x00);
}

TEST_F(Cpm, AMissingDriveFileIsReportedAndReadsErased) {
  regs.PC = 0x1234;
  command(0, 1, 0x20);
  EXPECT_EQ(in(16), 0xFF);
  command(0, 1, 0x30);
  for (int i = 0; i < 512; ++i) out(16, 0);
  const auto msgs = window.messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0],
            "Reading from Compact Flash, but Tarn has no valid drive fileset. near PC = $1234");
  EXPECT_EQ(msgs[1],
            "Writing to Compact Flash, but Tarn has no valid drive fileset. near PC = $1234");
  EXPECT_FALSE(std::filesystem::exists(window.model().eCPM_Path));
}

TEST_F(Cpm, UnsupportedCommandsAndFeaturesAreReported) {
  regs.PC = 0x0042;
  for (uint8_t features : {0x01, 0x82, 0x05}) {
    out(17, features);
    out(23, 0xEF);
  }
  out(23, 0x99);
  const auto msgs = window.messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0], "Unsupported Compact Flash SET FEATURE: 05 near PC = $0042");
  EXPECT_EQ(msgs[1], "Unsupported Compact Flash COMMAND: 99 near PC = $0042");
}

TEST_F(Cpm, UploadTypesTheDownloadCommandAndOneHexRecord) {
  emu.Cpm.CPM_PutInput('z');
  emu.Cpm.CPM_UploadFile(file("abc.bin", "ABC"), "X.COM");
  EXPECT_EQ(ringText(), "zA:DOWNLOAD X.COM\r\nU0\r\n:414243>03C6\r\n");
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Cpm, UploadAndPasteOfAMissingFileChangeNothing) {
  emu.Cpm.CPM_PutInput('z');
  const std::string nope = (scratch / "nope.hex").string();
  emu.Cpm.CPM_UploadFile(nope, "X.COM");
  emu.Cpm.CPM_PasteFile(nope);
  const auto msgs = window.messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0], "Cannot find the file \"" + nope + "\"");
  EXPECT_EQ(ringText(), "z");
}

TEST_F(Cpm, AnUploadThatDoesNotFitIsRefusedWhole) {
  // Before: the record overran the ring and the CP/M side took a cut file.
  emu.Cpm.CPM_UploadFile(file("big.bin", std::string(131060, 'x')), "BIG.COM");
  EXPECT_EQ(window.messages().size(), 1u);
  EXPECT_FALSE(emu.State.SerialInputRing.holdsByte());
}

TEST_F(Cpm, PasteReplacesPendingInput) {
  emu.Cpm.CPM_PutInput('z');
  emu.Cpm.CPM_PasteFile(file("paste.txt", "DIR\r"));
  EXPECT_EQ(emu.State.SerialInputRing.ReadIndex, 0u);
  EXPECT_EQ(ringText(), "DIR\r");
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Cpm, APasteLongerThanTheRingSaysWhatWasLeftOut) {
  // Before: the rest of the file was dropped without a word.
  emu.Cpm.CPM_PasteFile(file("long.txt", std::string(InputRing::kSize, 'p')));
  EXPECT_EQ(emu.State.SerialInputRing.pending(), InputRing::kSize - 1);
  EXPECT_EQ(window.messages().size(), 1u);
}

TEST_F(Cpm, CreateDrivesMakesOnlyAMissingFile) {
  const std::string path = window.model().eCPM_Path;
  EXPECT_EQ(CpmMachine::CPM_CreateDrives(path), CreateDrivesResult::Created);
  EXPECT_EQ(std::filesystem::file_size(path), 1024ull * 65536);
  EXPECT_EQ(sectorOf(0), std::string(512, static_cast<char>(0xFF)));
  EXPECT_EQ(sectorOf(131071), std::string(512, static_cast<char>(0xFF)));
  EXPECT_EQ(CpmMachine::CPM_CreateDrives(path), CreateDrivesResult::AlreadyThere);
}

}  // namespace
}  // namespace tarn
