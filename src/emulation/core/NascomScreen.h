#pragma once
// The NASCOM 2's screen: 16 rows of 48 characters from its video memory,
// each character 8 x 16 pixels from the character generator, white on
// black, into a 384 x 256 picture. Row 0, the top line, lies at 0BCAh; rows
// 1..15 at 080Ah + 40h x (row - 1). The character generator is an 8 KB
// image, 16 bytes per character (bit 7 the leftmost pixel), the normal
// font first and the chess font at 4,096.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emulation/core/PixelBuffer.h"
#include "emulation/core/RomImages.h"

namespace tarn {

class MemoryImage;
struct WindowModel;

inline constexpr int kNascomScreenWidth = 384;
inline constexpr int kNascomScreenHeight = 256;
inline constexpr int kNascomScreenRows = 16;
inline constexpr int kNascomScreenColumns = 48;
inline constexpr uint32_t kNascomCharSetSize = 8192;
inline constexpr uint32_t kNascomChessFontOffset = 4096;
inline constexpr uint32_t kNascomScreenWhite = 0xFFFFFF;
inline constexpr uint32_t kNascomScreenBlack = 0x000000;

// The character generator's image file in the ROM folder. A missing file
// gets our own font in its place (in both halves).
inline constexpr RomImageFile kNascomCharSetRom{"nascom2_chars.rom", kNascomCharSetSize, 0,
                                                RomStandIn::Halt};

// Z80 address of the first character of a screen row.
constexpr uint16_t NascomRowAddress(int row) {
  return row == 0 ? 0x0BCA : static_cast<uint16_t>(0x080A + 0x40 * (row - 1));
}

class NascomScreen {
 public:
  NascomScreen();

  // Reads the character generator from the ROM folders; gives the file read,
  // or an empty string when our font stands in.
  std::string LoadCharSet(const WindowModel& model);
  // Our font, in both halves.
  static std::vector<uint8_t> StandInCharSet();

  // Draws the screen from memory through the live paging; the chess font
  // when bChess. Every call hands the picture to FrameHandOff.
  void NASCOM_UpdateScreen(const MemoryImage& memory, bool bChess);

  const PixelBuffer& bitmap() const { return bitmap_; }
  std::function<void(const PixelBuffer&)> FrameHandOff;

  std::vector<uint8_t> NascomCharSet;  // kNascomCharSetSize bytes

 private:
  PixelBuffer bitmap_;
};

}  // namespace tarn
