/*
 * Has an OstrelVdu build its character bitmap in several modes and checks the pixels cell by cell.
 * The bitmap stacks cells of 8 by 16 pixels in one column, block graphics first and text cells
 * from kVduTextCells on. The helpers turn a cell into sixteen bytes, so whole glyphs can be
 * compared, inverted or put together from hex digits. A bitmap stays with the OstrelVdu that built
 * it, so tests comparing modes keep one object for each.
 */
#include "emulation/core/OstrelVdu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace tarn {
namespace {

// Pixel row y (0..15) of cell as a byte, bit 7 the leftmost pixel. Every
// pixel must be ink or paper.
uint8_t cellRow(const PixelBuffer& bitmap, int cell, int y) {
  uint8_t bits = 0;
  for (int x = 0; x < 8; ++x) {
    // Cells lie one below the other, so row 3 of cell 2 is bitmap row 2 * 16 + 3 = 35.
    const uint32_t p = bitmap.pixel(x, cell * 16 + y);
    EXPECT_TRUE(p == kVduInk || p == kVduPaper) << "cell " << cell << " y " << y << " x " << x;
    if (p == kVduInk) bits |= static_cast<uint8_t>(0x80 >> x);
  }
  return bits;
}

std::array<uint8_t, 16> cell(const PixelBuffer& bitmap, int c) {
  std::array<uint8_t, 16> rows{};
  for (int y = 0; y < 16; ++y) rows[y] = cellRow(bitmap, c, y);
  return rows;
}

std::array<uint8_t, 16> textCell(const PixelBuffer& bitmap, int code) {
  return cell(bitmap, kVduTextCells + code);
}

std::array<uint8_t, 16> inverted(std::array<uint8_t, 16> rows) {
  // The ~ works on an int, so the cast cuts the result back to eight pixels: 0x0F becomes 0xF0.
  for (auto& r : rows) r = static_cast<uint8_t>(~r);
  return rows;
}

// Two hex digits side by side, each digit row drawn twice.
std::array<uint8_t, 16> hexCell(const std::array<uint8_t, 8>& high,
                                const std::array<uint8_t, 8>& low) {
  std::array<uint8_t, 16> rows{};
  // The high digit moves to the left four pixels. For 0x13, the first glyph rows 0x02 and 0x0E
  // give 0x2E on pixel rows 0 and 1.
  for (int y = 0; y < 16; ++y) rows[y] = static_cast<uint8_t>(high[y / 2] << 4 | low[y / 2]);
  return rows;
}

const std::array<uint8_t, 16> kBlank{};
// A digit glyph is eight rows of four pixels, bit 3 leftmost. The upper four bits must stay zero,
// or a low digit would spill into the high one in hexCell.
const std::array<uint8_t, 8> kDigit1 = {0x02, 0x06, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02};
const std::array<uint8_t, 8> kDigit3 = {0x0E, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x0E};
const std::array<uint8_t, 8> kDigit4 = {0x09, 0x09, 0x09, 0x07, 0x01, 0x01, 0x01, 0x01};
const std::array<uint8_t, 8> kDigit0 = {0x06, 0x09, 0x09, 0x0B, 0x0D, 0x09, 0x09, 0x06};
const std::array<uint8_t, 8> kDigitC = {0x07, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x07};
const std::array<uint8_t, 8> kDigit8 = {0x06, 0x09, 0x09, 0x06, 0x09, 0x09, 0x09, 0x06};

// The result refers to the bitmap that vdu holds, so take a new reference after each build and use
// none after FreeCharBitmap.
const PixelBuffer& build(OstrelVdu& vdu, int mode) {
  vdu.HomeBrew_BuildCharBitmap(mode);
  EXPECT_NE(vdu.VDUCharBitmap, nullptr);
  return *vdu.VDUCharBitmap;
}

TEST(OstrelVdu, BitmapIsOneColumnOfFiveHundredTwelveCells) {
  OstrelVdu vdu;
  EXPECT_EQ(vdu.VDUCharBitmap, nullptr);
  const PixelBuffer& b = build(vdu, 0);
  EXPECT_EQ(b.width, 8);
  // 512 cells of 16 rows: 256 block graphics and 256 text cells.
  EXPECT_EQ(b.height, 8192);
  EXPECT_EQ(b.pixels.size(), 8u * 8192u);
  // The mask leaves the top byte of the pixel value out of the comparison.
  EXPECT_EQ(kVduInk & 0xFFFFFF, 0xC0FFC0u);
  EXPECT_EQ(kVduPaper & 0xFFFFFF, 0u);
  vdu.FreeCharBitmap();
  EXPECT_EQ(vdu.VDUCharBitmap, nullptr);
}

TEST(OstrelVdu, BlockGraphicsLightTheBlockOfEachBit) {
  OstrelVdu vdu;
  const PixelBuffer& b = build(vdu, 0);
  // Lit blocks per block row 0..3 (top first): bit 1 left, bit 0 right.
  struct Case {
    int code;
    std::array<uint8_t, 4> blockRows;  // 0xF0 left lit, 0x0F right lit
  };
  const Case cases[] = {
      {0x00, {0x00, 0x00, 0x00, 0x00}}, {0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x02, {0xF0, 0x00, 0x00, 0x00}}, {0x01, {0x0F, 0x00, 0x00, 0x00}},
      {0x40, {0x00, 0x00, 0x00, 0x0F}}, {0x80, {0x00, 0x00, 0x00, 0xF0}},
      {0x24, {0x00, 0x0F, 0xF0, 0x00}}, {0x99, {0x0F, 0xF0, 0x0F, 0xF0}},
  };
  for (const Case& c : cases) {
    for (int y = 0; y < 16; ++y) {
      // Each block is four pixels high. Code 0x24 has bits 2 and 5 set: bit 2 lights the right
      // block of block row 1, bit 5 the left block of block row 2.
      EXPECT_EQ(cellRow(b, c.code, y), c.blockRows[y / 4]) << "code " << c.code << " y " << y;
    }
  }
  // The block cells do not depend on the mode.
  OstrelVdu other;
  const PixelBuffer& b1 = build(other, 0x81);
  for (int code = 0; code < 256; ++code) EXPECT_EQ(cell(b1, code), cell(b, code)) << code;
}

TEST(OstrelVdu, ModeZeroInvertsBitSixAndRepeatsAbove128) {
  OstrelVdu vdu;
  const PixelBuffer& b = build(vdu, 0);
  for (int c = 0; c < 64; ++c) {
    // Bit 6 inverts and bit 7 changes nothing: codes 1 and 129 look alike, 65 and 193 are their
    // inverse.
    EXPECT_EQ(textCell(b, c + 64), inverted(textCell(b, c))) << c;
    EXPECT_EQ(textCell(b, c + 128), textCell(b, c)) << c;
    EXPECT_EQ(textCell(b, c + 192), inverted(textCell(b, c))) << c;
  }
  // Every font row is drawn on two pixel rows.
  for (int c = 0; c < 256; ++c) {
    const auto rows = textCell(b, c);
    for (int y = 0; y < 16; y += 2) EXPECT_EQ(rows[y], rows[y + 1]) << c;
  }
}

TEST(OstrelVdu, SixBitCodesShowTheSameCharactersAsAscii) {
  OstrelVdu vdu0, vdu1;
  const PixelBuffer& b0 = build(vdu0, 0);
  const PixelBuffer& b1 = build(vdu1, 1);
  // Mode 0 codes 0..31 are '@'..'_', 32..63 are ' '..'?'.
  for (int c = 0; c < 32; ++c) EXPECT_EQ(textCell(b0, c), textCell(b1, 0x40 + c)) << c;
  for (int c = 32; c < 64; ++c) EXPECT_EQ(textCell(b0, c), textCell(b1, c)) << c;
  EXPECT_EQ(textCell(b0, 0x20), kBlank);
  EXPECT_EQ(textCell(b1, ' '), kBlank);
  EXPECT_EQ(textCell(b1, 0xA0), inverted(kBlank));  // inverse space
  // Distinct printable characters look different, and none is blank.
  for (int c = 0x21; c < 0x7F; ++c) {
    EXPECT_NE(textCell(b1, c), kBlank) << c;
    // Starting d at c + 1 compares each pair once.
    for (int d = c + 1; d < 0x7F; ++d) EXPECT_NE(textCell(b1, c), textCell(b1, d)) << c << " " << d;
  }
}

TEST(OstrelVdu, HexFlagShowsUnprintableCodesAsTwoDigits) {
  OstrelVdu plain1, hex1, hex0, plain2, hex2;
  const PixelBuffer& p1 = build(plain1, 1);
  const PixelBuffer& h1 = build(hex1, 0x81);
  // 19 is 0x13 and the last low code shown as hex; 20 already keeps its font glyph.
  EXPECT_EQ(textCell(h1, 19), hexCell(kDigit1, kDigit3));
  EXPECT_EQ(textCell(h1, 20), textCell(p1, 20));
  EXPECT_EQ(textCell(h1, 200), hexCell(kDigitC, kDigit8));
  // Mode 0x81 differs from mode 1 only below 20 and from 128.
  for (int c = 20; c < 128; ++c) EXPECT_EQ(textCell(h1, c), textCell(p1, c)) << c;

  // Mode 2 shares mode 1's font and hex rule.
  const PixelBuffer& p2 = build(plain2, 2);
  const PixelBuffer& h2 = build(hex2, 0x82);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(textCell(p2, c), textCell(p1, c)) << c;
  EXPECT_EQ(textCell(h2, 200), textCell(h1, 200));

  // Mode 0 with the flag: from 64 on every code is hex.
  const PixelBuffer& h0 = build(hex0, 0x80);
  // Without the flag this code would be the inverse of code 0.
  EXPECT_EQ(textCell(h0, 0x40), hexCell(kDigit4, kDigit0));
  EXPECT_EQ(textCell(h0, 0xC8), hexCell(kDigitC, kDigit8));
  OstrelVdu plain0;
  EXPECT_EQ(textCell(h0, 63), textCell(build(plain0, 0), 63));
}

TEST(OstrelVdu, ModesWithoutAFontHaveBlankTextAndARebuildReplacesTheBitmap) {
  OstrelVdu vdu;
  // Mode 1 fills the text cells first, so blank cells after the mode 3 build prove that no old
  // glyphs remain.
  build(vdu, 1);
  const PixelBuffer& b = build(vdu, 3);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(textCell(b, c), kBlank) << c;
  // The block graphics are still drawn when the mode has no font.
  EXPECT_EQ(cell(b, 0xFF), inverted(kBlank));
  const PixelBuffer& again = build(vdu, 0x83);
  // The hex flag does not help here, though code 200 shows as C8 in modes 0x80 to 0x82.
  EXPECT_EQ(textCell(again, 200), kBlank);
}

}  // namespace
}  // namespace tarn
