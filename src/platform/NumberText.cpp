#include "platform/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tarn::platform {

namespace {

// True when convert (a strto* call) read all of a non-empty text without a
// range error.
template <class Convert>
bool convertWhole(const std::string& text, Convert convert) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  convert(text.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

bool parseWholeDecimal(const std::string& text, double& out) {
  double v = 0;
  if (!convertWhole(text, [&](const char* s, char** end) { v = std::strtod(s, end); }) ||
      !std::isfinite(v))
    return false;
  out = v;
  return true;
}

bool parseWholeUnsigned(std::string text, uint64_t limit, uint64_t& out) {
  int base = 10;
  if (text.size() > 1 && text[0] == '$') {
    text.erase(0, 1);
    base = 16;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.erase(0, 2);
    base = 16;
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.pop_back();
    base = 16;
  }
  // strtoull takes a sign and negates: "-1" would pass as the largest number.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) return false;
  unsigned long long v = 0;
  if (!convertWhole(text, [&](const char* s, char** end) { v = std::strtoull(s, end, base); }) ||
      v > limit)
    return false;
  out = v;
  return true;
}

int32_t SafeTrunc(double Value) {
  if (!(Value == Value)) return 0;
  const double t = std::trunc(std::fabs(Value) + 1e-9);
  const double v = std::copysign(t, Value);
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace tarn::platform
