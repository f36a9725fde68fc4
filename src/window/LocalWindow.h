#pragma once
// Window services without a display: the source table is filled from files
// (or from texts a test supplies), editor marks are kept per source and line,
// and nothing is drawn. The headless and recording windows build on it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "window/SourceTable.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

struct EditorMark {
  int Source;
  int Line;
  char Kind;
  std::string Msg;
};

class LocalWindow : public WindowServices {
 public:
  LocalWindow() = default;

  WindowModel& model() override { return model_; }
  SourceTable& sources() override { return sources_; }

  // A source text served to AddSourceFile in place of the file of that name.
  void provideFile(const std::string& FileName, std::vector<std::string> Lines);
  // Puts a main source into record 0.
  void setMainSource(const std::string& FileName, std::vector<std::string> Lines);

  std::string AddSourceFile(const std::string& FileName, bool bReload) override;
  SourceFileProblem LastSourceFileProblem() const override { return problem_; }
  int LastSourceFileIndex() const override { return lastIndex_; }
  void AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) override;
  void ClearEditorErrors() override;
  const std::vector<EditorMark>& marks() const { return marks_; }

  // What stopping the emulation does to the machine: the driver connects its
  // run flag here.
  void setStopHandler(std::function<void()> stop) { stop_ = std::move(stop); }
  void EmulatorStop() override;
  void EmulationMsg(const std::string& Text) override;

  // A source file larger than this is refused unread.
  static constexpr uint64_t kMaxSourceBytes = uint64_t{256} << 20;
  // Splits a file's text into lines (CR LF, LF or CR); false when unreadable:
  // a folder, anything but a regular file, one past kMaxSourceBytes.
  static bool readLines(const std::string& FileName, std::vector<std::string>& Lines);

 protected:
  WindowModel model_;
  SourceTable sources_;
  std::map<std::string, std::vector<std::string>> provided_;
  std::vector<EditorMark> marks_;
  // Where each line has its mark, per source and line number: 1 + the mark's
  // index in marks_, 0 for none. A source with thousands of warnings must not
  // cost a scan of all marks, nor an allocation, per warning; clearing resets
  // only the entries of the marks there were.
  std::array<std::vector<uint32_t>, SourceTable::kMaxSources> markAt_;
  std::function<void()> stop_;
  SourceFileProblem problem_;
  int lastIndex_ = -1;
};

}  // namespace tarn
