/*
 * Implements copy on write for a record's lines: assignment installs a new vector, while edit
 * copies the current one only if a reader from share still holds it.
 */
#include "window/SourceLines.h"

namespace tarn {

SourceLines::SourceLines(Vector lines) : lines_(std::make_shared<Vector>(std::move(lines))) {}

SourceLines::SourceLines(std::initializer_list<std::string> lines)
    : lines_(std::make_shared<Vector>(lines)) {}

SourceLines& SourceLines::operator=(Vector lines) {
  lines_ = std::make_shared<Vector>(std::move(lines));
  return *this;
}

SourceLines& SourceLines::operator=(std::initializer_list<std::string> lines) {
  lines_ = std::make_shared<Vector>(lines);
  return *this;
}

std::shared_ptr<const SourceLines::Vector> SourceLines::share() const {
  if (lines_) return lines_;
  // A record without lines still gives the reader a valid empty vector, never null.
  return std::make_shared<const Vector>();
}

SourceLines::Vector& SourceLines::edit() {
  if (!lines_)
    lines_ = std::make_shared<Vector>();
  else if (lines_.use_count() > 1)
    lines_ = std::make_shared<Vector>(*lines_);
  return *lines_;
}

void SourceLines::assign(std::size_t count, const std::string& line) {
  lines_ = std::make_shared<Vector>(count, line);
}

const SourceLines::Vector& SourceLines::none() {
  static const Vector kNone;
  return kNone;
}

}  // namespace tarn
