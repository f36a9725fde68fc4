#include "window/Memo.h"

#include <cstring>

namespace tarn {

void Memo::add(const std::string& line) {
  add(std::string(line));
}

void Memo::add(std::string&& line) {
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
  // made once at its final size, and the line ends are found by memchr. A
  // text without a CR (the usual case) is split at each LF alone.
  std::vector<std::string> out;
  const char* data = text.data();
  const std::size_t size = text.size();
  if (size == 0) return out;
  std::size_t count = 1;
  for (const char* p = data;; ++p, ++count) {
    p = static_cast<const char*>(std::memchr(p, '\n', size - static_cast<std::size_t>(p - data)));
    if (!p) break;
  }
  out.reserve(count);
  const bool anyCR = std::memchr(data, '\r', size) != nullptr;
  std::size_t begin = 0;
  while (begin < size) {
    const auto* lf = static_cast<const char*>(std::memchr(data + begin, '\n', size - begin));
    const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - data) : size;
    const auto* cr =
        anyCR ? static_cast<const char*>(std::memchr(data + begin, '\r', lfAt - begin)) : nullptr;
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
