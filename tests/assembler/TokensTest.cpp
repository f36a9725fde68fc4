/*
 * Checks that assembler keywords turn into tokens and back. The fixture fills a new table for each
 * of its tests, which then look words up under a mask of contexts, either by the text alone or
 * with a hash worked out beforehand. Other tests follow the table's linked list of entries from
 * its head and hold that list against the look-ups, so the two ways to an entry must agree. The
 * checksum stored in each entry is tested apart, against fixed values and zlib.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>

#include "assembler/Tokens.h"

namespace tarn {
namespace {

class TokensTest : public ::testing::Test {
 protected:
  void SetUp() override { table.InitTokens(); }
  TokenTable table;
};

TEST(TokenCRC, KnownValuesAndBucket) {
  // With no bytes to fold in, the result is the bare seed: the complement of length 0, all ones.
  // Being static assertions, these two also keep TokenCRC usable in constant expressions.
  static_assert(TokenCRC("") == 0xFFFFFFFFu);
  static_assert(TokenCRC("abc") == 0xC89D0064u);
  EXPECT_EQ(TokenCRC("") & 0xFF, 0xFFu);
  EXPECT_EQ(TokenCRC("abc") & 0xFF, 0x64u);
}

// zlib seeds with the complement of its argument and inverts at the end, so
// seeding it with the length and inverting its result gives our variant.
TEST(TokenCRC, MatchesZlibSeededWithLength) {
  // The explicit length 8 keeps the text that starts with a zero byte from ending there, and its
  // 0xFF and 0x80 would expose bytes folded in as signed values.
  const std::string texts[] = {"a",
                               "LD",
                               "ld",
                               "OUTPUT_TZX_BLOCK",
                               "AF'",
                               std::string("\x00\xFF\x80 high", 8),
                               std::string(1000, 'x')};
  for (const std::string& s : texts) {
    const auto* data = reinterpret_cast<const Bytef*>(s.data());
    const auto len = static_cast<uInt>(s.size());
    // For "LD" the seed passed is 2, which zlib turns into 0xFFFFFFFD before the first byte; the
    // outer complement undoes its final inversion.
    const uint32_t expected = ~static_cast<uint32_t>(crc32(len, data, len));
    EXPECT_EQ(TokenCRC(s), expected) << s;
  }
}

// A keyword matches in all capitals or all small letters, so "Ld" gives tNil. Several spellings
// may share one token, as XH, HX and IXH do, and a near miss such as "LD " with its trailing blank
// finds nothing.
TEST_F(TokensTest, CaseAndAliases) {
  struct Case {
    const char* word;
    uint8_t mask;
    TToken expected;
  };
  const Case cases[] = {
      {"ld", 1, tLD},
      {"LD", 1, tLD},
      {"Ld", 1, tNil},
      {"dJNZ", 255, tNil},
      {"XH", 1, tIXH},
      {"HX", 1, tIXH},
      {"IXH", 1, tIXH},
      {"hx", 1, tIXH},
      {"DEFINED", 2, tDEF},
      {"DEFF", 1, tDF},
      {"ENDL", 1, tLEND},
      {"edup", 1, tLEND},
      {"DUP", 1, tLOOP},
      {"ENDM", 1, tMEND},
      {"ENDMACRO", 1, tMEND},
      {"OUTPUT_MOTOROLA", 1, tOUTPUT_SREC},
      {"TARNEMULATE", 1, tEMULATE_SPECTRUM},
      {"TARNMEM", 1, tTARN_MEM},
      {"bitmap", 1, tokBITMAP},
      {"MALIGNEND", 1, tMALIGNED},
      {"sl1", 1, tSL1},
      {"DEFL", 1, tDEFL},
      {"", 255, tNil},
      {"AF'", 255, tNil},
      {"#define", 255, tNil},
      {"LDX", 255, tNil},
      {"L", 1, tL},
      {"LD ", 1, tNil},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.FindToken(c.word, c.mask), c.expected)
        << '"' << c.word << "\" mask " << int(c.mask);
  }
}

// An entry is found when its mask shares a bit with the one asked for: SIN answers in both
// contexts, RETURN only in functions, LD only in assembler text, and a mask of 0 matches nothing.
TEST_F(TokensTest, ContextMasks) {
  struct Case {
    const char* word;
    TToken token;
    bool assembler, function;
  };
  const Case cases[] = {
      {"RETURN", tRETURN, false, true},
      {"begin", tBEGIN, false, true},
      {"VAR", tVAR, false, true},
      {"SIN", tSIN, true, true},
      {"tarnpass", tTARNPASS, true, true},
      {"OUTPUT_NEX_DATA", tOUTPUT_NEX_DATA, true, true},
      {"LD", tLD, true, false},
      {"djnz", tDJNZ, true, false},
      {"VARIABLE", tVARIABLE, true, false},
      {"TARNSLEEP", tTARNSLEEP, true, false},
      {"ENDM", tMEND, true, false},
      {"SLL", tSLL, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.FindToken(c.word, kTokenMaskAssembler), c.assembler ? c.token : tNil) << c.word;
    EXPECT_EQ(table.FindToken(c.word, kTokenMaskFunction), c.function ? c.token : tNil) << c.word;
    EXPECT_EQ(table.FindToken(c.word, kTokenMaskAny), c.token) << c.word;
    EXPECT_EQ(table.FindToken(c.word, 0), tNil) << c.word;
  }
}

// Every spelling registered once, each entry consistent with its own fields,
// reachable from both lists, and every keyword token reached.
TEST_F(TokensTest, TableIsCompleteAndConsistent) {
  // Adding or removing a spelling changes this count, which is repeated below and in the test of
  // FreeTokens.
  ASSERT_EQ(table.EntryCount(), 720u);

  std::set<std::string> spellings;
  bool reached[kTokenCount] = {};
  size_t listed = 0;
  for (int32_t i = table.AllTokensHead(); i != kNoTokenEntry; i = table.Entry(i).AllTokensNext) {
    const TTokenEntry& e = table.Entry(i);
    ++listed;
    spellings.emplace(e.Name);
    EXPECT_EQ(e.Len, static_cast<int32_t>(e.Name.size())) << e.Name;
    EXPECT_EQ(e.CRC, TokenCRC(e.Name)) << e.Name;
    // These bounds must stop the test on failure, since the value indexes reached just below.
    ASSERT_GE(e.Value, 0);
    ASSERT_LT(e.Value, kTokenCount);
    reached[e.Value] = true;
    EXPECT_EQ(table.FindToken(e.Name, e.TokenMask), e.Value) << e.Name;
  }
  EXPECT_EQ(listed, 720u);
  // A spelling entered twice would still be counted in listed but only once in the set.
  EXPECT_EQ(spellings.size(), 720u);

  for (int t = 0; t < kTokenCount; ++t) {
    // These three tokens have no entry in the table, so no look-up returns the first two, and tNil
    // only means not found.
    const bool keywordless = t == tAFPRIME || t == tHASHDEFINE || t == tNil;
    EXPECT_EQ(reached[t], !keywordless) << t << ' ' << TokenName(static_cast<TToken>(t));
  }
}

TEST_F(TokensTest, TokenNameSpellsItsKeyword) {
  for (int t = 0; t < kTokenCount; ++t) {
    const auto token = static_cast<TToken>(t);
    if (token == tAFPRIME || token == tHASHDEFINE || token == tNil) continue;
    // Where a token has several spellings, TokenName may give any one that leads back to it; the
    // fixed cases below pin the choice for some.
    EXPECT_EQ(table.FindToken(TokenName(token), kTokenMaskAny), token) << t;
  }
  EXPECT_STREQ(TokenName(tAFPRIME), "AF'");
  EXPECT_STREQ(TokenName(tHASHDEFINE), "#define");
  EXPECT_STREQ(TokenName(tNil), "");
  EXPECT_STREQ(TokenName(tIXH), "IXH");
  EXPECT_STREQ(TokenName(tDEF), "DEF");
  EXPECT_STREQ(TokenName(tTARN_MEM), "TARNMEM");
  EXPECT_STREQ(TokenName(tokBITMAP), "BITMAP");
  // One past the last token must give an empty text rather than read beyond the names.
  EXPECT_STREQ(TokenName(static_cast<TToken>(kTokenCount)), "");
}

// The look-up index is not the CRC buckets' own; whatever it is, a word must
// find the newest entry of its spelling under the mask, as a walk of the
// entries would, for short and long spellings and for near misses.
TEST_F(TokensTest, LookUpAgreesWithAWalkOfTheEntries) {
  // The plain reference: the first match in list order wins, which is the newest entry only while
  // the list runs from newest to oldest. An entry whose mask does not fit is passed over, not
  // taken as the end of the search.
  auto walk = [&](const std::string& word, uint8_t mask) {
    for (int32_t i = table.AllTokensHead(); i != kNoTokenEntry; i = table.Entry(i).AllTokensNext) {
      const TTokenEntry& e = table.Entry(i);
      if (e.Name == word && (e.TokenMask & mask) != 0) return static_cast<TToken>(e.Value);
    }
    return tNil;
  };
  std::set<std::string> words{
      "", "x", "blk123", "fwd7", "COUNT", "Ld", "lD", "tarnpageX", "abcdefghijklmnopqrstuvwxyz"};
  // Each spelling also brings near misses: "LD" adds "LD1", "L" and "Lq". Some are keywords
  // themselves, as "L" is, so the walk decides what is expected.
  for (int32_t i = table.AllTokensHead(); i != kNoTokenEntry; i = table.Entry(i).AllTokensNext) {
    const std::string name(table.Entry(i).Name);
    words.insert(name);
    words.insert(name + "1");
    words.insert(name.substr(0, name.size() - 1));
    std::string changed = name;
    changed.back() = changed.back() == 'q' ? 'r' : 'q';
    words.insert(changed);
  }
  for (const std::string& w : words) {
    // The lexer folds the hash while it scans the word.
    uint32_t hash = 0;
    // The fold starts at 0 and takes the characters in order; a hash made otherwise would not
    // match the one the table's index is built on.
    for (char ch : w) hash = TokenTable::KeywordHashStep(hash, ch);
    for (uint8_t mask : {kTokenMaskAssembler, kTokenMaskFunction, uint8_t{3}, kTokenMaskAny}) {
      ASSERT_EQ(table.FindToken(w, mask), walk(w, mask)) << w << " mask " << int{mask};
      ASSERT_EQ(table.FindToken(w, hash, mask), walk(w, mask)) << w << " mask " << int{mask};
    }
  }
}

TEST_F(TokensTest, FreeTokensEmptiesUntilInitAgain) {
  table.FreeTokens();
  EXPECT_EQ(table.EntryCount(), 0u);
  EXPECT_EQ(table.AllTokensHead(), kNoTokenEntry);
  // Look-ups in an emptied table must still answer tNil, the empty word included.
  for (const char* w : {"LD", "ld", "SIN", "RETURN", ""}) {
    EXPECT_EQ(table.FindToken(w, kTokenMaskAny), tNil) << w;
  }
  table.InitTokens();
  // The second call runs on a table already filled, so entries merely appended would give 1440.
  table.InitTokens();  // rebuilding must not duplicate entries
  EXPECT_EQ(table.EntryCount(), 720u);
  EXPECT_EQ(table.FindToken("LD", 1), tLD);
}

}  // namespace
}  // namespace tarn
