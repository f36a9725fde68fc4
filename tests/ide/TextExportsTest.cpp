// The byte and word tables as C source, and the spaced-text form of a
// selection.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "ide/TextExports.h"
#include "window/Memo.h"

namespace tarn {
namespace {

std::vector<uint8_t> bytes(int n) {
  std::vector<uint8_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  return v;
}

TEST(TextExportsTest, ByteTableLinesBreakAfterSixteenElements) {
  struct Case {
    int count;
    std::vector<std::string> lines;
  };
  const std::string head = "__attribute__((section(\"ROM\"))) const u8 T[0x";
  const std::string row16 =
      "  0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F";
  for (const Case& c : std::vector<Case>{
           {20, {head + "0014] = {", row16 + ",", "  0x10,0x11,0x12,0x13};", ""}},
           {16, {head + "0010] = {", row16 + "};", ""}},
           {17, {head + "0011] = {", row16 + ",", "  0x10};", ""}},
           {1, {head + "0001] = {", "  0x00};", ""}},
           {0, {""}},
           {-3, {""}},
       }) {
    Memo m;
    const auto data = bytes(std::max(c.count, 1));
    vExport_Table_u8(m, data.data(), c.count, "T");
    EXPECT_EQ(m.lines(), c.lines) << c.count;
  }
  Memo big;
  const auto data = bytes(65536);
  vExport_Table_u8(big, data.data(), 65536, "Big");
  EXPECT_EQ(big.line(0), "__attribute__((section(\"ROM\"))) const u8 Big[0x10000] = {");
  EXPECT_EQ(big.count(), 65536u / 16 + 2);
}

TEST(TextExportsTest, WordTableWritesEightDigits) {
  Memo m;
  const uint32_t words[] = {0x12AB, 0xFFFFFFFF};
  vExport_Table_u32(m, words, 2, "W");
  EXPECT_EQ(m.lines(),
            (std::vector<std::string>{"__attribute__((section(\"ROM\"))) const u32 W[0x0002] = {",
                                      "  0x000012AB,0xFFFFFFFF};", ""}));
}

TEST(TextExportsTest, ExportedTablesCompileAsC) {
  if (std::system("gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no gcc";
  Memo m;
  m.add("typedef unsigned char u8;");
  m.add("typedef unsigned int u32;");
  for (int n : {1, 16, 17, 300}) {
    const auto data = bytes(n);
    vExport_Table_u8(m, data.data(), n, "Bytes" + std::to_string(n));
  }
  const uint32_t words[] = {0, 0x12AB, 0xFFFFFFFF};
  vExport_Table_u32(m, words, 3, "Words");
  const auto dir =
      std::filesystem::temp_directory_path() / ("tarn_ctable_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto source = dir / "table.c";
  {
    std::ofstream out(source);
    for (const auto& l : m.lines()) out << l << "\n";
  }
  const std::string cmd = "gcc -std=c99 -Wall -Wextra -Werror -c " + source.string() + " -o " +
                          (dir / "table.o").string() + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << m.text();
  std::filesystem::remove_all(dir);
}

// Every blank of the result carries a zero width space behind it.
std::string zw(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == ' ') out += "\xE2\x80\x8B";
  }
  return out;
}

TEST(TextExportsTest, SpacedTextAlignsTheLabelColumnAndMarksBlanks) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           // L is 5: the label line closes up, the indented line stays.
           {"Start   ld a,1\r\n  ret", zw("Start ld a,1") + "\r\n" + zw("  ret")},
           // A line indented past the label column moves to column L + 1.
           {"Lbl nop\n        ret", zw("Lbl nop") + "\r\n" + zw("    ret")},
           // No labels: L is 0, every line with text becomes one blank and its text.
           {"   nop\n\n  x", zw(" nop") + "\r\n\r\n" + zw(" x")},
           {" a\n  b", zw(" a") + "\r\n" + zw(" b")},
           // A label alone keeps one blank after it.
           {"X", zw("X ")},
           {"", ""},
       }) {
    EXPECT_EQ(SpacedText(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tarn
