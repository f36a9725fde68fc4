#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace tarn {

// Blocks of storage that a long job fills front to back (the assembler's
// item stream): each first touch of a small page costs a kernel fault, a
// good share of a whole assembly on a big source, so such blocks are whole
// large pages, aligned to them, with the system asked to back them so. Only
// advice: where it grants none they work as any other memory. A large page
// costs its whole size cleared at its first touch, more than the few small
// pages a small job touches, so the caller says whether to ask (Large).
// Fresh blocks read as zero bytes.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

struct LargePagesRelease {
  std::size_t bytes = 0;
  void operator()(void* block) const noexcept;
};

// Bytes (a multiple of kLargePageBytes) of fresh storage; throws
// std::bad_alloc when the system has none.
void* allocateLargePages(std::size_t bytes, bool Large);

// An array of Count elements of T in large pages. T must be trivially
// constructible, and is left as the zero bytes of fresh pages.
template <typename T>
using LargePageArray = std::unique_ptr<T[], LargePagesRelease>;

template <typename T>
LargePageArray<T> makeLargePageArray(std::size_t Count, bool Large) {
  static_assert(std::is_trivially_default_constructible_v<T> &&
                std::is_trivially_destructible_v<T>);
  const std::size_t bytes =
      (Count * sizeof(T) + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  return LargePageArray<T>(static_cast<T*>(allocateLargePages(bytes, Large)),
                           LargePagesRelease{bytes});
}

}  // namespace tarn
