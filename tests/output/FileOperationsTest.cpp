// Copy, move and delete queued by the source: they act in table order among
// the file writes, never replace an existing file, and tell each failure in
// a message box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "common/TempFolder.h"
#include "output/Writers.h"
#include "platform/Files.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each test assembles a short source whose directives queue file operations, then runs that queue
// and looks at the disk and at the recorded message boxes. Paths go into the source through
// quoted(), so every operation stays inside the test's own temporary folder. Input files must be
// put in place before run(), which assembles and writes in one go. The last test leaves the
// assembler out and calls the platform's move directly.
class FileOperationsTest : public AsmFixture, public TempFolder {
 protected:
  FileOperationsTest() : TempFolder("tarn-fop") {}

  std::string quoted(const std::string& name) const { return "\"" + path(name) + "\""; }
  void put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::writeWholeFile(path(name), std::string_view(text)));
  }
  // An absent file reads as a marker text, so a comparison fails with a readable message and an
  // empty file stays distinct from a missing one.
  std::string file(const std::string& name) const {
    const auto data = platform::readWholeFile(path(name));
    return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
  }
  // The result is that of the queue alone. A source that does not assemble is recorded as a test
  // failure here and does not turn the result to false by itself.
  bool run(const std::vector<std::string>& Lines) {
    EXPECT_TRUE(assemble(Lines)) << testing::PrintToString(log());
    OutputContext ctx(*assembly);
    return WriteAllOutputFiles(ctx);
  }
};

TEST_F(FileOperationsTest, CopyAndMoveActOnTheFileWrittenBeforeThem) {
  // The copy has to precede the move, since the move takes made.txt away.
  EXPECT_TRUE(run({" output_text " + quoted("made.txt") + ", \"new\"",
                   " tarncopyfile " + quoted("made.txt") + ", " + quoted("copy.txt"),
                   " tarnmovefile " + quoted("made.txt") + ", " + quoted("moved.txt")}));
  EXPECT_EQ(file("copy.txt"), "new\r\n");
  EXPECT_EQ(file("moved.txt"), "new\r\n");
  EXPECT_FALSE(fs::exists(path("made.txt")));
  EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(FileOperationsTest, AnExistingDestinationIsNeverReplaced) {
  put("src.txt", "source");
  put("dst.txt", "destination");
  // Both entries name src.txt: the refused copy must leave it there for the move to be tried on.
  EXPECT_FALSE(run({" tarncopyfile " + quoted("src.txt") + ", " + quoted("dst.txt"),
                    " tarnmovefile " + quoted("src.txt") + ", " + quoted("dst.txt")}));
  // Comparing the whole list also pins the number of messages and their order.
  EXPECT_EQ(window.messageBoxes,
            (Lines{"CopyFile failed \"" + path("src.txt") + "\" to \"" + path("dst.txt") + "\"",
                   "MoveFile failed \"" + path("src.txt") + "\" to \"" + path("dst.txt") + "\""}));
  EXPECT_EQ(file("src.txt"), "source");
  EXPECT_EQ(file("dst.txt"), "destination");
}

TEST_F(FileOperationsTest, AMissingSourceFailsWithTheMessageAndLaterEntriesStillRun) {
  EXPECT_FALSE(run({" tarncopyfile " + quoted("none") + ", " + quoted("c"),
                    " tarnmovefile " + quoted("none") + ", " + quoted("m"),
                    " output_text " + quoted("after.txt") + ", \"x\""}));
  EXPECT_EQ(window.messageBoxes.size(), 2u);
  EXPECT_EQ(file("after.txt"), "x\r\n");
  EXPECT_FALSE(fs::exists(path("c")));
  EXPECT_FALSE(fs::exists(path("m")));
}

TEST_F(FileOperationsTest, DeleteRemovesFilesOnly) {
  put("old.bin", "1");
  fs::create_directories(path("folder"));
  // One deletion succeeds and two fail. The result is false as soon as one entry fails, yet the
  // entries around it still take effect.
  EXPECT_FALSE(run({" tarndeletefile " + quoted("old.bin"), " tarndeletefile " + quoted("gone"),
                    " tarndeletefile " + quoted("folder")}));
  EXPECT_FALSE(fs::exists(path("old.bin")));
  EXPECT_TRUE(fs::is_directory(path("folder")));
  EXPECT_EQ(window.messageBoxes, (Lines{"DeleteFile failed \"" + path("gone") + "\"",
                                        "DeleteFile failed \"" + path("folder") + "\""}));
}

// A move to another file system is a copy and a delete.
TEST_F(FileOperationsTest, MoveAcrossFileSystems) {
  const fs::path shm = "/dev/shm";
  std::error_code ec;
  if (!fs::is_directory(shm, ec) || fs::status(shm).permissions() == fs::perms::none ||
      fs::space(shm, ec).available == 0)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // This file lies outside the temporary folder, so the process id keeps test runs at the same
  // time apart.
  const std::string from = (shm / ("tarn-fop-" + std::to_string(::getpid()))).string();
  if (!platform::writeWholeFile(from, std::string_view("across")))
    GTEST_SKIP() << "cannot write to /dev/shm";
  put("taken.txt", "keep");
  // A refused move must keep its source, because the next move uses the same file.
  EXPECT_FALSE(platform::moveFileNoReplace(from, path("taken.txt")));
  EXPECT_TRUE(fs::exists(from));
  EXPECT_TRUE(platform::moveFileNoReplace(from, path("moved.txt")));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(file("moved.txt"), "across");
  EXPECT_EQ(file("taken.txt"), "keep");
  // Cleans up when the second move failed; after a good move there is nothing left to remove.
  fs::remove(from, ec);
}

}  // namespace
}  // namespace tarn
