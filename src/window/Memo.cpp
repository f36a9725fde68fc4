/*
 * Stores a memo's lines and tells its one listener about changes, at once or, between beginUpdate
 * and endUpdate, through a single changed call at the end. Changes made inside an update only set
 * dirty_, which endUpdate turns into that call.
 */
#include "window/Memo.h"

#include "window/LineSplitter.h"

namespace tarn {

void Memo::add(const std::string& line) {
  // Tested before the copy below is made, so a line that will not be kept is never copied here.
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
    // The text has moved out of line by now, so the listener gets the stored string.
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
  // Sources of a quarter of a million lines come through here: the lines
  // are counted first, so that the vector is made once at its size.
  LineSplitter counter(nullptr);
  counter.feed(text);
  counter.finish();
  std::vector<std::string> out;
  out.reserve(counter.count());
  LineSplitter splitter(&out);
  splitter.feed(text);
  splitter.finish();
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
  // Updates nest: after two beginUpdate calls only the second endUpdate reports, and not at all if
  // nothing changed. A surplus endUpdate is ignored, so updating_ never goes below 0.
  if (updating_ > 0 && --updating_ == 0 && dirty_) {
    dirty_ = false;
    if (listener_) listener_->changed(*this);
  }
}

}  // namespace tarn
