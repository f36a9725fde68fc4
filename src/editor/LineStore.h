#pragma once
// The line store: the document's lines 1..size() in a gap buffer of line
// records, so that inserting or deleting a line where the last edit was
// costs the same however long the document is. Records stay where they
// are in memory while lines move around them.
#include <cstddef>
#include <memory>
#include <vector>

#include "editor/Line.h"

namespace tarn {

class LineStore {
 public:
  int size() const { return static_cast<int>(buf_.size() - (gapEnd_ - gapStart_)); }
  // Line n, 1 <= n <= size().
  TLine& operator[](int n) { return *buf_[slot(n)]; }
  const TLine& operator[](int n) const { return *buf_[slot(n)]; }
  // Makes Line line n (1 <= n <= size() + 1); the lines from n on move up.
  void insert(int n, std::unique_ptr<TLine> Line);
  // Takes line n out; the lines behind it move down.
  std::unique_ptr<TLine> erase(int n);
  void clear();

 private:
  size_t slot(int n) const {
    const size_t k = static_cast<size_t>(n - 1);
    return k < gapStart_ ? k : k + (gapEnd_ - gapStart_);
  }
  void moveGapTo(size_t k);
  void grow();

  std::vector<std::unique_ptr<TLine>> buf_;
  size_t gapStart_ = 0;
  size_t gapEnd_ = 0;
};

}  // namespace tarn
