/*
 * Tests a trie that maps strings to 32-bit values by their hash: splitting of full slots, bounded
 * depth, replacement, deletion and traversal. A subclass takes its hash from a function the test
 * can swap, so collisions are certain and not left to chance. The depth tells whether a slot still
 * holds a plain chain or has split.
 */
#include "ide/HashTrie.h"

#include <gtest/gtest.h>

#include <set>

namespace tarn {
namespace {

// A trie whose hash the test chooses, to force collisions.
class ForcedHashTrie : public THashTrie {
 public:
  // By default all keys collide, while the exact comparison below still keeps them apart.
  uint32_t (*hash)(const std::string&) = [](const std::string&) { return 0x12345678u; };
  uint32_t HashKey(const std::string& Value) const override { return hash(Value); }
  bool CompareKeys(const std::string& a, const std::string& b) const override { return a == b; }
};

TEST(HashTrie, StringHashOfTheEmptyStringIsAllOnes) {
  EXPECT_EQ(StringHash(""), 0xFFFFFFFFu);
  EXPECT_NE(StringHash("LD"), StringHash("ld"));
}

TEST(HashTrie, NinthKeyWithTheSameLowByteSplitsTheSlot) {
  ForcedHashTrie trie;
  // Same low byte, different higher bytes: the split spreads them out.
  trie.hash = [](const std::string& v) { return 0x42u | (static_cast<uint32_t>(v[0]) << 8); };
  for (char c = 'a'; c < 'a' + 8; ++c) trie.Add(std::string(1, c), static_cast<uint32_t>(c));
  EXPECT_EQ(trie.depth(), 0);
  // Eight keys fit in one slot at depth 0; the ninth forces a second level. The keys differ in the
  // hash's second byte, such as 0x6142 for "a" and 0x7A42 for "z".
  trie.Add("z", 99);
  EXPECT_EQ(trie.depth(), 1);
  uint32_t data = 0;
  for (char c = 'a'; c < 'a' + 8; ++c) {
    ASSERT_TRUE(trie.Find(std::string(1, c), data)) << c;
    EXPECT_EQ(data, static_cast<uint32_t>(c));
  }
  ASSERT_TRUE(trie.Find("z", data));
  EXPECT_EQ(data, 99u);
  EXPECT_EQ(trie.count(), 9u);
}

TEST(HashTrie, FullHashCollisionsStayBoundedAndFindable) {
  ForcedHashTrie trie;  // every key has the same 32-bit hash
  for (int i = 0; i < 500; ++i) trie.Add("k" + std::to_string(i), static_cast<uint32_t>(i));
  // Splitting cannot separate equal hashes, so it has to stop at the level limit and let the chain
  // there grow past eight keys.
  EXPECT_LE(trie.depth(), TTreeItem::kMaxLevel);
  EXPECT_EQ(trie.count(), 500u);
  uint32_t data = 0;
  for (int i = 0; i < 500; i += 37) {
    ASSERT_TRUE(trie.Find("k" + std::to_string(i), data));
    EXPECT_EQ(data, static_cast<uint32_t>(i));
  }
  EXPECT_FALSE(trie.Find("nope", data));
  // Deleting them all frees the children again.
  for (int i = 0; i < 500; ++i) trie.Delete("k" + std::to_string(i));
  EXPECT_EQ(trie.count(), 0u);
  EXPECT_EQ(trie.depth(), 0);
  trie.Delete("k1");  // missing: nothing happens
}

TEST(HashTrie, ReplacingDataKeepsTheCount) {
  TStringHashTrie trie;
  uint32_t data = 0;
  EXPECT_FALSE(trie.Find("x", data));  // empty trie
  trie.Add("LD", 1);
  trie.Add("ld", 2);  // not case-sensitive: the same key
  EXPECT_EQ(trie.count(), 1u);
  ASSERT_TRUE(trie.Find("Ld", data));
  EXPECT_EQ(data, 2u);
  TStringHashTrie exact;
  exact.CaseSensitive = true;
  // With exact case these are two keys, and "Ld" matches neither.
  exact.Add("LD", 1);
  exact.Add("ld", 2);
  EXPECT_EQ(exact.count(), 2u);
  EXPECT_FALSE(exact.Find("Ld", data));
}

TEST(HashTrie, TraverseVisitsNewestFirstWithinAChainAndStopsWhenDone) {
  ForcedHashTrie trie;
  trie.Add("first", 1);
  trie.Add("second", 2);
  trie.Add("third", 3);
  std::vector<std::string> seen;
  trie.Traverse([&](const std::string& v, uint32_t, bool&) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<std::string>{"third", "second", "first"}));
  // Done is tested only after the whole chain.
  int calls = 0;
  // The flag is set at the first key, yet all three are visited because they share one chain; the
  // true result reports the early stop.
  EXPECT_TRUE(trie.Traverse([&](const std::string&, uint32_t, bool& done) {
    ++calls;
    done = true;
  }));
  EXPECT_EQ(calls, 3);
  trie.Clear();
  EXPECT_EQ(trie.count(), 0u);
}

}  // namespace
}  // namespace tarn
