/*
 * Checks SymTab, a table of names chained per hash bucket, through its public members. The
 * constructor arguments act as the longest name, the number of buckets and a set of option bits.
 * Tests about order use a single bucket, so chain 0 shows the whole table. Add gives the entry or
 * null, and Find has to agree with what Add stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/SymTab.h"

namespace tarn {
namespace {

std::vector<std::string> chain(const SymTab& t, int bucket) {
  std::vector<std::string> names;
  for (pSymbol e = t.Hash[bucket]; e; e = e->Next) names.push_back(e->Name);
  return names;
}

TEST(SymTab, NoCaseAppendKeepsDuplicatesInOrder) {
  SymTab t(32, 1, 5);
  pSymbol first = t.Add("PageUp");
  pSymbol second = t.Add("pageup");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(chain(t, 0), (std::vector<std::string>{"PageUp", "pageup"}));
  EXPECT_EQ(t.Find("PAGEUP"), first);
  EXPECT_EQ(first->Owner, &t);
  EXPECT_EQ(t.Count, 0);
}

// The last constructor argument decides what Add does with a name it already holds: 16 returns the
// old entry, 32 returns null, 0 stores a second entry.
TEST(SymTab, DuplicateRules) {
  SymTab old(32, 7, 16);
  pSymbol a = old.Add("name");
  EXPECT_EQ(old.Add("name"), a);
  EXPECT_EQ(chain(old, static_cast<int>(old.HashOf("name"))).size(), 1u);
  EXPECT_EQ(old.Find("NAME"), nullptr);  // case counts without bit 0

  SymTab refuse(32, 7, 32);
  EXPECT_NE(refuse.Add("name"), nullptr);
  EXPECT_EQ(refuse.Add("name"), nullptr);

  SymTab head(32, 1, 0);
  head.Add("x");
  head.Add("x");
  EXPECT_EQ(chain(head, 0), (std::vector<std::string>{"x", "x"}));
}

TEST(SymTab, SortedChains) {
  SymTab t(32, 1, 8);
  t.Add("b");
  t.Add("a");
  t.Add("c");
  t.Add("ab");
  EXPECT_EQ(chain(t, 0), (std::vector<std::string>{"a", "ab", "b", "c"}));
  // With bit 2 an equal name goes behind the one already there.
  SymTab eq(32, 1, 8 | 4 | 1);
  pSymbol first = eq.Add("K");
  pSymbol second = eq.Add("k");
  EXPECT_EQ(first->Next, second);
}

TEST(SymTab, LongNamesAreRefusedOrCut) {
  SymTab refuse(4, 3, 0);
  EXPECT_EQ(refuse.Add("ABCDE"), nullptr);
  EXPECT_EQ(refuse.Find("ABCDE"), nullptr);
  SymTab cut(4, 3, 2);
  pSymbol e = cut.Add("ABCDE");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Name, "ABCD");
  // Find cuts its argument as Add does, so ABCDEF is looked up as ABCD.
  EXPECT_EQ(cut.Find("ABCDEF"), e);
}

TEST(SymTab, KillRemovesNothing) {
  SymTab t(32, 1, 5);
  pSymbol e = t.Add("Home");
  EXPECT_FALSE(t.Kill("Home"));
  EXPECT_EQ(t.Find("home"), e);
}

TEST(SymTab, HashWrapsAndCompares) {
  SymTab t(64, 13, 1);
  const std::string name(40, 'z');
  // 2h + c over 40 characters wraps; the bucket comes from the unsigned sum.
  uint32_t h = 0;
  // Each 'z' adds 122 - 32 = 90, so the wrapped sum is 2^32 - 90 = 4294967206, which falls into
  // bucket 10 of 13.
  for (char c : name) h = 2 * h + static_cast<uint8_t>(c - 32);
  EXPECT_EQ(t.HashOf(name), h % 13);
  pSymbol e = t.Add(name);
  EXPECT_EQ(t.Find(std::string(40, 'Z')), e);
  EXPECT_EQ(SymTab::CompareNamesNoCase("abc", "ABC"), 0);
  EXPECT_LT(SymTab::CompareNames("ab", "abc"), 0);
  EXPECT_EQ(SymTab::CompareNames("abd", "abc"), 1);
  // Unfolded, 'a' - 'B' would be 31; the expected -1 needs both sides in one case.
  EXPECT_EQ(SymTab::CompareNamesNoCase("a", "B"), 'A' - 'B');
}

}  // namespace
}  // namespace tarn
