#pragma once
// What the editor needs of the system clipboard: plain text in and out.
// The window layer supplies the real one; tests use a string.
#include <string>

namespace tarn {

class EditorClipboard {
 public:
  virtual ~EditorClipboard() = default;
  virtual bool HasText() const = 0;
  // The clipboard's text as 8-bit characters.
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& Text) = 0;
};

// A clipboard that lives in memory: for tests and for a host without a
// system clipboard.
class MemoryClipboard : public EditorClipboard {
 public:
  bool HasText() const override { return hasText_; }
  std::string GetText() const override { return text_; }
  void SetText(const std::string& Text) override {
    text_ = Text;
    hasText_ = true;
  }
  void Clear() {
    text_.clear();
    hasText_ = false;
  }

 private:
  std::string text_;
  bool hasText_ = false;
};

}  // namespace tarn
