#pragma once
// "Edit Screen": the font that the assembled program holds (located by the
// symbols tarneditfontbase and tarneditfontcount) shown as a 512 x 256
// picture, and clicks on the emulated screen that write its characters into
// the screen cells of the memory image. Headless: the picture is a pixel
// buffer the page copies into its image.
#include <array>
#include <cstdint>
#include <vector>

#include "ide/LoaderChars.h"

namespace tarn {

class MemoryImage;

// The Spectrum colour n (0..7) as 0x00RRGGBB, components 0xFF when bright,
// else 0xCC.
uint32_t FontEditorColour(int n, bool bright);

class FontEditor {
 public:
  static constexpr int kChars = 513;
  static constexpr int kWidth = 512, kHeight = 256;

  FontEditor(MemoryImage& memory, Mode4Cursor& cursor) : memory_(memory), cursor_(cursor) {}

  // Reads Count nine-byte records from cell Base on (at most the table's
  // 513, and none past the image's last cell) and draws them.
  void GetEditorFont(int32_t Base, int32_t Count);
  void iEditFontMouseDown(int x, int y) { Mode4EditorChar = (y / 16) * 32 + x / 16; }
  // A click at Spectrum screen pixel (x, y); shift fills the rectangle from
  // the last cell. False when the click lay outside the screen.
  bool Mode4EditMouseDown(int x, int y, bool shift);
  void Mode4PokeChar(int cx, int cy, int ch);

  // 0x00RRGGBB pixels, row by row; white where nothing is drawn.
  const std::vector<uint32_t>& picture() const { return picture_; }
  int readCount() const { return readCount_; }

  int32_t Mode4EditorChar = 0;
  std::array<TMode4Char, kChars> EditorChars{};

 private:
  MemoryImage& memory_;
  Mode4Cursor& cursor_;
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(kWidth * kHeight, 0xFFFFFF);
  int readCount_ = 0;
};

}  // namespace tarn
