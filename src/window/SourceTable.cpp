/*
 * Searches and resets the fixed array of source records; both searches return the lowest matching
 * index.
 */
#include "window/SourceTable.h"

namespace tarn {

int SourceTable::FindSourceTab(const std::string& TabName) const {
  for (int i = 0; i < kMaxSources; ++i) {
    const TSource& s = SourceFiles[i];
    // Records not in use have an empty ShortName, so without the inUse test an empty TabName could
    // match one.
    if (s.inUse() && s.ShortName == TabName) return i;
  }
  return -1;
}

int SourceTable::firstFree() const {
  for (int i = 0; i < kMaxSources; ++i)
    if (!SourceFiles[i].inUse()) return i;
  return -1;
}

void SourceTable::clear() {
  // Readers that share a record's lines keep them; the record only drops its own reference.
  for (auto& s : SourceFiles) s = TSource{};
}

}  // namespace tarn
