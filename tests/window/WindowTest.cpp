#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/TempFolder.h"
#include "window/HeadlessWindow.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

TEST(MemoryFormList, AnonymousNamesUpdatesAndTheLimit) {
  MemoryFormList list;
  list.AddMemoryFormToList(0x4000, 16, false, true, true, "");
  list.AddMemoryFormToList(0x8000, 8, false, false, false, "stack");
  list.AddMemoryFormToList(0x9000, 4, true, false, false, "stack");
  ASSERT_EQ(list.entries().size(), 2u);
  EXPECT_EQ(list.entries()[0].Name, "Anon:1");
  EXPECT_EQ(list.entries()[1].Address, 0x9000u);
  EXPECT_EQ(list.entries()[1].Width, 4);
  for (int i = 0; i < 40; ++i) list.AddMemoryFormToList(i, 16, false, false, false, "");
  EXPECT_EQ(list.entries().size(), MemoryFormList::kMaxForms);
  // A named entry that exists is still updated when the list is full.
  list.AddMemoryFormToList(0x1234, 16, false, false, false, "stack");
  EXPECT_EQ(list.entries()[1].Address, 0x1234u);
  list.ClearExtraFormsList();
  EXPECT_TRUE(list.entries().empty());
}

TEST(LocalWindow, AddSourceFileFindsReloadsAndRejects) {
  const TempFolder temp("tarn-window");
  const std::filesystem::path& dir = temp.dir();
  const std::filesystem::path file = dir / "inc.asm";
  { std::ofstream(file, std::ios::binary) << "one\r\ntwo\nthree"; }

  RecordingWindow win;
  win.setMainSource("/x/MAIN.ASM", {"include inc.asm"});
  EXPECT_EQ(win.AddSourceFile(file.string(), false), "inc.asm");
  int i = win.sources().FindSourceTab("inc.asm");
  ASSERT_EQ(i, 1);
  EXPECT_EQ(win.sources().SourceFiles[i].Lines, (std::vector<std::string>{"one", "two", "three"}));

  { std::ofstream(file, std::ios::binary) << "changed\n"; }
  EXPECT_EQ(win.AddSourceFile(file.string(), false), "inc.asm");
  EXPECT_EQ(win.sources().SourceFiles[i].Lines.size(), 3u);  // not reloaded
  EXPECT_EQ(win.AddSourceFile(file.string(), true), "inc.asm");
  EXPECT_EQ(win.sources().SourceFiles[i].Lines, (std::vector<std::string>{"changed"}));

  EXPECT_EQ(win.AddSourceFile((dir / "missing.asm").string(), false), "");
  EXPECT_EQ(win.sources().FindSourceTab("missing.asm"), -1);
  EXPECT_EQ(win.LastSourceFileProblem().Fault, platform::FileFault::Missing);
  EXPECT_EQ(win.LastSourceFileProblem().Folder, dir.string());
  // A folder opens as a stream here and would read as an empty source.
  EXPECT_EQ(win.AddSourceFile(dir.string(), false), "");
  EXPECT_EQ(win.LastSourceFileProblem().Fault, platform::FileFault::Folder);
  EXPECT_EQ(win.AddSourceFile(file.string(), false), "inc.asm");
  EXPECT_EQ(win.LastSourceFileProblem().Fault, platform::FileFault::None);
}

// A relative INCLUDE was opened from the working folder, so a source
// assembled from elsewhere could not find the files beside it.
TEST(LocalWindow, RelativeNamesMeanTheMainSourcesFolder) {
  const TempFolder temp("tarn-window");
  const std::filesystem::path& dir = temp.dir();
  std::filesystem::create_directories(dir / "lib");
  { std::ofstream(dir / "lib" / "defs.asm", std::ios::binary) << "x equ 1\n"; }
  RecordingWindow win;
  win.setMainSource((dir / "main.asm").string(), {" include \"lib/defs.asm\""});
  EXPECT_EQ(win.AddSourceFile("lib/defs.asm", false), "defs.asm");
  const int i = win.sources().FindSourceTab("defs.asm");
  ASSERT_GT(i, 0);
  EXPECT_EQ(win.sources().SourceFiles[i].FileName, (dir / "lib" / "defs.asm").string());
  EXPECT_EQ(win.sources().SourceFiles[i].Lines, (std::vector<std::string>{"x equ 1"}));
}

TEST(LocalWindow, MarksOnUnknownSourcesOrLinesAreDropped) {
  RecordingWindow win;
  win.setMainSource("MAIN.ASM", {"a", "b"});
  win.AddTorvexError(0, 2, 'E', "x");
  win.AddTorvexError(0, 0, 'E', "x");
  win.AddTorvexError(0, 3, 'E', "x");
  win.AddTorvexError(7, 1, 'E', "x");
  win.AddTorvexError(-1, 1, 'E', "x");
  win.AddTorvexError(300, 1, 'E', "x");
  ASSERT_EQ(win.marks().size(), 1u);
  win.AddTorvexError(0, 2, 'W', "y");  // a line keeps one mark
  ASSERT_EQ(win.marks().size(), 1u);
  EXPECT_EQ(win.marks()[0].Kind, 'W');
  // After a clear each line takes a mark of its own again, and a source that
  // grew takes marks on its new lines.
  win.ClearEditorErrors();
  win.sources().SourceFiles[0].Lines = {"a", "b", "c"};
  win.AddTorvexError(0, 3, 'E', "third");
  win.AddTorvexError(0, 2, 'W', "second");
  win.AddTorvexError(0, 3, 'W', "third again");
  ASSERT_EQ(win.marks().size(), 2u);
  EXPECT_EQ(win.marks()[0].Line, 3);
  EXPECT_EQ(win.marks()[0].Msg, "third again");
  EXPECT_EQ(win.marks()[1].Line, 2);
  EXPECT_EQ(win.marks()[1].Msg, "second");
}

TEST(HeadlessWindow, LogToStdoutMessagesToStderr) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    HeadlessWindow win(out, err);
    win.model().mDebugMemo.add("log line");
    win.EmulationMsg("Unknown instruction ");
    win.ShowMessage("box");
    EXPECT_EQ(win.model().mDebugMemo.count(), 1u);
  }
  auto slurp = [](std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
  };
  EXPECT_EQ(slurp(out), "log line\n");
  EXPECT_EQ(slurp(err), "Unknown instruction \nbox\n");
}

// The log is buffered, but where both streams reach one file (2>&1) the
// lines come in the order they were written.
TEST(HeadlessWindow, LogAndMessagesKeepTheirOrderInOneFile) {
  const TempFolder temp("tarn-window");
  const std::string path = (temp.dir() / "both.txt").string();
  std::FILE* out = std::fopen(path.c_str(), "a");
  std::FILE* err = std::fopen(path.c_str(), "a");
  ASSERT_TRUE(out && err);
  {
    HeadlessWindow win(out, err);
    win.model().mDebugMemo.add("log 1");
    win.ShowMessage("box");
    win.model().mDebugMemo.add("log 2");
    win.EmulationMsg("message");
    win.model().mDebugMemo.add("log 3");
  }
  std::fclose(out);
  std::fclose(err);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "log 1\nbox\nlog 2\nmessage\nlog 3\n");
}

// A log that is not kept still reaches the stream line by line, in order;
// only a bulk update (which tells the view once, at its end) keeps its
// lines. The marks of a window without an editor are not kept at all.
TEST(HeadlessWindow, LogNotKeptIsStillWrittenAndMarksAreDropped) {
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  {
    HeadlessWindow win(out, stderr);
    win.setLogKept(false);
    Memo& log = win.model().mDebugMemo;
    const std::string kept = "first";
    log.add(kept);
    log.add(std::string("second"));
    EXPECT_EQ(log.count(), 0u);
    log.beginUpdate();
    log.add("in bulk");
    log.endUpdate();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"in bulk"});
    win.setLogKept(true);
    log.add("kept again");
    EXPECT_EQ(log.count(), 2u);
    win.setMainSource("MAIN.ASM", {"a", "b"});
    win.AddTorvexError(0, 1, 'E', "x");
    EXPECT_TRUE(win.marks().empty());
  }
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  EXPECT_EQ(text, "first\nsecond\nkept again\n");
}

TEST(Memo, TextRoundTripAndBulkUpdate) {
  Memo m;
  m.setText("a\r\nb\rc\n\nd");
  EXPECT_EQ(m.lines(), (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(m.text(), "a\r\nb\r\nc\r\n\r\nd\r\n");
  m.setText("x\ny\n\nz\n");
  EXPECT_EQ(m.lines(), (std::vector<std::string>{"x", "y", "", "z"}));
  m.setText("");
  EXPECT_TRUE(m.empty());
}

// The line ends are found a block of sixteen bytes at a time: ends on either
// side of a block's edge, in a short last block, and lines longer than a
// block must split as a plain scan splits them.
TEST(Memo, SplitLinesAcrossBlockEdges) {
  const auto plainSplit = [](const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += text[i];
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  };
  std::vector<std::string> texts = {"\n", "\n\n\n", "x", std::string(40, 'a')};
  for (std::size_t length : {14u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u}) {
    for (std::size_t at : {0u, 1u, 14u, 15u, 16u, 17u, 30u, 31u, 32u}) {
      if (at >= length) continue;
      std::string text(length, 'z');
      text[at] = '\n';
      texts.push_back(text);
      text[length - 1] = '\n';  // and one at the very end
      texts.push_back(text);
    }
    std::string every;  // a line end in every byte of a stretch
    for (std::size_t i = 0; i < length; ++i) every += i % 3 == 2 ? '\n' : 'q';
    texts.push_back(every);
  }
  for (const std::string& text : texts)
    EXPECT_EQ(Memo::splitLines(text), plainSplit(text)) << "text of " << text.size() << " bytes";
}

}  // namespace
}  // namespace tarn
