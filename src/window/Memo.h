#pragma once
// A multi-line text control of the window model: a list of lines that the
// core reads and appends to, with one optional listener so that a view (the
// Qt memo, the headless console) follows every change as it happens.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class Memo;

class MemoListener {
 public:
  virtual ~MemoListener() = default;
  virtual void lineAdded(const Memo& memo, const std::string& line) = 0;
  virtual void cleared(const Memo& memo) = 0;
  // Any other change (text replaced, lines removed).
  virtual void changed(const Memo& memo) { (void)memo; }
};

class Memo {
 public:
  explicit Memo(std::string name = {}) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::vector<std::string>& lines() const { return lines_; }
  std::size_t count() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const std::string& line(std::size_t i) const { return lines_.at(i); }

  void add(const std::string& line);
  // A line made for the memo moves in: a log of thousands of warnings makes
  // each of them once.
  void add(std::string&& line);
  void clear();
  // Replaces the whole text; lines are split at LF, CR LF or CR.
  void setText(const std::string& text);
  // The lines of Text as setText splits them.
  static std::vector<std::string> splitLines(std::string_view text);
  // The lines joined with CR LF, as the window's memo gives its text.
  std::string text() const;
  void setLines(std::vector<std::string> lines);

  // BeginUpdate/EndUpdate of the window's memo: a bulk fill tells the view once.
  void beginUpdate() { ++updating_; }
  void endUpdate();

  void setListener(MemoListener* listener) { listener_ = listener; }
  MemoListener* listener() const { return listener_; }

  // A memo that is only a console: with a listener and outside a bulk
  // update, an added line goes to the listener and is not kept. A log of
  // thousands of warnings that a command-line tool has already written out
  // need not stay in memory as well.
  void setKeepsAddedLines(bool keep) { keepsAddedLines_ = keep; }

 private:
  std::string name_;
  std::vector<std::string> lines_;
  MemoListener* listener_ = nullptr;
  int updating_ = 0;
  bool dirty_ = false;
  bool keepsAddedLines_ = true;
};

}  // namespace tarn
