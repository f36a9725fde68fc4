#include "window/Memo.h"

#include <algorithm>

namespace tarn {

void Memo::add(const std::string& line) {
  lines_.push_back(line);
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
  // made once at its final size.
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(begin));
      break;
    }
    out.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
    if (text[end] == '\r' && begin < text.size() && text[begin] == '\n') ++begin;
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
