#pragma once
// Where the shared third-party test programs live, and the rule for their
// absence: a test that needs one skips when it is missing, except under CI
// (environment CI=true), where a missing file fails the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarn {

inline std::string sharedTestData(const std::string& relative) {
  return std::string(TARN_SHARED_DIR) + "/testdata/" + relative;
}

inline bool ciRun() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace tarn

// Skips (or, under CI, fails) the current test when path does not exist.
#define TARN_REQUIRE_TEST_DATA(path)                                 \
  do {                                                               \
    if (!std::filesystem::exists(path)) {                            \
      if (::tarn::ciRun()) FAIL() << "missing test data " << (path); \
      GTEST_SKIP() << "test data not present: " << (path);           \
    }                                                                \
  } while (0)
