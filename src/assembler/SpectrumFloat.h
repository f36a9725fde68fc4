#pragma once
// The two float layouts that DEFF plants: the 4-byte IEEE single of most
// machines and the 5-byte form of the Spectrum ROM calculator.
#include <array>
#include <cstdint>

namespace tarn {

using SpectrumFloat = std::array<uint8_t, 5>;

// The ROM's small-integer form for -65535 <= v <= 65535: 00, sign byte, the
// 16-bit two's complement low byte first, 00.
SpectrumFloat spectrumSmallInteger(int32_t v);

// The full floating form: exponent byte (binary exponent + 128 for a mantissa
// in [0.5, 1)), then the mantissa big-endian with its always-set top bit
// replaced by the sign. The mantissa is truncated, as the ROM itself does
// when it stores a value. Zero gives five zero bytes. False (and five zero
// bytes) when the exponent does not fit a byte.
bool spectrumFloatBytes(double v, SpectrumFloat& out);

// IEEE 754 single precision, low byte first.
std::array<uint8_t, 4> ieeeSingleBytes(long double v);

}  // namespace tarn
