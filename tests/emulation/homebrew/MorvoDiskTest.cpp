// The Morvo disk controller against floppy images and drive files made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "MorvoTestRig.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The tests play the guest program: they put a command into the controller's register cells, call
// the device service once, then check the status, the 4 KB track buffers at FD000h, FE000h and
// FF000h, and the files behind the drives. A floppy holds 160 tracks of 4,096 bytes with the two
// sides interleaved. Bit 7 of the track number picks the side and the rest the cylinder, so a
// track starts at cylinder * 8192 + side * 4096.
constexpr uint32_t kFloppySize = 655360;

class MorvoDisk : public ::testing::Test {
 protected:
  // The rig has already powered on when these paths are set, so the tests depend on the model
  // being read after the reset. Naming the folder after the test keeps tests in parallel processes
  // apart.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tarn-morvo-disk-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "hd");
    WindowModel& m = rig.window.model();
    m.eMorvoFloppy0 = makeImage("floppy0.img");
    m.eMorvoFloppy1 = makeImage("floppy1.img");
    m.eMorvoFloppy2 = (dir_ / "missing.img").string();
    m.eMorvoHD = (dir_ / "hd").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An image whose byte i is (i / 4096 + i) & 0xFF: every track differs.
  std::string makeImage(const std::string& name) {
    const fs::path p = dir_ / name;
    std::ofstream f(p, std::ios::binary);
    for (uint32_t i = 0; i < kFloppySize; ++i) f.put(static_cast<char>((i / 4096 + i) & 0xFF));
    return p.string();
  }
  std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  // Runs one command through the registers and the device service.
  uint8_t command(uint8_t op, uint8_t drive, uint8_t track, uint8_t buffer) {
    // The status cell starts as EEh, so a service that ends without storing a status shows up.
    rig.poke(kMorvoDiskRegisters, {2, op, drive, track, buffer, 0xEE});
    rig.morvo.Morvo_DiskService();
    EXPECT_EQ(rig.peek(kMorvoDiskRegisters), 3);
    return rig.peek(kMorvoDiskRegisters + 5);
  }
  // Takes the absolute cell of a buffer, not the buffer number that command() takes.
  void fillBuffer(uint32_t buffer, uint8_t v) {
    for (uint32_t i = 0; i < 4096; ++i) rig.memory->MemCells[buffer + i].Value = v;
  }

  MorvoRig rig;
  fs::path dir_;
};

TEST_F(MorvoDisk, ReadsTheTrackOfBothSides) {
  // Track 81h is side 1 of cylinder 1: 8192 + 4096 = 12288, the offset in the expected bytes.
  EXPECT_EQ(command(0, 0, 0x81, 1), kMorvoDiskOk);
  for (uint32_t i = 0; i < 4096; i += 511)
    EXPECT_EQ(rig.peek(0xFE000 + i), ((12288 + i) / 4096 + 12288 + i) & 0xFF) << i;
}

TEST_F(MorvoDisk, CommandOtherThanTwoIsLeftAlone) {
  for (uint8_t c : {0, 1, 3}) {
    rig.poke(kMorvoDiskRegisters, {c, 0, 0, 0, 0, 0xEE});
    rig.morvo.Morvo_DiskService();
    EXPECT_EQ(rig.peek(kMorvoDiskRegisters), c);
    EXPECT_EQ(rig.peek(kMorvoDiskRegisters + 5), 0xEE);
  }
}

TEST_F(MorvoDisk, FailuresAndTheirOrder) {
  fillBuffer(0xFD000, 0x55);
  // Cylinder 50h is 80, and 80 * 8192 = 655,360, exactly the size of the image.
  EXPECT_EQ(command(0, 0, 0x50, 0), kMorvoDiskFailed);  // past the end
  EXPECT_EQ(rig.peek(0xFD000), 0x55);
  EXPECT_EQ(command(0, 2, 0, 0), kMorvoDiskFailed);       // missing file
  EXPECT_EQ(command(0, 200, 0, 3), kMorvoDiskBadBuffer);  // the buffer first
  EXPECT_EQ(command(0, 200, 0, 0), kMorvoDiskNoDrive);
  EXPECT_EQ(command(4, 0, 0, 3), kMorvoDiskOk);  // format ignores the buffer
  EXPECT_EQ(command(2, 200, 0, 0), kMorvoDiskOk);
  EXPECT_EQ(rig.peek(0xFD000), '$');
  EXPECT_EQ(rig.peek(0xFDFFF), '$');
  EXPECT_EQ(command(6, 0, 0, 0), kMorvoDiskBadOperation);
  EXPECT_EQ(command(3, 0, 0, 0), kMorvoDiskOk);
  EXPECT_EQ(command(5, 0, 0, 0), kMorvoDiskOk);
  // Operation 5 answers in the track register: 159 is the last of 160 tracks counted from 0.
  EXPECT_EQ(rig.peek(kMorvoDiskRegisters + 3), 159);
  EXPECT_EQ(rig.window.model().mFunctionCode.lines(),
            (std::vector<std::string>{"FORMAT TRACK!", "SHORT WRITE!"}));
}

TEST_F(MorvoDisk, WriteProtectionAndWrites) {
  const std::string f0 = rig.window.model().eMorvoFloppy0;
  const std::vector<uint8_t> before = fileBytes(f0);
  fillBuffer(0xFF000, 0xA7);
  EXPECT_EQ(command(1, 0, 3, 2), kMorvoDiskWriteProtected);
  EXPECT_EQ(fileBytes(f0), before);

  const std::string f1 = rig.window.model().eMorvoFloppy1;
  // Track 83h covers offsets 28672 to 32767. The byte just before belongs to side 0 and must keep
  // its pattern.
  EXPECT_EQ(command(1, 1, 0x83, 2), kMorvoDiskOk);
  const std::vector<uint8_t> after = fileBytes(f1);
  ASSERT_EQ(after.size(), kFloppySize);
  EXPECT_EQ(after[3 * 8192 + 4096], 0xA7);
  EXPECT_EQ(after[3 * 8192 + 8191], 0xA7);
  EXPECT_EQ(after[3 * 8192 + 4095], ((3 * 8192 + 4095) / 4096 + 3 * 8192 + 4095) & 0xFF);
  // A write that cannot reach its file says so.
  rig.window.model().cbMFD_WP2 = false;
  // Protection on drive 2 is lifted first, so this failure comes from the missing file, which the
  // write must not create.
  EXPECT_EQ(command(1, 2, 0, 0), kMorvoDiskFailed);
  EXPECT_FALSE(fs::exists(rig.window.model().eMorvoFloppy2));
}

TEST_F(MorvoDisk, VirtualDrivesUseUpperCaseFilesInTheFolder) {
  // Drive numbers from 128 stand for letters: 130 is C and 135 is H, while 136 has no path.
  EXPECT_EQ(rig.morvo.Morvo_DrivePath(130), (dir_ / "hd" / "DRV_C").string());
  EXPECT_EQ(rig.morvo.Morvo_DrivePath(136), "");
  const std::string c = (dir_ / "hd" / "DRV_C").string();
  fs::copy_file(rig.window.model().eMorvoFloppy1, c);
  fillBuffer(0xFD000, 0x3C);
  EXPECT_EQ(command(1, 130, 1, 0), kMorvoDiskWriteProtected);
  rig.window.model().cbMWD_WP = false;
  EXPECT_EQ(command(1, 130, 1, 0), kMorvoDiskOk);
  // Wiping the buffer proves that the 3Ch read back comes from the file.
  fillBuffer(0xFD000, 0);
  EXPECT_EQ(command(0, 130, 1, 0), kMorvoDiskOk);
  EXPECT_EQ(rig.peek(0xFD000), 0x3C);
  EXPECT_EQ(fileBytes(c)[8192], 0x3C);
  EXPECT_EQ(command(0, 135, 0, 0), kMorvoDiskFailed);  // DRV_H is not there
}

TEST_F(MorvoDisk, ResetClearsTheRegistersButWarmResetKeepsTheBuffers) {
  fillBuffer(0xFE000, 0x99);
  rig.poke(kMorvoDiskRegisters + 0x80, {0x12});
  rig.morvo.Morvo_Reset(false);
  EXPECT_EQ(rig.peek(kMorvoDiskRegisters + 0x80), 0);
  // FE000h is buffer 1, which a warm reset must leave as it was.
  EXPECT_EQ(rig.peek(0xFE000), 0x99);
  EXPECT_EQ(rig.morvo.PIO_Misc0.A.DataIn, 0x10);
  rig.morvo.Morvo_Reset(true);
  EXPECT_EQ(rig.morvo.PIO_Misc0.A.DataIn, 0x00);
  EXPECT_EQ(rig.peek(kMorvoDiskRegisters), 0);
}

}  // namespace
}  // namespace tarn
