#pragma once
// The Ostrel VDU's character generator. The VDU draws its text windows by
// copying 8 x 16 cells out of one pre-drawn bitmap: cells 0..255 are the
// block graphics, cells 256..511 the text characters in the font of the
// current VDU mode. Cell k occupies pixel rows 16k .. 16k + 15.
#include <cstdint>
#include <memory>
#include <span>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

inline constexpr int kVduCellWidth = 8;
inline constexpr int kVduCellHeight = 16;
inline constexpr int kVduCells = 512;
inline constexpr int kVduTextCells = 256;  // first text cell
inline constexpr uint32_t kVduPaper = 0xFF000000;
inline constexpr uint32_t kVduInk = 0xFFC0FFC0;  // light green

// Our own 128-character font in ASCII order, eight rows of eight pixels a
// character (bit 7 leftmost); other screens without a font of their own
// borrow it.
std::span<const uint8_t> VduFont128();

class OstrelVdu {
 public:
  // Replaces VDUCharBitmap with one drawn for Mode: bits 0..6 the mode
  // number (0: the 64-character set, 1 and 2: the 128-character set, others
  // no text), bit 7 shows unprintable codes as two hexadecimal digits.
  void HomeBrew_BuildCharBitmap(int Mode);
  // Frees the bitmap; the window does so when it closes.
  void FreeCharBitmap() { VDUCharBitmap.reset(); }

  // 8 x 8,192 pixels once built; null before.
  std::unique_ptr<PixelBuffer> VDUCharBitmap;
};

}  // namespace tarn
