// The screen font editor: the font read from memory, its picture and the
// writes into screen cells.
#include "ide/FontEditor.h"

#include <gtest/gtest.h>

#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class FontEditorTest : public ::testing::Test {
 protected:
  static MemoryImage& image() {
    static MemoryImage m;
    return m;
  }
  FontEditorTest() : editor(image(), cursor) {
    WindowModel model;
    model.combMachineType = ListIndexFromMachineKind(kMachine48K);
    image().MachineKind = kMachine48K;
    image().ResetMemoryCells(true, nullptr);
    image().ResetMemoryMap(model, nullptr);
  }
  Mode4Cursor cursor;
  FontEditor editor;
};

TEST_F(FontEditorTest, TheFontIsReadAndDrawnFromItsCells) {
  const uint32_t base = 0x9000;
  // Character 1: top row all ink, bright blue ink on red paper.
  image().MemCells[base + 9].Value = 0xFF;
  image().MemCells[base + 9 + 8].Value = 0x40 | (2 << 3) | 1;
  editor.GetEditorFont(base, 3);
  EXPECT_EQ(editor.readCount(), 3);
  EXPECT_EQ(editor.EditorChars[1].Pixels[0], 0xFF);
  const auto& pic = editor.picture();
  EXPECT_EQ(pic[16], 0x0000FFu);                           // character 1, top row: ink
  EXPECT_EQ(pic[2 * FontEditor::kWidth + 16], 0xFF0000u);  // its second row: paper
  EXPECT_EQ(pic[0], 0x000000u);                            // character 0: black on black
  EXPECT_EQ(pic[48], 0xFFFFFFu);                           // nothing drawn at character 3

  // Too many records, or records past the image, are cut short.
  editor.GetEditorFont(0, 100000);
  EXPECT_EQ(editor.readCount(), FontEditor::kChars);
  editor.GetEditorFont(kMemCellCount - 20, 5);
  EXPECT_EQ(editor.readCount(), 2);
  editor.GetEditorFont(base, 0);
  EXPECT_EQ(editor.readCount(), 0);
  EXPECT_EQ(editor.picture()[16], 0xFFFFFFu);

  editor.iEditFontMouseDown(40, 20);
  EXPECT_EQ(editor.Mode4EditorChar, 34);
}

TEST_F(FontEditorTest, AShiftClickFillsTheRectangleFromTheLastCell) {
  editor.EditorChars[7].Pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  editor.EditorChars[7].Attr = 0x47;
  editor.Mode4EditorChar = 7;
  cursor = {10, 10};
  ASSERT_TRUE(editor.Mode4EditMouseDown(8 * 8 + 1, 12 * 8 + 7, true));
  int written = 0;
  for (int cy = 9; cy <= 13; ++cy)
    for (int cx = 7; cx <= 11; ++cx) {
      const bool inside = cx >= 8 && cx <= 10 && cy >= 10 && cy <= 12;
      const uint32_t top = Mode4PixelCell(image(), cx, cy);
      EXPECT_EQ(image().MemCells[top + 7 * 256].Value, inside ? 8 : 0) << cx << "," << cy;
      EXPECT_EQ(image().MemCells[Mode4AttrCell(image(), cx, cy)].Value, inside ? 0x47 : 0);
      written += inside;
    }
  EXPECT_EQ(written, 9);
  EXPECT_EQ(cursor.Mode4LastCX, 8);
  EXPECT_EQ(cursor.Mode4LastCY, 12);
  EXPECT_FALSE(editor.Mode4EditMouseDown(256, 0, false));
}

}  // namespace
}  // namespace tarn
