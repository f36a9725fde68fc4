#pragma once
// Expected expression results for table tests: a sort, its value and the
// error reported first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "assembler/ExpRes.h"

namespace tarn {

struct Expect {
  TExpSort sort;
  int32_t i = 0;
  std::string s;
  long double f = 0;
  int error = 0;  // the error reported first, 0 for none
};
inline Expect I(int32_t v, int err = 0) {
  return {erInteger, v, "", 0, err};
}
inline Expect S(std::string v, int err = 0) {
  return {erString, 0, std::move(v), 0, err};
}
inline Expect F(long double v, int err = 0) {
  return {erFloat, 0, "", v, err};
}

inline void checkValue(const TExpRes& r, const Expect& e, const std::string& where) {
  ASSERT_EQ(r.Sort, e.sort) << where;
  if (e.sort == erInteger) {
    EXPECT_EQ(r.Int, e.i) << where;
  } else if (e.sort == erString) {
    EXPECT_EQ(r.Str, e.s) << where;
  } else if (e.sort == erFloat) {
    const double want = static_cast<double>(e.f);
    EXPECT_NEAR(static_cast<double>(r.Float), want, 1e-12 * std::max(1.0, std::fabs(want)))
        << where;
  }
}

}  // namespace tarn
