// "Select Files to Write" from the window: the drive and upper-case box
// reach the CP/M writer, and the file reads back from the drive file.
#include <gtest/gtest.h>

// Before any Qt header: the assembler's names "emit" and "slots" are Qt macros.
#include "output/WriterTestSupport.h"

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "ide/CpmHostFiles.h"
#include "output/CpmDisk.h"

namespace tarn {
namespace {

class CpmHostFilesTest : public WriterFixture {};

TEST_F(CpmHostFilesTest, ChosenFilesGoOntoTheTypedDrive) {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  const std::string drive = path("cpm_drive.bin");
  window.model().eCPM_Path = drive;
  // A drive file whose directories are empty (the rest sparse zeros).
  const CpmSettings geometry;
  {
    std::ofstream f(drive, std::ios::binary);
    const CpmDiskLayout last = CpmLayoutOf(geometry, geometry.DISKCNT - 1);
    std::filesystem::resize_file(drive,
                                 static_cast<uintmax_t>(last.DiskStart) +
                                     static_cast<uintmax_t>(geometry.BPD) * geometry.SPB * 128);
  }
  {
    std::fstream f(drive, std::ios::in | std::ios::out | std::ios::binary);
    const std::string empty(static_cast<std::size_t>(geometry.DIRCNT) * 32, '\xE5');
    for (int d = 0; d < geometry.DISKCNT; ++d) {
      f.seekp(CpmLayoutOf(geometry, d).DirStart);
      f.write(empty.data(), static_cast<std::streamsize>(empty.size()));
    }
  }
  const std::vector<uint8_t> bytes(3000, 0x5A);
  ASSERT_TRUE(platform::writeWholeFile(path("readme.txt"), bytes));

  CpmHostFiles group(window.model());
  group.ChooseFiles = [&] { return std::vector<std::string>{path("readme.txt"), path("none")}; };
  int written = -1;
  group.Write = [&](const std::vector<std::string>& paths, const std::string& d) {
    OutputContext ctx(*assembly);
    return written = WriteHostFilesToCpmImage(ctx, paths, d);
  };
  group.eCPMDefaultDrive->setText("a");
  group.btnWriteCPMFiles->click();
  EXPECT_EQ(written, 1);
  EXPECT_EQ(window.model().eCPMDefaultDrive, "a");

  std::vector<uint8_t> back;
  uint64_t length = 0;
  EXPECT_EQ(CpmReadDiskFile(drive, geometry, "A:README.TXT", back, kCpmImportBufferSize, length,
                            [](const std::string&) {}),
            CpmReadResult::Read);
  EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace tarn
