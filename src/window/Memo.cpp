#include "window/Memo.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn {

namespace {

// Calls found(at) for every LF of the text, in order. With SSE2 the text is
// compared sixteen bytes at a time and the line ends of a block are taken
// from its bit mask; the last bytes, and every byte elsewhere, one by one.
template <class Found>
inline void forEachLineFeed(const char* data, std::size_t size, Found&& found) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; size - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    while (mask != 0) {
      found(at + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; at < size; ++at)
    if (data[at] == '\n') found(at);
}

}  // namespace

void Memo::add(const std::string& line) {
  if (!keepsAddedLines_ && updating_ == 0 && listener_) {
    listener_->lineAdded(*this, line);
    return;
  }
  add(std::string(line));
}

void Memo::add(std::string&& line) {
  if (!keepsAddedLines_ && updating_ == 0 && listener_) {
    listener_->lineAdded(*this, line);
    return;
  }
  lines_.push_back(std::move(line));
  if (updating_ > 0) {
    dirty_ = true;
  } else if (listener_) {
    listener_->lineAdded(*this, lines_.back());
  }
}

void Memo::clear() {
  lines_.clear();
  if (updating_ > 0) {
    dirty_ = true;
  } else if (listener_) {
    listener_->cleared(*this);
  }
}

void Memo::setLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  if (updating_ > 0) {
    dirty_ = true;
  } else if (listener_) {
    listener_->changed(*this);
  }
}

void Memo::setText(const std::string& text) {
  setLines(splitLines(text));
}

std::vector<std::string> Memo::splitLines(std::string_view text) {
  // Sources of a quarter of a million lines come through here: each line is
  // made once at its final size (the lines are counted first), and the line
  // ends are found sixteen bytes at a time rather than by a search call per
  // line, which costs more than the search itself on lines of twenty-odd
  // characters. A text without a CR (the usual case) is split at each LF
  // alone; one with a CR takes the slower path that knows all three ends.
  std::vector<std::string> out;
  const char* data = text.data();
  const std::size_t size = text.size();
  if (size == 0) return out;
  std::size_t count = 1;
  forEachLineFeed(data, size, [&count](std::size_t) { ++count; });
  out.reserve(count);
  if (std::memchr(data, '\r', size) == nullptr) {
    std::size_t begin = 0;
    forEachLineFeed(data, size, [&out, &begin, data](std::size_t end) {
      out.emplace_back(data + begin, end - begin);
      begin = end + 1;
    });
    if (begin < size) out.emplace_back(data + begin, size - begin);
    return out;
  }
  std::size_t begin = 0;
  while (begin < size) {
    const auto* lf = static_cast<const char*>(std::memchr(data + begin, '\n', size - begin));
    const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - data) : size;
    const auto* cr = static_cast<const char*>(std::memchr(data + begin, '\r', lfAt - begin));
    const std::size_t end = cr ? static_cast<std::size_t>(cr - data) : lfAt;
    out.emplace_back(data + begin, end - begin);
    if (end == size) break;
    begin = end + 1;
    if (cr && begin < size && data[begin] == '\n') ++begin;
  }
  return out;
}

std::string Memo::text() const {
  std::string out;
  for (const auto& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void Memo::endUpdate() {
  if (updating_ > 0 && --updating_ == 0 && dirty_) {
    dirty_ = false;
    if (listener_) listener_->changed(*this);
  }
}

}  // namespace tarn
