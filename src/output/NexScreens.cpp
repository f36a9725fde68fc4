// What the NEX statements need to know of loading screens and core versions.
// Pictures are read by the platform layer, so the assembler stays free of
// any image library.
#include <string>

#include "output/ImportServices.h"

namespace tarn {

bool ParseCoreVersion(const std::string& Text, uint8_t& Major, uint8_t& Minor, uint8_t& Sub) {
  if (Text.size() < 5) return false;
  uint8_t* parts[3] = {&Major, &Minor, &Sub};
  std::size_t i = 0;
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      if (i >= Text.size() || Text[i] != '.') return false;
      ++i;
    }
    const std::size_t first = i;
    unsigned value = 0;
    // Leading zeros are allowed, so the digit count is not bounded; the
    // value stops growing once it is out of range.
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
      if (value <= 255) value = value * 10 + static_cast<unsigned>(Text[i] - '0');
      ++i;
    }
    if (i == first || value > 255) return false;
    *parts[n] = static_cast<uint8_t>(value);
  }
  return i == Text.size();
}

}  // namespace tarn
