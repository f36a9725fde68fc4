#pragma once
// The lines of a source record, shared with the assemblies that read them.
//
// An assembly reads a source's lines for all of its passes while the window
// may replace or edit the record meanwhile, so it needs lines of its own that
// stay as they were. Copying a quarter of a million lines for that costs as
// much as a pass, so the record and its readers share one vector instead:
// share() hands out a read-only reference, and the record copies the lines
// only if it is edited while a reader still holds them. Replacing the whole
// text (assignment, clear(), assign()) never copies.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

class SourceLines {
 public:
  using Vector = std::vector<std::string>;
  using value_type = std::string;
  using size_type = std::size_t;
  using const_iterator = Vector::const_iterator;
  using iterator = const_iterator;

  SourceLines() = default;
  SourceLines(Vector lines);  // NOLINT: a record's lines are set from a vector
  SourceLines(std::initializer_list<std::string> lines);
  SourceLines& operator=(Vector lines);
  SourceLines& operator=(std::initializer_list<std::string> lines);

  // Reading.
  const Vector& get() const { return lines_ ? *lines_ : none(); }
  operator const Vector&() const { return get(); }  // NOLINT: reads as the vector
  std::size_t size() const { return lines_ ? lines_->size() : 0; }
  bool empty() const { return size() == 0; }
  const std::string& operator[](std::size_t i) const { return (*lines_)[i]; }
  const std::string& at(std::size_t i) const { return get().at(i); }
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  const std::string& front() const { return get().front(); }
  const std::string& back() const { return get().back(); }

  // The lines as they stand, for a reader that must not see later changes.
  std::shared_ptr<const Vector> share() const;

  // Editing: the lines of this record alone, copied first when shared.
  Vector& edit();
  std::string& operator[](std::size_t i) { return edit()[i]; }
  void push_back(std::string line) { edit().push_back(std::move(line)); }
  void clear() { lines_.reset(); }
  void assign(std::size_t count, const std::string& line);

  friend bool operator==(const SourceLines& a, const SourceLines& b) { return a.get() == b.get(); }
  friend bool operator==(const SourceLines& a, const Vector& b) { return a.get() == b; }

 private:
  static const Vector& none();

  std::shared_ptr<Vector> lines_;
};

}  // namespace tarn
