#include "assembler/LazyArray.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

struct Counted {
  static inline int live = 0;
  std::string text = "fresh";
  Counted() { ++live; }
  ~Counted() { --live; }
};

// Entries are built in order up to the highest index reached, through a
// const access too, keep what was written into them, and the built ones
// (only those) are destroyed with the array.
TEST(LazyArrayTest, BuildsUpToTheIndexReachedAndDestroysWhatItBuilt) {
  {
    LazyArray<Counted, 256> a;
    EXPECT_EQ(a.builtCount(), 0u);
    EXPECT_EQ(Counted::live, 0);
    a[3].text = "three";
    EXPECT_EQ(a.builtCount(), 4u);
    EXPECT_EQ(Counted::live, 4);
    EXPECT_EQ(a[0].text, "fresh");
    const auto& c = a;
    EXPECT_EQ(c[3].text, "three");
    EXPECT_EQ(c[9].text, "fresh");
    EXPECT_EQ(a.builtCount(), 10u);
    a[255].text = "last";
    EXPECT_EQ(a.builtCount(), 256u);
    EXPECT_EQ(a[3].text, "three");
    EXPECT_EQ(Counted::live, 256);
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
}  // namespace tarn
