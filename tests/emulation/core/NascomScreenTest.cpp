// The NASCOM 2 screen as its renderer draws it from video memory.
#include "emulation/core/NascomScreen.h"

#include <gtest/gtest.h>

#include "emulation/core/DriverFixture.h"

namespace tarn {
namespace {

class NascomScreen_ : public DriverTestBase {
 protected:
  NascomScreen_() {
    powerOn(6);
    // A generator whose glyph line l of code c is c in the normal font and
    // c xor l in the chess font, so each pixel row tells what drew it.
    screen.NascomCharSet.assign(kNascomCharSetSize, 0);
    for (uint32_t c = 0; c < 256; ++c)
      for (uint32_t l = 0; l < 16; ++l) {
        screen.NascomCharSet[c * 16 + l] = static_cast<uint8_t>(c);
        screen.NascomCharSet[kNascomChessFontOffset + c * 16 + l] = static_cast<uint8_t>(c ^ l);
      }
  }
  void poke(uint16_t address, uint8_t v) {
    memory.MemCells[memory.Z80AddressToCell(address)].Value = v;
  }
  // The byte that drew pixel line l of character (column, row).
  uint8_t shown(int column, int row, int l) const {
    uint8_t b = 0;
    for (int x = 0; x < 8; ++x) {
      const uint32_t p = screen.bitmap().pixel(8 * column + x, 16 * row + l);
      EXPECT_TRUE(p == kNascomScreenWhite || p == kNascomScreenBlack);
      b = static_cast<uint8_t>(b << 1 | (p == kNascomScreenWhite));
    }
    return b;
  }
  NascomScreen screen;
};

TEST_F(NascomScreen_, RowsComeFromTheirVideoAddressesInBothFonts) {
  int frames = 0;
  screen.FrameHandOff = [&](const PixelBuffer& b) {
    EXPECT_EQ(b.width, 384);
    EXPECT_EQ(b.height, 256);
    ++frames;
  };
  poke(0x0BCA, 0x41);
  poke(0x0BCB, 0x42);
  poke(0x0BCA + 47, 0x43);
  poke(0x0BCA + 48, 0x44);  // past the end of the top row
  const uint16_t rows[] = {0x080A, 0x084A, 0x088A, 0x0B8A};
  const int rowNumbers[] = {1, 2, 3, 15};
  for (int i = 0; i < 4; ++i) poke(rows[i], static_cast<uint8_t>(0x80 + i));
  EXPECT_EQ(NascomRowAddress(15), 0x0B8A);

  screen.NASCOM_UpdateScreen(memory, false);
  EXPECT_EQ(shown(0, 0, 0), 0x41);
  EXPECT_EQ(shown(0, 0, 15), 0x41);
  EXPECT_EQ(shown(1, 0, 7), 0x42);
  EXPECT_EQ(shown(47, 0, 3), 0x43);
  EXPECT_EQ(shown(2, 0, 3), 0x00);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shown(0, rowNumbers[i], 5), 0x80 + i) << i;

  screen.NASCOM_UpdateScreen(memory, true);  // the chess font: the second 4 KB
  EXPECT_EQ(shown(0, 0, 0), 0x41);
  EXPECT_EQ(shown(0, 0, 5), 0x41 ^ 5);
  EXPECT_EQ(shown(0, 15, 9), 0x83 ^ 9);
  EXPECT_EQ(frames, 2);
}

TEST(NascomCharSet, OurFontStandsInWhenTheFileIsMissing) {
  WindowModel model;
  model.eRomFolder = "/nonexistent-rom-folder";
  NascomScreen screen;
  screen.NascomCharSet.clear();
  EXPECT_EQ(screen.LoadCharSet(model), "");
  ASSERT_EQ(screen.NascomCharSet.size(), kNascomCharSetSize);
  // 'A' has pixels; a space has none; the chess half is filled too.
  int lit = 0, space = 0;
  for (int l = 0; l < 16; ++l) {
    lit += screen.NascomCharSet['A' * 16 + l] != 0;
    space += screen.NascomCharSet[' ' * 16 + l] != 0;
  }
  EXPECT_GT(lit, 8);
  EXPECT_EQ(space, 0);
  EXPECT_EQ(screen.NascomCharSet[kNascomChessFontOffset + 'A' * 16 + 4],
            screen.NascomCharSet['A' * 16 + 4]);
}

}  // namespace
}  // namespace tarn
