#include "emulation/core/NascomScreen.h"

#include "emulation/core/OstrelVdu.h"
#include "memory/MemoryImage.h"

namespace tarn {

NascomScreen::NascomScreen()
    : NascomCharSet(StandInCharSet()), bitmap_(kNascomScreenWidth, kNascomScreenHeight) {}

std::vector<uint8_t> NascomScreen::StandInCharSet() {
  // Each eight-row glyph drawn twice as tall; codes 128..255 the same glyphs
  // inverted, so every code shows something.
  std::vector<uint8_t> set(kNascomCharSetSize, 0);
  const std::span<const uint8_t> font = VduFont128();
  for (uint32_t code = 0; code < 256; ++code) {
    for (uint32_t line = 0; line < 16; ++line) {
      uint8_t row = font[(code & 0x7F) * 8 + line / 2];
      if (code & 0x80) row = static_cast<uint8_t>(~row);
      set[code * 16 + line] = row;
      set[kNascomChessFontOffset + code * 16 + line] = row;
    }
  }
  return set;
}

std::string NascomScreen::LoadCharSet(const WindowModel& model) {
  const RomImage image = LoadRomImage(kNascomCharSetRom, model);
  if (image.bStandIn) {
    NascomCharSet = StandInCharSet();
    return {};
  }
  NascomCharSet = image.Bytes;
  NascomCharSet.resize(kNascomCharSetSize, 0);
  return image.Path;
}

void NascomScreen::NASCOM_UpdateScreen(const MemoryImage& memory, bool bChess) {
  const uint32_t font = bChess ? kNascomChessFontOffset : 0;
  const TMemCell* cells = memory.MemCells.get();
  for (int r = 0; r < kNascomScreenRows; ++r) {
    const uint32_t first = memory.Z80AddressToCell(NascomRowAddress(r));
    for (int l = 0; l < 16; ++l) {
      uint32_t* p = bitmap_.row(16 * r + l);
      for (uint32_t c = 0; c < kNascomScreenColumns; ++c) {
        const uint32_t cell = first + c;
        const uint8_t code = cell < kMemCellCount ? cells[cell].Value : 0;
        const uint8_t bits =
            NascomCharSet[(code * 16u + static_cast<uint32_t>(l) + font) % kNascomCharSetSize];
        for (int b = 7; b >= 0; --b)
          *p++ = (bits >> b) & 1 ? kNascomScreenWhite : kNascomScreenBlack;
      }
    }
  }
  if (FrameHandOff) FrameHandOff(bitmap_);
}

}  // namespace tarn
