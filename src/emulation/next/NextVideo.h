#pragma once
// The Next's hardware sprites over the ULA picture: the 256-colour sprite
// palette, 64 patterns of 16 x 16 colour indexes and 64 attribute records,
// uploaded through their ports, and the sprite picture that is rendered line
// by line as the beam reaches each line. The window draws the sprite picture
// over the Spectrum picture at the end of every frame.
#include <array>
#include <cstdint>
#include <memory>

namespace tarn {

inline constexpr uint8_t kNextTransparent = 0xE3;
inline constexpr uint32_t kNextSpriteCount = 64;
inline constexpr uint32_t kNextPatternCount = 64;
inline constexpr uint32_t kSpriteBufferRows = 512;
inline constexpr uint32_t kSpriteBufferRowBytes = 321;
inline constexpr uint32_t kSpriteDisplayLines = 256;
inline constexpr uint32_t kSpriteDisplayColumns = 320;
inline constexpr uint32_t kSpriteDirtyMarks = 528;

struct TNextSprite {
  std::array<uint8_t, 4> Attr{};
  int32_t X = 0;
  int32_t Y = 0;
  int32_t PaletteOffset = 0;
  bool XMirror = false;
  bool YMirror = false;
  bool Rotate = false;
  bool Visible = false;
  uint8_t Pattern = 0;
  int32_t FirstLine = -1;
  int32_t LastLine = -1;
  int32_t FirstColumn = -1;
  int32_t LastColumn = -1;
};

// The display line (0..255) the beam draws at frame T-state t; -1 outside.
constexpr int32_t Next_DisplayLineAt(uint32_t t) {
  const int32_t line = static_cast<int32_t>(t / 224) - 32;
  return line >= 0 && line < 256 ? line : -1;
}

// An 8-bit RRRGGGBB colour as 0x00RRGGBB.
uint32_t Next_PaletteToRgb(uint8_t c);

// The Spectrum screen address of pixel (x, y); 0 outside the 256 x 192 screen.
uint16_t Next_PixelAddress(int32_t x, int32_t y);

using NextPatternPixels = std::array<std::array<std::array<uint8_t, 16>, 16>, kNextPatternCount>;
using NextSpriteLines = std::array<std::array<uint8_t, kSpriteBufferRowBytes>, kSpriteBufferRows>;

class NextVideo {
 public:
  NextVideo();

  std::array<uint32_t, 256> NextPalette{};
  NextPatternPixels NextPatterns{};
  std::array<TNextSprite, kNextSpriteCount> NextSprites{};

  uint8_t PaletteIndex = 0;
  uint8_t PatternNumber = 0;
  uint8_t SpriteNumber = 0;
  uint8_t PatternByteIndex = 0;
  uint8_t AttrByteIndex = 0;

  // Rows are display lines (0 the top border line), entries columns (0 the
  // left border column); kNextTransparent where no sprite pixel lies.
  std::unique_ptr<NextSpriteLines> SpriteLineBuffer;
  std::array<uint8_t, kSpriteDirtyMarks> SpriteLineDirty{};
  uint8_t SpriteCollision = 0;
  bool SpritesVisible = false;
  bool SpritesOverBorder = false;
  bool PreviousSpritesVisible = false;
  bool PreviousSpritesOverBorder = false;
  int32_t LastRenderedLine = 0;

  // Sprites, patterns, palette (and, by the caller, the NextREG values)
  // back to their power-on state.
  void Next_ResetVideo();

  void Next_SpriteSlotSelect(uint8_t value);
  void Next_PaletteWrite(uint8_t value);
  void Next_PatternWrite(uint8_t value);
  void Next_SpriteAttrWrite(uint8_t value);
  // Port 0x303B read: the collision flag, cleared by the read.
  uint8_t Next_ReadCollision();

  // NextREG 0x15's sprite flags.
  void Next_SetSpriteControl(bool visible, bool overBorder);

  void Next_RenderSpriteLine(int32_t y);
  void Next_MarkAllSpriteLines();
  void Next_ClearSpriteLines();

  // The beam is on display line `line` (any value; only 0..255 count).
  void Next_BeamAt(int32_t line) {
    if (line < 0 || line >= static_cast<int32_t>(kSpriteDisplayLines) || line == LastRenderedLine)
      return;
    LastRenderedLine = line;
    if (SpriteLineDirty[static_cast<uint32_t>(line)]) Next_RenderSpriteLine(line);
  }

  const uint8_t* spriteRows() const { return SpriteLineBuffer->front().data(); }

 private:
  void decodeSprite(TNextSprite& s);
  void clearLines(uint8_t mark);
};

}  // namespace tarn
