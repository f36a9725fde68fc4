// Listings and text files end to end: assemble, write, compare the lines.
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

// Assembles a source, runs the output queue and compares the resulting listing or text file as one
// string, line ends included. listing() does all of this for a listing and hands back its text.
// The text file tests call assemble() and writeAll() separately, since one of them expects the
// writing to fail after a good assembly. Paths in the expected text are built from the same
// temporary folder as the source.
class ListingFilesTest : public AsmFixture, public TempFolder {
 protected:
  ListingFilesTest() : TempFolder("tarn-lst") {}

  std::string quoted(const std::string& name) const { return "\"" + path(name) + "\""; }
  bool writeAll() {
    OutputContext ctx(*assembly);
    return WriteAllOutputFiles(ctx);
  }
  std::string file(const std::string& name) const {
    const auto data = platform::readWholeFile(path(name));
    return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
  }
  // Assembles Lines as main.asm in the test folder and writes its listing.
  std::string listing(std::vector<std::string> Lines) {
    // The directive goes last and plants no bytes, so it has no line of its own in the listing.
    // Lines is a copy, and the caller's source stays as it was.
    Lines.push_back(" output_list " + quoted("out.lst"));
    // The file name given here is the one that the listing's header and end lines show.
    EXPECT_TRUE(assemble(Lines, path("main.asm"))) << testing::PrintToString(log());
    EXPECT_TRUE(writeAll()) << testing::PrintToString(log());
    return file("out.lst");
  }
};

TEST_F(ListingFilesTest, BytesAndSourceTextOfEachLine) {
  const std::string main = path("main.asm");
  // The org line plants nothing and is not listed. Ten bytes outrun the byte column, so the source
  // text moves right after them. The word $1234 appears as stored, low byte first.
  EXPECT_EQ(listing({" org $8000", " ld a,1", " nop", " db 1,2,3,4,5,6,7,8,9,10", " dw $1234"}),
            "# File " + main +
                "\r\n"
                "8000 3E 01        ld a,1\r\n"
                "8002 00           nop\r\n"
                "8003 01 02 03 04 05 06 07 08 09 0A  db 1,2,3,4,5,6,7,8,9,10\r\n"
                "800D 34 12        dw $1234\r\n"
                "# End of file " +
                main + "\r\n");
}

TEST_F(ListingFilesTest, EachSourceHasItsHeaderAndEnd) {
  // The included file must be on disk before listing() assembles the source that names it.
  platform::writeWholeFile(path("inc.asm"), std::string_view(" ld b,2\r\n"));
  const std::string main = path("main.asm");
  const std::string inc = path("inc.asm");
  // An include splits main.asm into two sections, each with header and end. The include line
  // itself is not listed, and halt stands at 8003 because ld b,2 took two bytes.
  EXPECT_EQ(listing({" org $8000", " nop", " include " + quoted("inc.asm"), " halt"}),
            "# File " + main +
                "\r\n"
                "8000 00           nop\r\n"
                "# End of file " +
                main +
                "\r\n"
                "# File " +
                inc +
                "\r\n"
                "8001 06 02        ld b,2\r\n"
                "# End of file " +
                inc +
                "\r\n"
                "# File " +
                main +
                "\r\n"
                "8003 76           halt\r\n"
                "# End of file " +
                main + "\r\n");
}

TEST_F(ListingFilesTest, MacroBytesAreListedOnTheInvokingLine) {
  const std::string main = path("main.asm");
  // The macro's definition plants nothing where it stands. Its two bytes, 00 and 3C, appear
  // together at the call, with no lines for the body.
  EXPECT_EQ(listing({"two macro()", " nop", " inc a", " endm", " org $8000", " two()", " org $9000",
                     " ret"}),
            "# File " + main +
                "\r\n"
                "8000 00 3C        two()\r\n"
                "9000 C9           ret\r\n"
                "# End of file " +
                main + "\r\n");
}

TEST_F(ListingFilesTest, NothingPlantedGivesAnEmptyListing) {
  // Without a planted byte even the file header and end are left out.
  EXPECT_EQ(listing({"value = 3"}), "");
}

TEST_F(ListingFilesTest, TextStatementsMakeOneLineEachAndCodeThirteenBreaks) {
  // Nothing here creates the folder t, so the writer has to. Code 10 also gives a line break, and
  // the statement's own line end after it leaves the empty line. The sum 48 + 7 is 55, the
  // character 7.
  ASSERT_TRUE(assemble({" output_text " + quoted("t/notes.txt") + ", \"first\"",
                        " output_text " + quoted("t/notes.txt") + ", \"ab\", 13, \"cd\", 10",
                        " output_text " + quoted("t/notes.txt") + ", \"n=\", 48 + 7"}));
  ASSERT_TRUE(writeAll());
  EXPECT_EQ(file("t/notes.txt"), "first\r\nab\r\ncd\r\n\r\nn=7\r\n");
}

TEST_F(ListingFilesTest, ATextFileThatCannotBeWrittenIsReported) {
  // A plain file where a folder is needed makes the write fail whatever rights the user has.
  platform::writeWholeFile(path("plain"), std::string_view("x"));
  ASSERT_TRUE(assemble({" output_text " + quoted("plain/t.txt") + ", \"x\""}));
  EXPECT_FALSE(writeAll());
  EXPECT_TRUE(logHas("\"" + path("plain/t.txt") + "\" not written"));
}

}  // namespace
}  // namespace tarn
