#pragma once
// The assembler's random numbers: the 1998 Mersenne Twister with its
// original seeding routine, so a seed gives the same sequence every time.
#include <array>
#include <cstdint>

namespace tarn {

class MT19937 {
 public:
  void MT_Seed(uint32_t Seed);
  uint32_t MT_Next();

 private:
  std::array<uint32_t, 624> mt_{};
  int index_ = 625;  // never seeded
};

}  // namespace tarn
