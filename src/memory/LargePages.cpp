#include "memory/LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tarn {

void* allocateLargePages(std::size_t bytes, bool Large) {
  // Mapped a large page longer than asked, then cut to the first aligned
  // start: a large page is only ever granted to an aligned whole one.
  const std::size_t mapped = bytes + kLargePageBytes;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  if (aligned > start) munmap(p, aligned - start);
  const std::size_t tail = start + mapped - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* block = reinterpret_cast<void*>(aligned);
  if (Large) madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void LargePagesRelease::operator()(void* block) const noexcept {
  if (block) munmap(block, bytes);
}

}  // namespace tarn
