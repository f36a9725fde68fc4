/*
 * Turns byte-by-byte uploads into palette, pattern and sprite state, and renders rows of colour
 * indexes into an off-screen buffer. One slot select sets the upload indexes together; the writes
 * then advance them. Dirty marks link uploads to drawing: decoding a visible sprite marks its
 * lines, and rendering a line keeps its mark while a sprite covers it and drops it once none does.
 */
#include "emulation/next/NextVideo.h"

namespace tarn {

namespace {

constexpr int32_t kSpriteSize = 16;
constexpr int32_t kInnerFirst = 32;
constexpr int32_t kInnerLastColumn = 287;
constexpr int32_t kInnerLastLine = 223;

}  // namespace

uint32_t Next_PaletteToRgb(uint8_t c) {
  const uint32_t r = c & 0xE0u;
  const uint32_t g = c & 0x1Cu;
  const uint32_t b = (c & 3u) << 6;
  // The three bits are repeated downwards to fill the byte, so 0x40 gives a red of 0x40 | 0x08 |
  // 0x01 = 0x49.
  const uint32_t red = (r | (r >> 3) | (r >> 6)) & 0xFF;
  const uint32_t green = ((g << 3) | g | (g >> 3)) & 0xFF;
  const uint32_t blue = (b | (b >> 3) | (b >> 6)) & 0xFF;
  return (red << 16) + (green << 8) + blue;
}

uint16_t Next_PixelAddress(int32_t x, int32_t y) {
  if (x < 0 || x >= 256 || y < 0 || y >= 192) return 0;
  // Pixel rows of a character cell lie 256 bytes apart, cell rows 32 and screen thirds 2,048: (16,
  // 100) gives 0x4000 + 0x400 + 0x80 + 0x800 + 2 = 0x4C82.
  return static_cast<uint16_t>(0x4000 + (y & 7) * 256 + (y & 0x38) * 4 + (y & 0xC0) * 32 + x / 8);
}

NextVideo::NextVideo() : SpriteLineBuffer(std::make_unique<NextSpriteLines>()) {
  Next_ResetVideo();
}

void NextVideo::Next_ResetVideo() {
  for (TNextSprite& s : NextSprites) s = TNextSprite{};
  for (auto& pattern : NextPatterns)
    for (auto& row : pattern) row.fill(kNextTransparent);
  for (uint32_t i = 0; i < NextPalette.size(); ++i)
    NextPalette[i] = Next_PaletteToRgb(static_cast<uint8_t>(i));
  Next_ClearSpriteLines();
  SpriteCollision = 0;
  PaletteIndex = PatternNumber = SpriteNumber = PatternByteIndex = AttrByteIndex = 0;
  SpritesVisible = SpritesOverBorder = false;
  PreviousSpritesVisible = PreviousSpritesOverBorder = false;
}

void NextVideo::Next_SpriteSlotSelect(uint8_t value) {
  // The palette uses all eight bits of the value; patterns and sprites mask it to 0..63 when
  // written.
  PaletteIndex = PatternNumber = SpriteNumber = value;
  PatternByteIndex = 0;
  AttrByteIndex = 0;
}

void NextVideo::Next_PaletteWrite(uint8_t value) {
  NextPalette[PaletteIndex] = Next_PaletteToRgb(value);
  // The 8-bit index wraps from 255 to 0.
  ++PaletteIndex;
}

void NextVideo::Next_PatternWrite(uint8_t value) {
  // The high four bits pick the row and the low four the column: byte 0x25 is row 2, column 5.
  NextPatterns[PatternNumber & 63u][PatternByteIndex >> 4][PatternByteIndex & 15u] = value;
  if (PatternByteIndex == 255) {
    PatternByteIndex = 0;
    PatternNumber = static_cast<uint8_t>((PatternNumber + 1) & 63u);
  } else {
    ++PatternByteIndex;
  }
}

void NextVideo::Next_SpriteAttrWrite(uint8_t value) {
  TNextSprite& s = NextSprites[SpriteNumber & 63u];
  s.Attr[AttrByteIndex & 3u] = value;
  // Decoding after every byte lets a single changed attribute take effect without waiting for the
  // fourth.
  decodeSprite(s);
  if ((AttrByteIndex & 3u) == 3) {
    AttrByteIndex = 0;
    SpriteNumber = static_cast<uint8_t>((SpriteNumber + 1) & 63u);
  } else {
    ++AttrByteIndex;
  }
}

void NextVideo::decodeSprite(TNextSprite& s) {
  // Bit 0 of the third byte is the ninth bit of X: 0x20 with it set gives 288.
  s.X = s.Attr[0] + ((s.Attr[2] & 1) ? 256 : 0);
  s.Y = s.Attr[1];
  s.PaletteOffset = s.Attr[2] >> 4;
  s.XMirror = (s.Attr[2] & 0x08) != 0;
  s.YMirror = (s.Attr[2] & 0x04) != 0;
  s.Rotate = (s.Attr[2] & 0x02) != 0;
  s.Visible = (s.Attr[3] & 0x80) != 0;
  if (s.Visible) {
    // Y is at most 255, so the last mark set is 270, inside the 528 marks.
    for (int32_t line = s.Y; line < s.Y + kSpriteSize; ++line)
      SpriteLineDirty[static_cast<uint32_t>(line)] = 1;
    s.FirstLine = s.Y;
    s.LastLine = s.Y + kSpriteSize - 1;
    s.FirstColumn = s.X;
    s.LastColumn = s.X + kSpriteSize - 1;
  } else {
    // Its old lines are cleaned when they are next rendered.
    s.FirstLine = s.LastLine = s.FirstColumn = s.LastColumn = -1;
  }
  s.Pattern = s.Attr[3] & 63u;
}

uint8_t NextVideo::Next_ReadCollision() {
  const uint8_t v = SpriteCollision & 1u;
  SpriteCollision = 0;
  return v;
}

void NextVideo::Next_SetSpriteControl(bool visible, bool overBorder) {
  SpritesVisible = visible;
  SpritesOverBorder = overBorder;
  if (PreviousSpritesVisible && !visible) Next_ClearSpriteLines();
  // Any change blanks the buffer and marks every line, so no row drawn under the old clipping
  // stays behind.
  if (visible != PreviousSpritesVisible || overBorder != PreviousSpritesOverBorder)
    Next_MarkAllSpriteLines();
  PreviousSpritesVisible = visible;
  PreviousSpritesOverBorder = overBorder;
}

void NextVideo::clearLines(uint8_t mark) {
  for (auto& row : *SpriteLineBuffer) row.fill(kNextTransparent);
  SpriteLineDirty.fill(mark);
}

void NextVideo::Next_MarkAllSpriteLines() {
  clearLines(1);
}

void NextVideo::Next_ClearSpriteLines() {
  clearLines(0);
}

void NextVideo::Next_RenderSpriteLine(int32_t y) {
  const int32_t firstColumn = SpritesOverBorder ? 0 : kInnerFirst;
  const int32_t lastColumn =
      SpritesOverBorder ? static_cast<int32_t>(kSpriteDisplayColumns) - 1 : kInnerLastColumn;
  const int32_t firstLine = SpritesOverBorder ? 0 : kInnerFirst;
  const int32_t lastLine =
      SpritesOverBorder ? static_cast<int32_t>(kSpriteDisplayLines) - 1 : kInnerLastLine;
  if (y < 0 || y >= static_cast<int32_t>(kSpriteDirtyMarks)) return;
  const auto mark = static_cast<uint32_t>(y);
  if (y < firstLine || y > lastLine) {
    SpriteLineDirty[mark] = 0;
    return;
  }
  auto& line = (*SpriteLineBuffer)[mark];
  // Starting from a blank row erases sprites that have moved away or been hidden.
  line.fill(kNextTransparent);
  bool covered = false;
  // Later sprites overwrite earlier ones, so the higher number lies on top.
  for (const TNextSprite& s : NextSprites) {
    if (!s.Visible || y < s.FirstLine || y > s.LastLine) continue;
    covered = true;
    const int32_t r = s.YMirror ? kSpriteSize - 1 - (y - s.Y) : y - s.Y;
    // A rotated sprite reads a pattern column, which turns the mirror round.
    const bool reversed = s.Rotate ? !s.XMirror : s.XMirror;
    const auto& pattern = NextPatterns[s.Pattern];
    for (int32_t i = 0; i < kSpriteSize; ++i) {
      const int32_t column = s.X + i;
      // X can reach 511, so this clip also keeps the write inside the row.
      if (column < firstColumn || column > lastColumn) continue;
      const int32_t k = reversed ? kSpriteSize - 1 - i : i;
      // Swapping the indexes turns the pattern a quarter clockwise: unmirrored, the top left pixel
      // comes from row 15, column 0.
      const uint8_t source = s.Rotate ? pattern[static_cast<uint32_t>(k)][static_cast<uint32_t>(r)]
                                      : pattern[static_cast<uint32_t>(r)][static_cast<uint32_t>(k)];
      const auto colour = static_cast<uint8_t>(source + s.PaletteOffset);
      if (colour == kNextTransparent) continue;
      uint8_t& pixel = line[static_cast<uint32_t>(column)];
      // Two opaque pixels on one spot set the flag, which stays set until it is read or reset.
      if (pixel != kNextTransparent) SpriteCollision = 1;
      pixel = colour;
    }
  }
  // A covered line keeps its mark and is drawn again next time, which is how new pattern bytes
  // show without marking anything themselves.
  if (!covered) SpriteLineDirty[mark] = 0;
}

}  // namespace tarn
