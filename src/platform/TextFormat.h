#pragma once
// Small text forms shared by messages and text files: upper-case hexadecimal
// numbers and quoted names.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// At least the given number of digits, never cut when the value needs more.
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

inline std::string hexDigits(uint64_t value, int digits) {
  std::string s;
  appendHexDigits(s, value, digits);
  return s;
}

// A 32-bit value in full, as the debug logs show registers and parameters.
inline std::string hex8(uint32_t value) {
  return hexDigits(value, 8);
}

// A name as messages show it: in double quotes.
inline std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out += s;
  out += '"';
  return out;
}

}  // namespace tarn
