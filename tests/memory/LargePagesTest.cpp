#include "memory/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarn {
namespace {

struct Item {
  uint32_t a;
  uint16_t b;
  uint8_t c;
};

// A block starts on a large page's edge (nothing else can be granted one),
// reads as zero bytes and takes writes to its very end, a partial page
// rounded up.
TEST(LargePagesTest, ABlockIsAlignedBlankAndWholeToItsEnd) {
  for (const std::size_t count : {std::size_t{1}, kLargePageBytes / sizeof(Item) + 1})
    for (const bool large : {false, true}) {
      LargePageArray<Item> items = makeLargePageArray<Item>(count, large);
      ASSERT_NE(items.get(), nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(items.get()) % kLargePageBytes, 0u);
      EXPECT_EQ(items.get_deleter().bytes % kLargePageBytes, 0u);
      EXPECT_GE(items.get_deleter().bytes, count * sizeof(Item));
      EXPECT_EQ(items[count - 1].a, 0u);
      items[count - 1] = {7, 8, 9};
      EXPECT_EQ(items[count - 1].b, 8u);
      auto* last = reinterpret_cast<volatile char*>(items.get()) + items.get_deleter().bytes - 1;
      *last = 1;
      EXPECT_EQ(*last, 1);
    }
}

}  // namespace
}  // namespace tarn
