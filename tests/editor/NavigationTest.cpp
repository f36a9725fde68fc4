// Selection commands, markers, tool events and navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

// Despite the name the lines are not empty: each holds "nop", so tests can use them where an empty
// line would act differently.
Lines blank(int N) {
  return Lines(static_cast<size_t>(N), "nop");
}

TEST(Selection, WordLineBlockAll) {
  ViewFixture f({"ld a,label", "x", "", "p", "q"});
  struct Case {
    int col, line;
    void (EditorView::*cmd)();
    int x1, y1, x2, y2;
  } cases[] = {
      {10, 1, &EditorView::SelectWord, 6, 1, 11, 1},  // last character of the line
      {7, 1, &EditorView::SelectWord, 6, 1, 11, 1},
      {2, 1, &EditorView::SelectWord, 1, 1, 3, 1},
      {3, 2, &EditorView::SelectLine, 1, 2, 65535, 2},
      {1, 1, &EditorView::SelectBlock, 1, 1, 65535, 2},
      {1, 5, &EditorView::SelectBlock, 1, 4, 65535, 5},
      {1, 5, &EditorView::SelectAll, 1, 1, 65535, 5},
  };
  for (const auto& c : cases) {
    // Start and end in the same place make an empty selection, which clears what the previous case
    // selected.
    f.v.SetSelect(1, 1, 1, 1);
    f.at(c.col, c.line);
    f.run(c.cmd);
    const TUndoViewRec& v = f.d.FView;
    EXPECT_EQ((std::vector<int>{v.SelX1, v.SelY1, v.SelX2, v.SelY2}),
              (std::vector<int>{c.x1, c.y1, c.x2, c.y2}))
        << c.col << "," << c.line;
    ExpectConsistent(f);
  }
  // A word command off a word leaves the selection alone.
  f.v.SetSelect(1, 1, 1, 1);
  // Column 5 is the comma between "a" and "label", so there is no word to take.
  f.at(5, 1);
  f.run(&EditorView::SelectWord);
  EXPECT_FALSE(f.v.HasSelection());
}

// Moving with Shift starts a selection at the place the cursor had before the move. That is why
// the report shows 2,1 for both ends, although the cursor is at column 3 afterwards. The second
// move extends the selection and must stay silent.
TEST(Selection, StartSelectReports) {
  ViewFixture f({"abc"});
  std::vector<std::string> reports;
  f.d.OnReportEvent = [&](const std::string& S) { reports.push_back(S); };
  f.at(2, 1);
  f.v.KeyShift = ssShift;
  f.run(&EditorView::CursorRight);
  f.run(&EditorView::CursorRight);  // a selection already exists: no report
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "StartSelect     2,    1,    2,    1, false");
}

TEST(Selection, ModeCycle) {
  ViewFixture f;
  const TSelectionType want[] = {stLine, stColumn, stStandard};
  for (TSelectionType m : want) {
    f.run(&EditorView::SelectModeNext);
    EXPECT_EQ(f.v.FSelectMode, m);
  }
}

TEST(Markers, SettingAndErasing) {
  ViewFixture f(blank(30));
  const auto setOn = [&](int Line, int Mark) {
    f.at(1, Line);
    f.run([&] { f.v.SetMarkerN(Mark); });
  };
  setOn(10, 3);
  setOn(20, 3);
  EXPECT_EQ(f.d.LineRec(10).Mark, 0);
  EXPECT_EQ(f.d.LineRec(20).Mark, 3);
  setOn(20, 3);
  EXPECT_EQ(f.d.LineRec(20).Mark, 0);
  setOn(5, 0);
  EXPECT_EQ(f.d.LineRec(5).Mark, 16);
  setOn(7, 5);
  // On a line that already has a marker of any kind, here 5, the command clears it first; the
  // second call then sets 255.
  f.run(&EditorView::SetGeneralMarker);
  EXPECT_EQ(f.d.LineRec(7).Mark, 0);
  f.run(&EditorView::SetGeneralMarker);
  EXPECT_EQ(f.d.LineRec(7).Mark, 255);
  f.at(1, 8);
  f.run(&EditorView::SetGeneralMarker);
  EXPECT_EQ(f.d.LineRec(7).Mark, 255);  // any number of general markers
  EXPECT_EQ(f.d.LineRec(8).Mark, 255);
  f.run(&EditorView::EraseMarker);
  EXPECT_EQ(f.d.LineRec(8).Mark, 0);
}

// Marker 0 is looked for under its stored value 16. Source markers are stored one higher than
// their number, so that 0 can mean none, and they are found when no ordinary marker has the
// number. A jump also puts the cursor in column 1.
TEST(Markers, GotoMarkerAndSourceMarkers) {
  ViewFixture f(blank(30));
  f.d.LineRec(12).Mark = 16;
  f.d.LineRec(25).SMark = 5;  // source marker 4
  f.at(7, 2);
  f.run([&] { f.v.GotoMarkerN(0); });
  EXPECT_EQ(f.row(), 12);
  EXPECT_EQ(f.col(), 1);
  f.run([&] { f.v.GotoMarkerN(4); });
  EXPECT_EQ(f.row(), 25);
  f.run([&] { f.v.GotoMarkerN(9); });  // no such marker
  EXPECT_EQ(f.row(), 25);
}

// A fixed scroll position of 5 puts the target five lines below the top one, whatever the view
// showed before: 60 - 5 = 55.
TEST(Markers, GotoMarkerUsesTheFixedScrollPosition) {
  ViewFixture f(blank(100));
  f.d.LineRec(60).Mark = 1;
  f.v.SetScrollPos(5);
  f.run([&] { f.v.GotoMarkerN(1); });
  EXPECT_EQ(f.row(), 60);
  EXPECT_EQ(f.d.FView.Top, 55);
  ExpectConsistent(f);
}

TEST(Navigation, MarkersAcrossDocuments) {
  ViewFixture f(blank(30));
  f.d.LineRec(3).Mark = 1;
  f.d.LineRec(14).Mark = 255;
  std::vector<int> reasons;
  f.v.OnFindNextDoc = [&](EditorView& V, TFindNextReason R) {
    reasons.push_back(R);
    V.MoveDownToNextMarkerFromStart(false);  // a one-document host
  };
  f.at(1, 1);
  f.run(&EditorView::MoveDownToNextMarker);
  EXPECT_EQ(f.row(), 3);
  f.run(&EditorView::MoveDownToNextMarker);
  EXPECT_EQ(f.row(), 14);
  f.run(&EditorView::MoveDownToNextMarker);  // plain: stays
  EXPECT_EQ(f.row(), 14);
  EXPECT_TRUE(reasons.empty());
  f.run(&EditorView::MoveDownToNextMarkerCtrl);
  EXPECT_EQ(reasons, (std::vector<int>{fnrMarker}));
  EXPECT_EQ(f.row(), 3);
  f.run(&EditorView::MoveUpToNextMarker);
  EXPECT_EQ(f.row(), 3);
  f.at(1, 20);
  f.run(&EditorView::MoveUpToNextMarker);
  EXPECT_EQ(f.row(), 14);
}

TEST(Navigation, FamiliesAndTheirPredicates) {
  ViewFixture f(blank(20));
  f.d.LineRec(4).ErrorMsg = "Eboom";
  f.d.LineRec(4).ErrorMsgIgnore = "Eboom";  // ignored
  f.d.LineRec(9).ErrorMsg = "Wwarn";
  f.d.LineRec(6).UserMsg = "first";  // not the one searched
  f.d.LineRec(11).UserMsg2 = "second";
  f.d.LineRec(15).UserFlags = 2;
  std::vector<int> prevReasons;
  f.v.OnFindPrevDoc = [&](EditorView&, TFindNextReason R) { prevReasons.push_back(R); };
  f.at(1, 1);
  f.run(&EditorView::MoveDownToNextError);
  EXPECT_EQ(f.row(), 9);
  f.run(&EditorView::MoveUpToNextErrorCtrl);
  EXPECT_EQ(f.row(), 9);
  f.run(&EditorView::MoveDownToNextUserMsg);
  EXPECT_EQ(f.row(), 11);
  f.run(&EditorView::MoveDownToNextUser2);
  EXPECT_EQ(f.row(), 15);
  f.run(&EditorView::MoveUpToNextUserMsgCtrl);
  EXPECT_EQ(f.row(), 11);
  f.run(&EditorView::MoveUpToNextUserMsgCtrl);
  EXPECT_EQ(prevReasons, (std::vector<int>{fnrError, fnrUserMsg}));
  f.run([&] { f.v.MoveUpToNextUser2FromEnd(false); });
  EXPECT_EQ(f.row(), 15);
}

TEST(Navigation, JumpIntoAFoldShowsTheLine) {
  ViewFixture f({"a", "blk {", "x", "in {", "y", "}", "z", "}", "b"});
  f.v.SetNestLevel(0);
  f.d.LineRec(5).ErrorMsg = "Ebad";
  int found = 0;
  f.v.OnFindFound = [&](EditorView&) { ++found; };
  f.run(&EditorView::MoveDownToNextError);
  EXPECT_EQ(f.row(), 5);
  EXPECT_TRUE(f.d.LineRec(5).Flags & kLineVisible);
  EXPECT_GE(found, 2);
  ExpectConsistent(f);
}

// For sessions and times, up and down go by value and not by place on the page: from session 3 the
// next lower one is 2, whose first line is 3, below the start. If the next number is missing, the
// nearest existing one in that direction is taken. Authors go by place, and neighbouring lines of
// one author form a run that is stepped over as a whole.
TEST(Navigation, SessionsTimesAuthors) {
  ViewFixture f(blank(10));
  const int sessions[] = {1, 3, 2, 5, 3, 1, 5, 7, 2, 3};
  const int stamps[] = {10, 10, 30, 10, 50, 20, 50, 60, 10, 40};
  const char* authors[] = {"ann", "ANN", "bob", "bob", "ann", "cy", "cy", "ann", "ann", "bob"};
  for (int n = 1; n <= 10; ++n) {
    f.d.LineRec(n).Session = sessions[n - 1];
    f.d.LineRec(n).Stamp = stamps[n - 1];
    f.d.LineRec(n).Author = authors[n - 1];
  }
  struct Case {
    int from;
    void (EditorView::*cmd)();
    int to;
  } cases[] = {
      {2, &EditorView::MoveDownToNextSession, 4},  // 3 -> none with 4 -> smallest above: 5
      {4, &EditorView::MoveUpToNextSession, 2},    // 5 -> none with 4 -> largest below: 3
      {2, &EditorView::MoveUpToNextSession, 3},    // 3 -> 2, first such line
      {5, &EditorView::MoveUpToSameSession, 2},   {5, &EditorView::MoveDownToSameSession, 10},
      {1, &EditorView::MoveDownToNextTime, 4},    // same stamp further down
      {3, &EditorView::MoveDownToNextTime, 10},   // 30 -> smallest above: 40
      {3, &EditorView::MoveUpToNextTime, 6},      // 30 -> largest below: 20
      {1, &EditorView::MoveDownToNextAuthor, 3},  // case does not count
      {4, &EditorView::MoveUpToNextAuthor, 1},    // past bob's run to ann's first line
      {2, &EditorView::MoveUpToNextAuthor, 2},    // nobody else above
  };
  for (const auto& c : cases) {
    f.at(1, c.from);
    f.run(c.cmd);
    EXPECT_EQ(f.row(), c.to) << "from " << c.from;
  }
}

TEST(Navigation, SessionExampleWithGaps) {
  ViewFixture f(blank(6));
  const int sessions[] = {1, 2, 3, 5, 2, 5};
  for (int n = 1; n <= 6; ++n) f.d.LineRec(n).Session = sessions[n - 1];
  f.at(1, 3);
  f.run(&EditorView::MoveDownToNextSession);
  EXPECT_EQ(f.row(), 4);
}

// The numbers go to the host as they are, without a table or an offset in between.
TEST(ToolEvents, PassTheirNumber) {
  ViewFixture f;
  std::vector<int> got;
  f.v.OnToolEvent = [&](EditorView&, int E) { got.push_back(E); };
  f.v.ToolEvent(48);
  f.v.ToolEvent(1);
  EXPECT_EQ(got, (std::vector<int>{48, 1}));
}

}  // namespace
}  // namespace tarn
