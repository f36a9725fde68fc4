// NEX files: the header fields, the banks in the file's order, the loading
// screens from memory and from pictures with their palettes, and the extra
// data, checked byte by byte against the published layout of the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/ImportServices.h"
#include "output/NexFiles.h"
#include "output/WriterTestSupport.h"
#include "platform/Picture.h"
#include "platform/TestBitmaps.h"

namespace tarn {
namespace {

using testing::BitmapColour;
using testing::makeBitmap;
using testing::writeBytes;

constexpr std::size_t kBank = 16384;

class NexTest : public WriterFixture {
 protected:
  NexTest() {
    window.model().combMachineType = 14;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kMachineNext;
    assembly->pass.bReporting = true;
  }

  // The first byte of 16 KB bank b, as an assembler address of the Next.
  static uint32_t bankAddress(int b) { return 0x40000 + static_cast<uint32_t>(b) * 0x4000; }

  TFILE_Def nexEntry(const std::string& name) {
    TFILE_Def e;
    e.Sort = ftNex;
    e.FileName = path(name);
    e.SP = 0xFF00;
    e.PC = 0xC000;
    e.sNEX_CORE_REQUIRED = "0.0.0";
    return e;
  }
  bool writeNex(const TFILE_Def& e) {
    OutputContext ctx(*assembly);
    return WriteNexFile(ctx, e);
  }
  // Screen or palette bytes in cells from index cell on (no address mapping).
  void cells(uint32_t cell, const std::vector<uint8_t>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) sharedImage().MemCells[cell + i].Value = v[i];
  }
  static std::vector<uint8_t> slice(const std::vector<uint8_t>& v, std::size_t at, std::size_t n) {
    if (at + n > v.size()) return {};
    return {v.begin() + static_cast<std::ptrdiff_t>(at),
            v.begin() + static_cast<std::ptrdiff_t>(at + n)};
  }
  static std::vector<uint8_t> ramp(std::size_t n, int step = 1) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
      v[i] = static_cast<uint8_t>(i * static_cast<std::size_t>(step) + (i >> 8));
    return v;
  }
};

TEST_F(NexTest, AProgramInBanks520WritesAVersion11FileWithBank5First) {
  const std::string file = path("game.nex");
  ASSERT_TRUE(assemble({" org $4000", " db 5", " org $8000", " db 2", " org $C000", " db 0,1",
                        " output_nex \"" + file + "\",$FF00,$C000"}));
  OutputContext ctx(*assembly);
  ASSERT_TRUE(WriteAllOutputFiles(ctx));
  const auto f = fileBytes("game.nex");
  ASSERT_EQ(f.size(), 512 + 3 * kBank);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 8), "NextV1.1");
  EXPECT_EQ(f[8], 0);   // RAM required
  EXPECT_EQ(f[9], 3);   // banks
  EXPECT_EQ(f[10], 0);  // no loading screen
  EXPECT_EQ(slice(f, 12, 4), (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0xC0}));
  std::vector<uint8_t> bankMap(112, 0);
  bankMap[0] = bankMap[2] = bankMap[5] = 1;
  EXPECT_EQ(slice(f, 18, 112), bankMap);
  EXPECT_EQ(slice(f, 140, 6), std::vector<uint8_t>(6, 0));
  EXPECT_EQ(f[512], 5);
  EXPECT_EQ(f[512 + kBank], 2);
  EXPECT_EQ(slice(f, 512 + 2 * kBank, 3), (std::vector<uint8_t>{0, 1, 0}));
}

TEST_F(NexTest, HeaderFieldsOfAVersion12File) {
  plant(bankAddress(48), {0xAB});
  TFILE_Def e = nexEntry("h.nex");
  e.SP = 0x12345;  // only the low 16 bits are stored
  e.PC = 0xE000;
  e.sNEX_CORE_REQUIRED = "2.00.28";
  e.NEX_ENTRY_BANK = 3;
  e.NEX_BORDER_COLOUR = 4;
  e.NEX_LOADING_BANK_DELAY = 6;
  e.NEX_LOADED_DELAY = 9;
  e.bNEX_DONT_RESET_REGS = true;
  e.bNEXLOADING_BAR = true;
  e.NEXLOADING_COLOUR = 0x1E3;
  e.NEXHI_RES_COLOUR = 0x105;
  e.NEXpu8FileHandle = 0x4000;
  e.NEXu16CmdLineLength = 7;  // the command-line base stays absent
  ASSERT_TRUE(writeNex(e));
  const auto f = fileBytes("h.nex");
  ASSERT_EQ(f.size(), 512 + kBank);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 8), "NextV1.2");
  EXPECT_EQ(f[8], 1);  // bank 48 needs the big machine
  EXPECT_EQ(f[9], 1);
  EXPECT_EQ(f[11], 4);
  EXPECT_EQ(slice(f, 12, 6), (std::vector<uint8_t>{0x45, 0x23, 0x00, 0xE0, 0, 0}));
  EXPECT_EQ(f[18 + 48], 1);
  EXPECT_EQ(slice(f, 130, 16),
            (std::vector<uint8_t>{1, 0xE3, 6, 9, 1, 2, 0, 28, 0x05, 3, 0x00, 0x40, 0, 0, 7, 0}));
  EXPECT_EQ(slice(f, 146, 512 - 146), std::vector<uint8_t>(512 - 146, 0));
  EXPECT_EQ(f[512], 0xAB);
}

TEST_F(NexTest, BanksFollowTheFileOrder) {
  for (int b : {8, 7, 1, 5, 111}) plant(bankAddress(b), {static_cast<uint8_t>(b)});
  ASSERT_TRUE(writeNex(nexEntry("o.nex")));
  const auto f = fileBytes("o.nex");
  ASSERT_EQ(f.size(), 512 + 5 * kBank);
  std::vector<uint8_t> firstBytes;
  for (std::size_t k = 0; k < 5; ++k) firstBytes.push_back(f[512 + k * kBank]);
  EXPECT_EQ(firstBytes, (std::vector<uint8_t>{5, 1, 7, 8, 111}));
  EXPECT_EQ(f[0x12 + 111], 1);
}

TEST_F(NexTest, CoreVersions) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t major, minor, sub;
  };
  const Case cases[] = {{"1.2", false, 0, 0, 0},
                        {"2.00.28", true, 2, 0, 28},
                        {"255.255.255", true, 255, 255, 255},
                        {"256.0.0", false, 0, 0, 0},
                        {"0001.2.3", true, 1, 2, 3},
                        {"1.2.3.4", false, 0, 0, 0},
                        {"1..23", false, 0, 0, 0},
                        {"1.2.3 ", false, 0, 0, 0},
                        {"a.b.c", false, 0, 0, 0}};
  for (const Case& c : cases) {
    uint8_t a = 0, b = 0, d = 0;
    EXPECT_EQ(ParseCoreVersion(c.text, a, b, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ((std::vector<int>{a, b, d}), (std::vector<int>{c.major, c.minor, c.sub}));
    }
  }
  TFILE_Def e = nexEntry("core.nex");
  e.sNEX_CORE_REQUIRED = "256.0.0";
  EXPECT_FALSE(writeNex(e));
  EXPECT_FALSE(platform::fileExists(path("core.nex")));
  EXPECT_TRUE(logHas("core.nex"));
}

TEST_F(NexTest, ScreensFromMemoryByTheirType) {
  plant(bankAddress(5), {0x77});
  constexpr uint32_t kCell = 0x100000;
  struct Case {
    uint32_t length;
    uint8_t flags;
    std::size_t screen;
    bool hiResByte;  // the Timex high-resolution colour follows the pixels
  };
  const Case cases[] = {{6912, 0x82, 6912, false},   {6976, 0x02, 6912, false},
                        {12288, 0x90, 12288, false}, {12352, 0x10, 12288, false},
                        {12289, 0x88, 12288, true},  {12353, 0x08, 12288, true}};
  const auto data = ramp(12353, 3);
  cells(kCell, data);
  for (const Case& c : cases) {
    TFILE_Def e = nexEntry("s.nex");
    e.bNEXHadScreen = true;
    e.NEXScreenMemStart = kCell;
    e.NEXScreenMemLen = c.length;
    e.NEXScreenType = NexScreenType(c.length);
    ASSERT_TRUE(writeNex(e));
    const auto f = fileBytes("s.nex");
    ASSERT_EQ(f.size(), 512 + c.screen + kBank) << c.length;
    EXPECT_EQ(f[10], c.flags) << c.length;
    // ULA and Timex screens never have a palette block: the screen follows
    // the header directly, and the bank follows the screen.
    EXPECT_EQ(slice(f, 512, c.screen), slice(data, 0, c.screen)) << c.length;
    EXPECT_EQ(f[512 + c.screen], 0x77) << c.length;
    EXPECT_EQ(f[138], c.hiResByte ? data[12288] : 0) << c.length;
  }
}

TEST_F(NexTest, APaletteClearsTheNoPaletteFlagOfAULAScreenButIsNotWritten) {
  constexpr uint32_t kCell = 0x100000;
  cells(kCell, ramp(6912 + 256));
  TFILE_Def e = nexEntry("p.nex");
  e.bNEXHadScreen = true;
  e.NEXScreenMemStart = kCell;
  e.NEXScreenMemLen = 6912;
  e.NEXScreenType = nsftULA;
  e.bNEXHadPalette = true;
  e.NEXPaletteMemStart = kCell + 6912;
  e.NEXPaletteMemLen = 256;
  e.NEXHI_RES_COLOUR = 2;
  ASSERT_TRUE(writeNex(e));
  const auto f = fileBytes("p.nex");
  EXPECT_EQ(f.size(), 512u + 6912);
  EXPECT_EQ(f[10], 0x02);
  EXPECT_EQ(f[138], 2);
}

TEST_F(NexTest, ALayer2PictureWritesItsPaletteThenItsPixelsFromTheTopRow) {
  std::vector<BitmapColour> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back(
        {static_cast<uint8_t>(i), static_cast<uint8_t>(i ^ 0x5A), static_cast<uint8_t>(255 - i)});
  auto pixel = [](int x, int y) { return (x + 3 * y) & 0xFF; };
  ASSERT_TRUE(writeBytes(path("screen.bmp"), makeBitmap(256, 192, 8, palette, pixel)));
  int w = 0, h = 0;
  ASSERT_TRUE(platform::pictureSize(path("screen.bmp"), w, h));
  EXPECT_EQ(w * 1000 + h, 256192);

  TFILE_Def e = nexEntry("l2.nex");
  e.bNEXHadScreen = e.bNEXHadScreenFile = true;
  e.NEXScreenFile = path("screen.bmp");
  e.NEXScreenType = nsftImage;
  ASSERT_TRUE(writeNex(e));
  const auto f = fileBytes("l2.nex");
  ASSERT_EQ(f.size(), 512u + 512 + 49152);
  EXPECT_EQ(f[10], 0x01);
  for (int i : {0, 1, 100, 255}) {
    const auto word = NexRGBTo9Bit(palette[i].Red, palette[i].Green, palette[i].Blue);
    EXPECT_EQ(f[512 + 2 * i], word.Low) << i;
    EXPECT_EQ(f[512 + 2 * i + 1], word.High) << i;
  }
  EXPECT_EQ(f[1024], pixel(0, 0));
  EXPECT_EQ(f[1024 + 255], pixel(255, 0));
  EXPECT_EQ(f[1024 + 256 * 191 + 7], pixel(7, 191));

  // A palette of the source replaces the picture's own.
  constexpr uint32_t kCell = 0x100000;
  cells(kCell, ramp(256, 5));
  e.bNEXHadPalette = true;
  e.NEXPaletteMemStart = kCell;
  e.NEXPaletteMemLen = 256;
  ASSERT_TRUE(writeNex(e));
  EXPECT_EQ(slice(fileBytes("l2.nex"), 512, 512), NexConvertPalette(ramp(256, 5)));
}

TEST_F(NexTest, TheScreenStatementsPictureReachesTheFile) {
  ASSERT_TRUE(writeBytes(path("title.bmp"), makeBitmap(256, 192, 8, {{0xFF, 0, 0}, {0, 0, 0xFF}},
                                                       [](int x, int) { return x & 1; })));
  const std::string file = path("t.nex");
  ASSERT_TRUE(assemble({" org $C000", " ret", " output_nex \"" + file + "\",$FF00,$C000",
                        " output_nex_screen \"" + file + "\",\"" + path("title.bmp") + "\",1,7"}));
  OutputContext ctx(*assembly);
  ASSERT_TRUE(WriteAllOutputFiles(ctx));
  const auto f = fileBytes("t.nex");
  ASSERT_EQ(f.size(), 512u + 512 + 49152 + kBank);
  EXPECT_EQ(f[10], 0x01);
  EXPECT_EQ(f[130], 1);
  EXPECT_EQ(f[131], 7);
  EXPECT_EQ(slice(f, 512, 4), (std::vector<uint8_t>{0xE0, 0, 0x03, 1}));
  EXPECT_EQ(slice(f, 1024, 3), (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(f[1024 + 49152], 0xC9);
}

TEST_F(NexTest, ALowResolutionPictureAndPicturesThatCannotBeUsed) {
  ASSERT_TRUE(writeBytes(path("lores.bmp"),
                         makeBitmap(128, 96, 8, {{1, 2, 3}}, [](int, int) { return 0; })));
  TFILE_Def e = nexEntry("lo.nex");
  e.bNEXHadScreen = e.bNEXHadScreenFile = true;
  e.NEXScreenFile = path("lores.bmp");
  e.NEXScreenType = nsftImage;
  ASSERT_TRUE(writeNex(e));
  auto f = fileBytes("lo.nex");
  ASSERT_EQ(f.size(), 512u + 512 + 12288);
  EXPECT_EQ(f[10], 0x04);
  // One colour given; the entries the bitmap does not have are black.
  EXPECT_EQ(slice(f, 512, 4), (std::vector<uint8_t>{NexRGBTo9Bit(1, 2, 3).Low, 0, 0, 0}));

  // A true-colour picture: warned about, and no screen.
  ASSERT_TRUE(
      writeBytes(path("rgb.bmp"), makeBitmap(256, 192, 24, {}, [](int, int) { return 0; })));
  e.NEXScreenFile = path("rgb.bmp");
  ASSERT_TRUE(writeNex(e));
  f = fileBytes("lo.nex");
  EXPECT_EQ(f.size(), 512u);
  EXPECT_EQ(f[10], 0);
  EXPECT_TRUE(logHas("A nex screen.bmp file doesn't appear to be an indexed file. Can't use it"));

  // A missing picture: no screen, no message.
  window.model().mDebugMemo.clear();
  e.NEXScreenFile = path("missing.bmp");
  ASSERT_TRUE(writeNex(e));
  EXPECT_EQ(fileBytes("lo.nex").size(), 512u);
  EXPECT_TRUE(log().empty());
}

TEST_F(NexTest, PaletteWords) {
  EXPECT_EQ((std::vector<uint8_t>{Nex8BitTo9Bit(0x01).Low, Nex8BitTo9Bit(0x01).High}),
            (std::vector<uint8_t>{0x01, 0x01}));
  EXPECT_EQ((std::vector<uint8_t>{Nex8BitTo9Bit(0xFC).Low, Nex8BitTo9Bit(0xFC).High}),
            (std::vector<uint8_t>{0xFC, 0x00}));
  const auto white = NexRGBTo9Bit(0xFF, 0xFF, 0xFF);
  EXPECT_EQ(white.Low, 0xFF);
  EXPECT_EQ(white.High, 1);
  const auto blueHalf = NexRGBTo9Bit(0x00, 0x00, 0x20);
  EXPECT_EQ(blueHalf.Low, 0x00);
  EXPECT_EQ(blueHalf.High, 1);
  EXPECT_EQ(NexRGBTo9Bit(0x20, 0xE0, 0x40).Low, 0x20 + 0x1C + 0x01);
  const auto def = NexDefaultPalette();
  ASSERT_EQ(def.size(), 512u);
  EXPECT_EQ(slice(def, 2 * 0x13, 2), (std::vector<uint8_t>{0x13, 1}));
}

TEST_F(NexTest, ExtraDataFollowsTheBanksUpToTheLargestFile) {
  plant(bankAddress(0), {0x11});
  TFILE_Def e = nexEntry("x.nex");
  e.ExtraData = {1, 2, 3, 4};
  e.ExtraCount = 4;
  ASSERT_TRUE(writeNex(e));
  const auto f = fileBytes("x.nex");
  ASSERT_EQ(f.size(), 512 + kBank + 4);
  EXPECT_EQ(slice(f, 512 + kBank, 4), (std::vector<uint8_t>{1, 2, 3, 4}));

  e.ExtraData.assign(kNexMaxFileSize - 512 - kBank + 1, 0xEE);
  e.ExtraCount = static_cast<uint32_t>(e.ExtraData.size());
  EXPECT_FALSE(writeNex(e));
  EXPECT_EQ(fileBytes("x.nex").size(), 512 + kBank + 4);  // the old file stays
  EXPECT_TRUE(logHas("x.nex"));
  e.ExtraData.pop_back();
  e.ExtraCount = static_cast<uint32_t>(e.ExtraData.size());
  ASSERT_TRUE(writeNex(e));
  EXPECT_EQ(fileBytes("x.nex").size(), kNexMaxFileSize);
}

TEST_F(NexTest, AMissingFolderIsNotCreatedAndTheFailureIsReported) {
  TFILE_Def e = nexEntry("nofolder/a.nex");
  EXPECT_FALSE(writeNex(e));
  EXPECT_FALSE(std::filesystem::exists(path("nofolder")));
  EXPECT_TRUE(logHas("nofolder"));
}

TEST_F(NexTest, TheEntrysBlocksAreListedAfterWriting) {
  TFILE_Def e = nexEntry("b.nex");
  e.BlockCnt = 2;
  e.BlockList[0] = {2, 3};
  e.BlockList[1] = {0x40, 1};
  ASSERT_TRUE(writeNex(e));
  EXPECT_EQ(window.model().mFunctionCode.lines(),
            (std::vector<std::string>{"008000 00C000", "100000 004000"}));
}

// The machine chosen by the source's own directive, from a machine with
// another layout (the fixture's CP/M): the banks from 8 up and the pages
// given to ZXNEXTMAP reach the file, each block holding what the source
// planted in its bank.
class NexDirectiveTest : public WriterFixture {};

TEST_F(NexDirectiveTest, EmulateSpectrumNextAppliesTheNextMemoryLayout) {
  const std::string file = path("banks.nex");
  ASSERT_TRUE(assemble({" emulate_spectrum \"NEXT\"",
                        " zxnextmap 0,1,20,21,4,5,0,1",  // bank 10 at $4000, bank 2 at $8000
                        " org $4000", " db 10,11", " org $7FFF", " db $1A", " org $8000", " db 2",
                        " org $BFFF", " db $12", " org $40000 + 8 * $4000", " db 8",
                        " org $40000 + 9 * $4000 - 1", " db $18", " org $40000 + 60 * $4000 + 5",
                        " db 60", " output_nex \"" + file + "\",$FF00,$8000"}))
      << ::testing::PrintToString(log());
  OutputContext ctx(*assembly);
  ASSERT_TRUE(WriteAllOutputFiles(ctx));
  const auto f = fileBytes("banks.nex");
  ASSERT_EQ(f.size(), 512 + 4 * kBank);
  auto slice = [&](std::size_t at, std::size_t n) {
    return std::vector<uint8_t>(f.begin() + static_cast<std::ptrdiff_t>(at),
                                f.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  EXPECT_EQ(f[8], 1) << "bank 60 needs the larger memory";
  EXPECT_EQ(f[9], 4);
  std::vector<uint8_t> bankMap(112, 0);
  bankMap[2] = bankMap[8] = bankMap[10] = bankMap[60] = 1;
  EXPECT_EQ(slice(18, 112), bankMap);
  // The file's order: 5, 2, 0, 1, 3, 4, 6, 7, then 8 up.
  struct Planted {
    int bank;
    std::vector<std::pair<std::size_t, uint8_t>> bytes;
  };
  const Planted blocks[] = {{2, {{0, 2}, {0x3FFF, 0x12}}},
                            {8, {{0, 8}, {0x3FFF, 0x18}}},
                            {10, {{0, 10}, {1, 11}, {0x3FFF, 0x1A}}},
                            {60, {{5, 60}}}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("bank " + std::to_string(blocks[k].bank));
    std::vector<uint8_t> expected(kBank, 0);
    for (const auto& [at, v] : blocks[k].bytes) expected[at] = v;
    EXPECT_EQ(slice(512 + k * kBank, kBank), expected);
  }
}

}  // namespace
}  // namespace tarn
