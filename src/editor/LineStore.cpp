/*
 * Keeps the lines in an array of owning pointers with one run of free slots, from gapStart_ up to
 * but not including gapEnd_. Edits first move that gap to the line concerned, then fill a slot or
 * widen the gap by one. Only pointers move, so references to a TLine survive other lines' edits,
 * but not its own removal.
 */
#include "editor/LineStore.h"

#include <algorithm>
#include <utility>

namespace tarn {

void LineStore::moveGapTo(size_t k) {
  if (k < gapStart_) {
    const size_t n = gapStart_ - k;
    // Copies from the back, because source and target overlap when the gap is narrower than the
    // part moved.
    std::move_backward(buf_.begin() + static_cast<ptrdiff_t>(k),
                       buf_.begin() + static_cast<ptrdiff_t>(gapStart_),
                       buf_.begin() + static_cast<ptrdiff_t>(gapEnd_));
    gapStart_ -= n;
    gapEnd_ -= n;
  } else if (k > gapStart_) {
    const size_t n = k - gapStart_;
    std::move(buf_.begin() + static_cast<ptrdiff_t>(gapEnd_),
              buf_.begin() + static_cast<ptrdiff_t>(gapEnd_ + n),
              buf_.begin() + static_cast<ptrdiff_t>(gapStart_));
    gapStart_ += n;
    gapEnd_ += n;
  }
}

void LineStore::grow() {
  const size_t used = static_cast<size_t>(size());
  const size_t capacity = std::max<size_t>(100, buf_.size() * 2);
  std::vector<std::unique_ptr<TLine>> bigger(capacity);
  const size_t tail = buf_.size() - gapEnd_;
  std::move(buf_.begin(), buf_.begin() + static_cast<ptrdiff_t>(gapStart_), bigger.begin());
  std::move(buf_.begin() + static_cast<ptrdiff_t>(gapEnd_), buf_.end(),
            bigger.end() - static_cast<ptrdiff_t>(tail));
  buf_ = std::move(bigger);
  // The tail was placed at the end of the new array, so all added capacity joins the gap.
  gapEnd_ = gapStart_ + (capacity - used);
}

void LineStore::insert(int n, std::unique_ptr<TLine> Line) {
  // Must come first: filling a slot needs a gap of at least one.
  if (gapStart_ == gapEnd_) grow();
  moveGapTo(static_cast<size_t>(n - 1));
  buf_[gapStart_++] = std::move(Line);
}

std::unique_ptr<TLine> LineStore::erase(int n) {
  moveGapTo(static_cast<size_t>(n - 1));
  return std::move(buf_[gapEnd_++]);
}

void LineStore::clear() {
  buf_.clear();
  gapStart_ = gapEnd_ = 0;
}

}  // namespace tarn
