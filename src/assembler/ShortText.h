#pragma once
// A short text (an item's, mostly a few characters) copied into a string in
// place of what it held. The library's assign of any length tests for
// overlapping texts and calls its general copy, which costs as much as the
// rest of reading or replaying an item; a copy of a known length up to 15
// characters (every string has room for that many) is a few moves and the
// length's store. Longer texts take the assign.
#include <array>
#include <cstddef>
#include <string>

namespace tarn {

// The copies of each length up to 15 into an empty string (every string
// has room for that many): a few moves and the length's store each. A
// caller that knows its text is short takes the copy straight from here.
using ShortTextAppender = void (*)(std::string& To, const char* From);
extern const std::array<ShortTextAppender, 16> kShortTextAppenders;
static_assert(std::string().capacity() >= 15, "a string's own buffer holds 15 characters");

// Out of line, so that its callers' fast paths save no registers for it.
[[gnu::noinline]] void setShortText(std::string& To, const char* From, std::size_t Length);

}  // namespace tarn
