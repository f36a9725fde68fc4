// Symbol and map files end to end: the directive, the dispatcher, the file
// and the symbol tab.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "common/TempFolder.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class SymbolFilesTest : public AsmFixture, public TempFolder {
 protected:
  SymbolFilesTest() : TempFolder("tarn-sym") {}

  std::string quoted(const std::string& name) const { return "\"" + path(name) + "\""; }
  // Builds a new context on the fixture's assembly for the call, so it writes what the last
  // assemble() asked for; that has to run first.
  bool writeAll() {
    OutputContext ctx(*assembly);
    return WriteAllOutputFiles(ctx);
  }
  std::string file(const std::string& name) const {
    const auto data = platform::readWholeFile(path(name));
    // A file that cannot be read gives a text that matches no expected content, so the comparison
    // fails visibly instead of reading an empty optional.
    return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
  }
  const Lines& tab() { return window.model().mSymbols.lines(); }
};

TEST_F(SymbolFilesTest, SymbolFileAndTabHoldTheListing) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop", "again: jr again",
                        " export_sym " + quoted("out/syms.txt") + ", $10080"}));
  ASSERT_TRUE(writeAll());
  // The file ends its lines with CR LF, while the tab's lines below carry no line end. The
  // trailing spaces are the name column's padding to 32, which stays even with the value in front.
  EXPECT_EQ(file("out/syms.txt"),
            "8000 start                           \r\n"
            "8001 again                           \r\n");
  EXPECT_EQ(tab(), (Lines{"8000 start                           ",
                          "8001 again                           "}));
}

TEST_F(SymbolFilesTest, MapFileWithDefaultAndGivenNameLength) {
  ASSERT_TRUE(assemble(
      {" org $8000", "a_rather_long_label_name: nop", "n = 5", " output_map " + quoted("16.map"),
       " output_map " + quoted("24.map") + ", 24", " output_map " + quoted("2.map") + ", 2"}));
  ASSERT_TRUE(writeAll());
  // Without a length the limit is 16, so the 24-character name is cut to 7 + 2 + 7; with 24 it
  // fits whole.
  EXPECT_EQ(file("16.map"),
            "00008000 00008000 00 a_rathe..el_name\r\n"
            "00000005 00000005 01 n\r\n");
  EXPECT_EQ(file("24.map"),
            "00008000 00008000 00 a_rather_long_label_name\r\n"
            "00000005 00000005 01 n\r\n");
  // The directive raises a length below 4 to 4.
  EXPECT_EQ(file("2.map"),
            "00008000 00008000 00 a..e\r\n"
            "00000005 00000005 01 n\r\n");
}

TEST_F(SymbolFilesTest, TheTabShowsTheLastListingWritten) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop", " export_sym " + quoted("a.sym") + ", $4000",
                        " output_map " + quoted("a.map")}));
  EXPECT_EQ(tab(), Lines{"L8000 start"});  // the driver's listing
  ASSERT_TRUE(writeAll());
  // Both outputs pass through the tab, and the map, coming second, replaces the symbol listing
  // there. The symbol file on disk keeps its own text.
  EXPECT_EQ(tab(), Lines{"00008000 00008000 00 start"});
  EXPECT_EQ(file("a.sym"), "L8000 start\r\n");
}

TEST_F(SymbolFilesTest, AnEmptyFileNameOnlyFillsTheTab) {
  ASSERT_TRUE(assemble({" org $8000", "start: nop", " export_sym \"\", $4000"}));
  EXPECT_TRUE(writeAll());
  EXPECT_EQ(tab(), Lines{"L8000 start"});
  EXPECT_TRUE(fs::is_empty(dir()));
  EXPECT_FALSE(logHas("not written"));
}

TEST_F(SymbolFilesTest, AFileThatCannotBeWrittenIsReported) {
  // "plain" is a regular file, so nothing can be created below it, whatever rights the user
  // running the test has.
  platform::writeWholeFile(path("plain"), std::string_view("x"));
  ASSERT_TRUE(assemble({"start: nop", " export_sym " + quoted("plain/sub.sym") + ", $80"}));
  EXPECT_FALSE(writeAll());
  EXPECT_TRUE(logHas("\"" + path("plain/sub.sym") + "\" not written"));
  // The tab still gets the listing.
  EXPECT_EQ(tab().size(), 1u);
}

}  // namespace
}  // namespace tarn
