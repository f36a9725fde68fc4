#pragma once
// Upper-case hexadecimal numbers for the text writers: at least the given
// number of digits, never cut when the value needs more.
#include <cstdint>
#include <string>

namespace tarn {

inline void appendHexDigits(std::string& out, uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buf[16];
  int n = 0;
  do {
    buf[n++] = kDigits[value & 15];
    value >>= 4;
  } while (value != 0 && n < 16);
  for (int i = n; i < digits; ++i) out += '0';
  while (n > 0) out += buf[--n];
}

}  // namespace tarn
