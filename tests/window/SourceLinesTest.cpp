// A record's lines shared with a reader: the reader keeps what it was handed
// whatever the record does next, and a record nobody reads is edited in
// place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window/SourceLines.h"

namespace tarn {
namespace {

using Vector = std::vector<std::string>;

TEST(SourceLines, AReaderKeepsItsLinesWhateverTheRecordDoes) {
  struct Case {
    const char* what;
    std::function<void(SourceLines&)> change;
    Vector after;
  };
  const Case cases[] = {
      {"a line written", [](SourceLines& l) { l[1] = "B"; }, {"a", "B", "c"}},
      {"a line added", [](SourceLines& l) { l.push_back("d"); }, {"a", "b", "c", "d"}},
      {"edited through edit()",
       [](SourceLines& l) {
         Vector& v = l.edit();
         v.erase(v.begin());
       },
       {"b", "c"}},
      {"replaced", [](SourceLines& l) { l = Vector{"x"}; }, {"x"}},
      {"cleared", [](SourceLines& l) { l.clear(); }, {}},
      {"assigned", [](SourceLines& l) { l.assign(2, "z"); }, {"z", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceLines lines{"a", "b", "c"};
    const auto reader = lines.share();
    c.change(lines);
    EXPECT_EQ(*reader, (Vector{"a", "b", "c"}));
    EXPECT_EQ(lines, c.after);
    // A second reader sees the record as it is now.
    EXPECT_EQ(*lines.share(), c.after);
  }
}

TEST(SourceLines, SharingAndEditingWithoutReadersCopyNothing) {
  Vector big(1000, "  ld a,(ix+5)  ; a line longer than the small-string room");
  const std::string* first = &big[0];
  SourceLines lines(std::move(big));
  auto reader = lines.share();
  EXPECT_EQ(&(*reader)[0], first);
  EXPECT_EQ(&lines.get()[0], first);
  // Once the reader lets go, an edit writes the record's own vector.
  const void* vector = reader.get();
  reader.reset();
  lines[0] = "  nop";
  EXPECT_EQ(lines.share().get(), vector);
  EXPECT_EQ(lines[0], "  nop");
  EXPECT_EQ(lines.size(), 1000u);
}

TEST(SourceLines, AnEmptyRecordReadsAndSharesAsNoLines) {
  SourceLines lines;
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(lines.begin(), lines.end());
  const auto reader = lines.share();
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->empty());
  lines.push_back("one");
  EXPECT_TRUE(reader->empty());
  EXPECT_EQ(lines, Vector{"one"});
  // A copy of a record shares until either is edited.
  SourceLines copy = lines;
  copy[0] = "two";
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(copy[0], "two");
}

}  // namespace
}  // namespace tarn
