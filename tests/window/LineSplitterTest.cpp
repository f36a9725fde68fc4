#include "window/LineSplitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "window/Memo.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

// The lines a byte at a time: LF, CR LF and a lone CR end a line; the last
// line needs no end.
Lines plainSplit(const std::string& text) {
  Lines out;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) out.push_back(line);
  return out;
}

Lines splitInPieces(const std::string& text, std::size_t piece, std::size_t& counted) {
  LineSplitter counter(nullptr);
  Lines out;
  LineSplitter splitter(&out);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::size_t n = std::min(piece, text.size() - at);
    counter.feed(text.data() + at, n);
    splitter.feed(text.data() + at, n);
  }
  counter.finish();
  splitter.finish();
  counted = counter.count();
  EXPECT_EQ(splitter.count(), out.size());
  // A NUL in any piece is seen.
  EXPECT_EQ(splitter.sawNul(), text.find('\0') != std::string::npos);
  return out;
}

// Texts of every kind of line end, long enough for the sixteen- and
// thirty-two-byte blocks, with line ends on and across block and piece
// borders; each split whole, in pieces of every size up to 40 bytes and one
// byte at a time, and counted without keeping the lines.
TEST(LineSplitter, AgreesWithAPlainSplitInAnyPieces) {
  std::vector<std::string> texts = {
      "",
      "\n",
      "\r",
      "\r\n",
      "\n\r",
      "a",
      "a\nb",
      "a\nb\n",
      "a\r\nb\r\n",
      "a\rb\rc",
      "a\r\r\nb",
      "x\ny\n\nz\n",
      std::string("nul\0inside\nline", 16),
      std::string(37, 'a') + std::string(1, '\0') + "\r\n",
      std::string(15, 'a') + "\r\n" + std::string(14, 'b') + "\r\n" + std::string(31, 'c') + "\r",
      std::string(16, 'a') + "\r" + std::string(15, 'b') + "\n\n" + std::string(40, 'c'),
  };
  // Mixed ends at every offset: a small fixed generator.
  uint32_t seed = 12345;
  const char alphabet[] = {'a', 'b', '\r', '\n', ' ', '\n', '\r', 'c'};
  for (int t = 0; t < 40; ++t) {
    std::string text;
    const int length = 20 + t * 7;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(alphabet[(seed >> 16) % sizeof alphabet]);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const Lines expected = plainSplit(text);
    EXPECT_EQ(Memo::splitLines(text), expected) << testing::PrintToString(text);
    for (std::size_t piece = 1; piece <= 40; ++piece) {
      std::size_t counted = 0;
      EXPECT_EQ(splitInPieces(text, piece, counted), expected)
          << testing::PrintToString(text) << " in pieces of " << piece;
      EXPECT_EQ(counted, expected.size()) << testing::PrintToString(text) << " " << piece;
    }
  }
}

TEST(LineSplitter, ReadsFilesAndRefusesNulOnlyWhenAsked) {
  const TempFolder temp("tarn-lines");
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (temp.dir() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // Larger than a piece of the file reader, with a CR LF across its border.
  std::string big;
  while (big.size() < 65535) big += "        ld a, (ix + 5) ; a line\n";
  big.resize(65535);
  big += "\r\nlast";
  Lines lines{"old"};
  ASSERT_TRUE(readFileLines(write("big.asm", big), 1 << 20, lines));
  EXPECT_EQ(lines, plainSplit(big));

  // Just a piece long: the file ends where the first piece does.
  big.resize(65535);
  big += "\n";
  ASSERT_TRUE(readFileLines(write("piece.asm", big), 1 << 20, lines));
  EXPECT_EQ(lines, plainSplit(big));

  ASSERT_TRUE(readFileLines(write("empty.asm", ""), 100, lines));
  EXPECT_TRUE(lines.empty());

  const std::string withNul = write("nul.asm", std::string("a\nb\0c\n", 6));
  bool nul = false;
  lines = {"kept"};
  EXPECT_FALSE(readFileLines(withNul, 100, lines, true, &nul));
  EXPECT_TRUE(nul);
  EXPECT_EQ(lines, Lines{"kept"});
  ASSERT_TRUE(readFileLines(withNul, 100, lines));
  EXPECT_EQ(lines, (Lines{"a", std::string("b\0c", 3)}));

  // Too large, a folder, a file that is not there: nothing read, no NUL told.
  EXPECT_FALSE(readFileLines(write("large.asm", "0123456789"), 9, lines, true, &nul));
  EXPECT_FALSE(nul);
  EXPECT_FALSE(readFileLines(temp.dir().string(), 100, lines));
  EXPECT_FALSE(readFileLines((temp.dir() / "missing.asm").string(), 100, lines));
  EXPECT_EQ(lines, (Lines{"a", std::string("b\0c", 3)}));
}

}  // namespace
}  // namespace tarn
