#pragma once
// A short text (an item's, mostly a few characters) copied into a string in
// place of what it held. The library's assign of any length tests for
// overlapping texts and calls its general copy, which costs as much as the
// rest of reading or replaying an item; a copy of a known length up to 15
// characters (every string has room for that many) is a few moves and the
// length's store. Longer texts take the assign.
#include <cstddef>
#include <string>

namespace tarn {

// Out of line, so that its callers' fast paths save no registers for it.
[[gnu::noinline]] void setShortText(std::string& To, const char* From, std::size_t Length);

}  // namespace tarn
