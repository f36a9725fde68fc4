/*
 * Exercises the document without a view: creating and deleting lines, undo history, comment state
 * carried from line to line, observer events and the string helpers beneath them. TestDocument
 * supplies a fixed clock and wraps each edit in a pair of start and end calls, so that one command
 * makes one undo step. Most tests load a few lines, apply edits and compare the whole text or the
 * history afterwards. Line numbers and columns count from 1, and a line number out of range yields
 * 0, an empty text or null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"

namespace tarn {
namespace {

TEST(Document, NewDocumentHasOneEmptyLine) {
  TestDocument d;
  EXPECT_EQ(d.FnLines(), 1);
  EXPECT_EQ(d.GetLineText(1), "");
  EXPECT_TRUE(d.UndoEnabled);
  EXPECT_FALSE(d.CanUndo());
}

TEST(Document, CreatingLines) {
  TestDocument d;
  d.load({"a", "b"});
  EXPECT_EQ(d.CreateNewLineBefore(3), 3);  // appends
  // The document has three lines by now, so 4 would be the last number accepted, as an append.
  // Anything beyond returns 0 and adds nothing.
  EXPECT_EQ(d.CreateNewLineBefore(5), 0);
  EXPECT_EQ(d.CreateNewLineAfter(0), 0);
  EXPECT_EQ(d.CreateNewLineAfter(1), 2);
  EXPECT_EQ(d.lines(), (std::vector<std::string>{"a", "", "b", ""}));

  d.FSession = 7;
  d.SetAuthor("somebody-long");
  const int n = d.CreateNewLineBefore(1);
  const TLine& l = d.LineRec(n);
  EXPECT_EQ(l.Stamp, static_cast<int32_t>(kTestTime));
  EXPECT_EQ(l.Session, 7);
  // Author names are cut to nine characters.
  EXPECT_EQ(l.Author, "somebody-");
  EXPECT_TRUE(l.Flags & kLineExpanded);
  EXPECT_EQ(l.GeneratedStartLine, 1);
  EXPECT_EQ(l.GeneratedEndLine, 1);
  EXPECT_FALSE(l.Changed);
}

TEST(Document, FirstLineOfAnEmptyDocumentClearsTheHistory) {
  TestDocument d;
  d.typeChar(1, 1, 'x');
  ASSERT_TRUE(d.CanUndo());
  d.FreeAllLines();
  EXPECT_EQ(d.CreateNewLineBefore(9), 1);
  EXPECT_FALSE(d.CanUndo());
  d.undo();
  EXPECT_EQ(d.FnLines(), 1);
}

// A document that has a line keeps at least one: deleting the last one clears its text instead,
// and that counts as one undo step.
TEST(Document, DeletingTheOnlyLineEmptiesIt) {
  TestDocument d;
  d.load({"text"});
  d.command([&] { d.DelLine(1); });
  EXPECT_EQ(d.lines(), (std::vector<std::string>{""}));
  EXPECT_EQ(d.UndoStepCount(), 1);
  d.command([&] { d.DelLine(1); });
  EXPECT_EQ(d.UndoStepCount(), 1);  // nothing to record on an empty only line
  d.undo();
  EXPECT_EQ(d.lines(), (std::vector<std::string>{"text"}));
}

TEST(Document, LargeDocumentKeepsEveryLineIntactAcrossInsertAndDelete) {
  TestDocument d;
  std::vector<std::string> text;
  for (int i = 1; i <= 5000; ++i) text.push_back("line " + std::to_string(i));
  d.load(text);
  // Only the addresses matter: each line gets a different pointer, which shows whether the user
  // pointer moves along with its line.
  static int users[5000];
  for (int n = 1; n <= 5000; ++n) {
    d.LineRec(n).Mark = static_cast<uint8_t>(n % 16);
    d.LineRec(n).UserMsg = "u" + std::to_string(n);
    d.SetLineUser(n, &users[n - 1]);
  }
  // The same moves on a list of original line numbers (0: a new line).
  std::vector<int> expected;
  for (int i = 1; i <= 5000; ++i) expected.push_back(i);
  d.CreateNewLineBefore(2500);
  // Line n sits at index n - 1, so a new line before 2500 goes in at 2499. A new line after 4990
  // goes in at index 4990 for the same reason.
  expected.insert(expected.begin() + 2499, 0);
  d.DelLine(10);
  expected.erase(expected.begin() + 9);
  d.CreateNewLineAfter(4990);
  expected.insert(expected.begin() + 4990, 0);
  d.DelLine(1);
  expected.erase(expected.begin());
  ASSERT_EQ(d.FnLines(), static_cast<int>(expected.size()));
  for (int n = 1; n <= d.FnLines(); ++n) {
    const int i = expected[n - 1];
    const TLine& l = d.LineRec(n);
    if (i == 0) {
      EXPECT_EQ(l.Text, "");
      EXPECT_EQ(l.User, nullptr);
      continue;
    }
    ASSERT_EQ(l.Text, "line " + std::to_string(i)) << n;
    EXPECT_EQ(l.Mark, i % 16);
    EXPECT_EQ(l.UserMsg, "u" + std::to_string(i));
    EXPECT_EQ(l.User, &users[i - 1]);
  }
}

TEST(Document, SetLineTextTrimsStampsAndMarksTheDocument) {
  TestDocument d;
  d.FDocChanged = d.EditChangedF = false;
  d.SetLineText(1, "ld a,1  \t ");
  EXPECT_EQ(d.GetLineText(1), "ld a,1");
  EXPECT_TRUE(d.LineRec(1).Changed);
  EXPECT_TRUE(d.FDocChanged);
  EXPECT_TRUE(d.EditChangedF);
  // Writing to a line that does not exist is ignored and does not extend the document.
  d.SetLineText(7, "nowhere");
  EXPECT_EQ(d.GetLineText(7), "");
  EXPECT_EQ(d.GetLineData(7), nullptr);
}

// The incoming state of the lines behind a change is brought up to date
// only as far as it changes.
TEST(Document, StatesPropagateOnlyAsFarAsTheyChange) {
  TestDocument d;
  // Stands in for a language's symbol table: it recognises only the marks that open and close a
  // block comment. SPosn counts from 1, hence the - 1.
  d.Tokenizer.OnSymbolSearch = [](std::string_view S, int SPosn, int, int, int& Size,
                                  uint32_t& Code) {
    const std::string_view two = S.substr(SPosn - 1, 2);
    if (two == "/*") Size = 2, Code = 0x240000;
    if (two == "*/") Size = 2, Code = 0x340000;
  };
  std::vector<std::string> text(200, "nop");
  text[9] = "end */";
  d.load(text);
  EXPECT_EQ(d.LineRec(10).ComLo, 0);
  d.SetLineText(5, "/* open");
  EXPECT_EQ(d.UpdateStatesFrom(5), 11);
  for (int n = 6; n <= 10; ++n) EXPECT_EQ(d.LineRec(n).ComLi, 1) << n;
  EXPECT_EQ(d.LineRec(10).ComLo, 0);
  EXPECT_EQ(d.LineRec(11).ComLi, 0);
  d.SetLineText(5, "nop");
  EXPECT_EQ(d.UpdateStatesFrom(5), 11);
  EXPECT_EQ(d.LineRec(8).ComLi, 0);
}

TEST(Document, ObserversHearOfChanges) {
  struct Log : DocumentObserver {
    std::vector<std::string> events;
    void linesInserted(int l, int c) override {
      events.push_back("+" + std::to_string(l) + "x" + std::to_string(c));
    }
    void linesDeleted(int l, int c) override {
      events.push_back("-" + std::to_string(l) + "x" + std::to_string(c));
    }
    void lineChanged(int l) override { events.push_back("=" + std::to_string(l)); }
    void viewRestored() override { events.push_back("view"); }
  } log;
  TestDocument d;
  d.addObserver(&log);
  d.command([&] {
    d.CreateNewLineAfter(1);
    d.SetLineText(2, "x");
  });
  d.command([&] { d.DelLine(1); });
  // Undoing the deletion reports the line inserted and its text changed, and the view comes last,
  // when the lines it refers to exist again.
  d.undo();
  d.removeObserver(&log);
  d.typeChar(1, 1, 'y');
  EXPECT_EQ(log.events, (std::vector<std::string>{"+2x1", "=2", "-1x1", "+1x1", "=1", "view"}));
}

TEST(EditorStrings, Routines) {
  std::string line;
  int pos = 1;
  bool eol = false;
  ReadTextLine("AB\r\nC", line, pos, eol);
  EXPECT_EQ(line, "AB");
  EXPECT_EQ(pos, 5);
  EXPECT_TRUE(eol);
  ReadTextLine("AB\r\nC", line, pos, eol);
  EXPECT_EQ(line, "C");
  // At the end of the text pos is one past the last character. eol stays false because "C" had no
  // line end, which lets a caller tell it from a finished line.
  EXPECT_EQ(pos, 6);
  EXPECT_FALSE(eol);
  ReadTextLine("AB\r\nC", line, pos, eol);
  EXPECT_EQ(line, "");
  EXPECT_FALSE(eol);
  pos = 1;
  ReadTextLine("\n\rX", line, pos, eol);
  EXPECT_EQ(pos, 2);  // LF then CR are two line ends

  std::vector<std::string> words;
  // The limit is the highest index, not the count: 5 gives six entries, and the unused ones are
  // empty.
  SplitWords("  SHIFT\tALT  x ", words, 5);
  EXPECT_EQ(words, (std::vector<std::string>{"SHIFT", "ALT", "x", "", "", ""}));
  SplitWords("a b c d", words, 1);
  EXPECT_EQ(words[0], "a");
  EXPECT_EQ(words[1], "b");

  std::string t = "ab";
  // Column 5 lies beyond "ab", so two blanks fill the gap first. The later calls overwrite in
  // place, and "123" at column 6 runs past the end and lengthens the text.
  PutTextAt("xy", t, 5, true);
  EXPECT_EQ(t, "ab  xy ");
  PutTextAt("Q", t, 2, false);
  EXPECT_EQ(t, "aQ  xy ");
  PutTextAt("123", t, 6, false);
  EXPECT_EQ(t, "aQ  x123");

  int x1 = 5, y1 = 3, x2 = 2, y2 = 3;
  OrderSelection(stStandard, x1, y1, x2, y2);
  EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{2, 3, 5, 3}));
  x1 = 5, y1 = 1, x2 = 2, y2 = 3;
  // A column selection orders its columns apart from its rows: 5 and 2 swap while the rows 1 and 3
  // stay.
  OrderSelection(stColumn, x1, y1, x2, y2);
  EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{2, 1, 5, 3}));

  EXPECT_EQ(DupChar('-', 3), "---");
  EXPECT_EQ(DupChar('-', -1), "");
  EXPECT_EQ(DosDateTime(1979, 12, 31, 0, 0, 0), 0u);
  // The last moment the format can hold. The year counts from 1980, giving 127 in seven bits, and
  // seconds are halved, so 58 is stored as 29. Earlier years can't be expressed and give 0.
  EXPECT_EQ(DosDateTime(2107, 12, 31, 23, 59, 58), 0xFF9FBF7Du);
  EXPECT_EQ(DosDateTime(1980, 1, 1, 0, 0, 0), 0x00210000u);
}

}  // namespace
}  // namespace tarn
