// The emulator text I/O page: output lines with their brace groups and the
// input memo read byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>

#include "ide/TextIo.h"
#include "ide/TextIoPage.h"

namespace tarn {
namespace {

std::vector<int> takeAll(EmuTextIo& io) {
  std::vector<int> bytes;
  while (io.EmuInputAvailable() && bytes.size() < 100) bytes.push_back(io.EmuInput());
  return bytes;
}

TEST(TextIoTest, OutputShowsControlBytesAndBraceAsGroups) {
  EmuTextIo io;
  for (int b : {0x41, 0x7B, 0x7A, 0x7F, 0x80, 0x81, 0x00, 0x1F})
    io.EmuOutputAdd(static_cast<uint8_t>(b));
  EXPECT_EQ(io.eEmuOutputLine(), QString::fromUtf8("A{7B}z\x7F€{81}{00}{1F}"));
  EXPECT_TRUE(io.mEmuOutput().isEmpty());
  // A CR ends the line, itself shown as a group.
  io.EmuOutputAdd(13);
  EXPECT_EQ(io.mEmuOutput(), QStringList{QString::fromUtf8("A{7B}z\x7F€{81}{00}{1F}{0D}")});
  EXPECT_TRUE(io.eEmuOutputLine().isEmpty());
  // Flush moves a partial line; an empty line is not added.
  io.EmuOutputAdd('x');
  io.EmuOutputFlush();
  io.EmuOutputFlush();
  EXPECT_EQ(io.mEmuOutput().size(), 2);
  io.EmuOutputClear();
  EXPECT_TRUE(io.mEmuOutput().isEmpty());
}

TEST(TextIoTest, LongLineMovesToMemoWithoutCr) {
  EmuTextIo io;
  for (int i = 0; i < 200; ++i) io.EmuOutputAdd('a');
  EXPECT_TRUE(io.mEmuOutput().isEmpty());
  io.EmuOutputAdd('b');
  ASSERT_EQ(io.mEmuOutput().size(), 1);
  EXPECT_EQ(io.mEmuOutput()[0].size(), 201);
  // A group crossing the limit moves whole.
  for (int i = 0; i < 199; ++i) io.EmuOutputAdd('a');
  io.EmuOutputAdd(1);
  ASSERT_EQ(io.mEmuOutput().size(), 2);
  EXPECT_TRUE(io.mEmuOutput()[1].endsWith("{01}"));
}

TEST(TextIoTest, InputBytesWithGroupsAndMalformedBracesLiteral) {
  struct Case {
    const char* line;
    std::vector<int> bytes;
  } cases[] = {
      {"AB", {0x41, 0x42, 0x0D}},
      {"{7B}{0d}", {0x7B, 0x0D, 0x0D}},
      {"{G1}", {'{', 'G', '1', '}', 0x0D}},
      {"{0D", {'{', '0', 'D', 0x0D}},
      {"{}", {'{', '}', 0x0D}},
      {"{ 1}x", {'{', ' ', '1', '}', 'x', 0x0D}},
      {"", {0x0D}},
  };
  for (const Case& c : cases) {
    EmuTextIo io;
    io.cbEmuInputEnable = true;
    io.cbEmuInputAddCR = true;
    io.mEmuInput = QStringList{c.line};
    EXPECT_EQ(takeAll(io), c.bytes) << c.line;
  }
}

TEST(TextIoTest, InputNeedsEnableAndRewindFinishesThePartLineFirst) {
  EmuTextIo io;
  io.mEmuInput = QStringList{"ab", "c"};
  EXPECT_FALSE(io.EmuInputAvailable());
  EXPECT_EQ(io.EmuInput(), 0);
  io.cbEmuInputEnable = true;
  EXPECT_EQ(io.EmuInput(), 'a');
  io.EmuInputReset();
  EXPECT_EQ(takeAll(io), (std::vector<int>{'b', 'a', 'b', 'c'}));
  EXPECT_EQ(io.EmuInput(), 0);
  // Without "Add CR" an empty line has no byte: the read goes on to the
  // next line, and ends at the memo's end without hanging.
  io.mEmuInput = QStringList{"", "z", ""};
  io.EmuInputReset();
  EXPECT_TRUE(io.EmuInputAvailable());
  EXPECT_EQ(io.EmuInput(), 'z');
  EXPECT_EQ(io.EmuInput(), 0);
  io.EmuInputClear();
  EXPECT_FALSE(io.EmuInputAvailable());
  EXPECT_EQ(io.EmuInput_cLine(), 0);
}

TEST(TextIoTest, PageShowsOutputAndReadsTheInputMemo) {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  TextIoPage page;
  for (char c : std::string("hi\rab")) page.EmuOutputAdd(static_cast<uint8_t>(c));
  page.refresh();
  EXPECT_EQ(page.mEmuOutput->toPlainText(), "hi{0D}");
  EXPECT_EQ(page.eEmuOutputLine->text(), "ab");
  page.btnEmuOutputFlush->click();
  EXPECT_EQ(page.mEmuOutput->toPlainText(), "hi{0D}\nab");
  page.btnEmuOutputClear->click();
  EXPECT_EQ(page.mEmuOutput->toPlainText(), "");

  page.mEmuInput->setPlainText("X{41");
  EXPECT_FALSE(page.EmuInputAvailable());
  page.cbEmuInputEnable->setChecked(true);
  page.cbEmuInputAddCR->setChecked(true);
  EXPECT_EQ(page.EmuInput(), 'X');
  EXPECT_EQ(page.eEmuInputLine->text(), "{41{0D}");
  EXPECT_EQ(page.EmuInput(), '{');
}

}  // namespace
}  // namespace tarn
