// Palettes: colour conversions, palette files and the assets list.
#include "ide/Palette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ide/PaletteAssets.h"

namespace tarn {
namespace {
namespace fs = std::filesystem;

using enum TPaletteStyle;

TEST(PaletteTest, ColourConversions) {
  // Colours hold red in the low byte, so 8-8-8 values swap their outer bytes. In 3-3-2, 0x44 is
  // 010 001 00: red 2 of 7 widens to 0x49, green 1 of 7 to 0x24 and blue is 0, which gives
  // 0x002449. Two bits of blue widen in steps of 0x55, hence 0xAA for the 2 in 0x92.
  const struct {
    TPaletteStyle style;
    uint32_t value, colour;
  } toColour[] = {{psR3G3B2, 0xFF, 0xFFFFFF}, {psR3G3B2, 0x92, 0xAA9292},
                  {psR3G3B2, 0x44, 0x002449}, {psR3G3B2, 0xE0, 0x0000FF},
                  {psR3G3B2, 0x00, 0x000000}, {psR8G8B8, 0x123456, 0x563412}};
  for (const auto& c : toColour) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PaletteCalcColour(c.style, c.value), c.colour);
  }
  // The nearest by truncation: red 0x56, green 0x34, blue 0x12 -> 0x44.
  EXPECT_EQ(PaletteCalcClosestColour(psR3G3B2, 0x123456), 0x44u);
  EXPECT_EQ(PaletteCalcClosestColour(psR3G3B2, 0x0000FF), 0xE0u);
  EXPECT_EQ(PaletteCalcClosestColour(psR8G8B8, 0x563412), 0x123456u);
  // Widening and then truncating must give back each entry. For 0x44, red 0x49 keeps its top three
  // bits 010, which is 2 again.
  for (uint32_t v = 0; v < 256; ++v)
    ASSERT_EQ(PaletteCalcClosestColour(psR3G3B2, PaletteCalcColour(psR3G3B2, v)), v);

  for (const char* name : {"RRRGGGBB", "rrrgggbb", "332", "8"})
    EXPECT_EQ(PaletteStyleFromName(name), psR3G3B2) << name;
  // These names, the empty one among them, are not errors but fall back to 8-8-8.
  for (const char* name : {"888", "", "RGB"})
    EXPECT_EQ(PaletteStyleFromName(name), psR8G8B8) << name;
}

class PaletteFileTest : public ::testing::Test {
 protected:
  PaletteFileTest() {
    dir = fs::temp_directory_path() /
          ("tarn_palette_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder is named after the test alone, so what an interrupted run left there has to go
    // first; a leftover file would be loaded instead of created.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PaletteFileTest() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  static std::vector<uint8_t> read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir;
};

TEST_F(PaletteFileTest, ALoadedFullPaletteKeepsEveryEntryAfterAnEdit) {
  for (const TPaletteStyle style : {psR3G3B2, psR8G8B8}) {
    SCOPED_TRACE(static_cast<int>(style));
    const std::size_t size = style == psR3G3B2 ? 1 : 3;
    std::vector<uint8_t> bytes(256 * size);
    // Seven is odd, so the first 256 bytes all differ and a shifted or swapped entry shows up in
    // the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    const std::string file = write("full.pal", bytes);
    PaletteAssets assets;
    // The directive's default count of 1.
    assets.bAddPalette(file, "Sprites", 1, style == psR3G3B2 ? "332" : "888");
    // Index 0 is the built-in "Default" palette, so the first one added is number 1. Loading from
    // an existing file must not mark it as changed.
    TPalette& p = assets.palette(1);
    EXPECT_FALSE(p.bDirty);
    // 161 pixels are 16 cells of 10 and a closing line. The click below therefore selects entry 2
    // * 16 + 1 = 33, the one that the checks leave out.
    p.layout(161, 161);
    p.MouseDown(15, 25);  // column 1, row 2
    ASSERT_TRUE(p.chooseColour(0x0000FF));
    EXPECT_TRUE(assets.SaveDirtyGraphicFiles().empty());
    const auto saved = read(file);
    // The count of 1 must not cut the file down: all 256 entries are written back, though only one
    // was edited.
    ASSERT_EQ(saved.size(), 256 * size);
    for (std::size_t i = 0; i < saved.size(); ++i)
      if (i / size != 33) {
        ASSERT_EQ(saved[i], bytes[i]) << i;
      }
    // Pure red is E0 in 3-3-2. In 8-8-8 it is the value FF0000, stored low byte first as 00 00 FF,
    // so the third byte of the entry carries the red.
    EXPECT_EQ(saved[33 * size], style == psR3G3B2 ? 0xE0 : 0x00);
    if (style == psR8G8B8) {
      EXPECT_EQ(saved[33 * 3 + 2], 0xFF);
    }
  }
}

TEST_F(PaletteFileTest, AShortFileReadsAsFarAsItGoes) {
  // Two whole 8-8-8 entries and a stray byte.
  const std::string file = write("short.pal", {1, 2, 3, 4, 5, 6, 7});
  TPalette p(file, psR8G8B8, "Short");
  // Three bytes make an entry, lowest first: 1, 2, 3 read as 030201h. The seventh byte is no whole
  // entry, so entry 2 keeps its default value, which is its own index.
  EXPECT_EQ(p.cell(0).Value, 0x030201u);
  EXPECT_EQ(p.cell(1).Value, 0x060504u);
  EXPECT_EQ(p.cell(2).Value, 2u);  // the default entry
  EXPECT_EQ(p.cell(2).Colour, p.CalcColour(2));
}

TEST_F(PaletteFileTest, CountDecidesWhatANewFileHolds) {
  // One byte per entry in 3-3-2, so the size equals the count. Zero and negative counts still
  // create a file, but an empty one.
  const struct {
    int count;
    std::size_t bytes;
  } cases[] = {{1, 1}, {0, 0}, {-5, 0}, {300, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string file = (dir / ("new" + std::to_string(c.count) + ".pal")).string();
    PaletteAssets assets;
    assets.bAddPalette(file, "New", c.count, "332");
    // The file does not exist yet, so the palette starts dirty; that is what makes the save below
    // write it.
    EXPECT_TRUE(assets.palette(1).bDirty);
    assets.SaveDirtyGraphicFiles();
    const auto saved = read(file);
    ASSERT_EQ(saved.size(), c.bytes);
    // Past 256 entries the walk starts again at entry 0.
    if (c.bytes == 300) {
      // Entry 266 is 266 - 256 = 10 again, and a default entry holds its own index.
      EXPECT_EQ(saved[256 + 10], 10);
    }
  }
  std::string error;
  TPalette bad((dir / "no-such-folder" / "x.pal").string(), psR3G3B2, "Bad");
  EXPECT_FALSE(bad.Save(error));
  EXPECT_NE(error.find("x.pal"), std::string::npos);
  // A failed save leaves the palette dirty, so the change still counts as unsaved and can be tried
  // again.
  EXPECT_TRUE(bad.bDirty);
}

TEST_F(PaletteFileTest, TheAssetsListAddsEachPaletteOnceAndClearsToDefault) {
  const std::string file = write("a.pal", std::vector<uint8_t>(256, 9));
  std::vector<std::string> resolved;
  // Records each look-up. The existing a.pal is taken by its full path without one, and the second
  // request for b.pal must not cause another.
  PaletteAssets assets([&](const std::string& name) {
    resolved.push_back(name);
    return (dir / name).string();
  });
  EXPECT_FALSE(assets.graphicsVisible());
  ASSERT_EQ(assets.palettes().size(), 1u);
  EXPECT_EQ(assets.palette(0).FN, kNoPaletteFile);
  // Double-clicking "Default" changes nothing.
  EXPECT_FALSE(assets.palette(0).chooseColour(0xFFFFFF));

  assets.bAddPalette(file, "A", 1, "332");
  assets.bAddPalette(file, "A", 1, "rrrgggbb");  // a later pass
  assets.bAddPalette("b.pal", "B", 1, "332");    // found beside the source
  assets.bAddPalette("b.pal", "B", 1, "332");
  EXPECT_EQ(resolved, std::vector<std::string>{"b.pal"});
  assets.bAddPalette(file, "A", 1, "888");  // another style
  // Default, A as 3-3-2, B, and A again as 8-8-8. The style is part of what makes a palette the
  // same, but "332" and "rrrgggbb" name one style.
  EXPECT_EQ(assets.palettes().size(), 4u);
  EXPECT_TRUE(assets.graphicsVisible());

  assets.bAddSprites("s.spr", "S", 3);
  assets.bAddSprites("t.spr", "S", 1);  // same name
  ASSERT_EQ(assets.spriteFiles().size(), 1u);
  EXPECT_EQ(assets.spriteFiles()[0].SpriteCount, 3);

  EXPECT_TRUE(assets.ClearGraphicFiles().empty());
  EXPECT_EQ(assets.palettes().size(), 1u);
  EXPECT_EQ(assets.palette(0).Name, "Default");
  EXPECT_TRUE(assets.spriteFiles().empty());
  EXPECT_FALSE(assets.graphicsVisible());
  EXPECT_TRUE(fs::exists(dir / "b.pal"));  // written when cleared
  // The default palette has no file of its own, so clearing must not write one under its
  // placeholder name.
  EXPECT_FALSE(fs::exists(dir / kNoPaletteFile));
}

TEST(PaletteGridTest, AClickOnAGridLineKeepsThatPartOfTheSelection) {
  TPalette p("", psR3G3B2, "Default");
  p.layout(161, 161);  // lines every 10 pixels
  // Data is indexed by row and then column. Cell 1 lies between the lines at 10 and 20, so its own
  // pixels are 11 to 19.
  EXPECT_EQ(p.Data[0][1].Left, 11);
  EXPECT_EQ(p.Data[0][1].Right, 19);
  p.MouseDown(35, 45);
  EXPECT_EQ(p.SelectedCellX, 3);
  EXPECT_EQ(p.SelectedCellY, 4);
  // The two directions are looked up separately: x = 50 hits a line and keeps column 3, while y =
  // 65 lies inside row 6 and moves the row.
  p.MouseDown(50, 65);  // on the line between columns 4 and 5
  EXPECT_EQ(p.SelectedCellX, 3);
  EXPECT_EQ(p.SelectedCellY, 6);
}

}  // namespace
}  // namespace tarn
