#pragma once
// A typed value of the assembler: the result of an expression, the value of a
// symbol or of a value slot. Only the field that Sort names is meaningful.
#include <cstdint>
#include <string>

namespace tarn {

enum TExpSort : uint8_t { erError = 0, erInteger = 1, erString = 2, erFloat = 3 };

struct TExpRes {
  TExpSort Sort = erError;
  std::string Str;        // 8-bit string
  int32_t Int = 0;        // wraps on overflow
  long double Float = 0;  // 80-bit extended on x86

  // The same value as assigning integer(v), without building a temporary:
  // every expression and every primary starts from integer 0.
  void setInteger(int32_t v) {
    Sort = erInteger;
    Str.clear();
    Int = v;
    Float = 0;
  }

  static TExpRes integer(int32_t v) {
    TExpRes r;
    r.Sort = erInteger;
    r.Int = v;
    return r;
  }
  static TExpRes string(std::string s) {
    TExpRes r;
    r.Sort = erString;
    r.Str = std::move(s);
    return r;
  }
  static TExpRes floating(long double v) {
    TExpRes r;
    r.Sort = erFloat;
    r.Float = v;
    return r;
  }
};

}  // namespace tarn
