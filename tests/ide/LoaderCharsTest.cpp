// Loader-character capture: the character set, shift-clicks and the
// generated source, which our assembler must take.
#include "ide/LoaderChars.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "LoaderCharsAssembler.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

class LoaderCharsTest : public ::testing::Test {
 protected:
  // One image serves all the tests of this process. TestAssembler's constructor resets its cells
  // and map, so no test sees the cells painted by another.
  static MemoryImage& image() {
    static MemoryImage m;
    return m;
  }
  // The assembler is declared first and so built first: it sets up the memory map before chars or
  // paint use the image. The callback records each captured cell in order.
  LoaderCharsTest() : assembler(image(), kMachine48K), chars(image()) {
    chars.ClearSpectrumDisplayCharCell = [this](int cx, int cy) { captured.push_back({cx, cy}); };
  }
  // A distinct pattern in cell (cx, cy).
  void paint(int cx, int cy, uint8_t seed) {
    const uint32_t top = Mode4PixelCell(image(), cx, cy);
    // The eight pixel rows of a cell lie 256 bytes apart. Seed 0x81 gives 0x81 to 0x88 from top to
    // bottom.
    for (uint32_t r = 0; r < 8; ++r)
      image().MemCells[top + r * 256].Value = static_cast<uint8_t>(seed + r);
    image().MemCells[Mode4AttrCell(image(), cx, cy)].Value = 0x38;
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  TestAssembler assembler;
  LoaderChars chars;
  std::vector<std::pair<int, int>> captured;
};

TEST_F(LoaderCharsTest, SameCellsShareACharacterAndShiftExtendsAlongALine) {
  chars.Mode4MouseDown(0, 0, false);
  // The clicks are in pixels: 3 / 8 and 5 / 8 are both 0, so this is cell (0, 0) again. It adds a
  // parameter but no character.
  chars.Mode4MouseDown(3, 5, false);  // the same blank cell
  EXPECT_EQ(chars.characterCount(), 1);
  ASSERT_EQ(chars.parameterCount(), 2);
  EXPECT_EQ(chars.parameter(1).CharIndex, 0);

  chars.btnMode4ResetClick();
  EXPECT_TRUE(chars.cbMode4MouseCapture);
  chars.cursor = {5, 3};
  captured.clear();
  // Pixel (40, 59) is cell (5, 7). The run starts after the cursor's own cell, so rows 4 to 7 are
  // captured and row 3 is not.
  chars.Mode4MouseDown(5 * 8, 7 * 8 + 3, true);
  EXPECT_EQ(captured, (std::vector<std::pair<int, int>>{{5, 4}, {5, 5}, {5, 6}, {5, 7}}));
  chars.Mode4MouseDown(7 * 8, 8 * 8, true);  // neither row nor column
  chars.Mode4MouseDown(2 * 8, 7 * 8, true);  // back along the row
  EXPECT_EQ(captured.back(), (std::pair<int, int>{2, 7}));
  // The diagonal click added nothing and left the cursor at (5, 7), so going back to column 2 adds
  // columns 4, 3 and 2: 4 + 3 = 7.
  EXPECT_EQ(captured.size(), 7u);
  EXPECT_EQ(chars.parameter(0).Addr, Mode4PixelAddress(5, 4));

  chars.btnMode4ResetClick();
  const auto text = lines(chars.btnMode4GenerateClick());
  EXPECT_EQ(text.front(), "; Loader characters");
  EXPECT_EQ(text[text.size() - 2], "SegmentCnt equ 0");
  EXPECT_EQ(chars.btnMode4GenerateClick().find("WARNING"), std::string::npos);
}

TEST_F(LoaderCharsTest, TheGeneratedSourceAssemblesToTheCapturedBytes) {
  paint(1, 2, 0x81);
  paint(2, 2, 0x42);
  chars.Mode4MouseDown(8, 16, false);
  chars.Mode4MouseDown(16, 16, false);
  // A repeat of the first cell: still two characters, but three parameters, hence the SegmentCnt
  // of 3 below.
  chars.Mode4MouseDown(8, 16, false);
  std::vector<std::string> src = {" ORG 0x8000"};
  for (auto& l : lines(chars.mMode4())) src.push_back(l);
  src.push_back("  ORG 0x9000");
  src.push_back("  DW SegmentCnt");
  ASSERT_TRUE(assembler.assemble(src)) << chars.mMode4() << assembler.log();
  const MemoryImage& m = image();
  auto at = [&](uint32_t address) { return m.MemCells[m.MapAddressToCell(address)].Value; };
  for (uint32_t r = 0; r < 8; ++r) {
    // A character takes nine bytes, eight pixel rows and the attribute, so the second one starts
    // at 0x8009.
    EXPECT_EQ(at(0x8000 + r), 0x81 + r);
    EXPECT_EQ(at(0x8009 + r), 0x42 + r);
  }
  EXPECT_EQ(at(0x8008), 0x38);
  EXPECT_EQ(at(0x9000), 3);
  // The parameters went where tarnrom(-1) points: address, then character number.
  const uint32_t rom = m.MapAddressToCell(0x238800);  // tarnrom(-1)
  const uint16_t a = Mode4PixelAddress(1, 2);
  EXPECT_EQ(m.MemCells[rom].Value, a & 0xFF);
  EXPECT_EQ(m.MemCells[rom + 1].Value, a >> 8);
  // Each parameter takes three bytes, so the character numbers are at offsets 2, 5 and 8: 0, 1 and
  // 0 again.
  EXPECT_EQ(m.MemCells[rom + 2].Value, 0);
  EXPECT_EQ(m.MemCells[rom + 5].Value, 1);
  EXPECT_EQ(m.MemCells[rom + 8].Value, 0);
}

TEST_F(LoaderCharsTest, AFullCharacterSetIsReportedNotGivenFF) {
  // 256 distinct cells: the 255th character fills the set.
  for (int i = 0; i < 256; ++i) {
    const uint32_t top = Mode4PixelCell(image(), i % 32, i / 32);
    image().MemCells[top].Value = static_cast<uint8_t>(i);
    // A fixed second row keeps cell 0, whose first row is 0, from looking blank.
    image().MemCells[top + 256].Value = 0x5A;
  }
  for (int i = 0; i < 256; ++i) chars.Mode4AddChar(i % 32, i / 32);
  EXPECT_EQ(chars.characterCount(), LoaderChars::kMaxChars);
  EXPECT_EQ(chars.parameterCount(), 255);
  // The last cell finds the set full: it is counted as missed and gets no parameter.
  EXPECT_EQ(chars.missedCells(), 1);
  const std::string text = chars.btnMode4GenerateClick();
  EXPECT_NE(text.find("WARNING! This needs more characters"), std::string::npos);
  EXPECT_EQ(text.find("db $FF\n"), std::string::npos);
  std::vector<std::string> src = {" ORG 0x8000"};
  for (auto& l : lines(text)) src.push_back(l);
  // The generated text must itself stop the assembly, so an incomplete capture cannot be built
  // unnoticed.
  EXPECT_FALSE(assembler.assemble(src));
  EXPECT_NE(assembler.log().find("character set is full"), std::string::npos) << assembler.log();
}

}  // namespace
}  // namespace tarn
