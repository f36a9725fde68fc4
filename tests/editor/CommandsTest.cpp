// Editing commands and the clipboard.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ViewTestSupport.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

// One row of the editing table: the text and cursor before, the mode, the action, then the text
// and cursor expected. Columns and lines count from 1, and a column may lie beyond the end of its
// line.
struct EditCase {
  const char* name;
  Lines before;
  int col, line;
  bool insert;
  std::function<void(ViewFixture&)> act;
  Lines after;
  int wantCol, wantLine;
};

TEST(Commands, EditingTable) {
  // Turns a command into an action that goes through run. The inner lambda copies C, as the
  // parameter is gone by the time the action is called.
  const auto cmd = [](void (EditorView::*C)()) { return [C](ViewFixture& f) { f.run(C); }; };
  // Tab stops are eight columns apart, at 1, 9 and so on: a tab at column 3 of "abcd" inserts six
  // blanks to bring c to 9. Typing or joining beyond the end first fills the gap with blanks.
  // Enter in overwrite mode doesn't split; it opens an empty line below, or on the last line only
  // goes to column 1. In the last row ^m breaks the line and ^2l goes two to the left, so X lands
  // before cd.
  const EditCase cases[] = {
      {"overwrite pads",
       {"abc"},
       10,
       1,
       false,
       [](ViewFixture& f) { f.type("X"); },
       {"abc      X"},
       11,
       1},
      {"insert pads", {"abc"}, 6, 1, true, [](ViewFixture& f) { f.type("X"); }, {"abc  X"}, 7, 1},
      {"overwrite replaces",
       {"abc"},
       2,
       1,
       false,
       [](ViewFixture& f) { f.type("X"); },
       {"aXc"},
       3,
       1},
      {"backspace joins",
       {"1", "2", "3", "four", "five"},
       1,
       5,
       true,
       cmd(&EditorView::Backspace),
       {"1", "2", "3", "fourfive"},
       5,
       4},
      {"backspace beyond the text", {"ab"}, 6, 1, true, cmd(&EditorView::Backspace), {"ab"}, 5, 1},
      {"delete joins with blanks",
       {"abcd", "next"},
       8,
       1,
       true,
       cmd(&EditorView::DeleteChar),
       {"abcd   next"},
       8,
       1},
      {"delete a character", {"abcd"}, 2, 1, true, cmd(&EditorView::DeleteCmd), {"acd"}, 2, 1},
      {"tab overwrite", {"ab"}, 3, 1, false, cmd(&EditorView::TabForward), {"ab"}, 9, 1},
      {"tab insert", {"abcd"}, 3, 1, true, cmd(&EditorView::TabForward), {"ab      cd"}, 9, 1},
      {"tab skips blanks",
       {"a   b"},
       2,
       1,
       true,
       cmd(&EditorView::TabForward),
       {"a       b"},
       9,
       1},
      {"back tab", {"ab      cd"}, 3, 1, true, cmd(&EditorView::TabBackward), {"abcd"}, 3, 1},
      {"split", {"abcdef"}, 3, 1, true, cmd(&EditorView::SplitLine), {"ab", "cdef"}, 3, 1},
      {"combine",
       {"ab", "cd", "e"},
       1,
       1,
       true,
       cmd(&EditorView::CombineLine),
       {"abcd", "e"},
       1,
       1},
      {"delete line", {"ab", "cd"}, 2, 1, true, cmd(&EditorView::DeleteLine), {"cd"}, 1, 1},
      {"delete only line", {"ab"}, 2, 1, true, cmd(&EditorView::DeleteLine), {""}, 1, 1},
      {"dup line", {"ab", "cd"}, 2, 1, true, cmd(&EditorView::DupLine), {"ab", "ab", "cd"}, 2, 1},
      {"enter splits", {"abcd"}, 3, 1, true, cmd(&EditorView::Carret), {"ab", "cd"}, 1, 2},
      {"enter overwrite",
       {"abcd", "x"},
       3,
       1,
       false,
       cmd(&EditorView::Carret),
       {"abcd", "", "x"},
       1,
       2},
      {"enter overwrite last line",
       {"abcd"},
       3,
       1,
       false,
       cmd(&EditorView::Carret),
       {"abcd"},
       1,
       1},
      {"text with commands",
       {""},
       1,
       1,
       true,
       [](ViewFixture& f) { f.v.InsertText("ab^mcd^2lX^qY"); },
       {"ab", "XYcd"},
       3,
       2},
  };
  for (const EditCase& c : cases) {
    ViewFixture f(c.before);
    f.at(c.col, c.line);
    // The rows marked insert rely on the view starting in insert mode.
    if (!c.insert) f.v.InsertOff();
    c.act(f);
    EXPECT_EQ(f.d.lines(), c.after) << c.name;
    EXPECT_EQ(f.col(), c.wantCol) << c.name;
    EXPECT_EQ(f.row(), c.wantLine) << c.name;
    ExpectConsistent(f);
  }
}

// Enter splits the line and leaves the cursor on "cd", which DupLine then doubles. Each Undo must
// take back one whole command, however many changes it made to the text.
TEST(Commands, EachCommandIsOneUndoStep) {
  ViewFixture f({"abcd", "x"});
  f.at(3, 1);
  f.run(&EditorView::Carret);
  f.run(&EditorView::DupLine);
  EXPECT_EQ(f.d.lines(), (Lines{"ab", "cd", "cd", "x"}));
  f.run(&EditorView::Undo);
  EXPECT_EQ(f.d.lines(), (Lines{"ab", "cd", "x"}));
  f.run(&EditorView::Undo);
  EXPECT_EQ(f.d.lines(), (Lines{"abcd", "x"}));
  ExpectConsistent(f);
  f.run(&EditorView::Redo);
  EXPECT_EQ(f.d.lines(), (Lines{"ab", "cd", "x"}));
}

TEST(Commands, ReadOnlyChangesNothing) {
  // The document and the view each have a read-only switch, and either one alone must block the
  // edits.
  for (int which = 0; which < 2; ++which) {
    ViewFixture f({"abc", "def"});
    if (which == 0)
      f.d.FReadOnly = true;
    else
      f.v.FEditOptions |= eoReadOnly;
    f.select(1, 1, 3, 1);
    f.type("x");
    f.run(&EditorView::Backspace);
    f.run(&EditorView::Carret);
    // Cutting still fills the clipboard with "ab", the text in columns 1 and 2, but must leave it
    // in the document.
    f.run(&EditorView::CutToClip);
    f.run(&EditorView::CommentToggle);
    EXPECT_FALSE(f.v.DeleteBlock());
    EXPECT_EQ(f.d.lines(), (Lines{"abc", "def"}));
    EXPECT_EQ(f.clip.GetText(), "ab");  // copying still works
  }
}

// One row for copying and deleting: the selection mode, its two corners, the clipboard text, then
// the document after the block is deleted.
struct CopyCase {
  const char* name;
  TSelectionType mode;
  int x1, y1, x2, y2;
  std::string text;
  Lines afterDelete;
};

// The end column isn't included: 2 to 4 in "abcdef" is "bc". The corners may come in either order.
// Column mode takes the same columns from each line and line mode ignores the columns; both end
// each piece with a line break. An end column of 65535 takes in the break after the last line as
// well.
TEST(Commands, CopyAndDeleteBlockTable) {
  const Lines doc = {"line2x", "abcdef", "ghijkl", "mnopqr"};
  const CopyCase cases[] = {
      {"standard", stStandard, 3, 2, 2, 4, "cdef\r\nghijkl\r\nm", {"line2x", "abnopqr"}},
      {"standard reversed", stStandard, 2, 4, 3, 2, "cdef\r\nghijkl\r\nm", {"line2x", "abnopqr"}},
      {"standard in a line", stStandard, 2, 2, 4, 2, "bc", {"line2x", "adef", "ghijkl", "mnopqr"}},
      {"column", stColumn, 4, 3, 2, 2, "bc\r\nhi\r\n", {"line2x", "adef", "gjkl", "mnopqr"}},
      {"line", stLine, 5, 3, 1, 2, "abcdef\r\nghijkl\r\n", {"line2x", "mnopqr"}},
      {"to the end", stStandard, 3, 2, 65535, 4, "cdef\r\nghijkl\r\nmnopqr\r\n", {"line2x", "ab"}},
  };
  for (const CopyCase& c : cases) {
    ViewFixture f(doc);
    f.v.SetSelectMode(c.mode);
    f.select(c.x1, c.y1, c.x2, c.y2);
    f.run(&EditorView::CopyToClip);
    EXPECT_EQ(f.clip.GetText(), c.text) << c.name;
    // Copying has to leave the selection in place, because this deletes the same block.
    f.run(&EditorView::DeleteBlockProc);
    EXPECT_EQ(f.d.lines(), c.afterDelete) << c.name;
    EXPECT_FALSE(f.v.HasSelection());
    ExpectConsistent(f);
    f.run(&EditorView::Undo);
    EXPECT_EQ(f.d.lines(), doc) << c.name;
  }
}

// A document never goes down to no lines: deleting everything leaves a single empty one.
TEST(Commands, DeletingTheWholeDocument) {
  for (const Lines& doc : {Lines{"only"}, Lines{"a", "b", "c"}}) {
    ViewFixture f(doc);
    f.run(&EditorView::SelectAll);
    f.run(&EditorView::DeleteCmd);
    EXPECT_EQ(f.d.lines(), (Lines{""}));
    ExpectConsistent(f);
  }
  // A selection from inside the first line to the end keeps the head.
  ViewFixture f({"abc", "def"});
  f.select(2, 1, 65535, 2);
  f.run(&EditorView::DeleteCmd);
  EXPECT_EQ(f.d.lines(), (Lines{"a"}));
}

// Columns 2 to 4, "bcd", are removed before the X goes in, and the cursor ends just after it.
TEST(Commands, TypingReplacesTheSelection) {
  ViewFixture f({"abcdef"});
  f.select(2, 1, 5, 1);
  f.type("X");
  EXPECT_EQ(f.d.lines(), (Lines{"aXef"}));
  EXPECT_EQ(f.col(), 3);
}

// One row for pasting: the mode decides how the clipboard text is laid into the document at the
// cursor.
struct PasteCase {
  const char* name;
  TSelectionType mode;
  Lines before;
  int col, line;
  std::string clip;
  Lines after;
  int wantCol, wantLine;
};

TEST(Commands, PasteTable) {
  const PasteCase cases[] = {
      {"two pieces", stStandard, {"xyz"}, 3, 1, "A\r\nB", {"xyA", "Bz"}, 2, 1},
      {"one piece", stStandard, {"xyz"}, 3, 1, "AB", {"xyABz"}, 5, 1},
      {"padded", stStandard, {"xy"}, 5, 1, "A", {"xy  A"}, 6, 1},
      {"ends with a break", stStandard, {"xyz"}, 3, 1, "A\nB\n", {"xyA", "B", "z"}, 1, 1},
      {"lone CR ends a line", stStandard, {"xyz"}, 1, 1, "A\rB\r\nC", {"A", "B", "Cxyz"}, 2, 1},
      {"tabs expand", stStandard, {""}, 1, 1, "a\tb", {"a       b"}, 10, 1},
      {"column",
       stColumn,
       {"abcdefg", "hijklmn"},
       5,
       1,
       "1\r\n2\r\n3",
       {"abcd1efg", "hijk2lmn", "    3"},
       5,
       1},
      {"column pads", stColumn, {"ab", ""}, 4, 1, "1\n2", {"ab 1", "   2"}, 4, 1},
      {"line", stLine, {"a", "b"}, 3, 2, "X\nY\n", {"a", "X", "Y", "b"}, 3, 2},
  };
  for (const PasteCase& c : cases) {
    ViewFixture f(c.before);
    f.v.SetSelectMode(c.mode);
    f.at(c.col, c.line);
    f.clip.SetText(c.clip);
    f.run(&EditorView::CopyFromClip);
    EXPECT_EQ(f.d.lines(), c.after) << c.name;
    EXPECT_EQ(f.col(), c.wantCol) << c.name;
    EXPECT_EQ(f.row(), c.wantLine) << c.name;
    ExpectConsistent(f);
    // A single Undo must take back the whole paste, with the lines and blanks it added.
    f.run(&EditorView::Undo);
    EXPECT_EQ(f.d.lines(), c.before) << c.name;
  }
}

TEST(Commands, PasteWithoutTextDoesNothing) {
  ViewFixture f({"abc"});
  f.run(&EditorView::CopyFromClip);
  EXPECT_EQ(f.d.lines(), (Lines{"abc"}));
  // A view may have no clipboard at all; copying and pasting then do nothing.
  f.v.Clipboard = nullptr;
  f.run(&EditorView::CopyToClip);
  f.run(&EditorView::CopyFromClip);
  EXPECT_EQ(f.d.lines(), (Lines{"abc"}));
}

// Progress runs on a scale up to 255, and the last report is 0, which tells the receiver that the
// work is over.
TEST(Commands, LongBlocksReportProgress) {
  std::vector<std::string> doc(500, "text");
  ViewFixture f(doc);
  std::vector<int> reports;
  f.v.OnShowProgress = [&](int p) { reports.push_back(p); };
  f.run(&EditorView::SelectAll);
  f.run(&EditorView::CopyToClip);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 0);
  EXPECT_EQ(*std::max_element(reports.begin(), reports.end()), 255);
  // Cleared so that only the short copy of two lines below can add reports.
  reports.clear();
  f.select(1, 1, 1, 3);
  f.run(&EditorView::CopyToClip);
  EXPECT_TRUE(reports.empty());  // short operations stay quiet
}

}  // namespace
}  // namespace tarn
