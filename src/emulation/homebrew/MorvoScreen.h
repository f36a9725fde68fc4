#pragma once
// The Morvo's text screen: 353 pixel lines, each described by a display-list
// entry at cell F0000h + 4 x line (the text offset from F0000h in its second
// and third cells, low byte first, the glyph line in the low four bits of
// the fourth), drawn as 85 characters from the character generator at cell
// F8000h + 256 x glyph line + code, bright green on dark green, into a
// 680 x 353 picture.
#include <cstdint>
#include <functional>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

class MemoryImage;

inline constexpr int kMorvoScreenWidth = 680;
inline constexpr int kMorvoScreenHeight = 353;
inline constexpr int kMorvoScreenColumns = 85;
inline constexpr uint32_t kMorvoDisplayList = 0xF0000;
inline constexpr uint32_t kMorvoCharGenerator = 0xF8000;
inline constexpr uint32_t kMorvoInk = 0x30FF30;
inline constexpr uint32_t kMorvoPaper = 0x002000;

class MorvoScreen {
 public:
  MorvoScreen() : bitmap_(kMorvoScreenWidth, kMorvoScreenHeight) {}

  // Draws the picture; every call hands it to FrameHandOff.
  void Morvo_UpdateScreen(const MemoryImage& memory);

  const PixelBuffer& bitmap() const { return bitmap_; }
  std::function<void(const PixelBuffer&)> FrameHandOff;

 private:
  PixelBuffer bitmap_;
};

}  // namespace tarn
