/*
 * Checks how the editor sorts words and operator symbols into token codes, and how its default key
 * map file is written, kept and deleted. The word tests share one set of tables, filled once for
 * the suite, because they only look things up. The file tests each get their own folder and a new
 * window, whose mDebugMemo shows whether a failure was reported. The last test changes the process
 * environment and puts XDG_DATA_HOME back when it is done.
 */
#include "ide/WordLists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/DefaultFiles.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A size of 0 means that nothing was recognised. The code alone cannot tell, because "<<" has size
// 2 and code 0.
struct Classified {
  int size;
  uint32_t code;
};

class WordListsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tables_ = new EditorWordTables;
    tables_->fillTries();
  }
  static void TearDownTestSuite() { delete tables_; }
  static Classified word(const std::string& w, int tokenSet) {
    int size = 0;
    uint32_t code = 0;
    // Positions count from 1, so after two spaces the word starts at 3. The " x" behind it checks
    // that the given length, not the end of the text, bounds the word.
    tables_->ClassifyIdentifierToken("  " + w + " x", 3, static_cast<int>(w.size()), tokenSet, size,
                                     code);
    return {size, code};
  }
  static Classified op(const std::string& line) {
    int size = 0;
    uint32_t code = 0;
    EditorWordTables::ClassifyOperatorToken(line, 1, static_cast<int>(line.size()), 0, size, code);
    return {size, code};
  }
  static EditorWordTables* tables_;
};
EditorWordTables* WordListsTest::tables_ = nullptr;

// The token set picks the list: FUNCTION is known in set 1 but not in 0 or 2, and LD in 0 but not
// in 1. Words match in all capitals or all small letters, so "Ld" fails.
TEST_F(WordListsTest, WordsByCaseAndTokenSet) {
  const struct {
    const char* word;
    int tokenSet;
    bool keyword;
  } cases[] = {
      {"ld", 0, true},        {"LD", 0, true},         {"Ld", 0, false},
      {"FUNCTION", 0, false}, {"FUNCTION", 1, true},   {"function", 1, true},
      {"FUNCTION", 2, false}, {"LD", 1, false},        {"AF", 0, true},
      {"AF'", 0, true},  // the list's own entry; the tokenizer never passes an apostrophe
      {"SL1", 0, true},       {"SLL", 0, true},        {"SLI", 0, true},
      {"ZXNEXTMAP", 0, true}, {"zxattraddr", 1, true}, {"label1", 0, false},
  };
  for (const auto& c : cases) {
    const Classified r = word(c.word, c.tokenSet);
    EXPECT_EQ(r.size, c.keyword ? static_cast<int>(std::string(c.word).size()) : 0)
        << c.word << " in set " << c.tokenSet;
    EXPECT_EQ(r.code, c.keyword ? kKeywordCode : 0u) << c.word;
  }
}

// Two-character symbols are tried before single ones, so "<<" is not read as "<". "=<" is no pair
// and gives just "=", with size 1. Text after the symbol, as in "//x", is not counted.
TEST_F(WordListsTest, OperatorSymbols) {
  const struct {
    const char* text;
    int size;
    uint32_t code;
  } cases[] = {
      {"<<", 2, 0},        {">>", 2, 1},        {"<>", 2, 3},         {">=", 2, 6},
      {"<=", 2, 7},        {"=<", 1, 2},        {"//x", 2, 0x140000}, {";x", 1, 0x140000},
      {"/*", 2, 0x240001}, {"*/", 2, 0x340002}, {"{{", 2, 0x440003},  {"}}", 2, 0x540004},
      {"[[", 2, 0x840001}, {"]]", 2, 0x940002}, {"<", 1, 5},          {">", 1, 4},
      {"+", 0, 0},         {"/", 0, 0},         {"", 0, 0},
  };
  for (const auto& c : cases) {
    const Classified r = op(c.text);
    EXPECT_EQ(r.size, c.size) << '"' << c.text << '"';
    EXPECT_EQ(r.code, c.code) << '"' << c.text << '"';
  }
  // Only the characters available count: "<" at the end of the text.
  int size = 0;
  uint32_t code = 0;
  // The second "<" is in the string but outside the one character allowed, so the result is a
  // single "<".
  EditorWordTables::ClassifyOperatorToken("a<<", 2, 1, 0, size, code);
  EXPECT_EQ(size, 1);
}

TEST_F(WordListsTest, ListsHoldTheirWords) {
  EXPECT_EQ(EditorKeywords().size(), 353u);
  EXPECT_EQ(EditorFunctionWords().size(), 71u);
  // Two entries for each keyword, 706 in all, fit the rule that small and capital forms are both
  // found.
  EXPECT_EQ(tables_->IdentHashTrieZ80.count(), 2 * 353u);
}

class DefaultFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarn_data_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
  RecordingWindow window_;
};

TEST_F(DefaultFilesTest, FirstStartWritesTheKeyMapAndLaterStartsKeepItsEdits) {
  const std::string folder = dir_ + "/tarn";
  EditorWordTables tables;
  // The folder does not exist yet, so this one call has to create it, write the key map and fill
  // the tables.
  ASSERT_TRUE(tables.LoadEditorDefinitionTables(folder, &window_));
  uint32_t data = 0;
  EXPECT_TRUE(tables.IdentHashTrieZ80.Find("ld", data));
  std::ifstream in(folder + "/keymap.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::size_t lines = 0;
  // Going on from p + 2 steps over the pair just found, so each line end is counted once.
  for (std::size_t p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 183u);
  EXPECT_NE(s.find("0\t0\t0\tINS\t\tToolEvent46\r\n1\t0\t1\tINS\t\tToolEvent47\r\n"),
            std::string::npos);
  EXPECT_EQ(s.find("InsertFlip"), std::string::npos);

  // This stands for a user's edit: the next call has to succeed and still leave the existing file
  // alone.
  std::ofstream(folder + "/keymap.dat") << "edited";
  ASSERT_TRUE(WriteDefaultEditorFiles(folder, &window_));
  std::stringstream again;
  again << std::ifstream(folder + "/keymap.dat").rdbuf();
  EXPECT_EQ(again.str(), "edited");

  EXPECT_TRUE(DeleteEditorDefFiles(folder));
  EXPECT_FALSE(fs::exists(folder + "/keymap.dat"));
  EXPECT_TRUE(DeleteEditorDefFiles(folder));  // nothing to delete
  EXPECT_TRUE(window_.model().mDebugMemo.empty());
}

TEST_F(DefaultFilesTest, AnUnwritableFolderIsReportedNotSilent) {
  // A plain file in the place of a folder makes the path impossible to create, even for a user
  // whom permissions would not stop.
  std::ofstream(dir_ + "/blocked") << "x";
  EXPECT_FALSE(WriteDefaultEditorFiles(dir_ + "/blocked/tarn", &window_));
  ASSERT_EQ(window_.model().mDebugMemo.count(), 1u);
  EXPECT_EQ(window_.model().mDebugMemo.line(0),
            "Cannot write the default editor file " + dir_ + "/blocked/tarn/keymap.dat.");
}

TEST(ProgramDataFolder, FollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards old only tells
  // whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/x/y", 1);
  EXPECT_EQ(ProgramDataFolder(), "/x/y/tarn");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ProgramDataFolder(), std::string(std::getenv("HOME")) + "/.local/share/tarn");
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace tarn
