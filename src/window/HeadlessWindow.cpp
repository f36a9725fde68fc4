#include "window/HeadlessWindow.h"

namespace tarn {

HeadlessWindow::HeadlessWindow(std::FILE* out, std::FILE* err) : out_(out), err_(err) {
  // Emulator messages go to stderr alone, not echoed into the log as well.
  model_.pcMainApp = WindowModel::MainPage::Emulation;
  model_.mDebugMemo.setListener(this);
}

HeadlessWindow::~HeadlessWindow() {
  model_.mDebugMemo.setListener(nullptr);
}

void HeadlessWindow::lineAdded(const Memo&, const std::string& line) {
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void HeadlessWindow::cleared(const Memo&) {}

void HeadlessWindow::EmulationMsg(const std::string& Text) {
  LocalWindow::EmulationMsg(Text);
  std::fprintf(err_, "%s\n", Text.c_str());
  std::fflush(err_);
}

void HeadlessWindow::ShowMessage(const std::string& Text) {
  std::fprintf(err_, "%s\n", Text.c_str());
  std::fflush(err_);
}

}  // namespace tarn
