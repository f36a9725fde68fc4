#include "window/HeadlessWindow.h"

namespace tarn {

HeadlessWindow::HeadlessWindow(std::FILE* out, std::FILE* err) : out_(out), err_(err) {
  // Emulator messages go to stderr alone, not echoed into the log as well.
  model_.pcMainApp = WindowModel::MainPage::Emulation;
  model_.mDebugMemo.setListener(this);
}

HeadlessWindow::~HeadlessWindow() {
  model_.mDebugMemo.setListener(nullptr);
  flushLog();
}

void HeadlessWindow::lineAdded(const Memo&, const std::string& line) {
  // Buffered as the stream is: a log of thousands of warnings is not a write
  // to the system per line. Whatever goes to the error stream flushes the
  // log first, so the two still interleave in order where they meet. The
  // stream is locked once for the line and its end rather than per call.
  flockfile(out_);
  fwrite_unlocked(line.data(), 1, line.size(), out_);
  putc_unlocked('\n', out_);
  funlockfile(out_);
}

void HeadlessWindow::AddTorvexError(int, int, char, const std::string&) {}

void HeadlessWindow::flushLog() {
  std::fflush(out_);
}

void HeadlessWindow::cleared(const Memo&) {}

void HeadlessWindow::EmulationMsg(const std::string& Text) {
  LocalWindow::EmulationMsg(Text);
  flushLog();
  std::fprintf(err_, "%s\n", Text.c_str());
  std::fflush(err_);
}

void HeadlessWindow::ShowMessage(const std::string& Text) {
  flushLog();
  std::fprintf(err_, "%s\n", Text.c_str());
  std::fflush(err_);
}

}  // namespace tarn
