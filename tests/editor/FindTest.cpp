// The search engine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ViewTestSupport.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;
using Hits = std::vector<std::pair<int, int>>;  // line, column

// Every match from the start in the given direction, one FindNext at a
// time, until the search runs off the document.
Hits allMatches(ViewFixture& F, const std::string& What, TFindDirection Dir = FindForward) {
  F.v.FindStg = What;
  F.v.FFindOptions.fd = Dir;
  F.v.FFindOptions.fs = FromStart;
  int ends = 0;
  // The same handler serves both directions, so leaving the document at either end counts once. It
  // moves to no other document and starts no new search, which is what ends the loop below.
  F.v.OnFindNextDoc = F.v.OnFindPrevDoc = [&](EditorView&, TFindNextReason R) {
    EXPECT_EQ(R, fnrFind);
    ++ends;
  };
  Hits out;
  F.v.FindFirst();
  // The limit of 50 stops a search that never reports the end; the check on ends then fails the
  // test instead of letting it hang. A first search without a match has already raised ends, so
  // the loop body is skipped and the result is empty.
  while (ends == 0 && out.size() < 50) {
    // The position is stored before FindNext, because FindNext overwrites FindLine and FindPosn or
    // runs off the document.
    out.emplace_back(F.v.FindLine, F.v.FindPosn);
    F.v.FindNext();
  }
  EXPECT_EQ(ends, 1);
  return out;
}

// Lines and columns count from 1, and matches may overlap: after a hit at column 1 of "aaaa" the
// search goes on at column 2, not 3. A whole word needs a non-word character or a line end on both
// sides, so in "xab abc ab" the hits at 2 and 5 fall out and only column 9 stays. AtStart means
// column 1 itself, so " LD B,2" with its leading space does not match.
TEST(Find, MatchesTable) {
  struct Case {
    const char* name;
    Lines text;
    std::string what;
    TFindCase fc;
    TFindLine fl;
    bool whole;
    TFindDirection dir;
    Hits want;
  } cases[] = {
      {"overlaps",
       {"aaaa"},
       "aa",
       NoMatchCase,
       AnyWhere,
       false,
       FindForward,
       {{1, 1}, {1, 2}, {1, 3}}},
      {"overlaps reverse",
       {"aaaa"},
       "aa",
       NoMatchCase,
       AnyWhere,
       false,
       FindReverse,
       {{1, 3}, {1, 2}, {1, 1}}},
      {"whole words, both sides",
       {"xab abc ab"},
       "ab",
       NoMatchCase,
       AnyWhere,
       true,
       FindForward,
       {{1, 9}}},
      {"whole words at the ends",
       {"ab+ab", "(ab)"},
       "ab",
       NoMatchCase,
       AnyWhere,
       true,
       FindForward,
       {{1, 1}, {1, 4}, {2, 2}}},
      {"at start",
       {"LD A,1", " LD B,2", "ld c,3"},
       "LD",
       NoMatchCase,
       AtStart,
       false,
       FindForward,
       {{1, 1}, {3, 1}}},
      {"any case",
       {"LD A", "ld a", "Ld A"},
       "ld a",
       NoMatchCase,
       AnyWhere,
       false,
       FindForward,
       {{1, 1}, {2, 1}, {3, 1}}},
      {"match case",
       {"LD A", "ld a", "Ld A"},
       "ld a",
       MatchCase,
       AnyWhere,
       false,
       FindForward,
       {{2, 1}}},
      {"last column",
       {"xyz", "", "z"},
       "z",
       NoMatchCase,
       AnyWhere,
       false,
       FindForward,
       {{1, 3}, {3, 1}}},
      {"across lines reverse",
       {"ab", "", "xab"},
       "ab",
       NoMatchCase,
       AnyWhere,
       false,
       FindReverse,
       {{3, 2}, {1, 1}}},
      {"none", {"abc"}, "q", NoMatchCase, AnyWhere, false, FindForward, {}},
  };
  for (const auto& c : cases) {
    // A new view for each row, so no cursor, selection or find position carries over. The options
    // set here are the ones allMatches leaves alone; it sets the direction and the scope itself.
    ViewFixture f(c.text);
    f.v.FFindOptions.fc = c.fc;
    f.v.FFindOptions.fl = c.fl;
    f.v.FFindOptions.Whole = c.whole;
    EXPECT_EQ(allMatches(f, c.what, c.dir), c.want) << c.name;
  }
}

TEST(Find, AMatchMovesTheCursorAndSelects) {
  ViewFixture f({"nop", "  ld a,1"});
  f.v.FindStg = "ld";
  f.v.FindFirst();
  EXPECT_EQ(f.row(), 2);
  EXPECT_EQ(f.col(), 3);
  const TUndoViewRec& v = f.d.FView;
  EXPECT_EQ((std::vector<int>{v.SelX1, v.SelY1, v.SelX2, v.SelY2}), (std::vector<int>{3, 2, 5, 2}));
  EXPECT_EQ(f.d.LineRec(2).bSel, 3);
  ExpectConsistent(f);
}

// The search starts away from the cursor's line and covers the whole text, so a cursor still at
// 2,2 shows that a failed search puts nothing back in the wrong place and leaves no selection.
TEST(Find, NoMatchMovesNothing) {
  ViewFixture f({"abc", "def"});
  f.at(2, 2);
  int ends = 0;
  f.v.OnFindNextDoc = [&](EditorView&, TFindNextReason) { ++ends; };
  f.v.FindStg = "zz";
  f.v.FindFirst();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(f.row(), 2);
  EXPECT_EQ(f.col(), 2);
  EXPECT_FALSE(f.v.HasSelection());
}

// After a replacement the search must go on behind the new text. "AB" holds the searched "A"
// itself, so going on at the old column would replace it again and again and give "ABB" and
// longer.
TEST(Find, ReplaceDoesNotFindItsOwnReplacement) {
  ViewFixture f({"A xA", "A"});
  f.v.FindStg = "A";
  f.v.ReplaceStg = "AB";
  f.v.FFindOptions.fc = MatchCase;
  f.v.ReplFirst();
  EXPECT_EQ(f.d.lines(), (Lines{"AB xA", "A"}));
  // The replaced match began at column 1 and the new text has two characters, so the position is 1
  // + 2 = 3.
  EXPECT_EQ(f.v.FindPosn, 3);
  // Two matches are left, and five calls are more than enough: the surplus ones must find nothing
  // and change nothing.
  for (int i = 0; i < 5; ++i) f.v.ReplNext();
  EXPECT_EQ(f.d.lines(), (Lines{"AB xAB", "AB"}));
}

// Backwards, the text still to be searched lies before the match, so the position stays at the
// start of the replacement, column 5, however long the new text is.
TEST(Find, ReplaceInReverseKeepsThePosition) {
  ViewFixture f({"a a a"});
  f.v.FindStg = "a";
  f.v.ReplaceStg = "bb";
  f.v.FFindOptions.fd = FindReverse;
  f.v.ReplFirst();
  EXPECT_EQ(f.d.lines(), (Lines{"a a bb"}));
  EXPECT_EQ(f.v.FindPosn, 5);
}

TEST(Find, VisibleOnlySkipsFoldedLines) {
  const Lines text = {"x", "blk {", "x", "}", "x"};
  for (bool visible : {true, false}) {
    ViewFixture f(text);
    f.v.SetNestLevel(0);
    f.v.FFindOptions.Visible = visible;
    const Hits got = allMatches(f, "x");
    EXPECT_EQ(got.size(), visible ? 2u : 3u);
  }
}

TEST(Find, SelectionScopeStopsAfterTheEndLine) {
  ViewFixture f({"x", "ax", "x", "x"});
  f.v.FFindOptions.fs = Selection;
  f.v.FindStg = "x";
  f.select(2, 2, 1, 3);
  f.v.FindFirst();
  EXPECT_EQ(f.v.FindLine, 2);
  EXPECT_EQ(f.v.FindPosn, 2);
  f.v.FindNext();
  EXPECT_EQ(f.v.FindLine, 3);
  int ends = 0;
  f.v.OnFindNextDoc = [&](EditorView&, TFindNextReason) { ++ends; };
  f.v.FindNext();
  EXPECT_EQ(f.v.FindLine, 3);  // line 4 lies outside
  // Running out of the selection is not running out of the document, so the host is not asked for
  // the next one.
  EXPECT_EQ(ends, 0);
}

// With OnFindProcess assigned, one FindFirst goes through all lines and reports the number of
// matches in each, here 2 and 1, instead of stopping at the first match.
TEST(Find, HostEventsTakeOver) {
  ViewFixture f({"ab ab", "ab"});
  std::vector<std::pair<int, int>> perLine;
  f.v.OnFindProcess = [&](EditorView&, int Line, int Count, bool&) {
    perLine.emplace_back(Line, Count);
  };
  f.v.FindStg = "ab";
  f.v.FindFirst();
  EXPECT_EQ(perLine, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}}));
  EXPECT_EQ(f.row(), 1);  // counting moves nothing

  ViewFixture g({"ab ab"});
  int calls = 0;
  // Done decides whether the search stops at this match. Column 1 leaves it false and the search
  // goes on; column 4 sets it, so there are two calls and FindPosn ends at 4. The nested Find must
  // return at once, or the handler would call itself without end.
  g.v.OnFindSuccess = [&](EditorView& V, int, int Posn, bool& Done) {
    ++calls;
    Done = Posn >= 4;  // go on past the first
    V.Find();          // a nested search returns at once
  };
  g.v.FindStg = "ab";
  g.v.FindFirst();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(g.v.FindPosn, 4);
}

TEST(Find, InvalidPositionDoesNothing) {
  ViewFixture f({"abc"});
  f.v.FindStg = "a";
  f.v.FindLine = 0;
  f.v.FindNext();
  f.v.ReplNext();
  f.v.Replace("zz");
  f.v.FindLine = 7;
  f.v.Find();
  EXPECT_EQ(f.d.lines(), (Lines{"abc"}));
  EXPECT_FALSE(f.v.Finding);
}

// The handlers push different numbers, so the list shows both which requests arrived and their
// order. ReplaceStart and FindNextDown have no handler here and must pass without effect.
TEST(Find, RequestCommandsOnlyAskTheHost) {
  ViewFixture f;
  std::vector<int> got;
  f.v.OnFindRequest = [&](EditorView&) { got.push_back(1); };
  f.v.OnFindNextUpRequest = [&](EditorView&) { got.push_back(3); };
  f.v.FindStart();
  f.v.ReplaceStart();  // not assigned
  f.v.FindNextUp();
  f.v.FindNextDown();
  EXPECT_EQ(got, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace tarn
