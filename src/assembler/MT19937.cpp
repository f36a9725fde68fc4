/*
 * Generates 32-bit random words from a 624-word state renewed in bulk; an index_ above 624 marks a
 * state still to be filled.
 */
#include "assembler/MT19937.h"

namespace tarn {

void MT19937::MT_Seed(uint32_t Seed) {
  seed_ = Seed;
  index_ = kSeedKept;
}

void MT19937::fill(uint32_t Seed) {
  uint32_t s = Seed;
  for (auto& word : mt_) {
    word = s & 0xFFFF0000u;
    s = 69069u * s + 1u;
    word |= s >> 16;
    s = 69069u * s + 1u;
  }
  index_ = 624;
}

uint32_t MT19937::MT_Next() {
  constexpr int kN = 624, kM = 397;
  constexpr uint32_t kMatrix = 0x9908B0DFu, kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;
  if (index_ >= kN) {
    // fill leaves index_ at 624, so at most one of these two runs.
    if (index_ == kNeverSeeded) fill(4357);
    if (index_ == kSeedKept) fill(seed_);
    for (int k = 0; k < kN; ++k) {
      uint32_t y = (mt_[k] & kUpper) | (mt_[(k + 1) % kN] & kLower);
      // From k = 227 on, (k + kM) % kN wraps to 0 and reads words already renewed in this loop.
      mt_[k] = mt_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    index_ = 0;
  }
  uint32_t y = mt_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace tarn
