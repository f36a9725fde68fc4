// A CP/M-style program on the Morvo writes two tracks of a floppy image
// through the disk controller, and cpmtools, an independent reader, finds
// the files on the image afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "MorvoTestRig.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

int runCommand(const std::string& command, std::string* out = nullptr) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 512> buf{};
  std::string text;
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) text += buf.data();
  if (out) *out = text;
  return ::pclose(p);
}

// The Morvo's tracks in the order of their file offsets are 4 KB tracks of
// eight 512-byte sectors; over 255 blocks, so 16-bit block numbers. One
// boot track: the directory starts on track 80h (side 1 of cylinder 0).
constexpr const char* kDiskdefs =
    "diskdef morvo\n  seclen 512\n  tracks 160\n  sectrk 8\n  blocksize 2048\n"
    "  maxdir 64\n  skew 0\n  boottrk 1\n  os 2.2\nend\n";

// Maps the controller's registers to C000h and buffer 0 to D000h, copies
// the track image at 2000h into the buffer and writes it as track 80h of
// drive 1, then the one at 3000h as track 01h; ORs each status into B'.
const std::vector<uint8_t> kWriter{
    0x3E, 0xFC, 0x01, 0x00, 0xC0, 0xED, 0x79,        // LD A,0FCh; LD BC,0C000h; OUT (C),A
    0x3E, 0xFD, 0x06, 0xD0, 0xED, 0x79,              // LD A,0FDh; LD B,0D0h; OUT (C),A
    0x21, 0x00, 0x20, 0x11, 0x00, 0xD0,              // LD HL,2000h; LD DE,0D000h
    0x01, 0x00, 0x10, 0xED, 0xB0,                    // LD BC,1000h; LDIR
    0x3E, 0x80, 0xCD, 0x30, 0x00,                    // LD A,80h; CALL write
    0x21, 0x00, 0x30, 0x11, 0x00, 0xD0,              // LD HL,3000h; LD DE,0D000h
    0x01, 0x00, 0x10, 0xED, 0xB0,                    // LD BC,1000h; LDIR
    0x3E, 0x01, 0xCD, 0x30, 0x00,                    // LD A,01h; CALL write
    0x76, 0x00, 0x00,                                // HALT
    0x32, 0x03, 0xC0,                                // write: LD (0C003h),A
    0x3E, 0x01, 0x32, 0x01, 0xC0, 0x32, 0x02, 0xC0,  // operation 1, drive 1
    0xAF, 0x32, 0x04, 0xC0,                          // buffer 0
    0x3E, 0x02, 0x32, 0x00, 0xC0,                    // command 2
    0x3A, 0x00, 0xC0, 0xFE, 0x03, 0x20, 0xF9,        // wait: until the command is 3
    0x3A, 0x05, 0xC0, 0xD9, 0xB0, 0x47, 0xD9, 0xC9,  // B' |= status; RET
};

void dirEntry(uint8_t* e, const char* name11, uint8_t records, uint16_t block) {
  e[0] = 0;
  std::copy(name11, name11 + 11, e + 1);
  std::fill(e + 12, e + 32, uint8_t{0});
  e[15] = records;
  e[16] = static_cast<uint8_t>(block);
  e[17] = static_cast<uint8_t>(block >> 8);
}

TEST(MorvoCpmTools, CpmtoolsReadsWhatTheMachineWrote) {
  if (runCommand("command -v cpmls") != 0) {
    if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
      FAIL() << "cpmls is not installed (scripts/setup.sh)";
    GTEST_SKIP() << "cpmls is not installed";
  }
  const fs::path dir =
      fs::temp_directory_path() / ("tarn-morvo-cpmtools-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream(dir / "diskdefs") << kDiskdefs;
    std::ofstream img(dir / "disk.img", std::ios::binary);
    for (uint32_t i = 0; i < 655360; ++i) img.put(static_cast<char>(0xE5));
  }
  MorvoRig rig;
  rig.window.model().eMorvoFloppy1 = (dir / "disk.img").string();
  rig.morvo.Morvo_Reset(true);
  for (size_t i = 0; i < kWriter.size(); ++i) rig.poke(static_cast<uint32_t>(i), {kWriter[i]});
  // Track 80h: the directory in block 0, HELLO.TXT's record in block 1.
  // Track 01h: CYL1.BIN, sixteen records, in block 2.
  std::vector<uint8_t> t0(4096, 0xE5), t1(4096, 0xE5);
  dirEntry(&t0[0], "HELLO   TXT", 1, 1);
  dirEntry(&t0[32], "CYL1    BIN", 16, 2);
  const std::string hello = "Hello from the Morvo\r\n";
  std::fill(t0.begin() + 2048, t0.begin() + 2048 + 128, uint8_t{0x1A});
  std::copy(hello.begin(), hello.end(), t0.begin() + 2048);
  for (int i = 0; i < 2048; ++i) t1[i] = static_cast<uint8_t>(i * 7);
  for (int i = 0; i < 4096; ++i) {
    rig.poke(0x2000 + i, {t0[i]});
    rig.poke(0x3000 + i, {t1[i]});
  }
  for (int n = 0; n < 200 && rig.regs.InterruptState != 2; ++n) rig.run(60000);
  ASSERT_EQ(rig.regs.InterruptState, 2) << "the program did not end";
  EXPECT_EQ(rig.regs.BCPrime >> 8, 0) << "a write reported a failure";

  const std::string cd = "cd '" + dir.string() + "' && ";
  std::string out;
  ASSERT_EQ(runCommand(cd + "cpmls -f morvo disk.img", &out), 0) << out;
  EXPECT_NE(out.find("hello.txt"), std::string::npos) << out;
  EXPECT_NE(out.find("cyl1.bin"), std::string::npos) << out;
  ASSERT_EQ(runCommand(cd + "cpmcp -f morvo disk.img 0:cyl1.bin cyl1.bin", &out), 0) << out;
  std::ifstream f(dir / "cyl1.bin", std::ios::binary);
  const std::vector<uint8_t> got{std::istreambuf_iterator<char>(f), {}};
  EXPECT_EQ(got, std::vector<uint8_t>(t1.begin(), t1.begin() + 2048));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn
