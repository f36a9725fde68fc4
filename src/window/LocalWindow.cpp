#include "window/LocalWindow.h"

#include <filesystem>

#include "platform/Files.h"
#include "window/LineSplitter.h"

namespace tarn {

namespace {
std::string baseName(const std::string& path) {
  auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Why FileName, which did not read, did not; Folder is where its name was
// looked for.
SourceFileProblem problemOf(const std::string& FileName, const std::filesystem::path& Folder) {
  SourceFileProblem p;
  p.Fault = platform::fileFault(FileName);
  // It opened now but did not read a moment ago.
  if (p.Fault == platform::FileFault::None) p.Fault = platform::FileFault::Unreadable;
  p.Folder = platform::shownFolder(Folder.string());
  return p;
}
}  // namespace

bool LocalWindow::readLines(const std::string& FileName, std::vector<std::string>& Lines) {
  // Regular files only: a folder reads as nothing, a pipe can block for
  // ever in its opening and a device such as /dev/zero never ends.
  return readFileLines(FileName, kMaxSourceBytes, Lines);
}

void LocalWindow::provideFile(const std::string& FileName, std::vector<std::string> Lines) {
  provided_[FileName] = std::move(Lines);
}

void LocalWindow::setMainSource(const std::string& FileName, std::vector<std::string> Lines) {
  TSource& s = sources_.SourceFiles[0];
  s = TSource{};
  s.FileName = FileName;
  s.ShortName = baseName(FileName);
  s.Tab = 0;
  s.bHasEditor = true;
  s.Lines = std::move(Lines);
  s.bIsAMainFile = true;
}

std::string LocalWindow::AddSourceFile(const std::string& Name, bool bReload) {
  // A relative name means the main source's folder, as it does for the
  // programmer who wrote the INCLUDE; the working folder is an accident of
  // how the program was started.
  problem_ = {};
  lastIndex_ = -1;
  std::string FileName = Name;
  std::filesystem::path folder = std::filesystem::path(Name).parent_path();
  const std::string& mainName = sources_.SourceFiles[0].FileName;
  if (!provided_.count(Name) && std::filesystem::path(Name).is_relative()) {
    folder = std::filesystem::path(mainName).parent_path();
    if (!folder.empty()) FileName = (folder / Name).lexically_normal().string();
  }
  int index = -1;
  for (int i = 0; i < SourceTable::kMaxSources; ++i) {
    if (sources_.SourceFiles[i].inUse() && sources_.SourceFiles[i].FileName == FileName) {
      index = i;
      break;
    }
  }
  const bool fresh = index < 0;
  if (fresh) {
    index = sources_.firstFree();
    if (index < 0) return {};
  }
  TSource& s = sources_.SourceFiles[index];
  if (fresh || bReload) {
    std::vector<std::string> lines;
    auto it = provided_.find(Name);
    if (it != provided_.end()) {
      lines = it->second;
    } else if (!readLines(FileName, lines)) {
      if (!fresh) {
        lastIndex_ = index;
        return s.ShortName;
      }
      problem_ = problemOf(FileName, folder);
      return {};
    }
    if (fresh) {
      s = TSource{};
      s.FileName = FileName;
      s.ShortName = baseName(FileName);
      s.Tab = index;
      s.bHasEditor = true;
    }
    s.Lines = std::move(lines);
  }
  lastIndex_ = index;
  return s.ShortName;
}

void LocalWindow::AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) {
  if (Source < 0 || Source >= SourceTable::kMaxSources) return;
  const TSource& s = sources_.SourceFiles[Source];
  if (!s.bHasEditor) return;
  // The editor holds lines 1..count; other numbers are dropped.
  if (LineNo < 1 || LineNo > static_cast<int>(s.Lines.size())) return;
  std::vector<uint32_t>& at = markAt_[static_cast<std::size_t>(Source)];
  const auto line = static_cast<std::size_t>(LineNo);
  // Sized once for the whole source, not grown a line at a time.
  if (at.size() <= line) at.resize(s.Lines.size() + 1, 0);
  if (at[line] != 0) {
    EditorMark& m = marks_[at[line] - 1];
    m.Kind = Kind;
    m.Msg = Msg;
    return;
  }
  marks_.push_back({Source, LineNo, Kind, Msg});
  at[line] = static_cast<uint32_t>(marks_.size());
}

void LocalWindow::ClearEditorErrors() {
  for (const EditorMark& m : marks_)
    markAt_[static_cast<std::size_t>(m.Source)][static_cast<std::size_t>(m.Line)] = 0;
  marks_.clear();
}

void LocalWindow::EmulatorStop() {
  if (stop_) stop_();
}

void LocalWindow::EmulationMsg(const std::string& Text) {
  model_.mEmulatorMessages.add(Text);
  if (model_.pcMainApp == WindowModel::MainPage::Source) model_.mDebugMemo.add(Text);
  model_.StatusBar1[2] = Text;
}

}  // namespace tarn
