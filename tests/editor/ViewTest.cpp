// The view: shown lines under folding, scrolling, cell mapping and the
// cursor commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"

namespace tarn {
namespace {

std::vector<std::string> numbered(int N) {
  std::vector<std::string> out;
  for (int i = 1; i <= N; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

const std::vector<std::string> kBlocks = {"a", "blk {", "x", "in {", "y", "}", "z", "}", "b"};

TEST(View, MoveToXYLimitsTheColumn) {
  ViewFixture f(numbered(5));
  struct Case {
    int x, y, col, row;
  } cases[] = {{5000, 3, 1024, 3}, {0, 2, 1, 2}, {17, 4, 17, 4}, {3, 99, 3, 4}};
  for (const Case& c : cases) {
    f.at(c.x, c.y);
    EXPECT_EQ(f.col(), c.col) << c.x;
    EXPECT_EQ(f.row(), c.row) << c.y;
  }
}

TEST(View, BeforeTheFirstPaintTheViewStays) {
  TestDocument d;
  d.load({"a", "b", "c"});
  EditorView v(d);
  // No metrics are set yet, so the cursor moves but there is no window size to scroll by.
  v.MoveToXY(500, 3);
  EXPECT_EQ(d.FView.Column, 500);
  EXPECT_EQ(d.FView.Left, 1);
  EXPECT_EQ(d.FView.Top, 1);
  v.UpdateView();
  EXPECT_EQ(v.FnVisible, 0);
  v.SetMetrics(8, 16, 80, 4);  // the first paint lays it out
  EXPECT_EQ(v.FnVisible, 3);
  // The window is 80 columns wide and keeps 3 free to the right of the cursor, so column 500 gives
  // a left edge of 424.
  EXPECT_EQ(d.FView.Left, 500 - 80 + 3 + 1);
  EXPECT_EQ(d.FView.Top, 2);  // two rows of margin under the cursor's line
}

TEST(View, ScrollMarginKeepsTheCursorAwayFromTheBottom) {
  for (int thresh : {3, -1}) {
    ViewFixture f(numbered(100));
    f.v.FScrollThresh = thresh;
    int deepest = 0;
    for (int i = 0; i < 60; ++i) {
      f.run(&EditorView::CursorDown);
      deepest = std::max(deepest, f.d.FView.VRow - f.d.FView.VTop);
      ExpectConsistent(f);
    }
    EXPECT_EQ(deepest, thresh < 0 ? 19 : 16) << thresh;
    EXPECT_EQ(f.row(), 61);
  }
}

// A page is the window height less the margin, 30 - 5 = 25, and a negative margin takes nothing
// off. A margin of 20 moves 15 rows, so it counts as no more than half the window.
TEST(View, PageMovesByRowsLessTheMargin) {
  struct Case {
    int rows, thresh, moved;
  } cases[] = {{30, 5, 25}, {30, -1, 30}, {30, 20, 15}};
  for (const Case& c : cases) {
    ViewFixture f(numbered(200), c.rows);
    f.v.FScrollThresh = c.thresh;
    f.run(&EditorView::PageDown);
    EXPECT_EQ(f.row(), 1 + c.moved) << c.rows << "/" << c.thresh;
    f.run(&EditorView::PageUp);
    EXPECT_EQ(f.row(), 1);
  }
  ViewFixture f(numbered(10), 30);
  f.run(&EditorView::PageDown);
  EXPECT_EQ(f.row(), 10);  // stops at the last shown line
}

TEST(View, FoldLevelZeroHidesInnerLines) {
  ViewFixture f(kBlocks);
  // At level 0 the lines inside a block disappear, but the lines that open and close it stay, here
  // 2 and 8.
  f.v.SetNestLevel(0);
  EXPECT_EQ(f.shown(), (std::vector<int>{1, 2, 8, 9}));
  ExpectConsistent(f);
  // Unfolding for one line at level 1 shows its level but keeps deeper
  // lines folded.
  f.v.GuaranteeLineIsVisible(3);
  EXPECT_EQ(f.shown(), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9}));
  f.v.ExpandAll();
  EXPECT_EQ(f.shown().size(), 9u);
  f.at(1, 3);
  f.run(&EditorView::Collapse);
  EXPECT_EQ(f.shown(), (std::vector<int>{1, 2, 8, 9}));
  EXPECT_EQ(f.row(), 8);  // the cursor was on a line that folded away
  f.at(1, 2);
  f.run(&EditorView::Expand);
  EXPECT_EQ(f.shown(), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9}));
  ExpectConsistent(f);
}

TEST(View, MovingOntoAFoldedLineUnfoldsIt) {
  ViewFixture f(kBlocks);
  f.v.SetNestLevel(0);
  f.at(1, 5);  // jumping to a hidden line shows it
  EXPECT_EQ(f.row(), 5);
  EXPECT_TRUE(f.d.LineRec(5).Flags & kLineVisible);
  ExpectConsistent(f);
}

TEST(View, TypingANestingOpenerRelevelsTheFollowingLines) {
  ViewFixture f(kBlocks);
  f.at(2, 1);
  f.type("{");
  EXPECT_EQ(f.d.LineRec(1).Nesto, 1);
  EXPECT_EQ(f.d.LineRec(9).Nesti, 1);
  ExpectConsistent(f);
  f.run(&EditorView::Backspace);
  EXPECT_EQ(f.d.LineRec(9).Nesti, 0);
  ExpectConsistent(f);
}

// A step goes to the start of the next or previous word and skips signs and blanks: in "ld
// a,(ix+1)" the words start at columns 1, 4 and 7, so going right from 4 lands on 7 and going left
// from 6 lands on 4. At the first and last position of the text the cursor stays put.
TEST(View, WordSteps) {
  struct Case {
    std::vector<std::string> text;
    int col, line;
    bool right;
    int wantCol, wantLine;
  } cases[] = {
      {{"ld a,(ix+1)"}, 1, 1, true, 4, 1},   {{"ld a,(ix+1)"}, 4, 1, true, 7, 1},
      {{"ld a", "  nop"}, 4, 1, true, 3, 2},  // over the line end
      {{"ld a", "nop"}, 4, 2, true, 4, 2},    // end of the last line stays
      {{"ld a,(ix+1)"}, 7, 1, false, 4, 1},  {{"ld a,(ix+1)"}, 6, 1, false, 4, 1},
      {{"ld a", "nop"}, 1, 2, false, 4, 1},  // back over the line start
      {{"ld a", "nop"}, 1, 1, false, 1, 1},  // start of the first line stays
      {{"ld a"}, 3, 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    ViewFixture f(c.text);
    f.at(c.col, c.line);
    f.run(c.right ? &EditorView::WordRight : &EditorView::WordLeft);
    EXPECT_EQ(f.col(), c.wantCol) << c.text[0] << " " << c.col << (c.right ? " right" : " left");
    EXPECT_EQ(f.row(), c.wantLine) << c.text[0] << " " << c.col;
  }
}

TEST(View, LineAndFileEnds) {
  ViewFixture f({"abc", "de", "fghij"});
  f.at(2, 2);
  f.run(&EditorView::MoveToEOL);
  // The end of a line is the column behind its last character, so 3 for the two characters of
  // "de".
  EXPECT_EQ(f.col(), 3);
  f.run(&EditorView::MoveToSOL);
  EXPECT_EQ(f.col(), 1);
  f.run(&EditorView::MoveToEOF);
  EXPECT_EQ(f.row(), 3);
  EXPECT_EQ(f.col(), 6);
  f.run(&EditorView::MoveToSOF);
  EXPECT_EQ(f.row(), 1);
  EXPECT_EQ(f.col(), 1);
  f.run(&EditorView::CursorLeft);
  EXPECT_EQ(f.col(), 1);
}

TEST(View, ShiftMovementExtendsTheSelection) {
  ViewFixture f({"abcdef", "ghi"});
  f.at(2, 1);
  f.v.KeyShift = ssShift;
  f.run(&EditorView::CursorRight);
  f.run(&EditorView::CursorDown);
  EXPECT_EQ(f.d.FView.SelX1, 2);
  EXPECT_EQ(f.d.FView.SelY1, 1);
  EXPECT_EQ(f.d.FView.SelX2, 3);
  EXPECT_EQ(f.d.FView.SelY2, 2);
  EXPECT_EQ(f.d.LineRec(1).bSel, 2);
  // 65535 marks a selection that runs on past the end of the line; on the last selected line eSel
  // is the cursor's column.
  EXPECT_EQ(f.d.LineRec(1).eSel, 65535);
  EXPECT_EQ(f.d.LineRec(2).eSel, 3);
  f.v.KeyShift = 0;
  f.run(&EditorView::CursorLeft);  // a plain move clears it
  EXPECT_FALSE(f.v.HasSelection());
  EXPECT_EQ(f.d.LineRec(1).eSel, 0);
}

TEST(View, ScreenMappingUnderFolding) {
  ViewFixture f(kBlocks);
  f.v.LMarg = 40;
  f.v.MarginColumns[vfMarkers] = {0, 16};
  f.v.MarginColumns[vfLine] = {16, 40};
  f.v.SetNestLevel(0);  // shown: 1, 2, 8, 9
  int x = 0, y = 0;
  TVisibleField fld = vfVoid;
  // Cells are 8 by 16 pixels and the margin takes 40, so pixel 64 is column (64 - 40) / 8 + 1 = 4
  // and pixel 37 is row 37 / 16 + 1 = 3. The row counts shown lines, and GetVLine turns it into
  // the text line.
  f.v.ScreenToFieldXY(40 + 8 * 3, 16 * 2 + 5, x, y, fld);
  EXPECT_EQ(fld, vfChars);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);  // the third shown line
  EXPECT_EQ(f.v.GetVLine(y), 8);
  // The same numbering back: line 8 sits on the third row.
  int sx = 0, sy = 0;
  f.v.LineToScreenXY(4, 8, sx, sy);
  EXPECT_EQ(sy, 32);
  f.v.CharToScreenXY(4, y, sx, sy);
  EXPECT_EQ(sy, 32);
  EXPECT_EQ(sx, 4 * 8 + 40);
  // Pixel 112 is the eighth row but only four lines are shown, so y is 0. The margin field is
  // still reported there, while the text area gives vfNone.
  f.v.ScreenToFieldXY(20, 16 * 7, x, y, fld);  // margin below the last line
  EXPECT_EQ(fld, vfLine);
  EXPECT_EQ(y, 0);
  f.v.ScreenToFieldXY(60, 16 * 7, x, y, fld);
  EXPECT_EQ(fld, vfNone);
  EXPECT_EQ(y, 0);
  f.v.ScreenToFieldXY(3, 0, x, y, fld);
  EXPECT_EQ(fld, vfMarkers);
  EXPECT_EQ(y, 1);
}

// Fixed stops lie 8 columns apart at 1, 9 and 17, and a position already on a stop moves to the
// next. Auto stops are the word starts in the line above, 6 and 8 for "ld   a,1"; with none
// further right the column stays as it is.
TEST(View, TabStops) {
  struct Case {
    TTabMode mode;
    std::string above;
    int from, stop;
  } cases[] = {
      {Fixed, "", 3, 9},        {Fixed, "", 9, 17},       {Fixed, "", 1, 9},
      {Auto, "ld   a,1", 1, 6}, {Auto, "ld   a,1", 6, 8}, {Auto, "ld", 5, 5},
  };
  for (const Case& c : cases) {
    ViewFixture f({c.above, ""});
    f.v.FTabMode = c.mode;
    f.at(c.from, 2);
    EXPECT_EQ(f.v.NextTabStop(c.from), c.stop) << c.above << " " << c.from;
  }
  ViewFixture f({"ab   cd", ""});
  f.v.FTabMode = Variable;
  f.at(1, 1);
  f.run(&EditorView::SetVariTabs);
  f.at(1, 2);
  EXPECT_EQ(f.v.NextTabStop(1), 6);
}

TEST(View, InsertModeFollowsTheSharedFlag) {
  ViewFixture f;
  EXPECT_TRUE(f.v.InsertMode());
  f.v.InsertFlip();
  EXPECT_FALSE(f.v.InsertMode());
  bool shared = true;
  f.v.pInsertModeF = &shared;
  // Once pInsertModeF is set, the flag it points to decides: the view's own mode was just flipped
  // off, yet this reads true.
  EXPECT_TRUE(f.v.InsertMode());
  f.v.InsertFlip();
  EXPECT_FALSE(shared);
  f.v.InsertOn();
  EXPECT_TRUE(shared);
  EXPECT_TRUE(f.v.FEditOptions & eoInsertMode);
}

}  // namespace
}  // namespace tarn
