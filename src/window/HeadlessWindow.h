#pragma once
// The window of the command-line tools: the output log goes to standard
// output as it is written (through the stream's buffer, flushed before
// anything goes to standard error), emulator messages and message boxes to
// standard error. There is no editor, so the editor marks of a source's
// errors and warnings are not kept: the log line says the same.
#include <cstdio>

#include "window/LocalWindow.h"

namespace tarn {

class HeadlessWindow : public LocalWindow, private MemoListener {
 public:
  explicit HeadlessWindow(std::FILE* out = stdout, std::FILE* err = stderr);
  ~HeadlessWindow() override;

  void EmulationMsg(const std::string& Text) override;
  void ShowMessage(const std::string& Text) override;
  // Hands what the log has buffered to the system.
  void flushLog();
  // false: a log line, once written, is not kept in the log memo too (a
  // program that never reads the log back saves the memory of it).
  void setLogKept(bool kept) { model_.mDebugMemo.setKeepsAddedLines(kept); }

  void AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) override;
  void ClearEditorErrors() override {}

 private:
  void lineAdded(const Memo& memo, const std::string& line) override;
  void cleared(const Memo& memo) override;

  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace tarn
