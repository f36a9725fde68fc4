#include "editor/SystemColours.h"

#include <cstddef>
#include <iterator>

namespace tarn {

TColor DefaultSystemColor(TColor C) {
  if (!IsSystemColor(C)) return C;
  // The classic values of the system colours, indexed by their number.
  static constexpr TColor kValues[] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
  const std::size_t k = C & 0xFFu;
  return k < std::size(kValues) ? kValues[k] : 0;
}

}  // namespace tarn
