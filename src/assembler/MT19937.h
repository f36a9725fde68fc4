#pragma once
// The assembler's random numbers: the 1998 Mersenne Twister with its
// original seeding routine, so a seed gives the same sequence every time.
// Every pass seeds it and few sources draw from it, so a seed is kept and
// the state filled from it at the first draw: the numbers are the same.
#include <array>
#include <cstdint>

namespace tarn {

class MT19937 {
 public:
  void MT_Seed(uint32_t Seed);
  uint32_t MT_Next();

 private:
  static constexpr int kNeverSeeded = 625;
  static constexpr int kSeedKept = 626;  // seed_ not yet spread over mt_
  void fill(uint32_t Seed);

  std::array<uint32_t, 624> mt_{};
  int index_ = kNeverSeeded;
  uint32_t seed_ = 0;
};

}  // namespace tarn
