#pragma once
// A fixed array of N entries that builds its entries on first use, in
// order, up to the highest index asked for. The assembler's stacks (blocks,
// macro frames, aliases, includes) hold 256 saved positions each, a good
// part of a megabyte in all, and an assembly seldom goes more than a few
// levels deep: built up front they cost a page fault for every 4 KB before
// the first line is read. Here an entry costs nothing until it is reached;
// the storage of the rest is never written, so its pages are never touched.
//
// An entry reads as freshly built the first time it is reached, whether
// through a const or a non-const access. The whole-stack clears go over
// the built entries only (builtCount): the rest are still as built fresh.
//
// A stack builds its entry at the push (operator[] on the new top), and
// every depth it later reads at (the top, a depth saved in a position and
// restored) is one it pushed to before: those reads take built(), which
// has no test. Entries are never unbuilt before the array goes.
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>

namespace tarn {

template <class T, std::size_t N>
class LazyArray {
 public:
  // Leaves the storage unwritten, even where the array is value-initialized.
  LazyArray() noexcept {}
  LazyArray(const LazyArray&) = delete;
  LazyArray& operator=(const LazyArray&) = delete;
  ~LazyArray() { std::destroy_n(items(), built_); }

  static constexpr std::size_t size() { return N; }
  // Entries 0 .. builtCount() - 1 have been built.
  std::size_t builtCount() const { return built_; }

  T& operator[](std::size_t I) {
    if (I >= built_) [[unlikely]]
      buildThrough(I);
    return items()[I];
  }
  const T& operator[](std::size_t I) const {
    if (I >= built_) [[unlikely]]
      buildThrough(I);
    return items()[I];
  }
  // An entry known to be built already (see above).
  T& built(std::size_t I) {
    assert(I < built_);
    return items()[I];
  }
  const T& built(std::size_t I) const {
    assert(I < built_);
    return items()[I];
  }

 private:
  T* items() const { return std::launder(reinterpret_cast<T*>(storage_)); }
  // Out of line and cold, so that an access stays one compare in the
  // callers' hot paths.
  [[gnu::noinline, gnu::cold]] void buildThrough(std::size_t I) const {
    if (I >= N) I = N - 1;
    for (; built_ <= I; ++built_) ::new (static_cast<void*>(storage_ + built_ * sizeof(T))) T();
  }

  mutable std::size_t built_ = 0;
  alignas(T) mutable unsigned char storage_[N * sizeof(T)];
};

}  // namespace tarn
