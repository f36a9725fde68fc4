#include "window/Memo.h"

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
  std::vector<std::string> out;
  std::string cur;
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    any = true;
    if (c == '\r' || c == '\n') {
      out.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      any = false;
    } else {
      cur.push_back(c);
    }
  }
  if (any) out.push_back(cur);
  setLines(std::move(out));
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
