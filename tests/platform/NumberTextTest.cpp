#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarn::platform {
namespace {

TEST(NumberTextTest, WholeDecimalTakesAnyFiniteNumberAndNothingAfterIt) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"4", 4},   {"-1", -1},  {"2.5", 2.5}, {"1e3", 1000}, {"", {}},
      {"4x", {}}, {"inf", {}}, {"nan", {}},  {"1e999", {}}, {"4 ", {}},
  };
  for (const auto& c : cases) {
    double v = -7;
    const bool ok = parseWholeDecimal(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    } else if (!ok) {
      EXPECT_EQ(v, -7) << "a refused text leaves the value alone: " << c.text;
    }
  }
}

TEST(NumberTextTest, WholeUnsignedTakesDecimalAndThreeHexFormsUpToTheLimit) {
  const struct {
    const char* text;
    uint64_t limit;
    std::optional<uint64_t> value;
  } cases[] = {
      {"100", 1000, 100},
      {"$FF", 1000, 255},
      {"0x1f", 1000, 31},
      {"7fH", 1000, 127},
      {"1000", 1000, 1000},
      {"1001", 1000, {}},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, {}},
      {"-1", UINT64_MAX, {}},
      {"+1", UINT64_MAX, {}},
      {"$", 1000, {}},
      {"0x", 1000, {}},
      {"h", 1000, {}},
      {"", 1000, {}},
      {"12a", 1000, {}},
      {"2.5", 1000, {}},
  };
  for (const auto& c : cases) {
    uint64_t v = 7;
    const bool ok = parseWholeUnsigned(c.text, c.limit, v);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    } else if (!ok) {
      EXPECT_EQ(v, 7u) << "a refused text leaves the value alone: " << c.text;
    }
  }
}

}  // namespace
}  // namespace tarn::platform
