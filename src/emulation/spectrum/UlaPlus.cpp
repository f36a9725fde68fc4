/*
 * Decodes palette bytes to RGB through a table built in advance, so a data write costs one
 * look-up. Registers 0 to 63 select palette entries and 64 to 127 the mode bit; writes above that
 * are ignored.
 */
#include "emulation/spectrum/UlaPlus.h"

namespace tarn {

namespace {

constexpr std::array<uint32_t, 8> kLevel3{0, 36, 73, 109, 146, 182, 219, 255};
constexpr std::array<uint32_t, 4> kLevel2{0, 109, 182, 255};

}  // namespace

void UlaPlus::buildColours() {
  for (uint32_t v = 0; v < UlaPlusColours.size(); ++v) {
    const uint32_t r = kLevel3[(v >> 2) & 7];
    const uint32_t g = kLevel3[(v >> 5) & 7];
    const uint32_t b = kLevel2[v & 3];
    // For 0xE3, green is 7, red 0 and blue 3, which gives 0x0000FFFF.
    UlaPlusColours[v] = r << 16 | g << 8 | b;
  }
}

void UlaPlus::UlaPlus_Reset() {
  UlaPlusRegister = 0;
  UlaPlusMode = 0;
  buildColours();
}

void UlaPlus::UlaPlus_Write(uint8_t value) {
  const uint32_t g = UlaPlusRegister;
  if (g < kUlaPlusPaletteEntries) {
    UlaPlusPalette[g] = UlaPlusColours[value];
    written_[g] = value;
  } else if (g < 128) {
    UlaPlusMode = value & 1;
  }
}

uint8_t UlaPlus::UlaPlus_Read() const {
  const uint32_t g = UlaPlusRegister;
  if (g < kUlaPlusPaletteEntries) return written_[g];
  if (g < 128) return UlaPlusMode;
  return 0xFF;
}

}  // namespace tarn
