#include "assembler/SpectrumFloat.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tarn {

SpectrumFloat spectrumSmallInteger(int32_t v) {
  const auto twos = static_cast<uint16_t>(v);
  return {0x00, static_cast<uint8_t>(v < 0 ? 0xFF : 0x00), static_cast<uint8_t>(twos & 0xFF),
          static_cast<uint8_t>(twos >> 8), 0x00};
}

bool spectrumFloatBytes(double v, SpectrumFloat& out) {
  out = {};
  if (v == 0.0) return true;
  const auto bits = std::bit_cast<uint64_t>(v);
  const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
  // An IEEE double's mantissa is 1.f, the ROM's 0.1f: one more in the
  // exponent, and a bias of 128 in place of 1023.
  const int32_t exponent = biased - 894;
  if (exponent < 0 || exponent > 255) return false;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint32_t mantissa = static_cast<uint32_t>(fraction >> 21);
  if (bits >> 63) mantissa |= 0x80000000u;
  out[0] = static_cast<uint8_t>(exponent);
  out[1] = static_cast<uint8_t>(mantissa >> 24);
  out[2] = static_cast<uint8_t>(mantissa >> 16);
  out[3] = static_cast<uint8_t>(mantissa >> 8);
  out[4] = static_cast<uint8_t>(mantissa);
  return true;
}

std::array<uint8_t, 4> ieeeSingleBytes(long double v) {
  // Too large for a single is infinity, stated here rather than left to the
  // conversion, whose result the language leaves open.
  float f;
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
    f = std::signbit(v) ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
  else
    f = static_cast<float>(v);
  const auto bits = std::bit_cast<uint32_t>(f);
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

}  // namespace tarn
