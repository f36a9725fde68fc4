// Memory export as raw bytes at a stride and as a Pascal unit; ranges past
// the image's end, bad fields and unwritable files are said.
#include <gtest/gtest.h>

// Before any Qt header: the assembler's names "emit" and "slots" are Qt macros.
#include "output/WriterTestSupport.h"

#include <QApplication>

#include "ide/MemoryExport.h"
#include "ide/MemoryExportGroup.h"

namespace tarn {
namespace {

class MemoryExportTest : public WriterFixture {
 protected:
  // The fields are hex text, as typed into the form. An empty name is passed on empty, so that the
  // export sees a missing name and not a path into the test folder.
  MemoryExportResult run(const std::string& start, const std::string& stride,
                         const std::string& count, const std::string& name, bool unit = false) {
    OutputContext ctx(*assembly);
    return ExportMemory(ctx, {start, stride, count, name.empty() ? "" : path(name), unit});
  }
};

TEST_F(MemoryExportTest, RawBytesFollowTheStrideOverCells) {
  // The cells hold 0, 3, 6, 9 and so on, so a stride of 2 from 10000h picks 0, 6, 12 and 18, which
  // are the four bytes expected below.
  for (uint32_t c = 0x10000; c < 0x10008; ++c)
    sharedImage().MemCells[c].Value = static_cast<uint8_t>(c * 3);
  const MemoryExportResult r = run("10000", "2", "4", "data.bin");
  EXPECT_TRUE(r.Written) << r.Message;
  EXPECT_EQ(fileBytes("data.bin"), (std::vector<uint8_t>{0x00, 0x06, 0x0C, 0x12}));
  // More bytes than one cache load of the stream.
  EXPECT_TRUE(run("0", "1", "1FFFF", "big.bin").Written);
  EXPECT_EQ(fileBytes("big.bin").size(), 0x1FFFFu);
}

TEST_F(MemoryExportTest, NothingWrittenForEmptyNameZeroCountOrBadField) {
  // 23CFFF is the last cell, so two cells from there run past the end. In the wrap case the third
  // address is twice FFFFFFFFFFFFFFFF, which overflows 64 bits; the range check has to refuse it
  // all the same.
  struct Case {
    const char *start, *stride, *count, *name;
    bool unit;
    const char* message;  // start of the message; "" for silence
  } cases[] = {
      {"0", "1", "0", "zero.bin", false, ""},
      {"0", "1", "4", "", false, ""},
      {"0", "x2", "4", "stride.bin", false, "Stride (Hex): \"x2\" is not"},
      {"0", "x2", "4", "stride.pas", true, "Stride (Hex): \"x2\" is not"},
      {"", "1", "4", "start.bin", false, "Start Addr (Hex): \"\" is not"},
      {"0", "1", "4 ", "count.bin", false, "Count (Hex): \"4 \" is not"},
      {"23CFFF", "1", "2", "past.bin", false, "Export of "},
      {"0", "FFFFFFFFFFFFFFFF", "3", "wrap.bin", false, "Export of "},
      {"23CFFF", "1", "2", "past.pas", true, "Export of "},
  };
  for (const Case& c : cases) {
    const MemoryExportResult r = run(c.start, c.stride, c.count, c.name, c.unit);
    EXPECT_FALSE(r.Written) << c.name;
    // rfind from position 0 is a prefix test, so the table needs only the start of a message: the
    // field's caption and the rejected text in quotes.
    EXPECT_EQ(r.Message.rfind(c.message, 0), 0u) << c.name << ": " << r.Message;
    // A refused export must not leave even an empty file behind. The case without a name has no
    // path to look for.
    if (*c.name) {
      EXPECT_FALSE(std::filesystem::exists(path(c.name))) << c.name;
    }
  }
  // The last cell of the image is inside.
  EXPECT_TRUE(run("23CFFF", "1", "1", "last.bin").Written);
}

TEST_F(MemoryExportTest, UnitFileAndUnwritableFile) {
  plant(0x100, {0xAB, 0xCD});
  // The two planted bytes come out in order in spite of the stride of 7, so a unit file does not
  // space its bytes. The stride must still be readable: "x2" is refused for a unit in the table
  // above.
  const MemoryExportResult r = run("100", "7", "2", "data.pas", true);
  EXPECT_TRUE(r.Written) << r.Message;
  const std::string t = text("data.pas");
  EXPECT_NE(t.find("unit Data;"), std::string::npos);
  // The name comes from data.pas with a capital, and the upper bound is the count less one: 2
  // bytes give 0..1.
  EXPECT_NE(t.find("const Data :array[0..1] of byte = ("), std::string::npos);
  EXPECT_NE(t.find("$AB,$CD"), std::string::npos);

  // The missing folders make the file impossible to open, and the message has to name the file
  // that failed.
  const MemoryExportResult bad = run("0", "1", "4", "no/such/folder/x.bin");
  EXPECT_FALSE(bad.Written);
  EXPECT_NE(bad.Message.find("x.bin"), std::string::npos) << bad.Message;
}

TEST_F(MemoryExportTest, GroupRunsTheExportAndShowsARefusal) {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  MemoryExportGroup group;
  EXPECT_EQ(group.eExportFN->text(), "/tmp/data.bin");
  std::string shown;
  group.ShowMessage = [&](const std::string& m) { shown = m; };
  // The group knows nothing of the memory image: a click hands its fields to this callback, and a
  // refusal comes back through ShowMessage.
  group.Export = [&](const MemoryExportFields& f) {
    OutputContext ctx(*assembly);
    return ExportMemory(ctx, f);
  };
  group.eExportFN->setText(QString::fromStdString(path("g.bin")));
  group.eExportCount->setText("3");
  group.btnExport->click();
  // Only the name and the count were set, so this also needs the group's starting values for start
  // and stride to be readable numbers.
  EXPECT_EQ(fileBytes("g.bin").size(), 3u);
  EXPECT_TRUE(shown.empty());
  group.eExportStride->setText("q");
  group.btnExport->click();
  EXPECT_EQ(shown.rfind("Stride (Hex):", 0), 0u) << shown;
}

}  // namespace
}  // namespace tarn
