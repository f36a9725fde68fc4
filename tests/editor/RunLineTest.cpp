// Run line, overlay, line messages, colours, comment toggle and sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

Lines numbered(int N) {
  Lines out;
  for (int i = 1; i <= N; ++i) out.push_back("l" + std::to_string(i));
  return out;
}

TEST(RunLine, FollowsUnlessTheHostSaysNo) {
  ViewFixture f(numbered(100));
  int found = 0;
  f.v.OnFindFound = [&](EditorView&) { ++found; };
  f.v.SetRunLine(50);
  EXPECT_EQ(f.row(), 50);
  EXPECT_GT(found, 0);
  const int top = f.d.FView.Top;
  const int paints = f.v.RepaintCount;
  f.v.SetRunLine(50);  // unchanged: nothing at all
  EXPECT_EQ(f.v.RepaintCount, paints);
  f.v.SetRunLine(0);
  EXPECT_EQ(f.v.RepaintCount, paints + 1);
  EXPECT_EQ(f.d.FView.Top, top);
  bool follow = false;
  f.v.pFollowRunLine = &follow;
  f.v.SetRunLine(90);
  EXPECT_EQ(f.row(), 50);
  EXPECT_EQ(f.v.FRunLine, 90);
  // The value is kept although the document has 100 lines, so code that uses FRunLine must check
  // it against the line count.
  f.v.SetRunLine(500);  // no such line: stored only
  EXPECT_EQ(f.v.FRunLine, 500);
  // The marked line moves the cursor even though following is still switched off; the flag
  // concerns the run line alone.
  f.v.SetMarkedLine(10);
  EXPECT_EQ(f.row(), 10);
  ExpectConsistent(f);
}

// Sizes are characters times 8 by 16, plus 6 for the border, and an empty text still counts as one
// character. A \r ends a line and is counted in its width: "longer\rab" is 6 + 1 = 7 wide, but
// "ab\rlonger" is 6. A \r at the very end opens no further line. A \n counts as a character of the
// line it begins, so "\nbcd" gives 4.
TEST(Overlay, BoxSize) {
  struct Case {
    std::string text;
    int w, h;
  } cases[] = {{"", 1, 1},           {"abc", 3, 1},   {"ab\rlonger", 6, 2},
               {"longer\rab", 7, 2}, {"abc\r", 4, 1}, {"a\r\nbcd", 4, 2}};
  for (const Case& c : cases) {
    ViewFixture f;
    f.v.SetOverlayStr("x");  // a change, so every case measures
    f.v.SetOverlayStr(c.text);
    EXPECT_EQ(f.v.FOverlayW, c.w * 8 + 6) << c.text;
    EXPECT_EQ(f.v.FOverlayH, c.h * 16 + 6) << c.text;
  }
}

// Messages are cut at 255 characters, and a line that does not exist is ignored when writing and
// gives an empty text when reading. Errors and ignored errors are cleared separately, so clearing
// the errors does not forget what was ignored.
TEST(Messages, CutAndCleared) {
  ViewFixture f(numbered(3));
  f.v.SetErrorStr(2, std::string(300, 'E'));
  EXPECT_EQ(f.v.GetErrorStr(2).size(), 255u);
  f.v.SetErrorIgnoreStr(2, "Eold");
  EXPECT_EQ(f.v.GetErrorIgnoreStr(2), "Eold");
  f.v.SetErrorStr(9, "x");
  EXPECT_EQ(f.v.GetErrorStr(9), "");
  f.d.LineRec(3).UserMsg = "u";
  f.d.LineRec(3).UserMsg2 = "v";
  int dummy = 0;
  f.d.LineRec(3).User = &dummy;
  // Clears the line's messages but keeps its User pointer; ClearUser below is the call that drops
  // the pointer.
  f.v.ClearUserStr(3);
  EXPECT_EQ(f.d.LineRec(3).UserMsg2, "");
  EXPECT_EQ(f.d.LineRec(3).User, &dummy);
  f.v.ClearUser();
  EXPECT_EQ(f.d.LineRec(3).User, nullptr);
  f.v.ClearErrors();
  EXPECT_EQ(f.v.GetErrorStr(2), "");
  EXPECT_EQ(f.v.GetErrorIgnoreStr(2), "Eold");
  f.v.ClearErrorIgnores();
  EXPECT_EQ(f.v.GetErrorIgnoreStr(2), "");
}

// The colour is the background moved five percent towards the text colour, for each channel. White
// on black gives 255 * 0.05 = 12.75, rounded to 13 or 0x0D. Black on white gives 242.25, which is
// 0xF2.
TEST(Colours, CursorLineColour) {
  ViewFixture f;
  f.v.FColor = 0x000000;
  f.v.TextFont.Color = 0xFFFFFF;
  EXPECT_EQ(f.v.CalcEditLineColor(), 0x0D0D0Du);
  f.v.FColor = 0x000064;  // red 100 -> 95, rounding 95.0
  f.v.TextFont.Color = 0x000000;
  EXPECT_EQ(f.v.CalcEditLineColor(), 0x00005Fu);
  // System colours count with their real values.
  f.v.FColor = clWindow;
  f.v.TextFont.Color = clWindowText;
  EXPECT_EQ(f.v.CalcEditLineColor(), 0xF2F2F2u);
  // The host can give its own values for system colours. A window colour of 0x10 is 16, and 16 *
  // 0.95 = 15.2 becomes 0x0F.
  f.v.ResolveColor = [](TColor C) {
    return C == clWindow ? TColor{0x101010} : DefaultSystemColor(C);
  };
  EXPECT_EQ(f.v.CalcEditLineColor(), 0x0F0F0Fu);
}

// A cursor line colour that equals the calculated one counts as automatic and is calculated again
// when the text or background changes. Any other value is the host's choice and stays.
TEST(Colours, AutomaticColourStaysAutomatic) {
  ViewFixture f;
  f.v.SetEditLineColor(f.v.CalcEditLineColor());
  f.v.SetBackgroundColour(0x000000);
  f.v.SetTextColour(0xFFFFFF);
  EXPECT_EQ(f.v.FEditLineColor, 0x0D0D0Du);
  // A new text colour also reaches the fonts' separate colours for identifiers and constants, in
  // the zoom font as well.
  EXPECT_EQ(f.v.TextFont.OvIdent.Color, 0xFFFFFFu);
  EXPECT_EQ(f.v.ZoomFont.OvConstant.Color, 0xFFFFFFu);
  f.v.SetEditLineColor(0x123456);  // the host's own choice
  f.v.SetBackgroundColour(0x202020);
  EXPECT_EQ(f.v.FEditLineColor, 0x123456u);
}

TEST(Display, DualLineAndZoom) {
  ViewFixture f;
  f.v.SetShowDualLine(true);
  EXPECT_EQ(f.v.FCombinedSizeY, 32);
  f.v.SetShowDualLine(false);
  EXPECT_EQ(f.v.FCombinedSizeY, 16);
  bool shared = false;
  // The zoom state then lives in the host's variable, which lets several views share it; the view
  // reads and writes it through the pointer.
  f.v.pZoomedModeF = &shared;
  f.v.ZoomToggle();
  EXPECT_TRUE(shared);
  EXPECT_TRUE(f.v.bZoomed());
  f.v.ZoomOff();
  EXPECT_FALSE(shared);
  f.v.SetUserWidthChars(-4);
  EXPECT_EQ(f.v.FUserWidthChars, 0);
  EXPECT_FALSE(f.v.HadPaintMessageF);
}

TEST(Generated, LineLookup) {
  ViewFixture f(numbered(4));
  f.d.LineRec(2).GeneratedStartLine = 5;
  f.d.LineRec(2).GeneratedEndLine = 9;
  EXPECT_EQ(f.v.FindGeneratedLinesLine(7), 2);
  EXPECT_EQ(f.v.FindGeneratedLinesLine(4), 4);
  EXPECT_EQ(f.v.FindGeneratedLinesLine(40), 0);
}

// If all selected lines with text begin with a semicolon, one is taken from each; otherwise each
// line gets one, even those that have one already. So ";ret" becomes ";;ret", and toggling back
// restores it. Empty lines do not count in the decision. A selection that ends in column 1 takes
// nothing from that line, so the line is left alone.
TEST(CommentToggle, Table) {
  struct Case {
    Lines before;
    int x1, y1, x2, y2;  // no selection when all 0
    int line;
    Lines after;
  } cases[] = {
      {{"ld a,1", "", ";ret"}, 1, 1, 65535, 3, 1, {";ld a,1", ";", ";;ret"}},
      {{";ld a,1", ";", ";;ret"}, 1, 1, 65535, 3, 1, {"ld a,1", "", ";ret"}},
      {{";a", "", ";b"}, 1, 1, 65535, 3, 1, {"a", "", "b"}},
      {{";;x"}, 0, 0, 0, 0, 1, {";x"}},
      {{"x"}, 0, 0, 0, 0, 1, {";x"}},
      {{"", "y"}, 0, 0, 0, 0, 1, {"", "y"}},
      {{"a", "b", "c"}, 2, 1, 1, 2, 1, {";a", "b", "c"}},  // line 2 has an empty piece
  };
  for (const auto& c : cases) {
    ViewFixture f(c.before);
    f.at(1, c.line);
    if (c.x1 != 0) f.select(c.x1, c.y1, c.x2, c.y2);
    f.run(&EditorView::CommentToggle);
    EXPECT_EQ(f.d.lines(), c.after) << c.before[0];
    // The whole toggle is one undo step, however many lines it changed.
    f.run(&EditorView::Undo);
    EXPECT_EQ(f.d.lines(), c.before);
  }
}

// The second toggle works on the selection the first one left, so that selection must still cover
// all three lines after their text has moved by one column.
TEST(CommentToggle, TwiceRestores) {
  ViewFixture f({"ld a,1", "", ";ret"});
  f.select(1, 1, 65535, 3);
  f.run(&EditorView::CommentToggle);
  f.run(&EditorView::CommentToggle);
  EXPECT_EQ(f.d.lines(), (Lines{"ld a,1", "", ";ret"}));
}

const Lines kSettings = {"[files]", "a=1", ";c", "//d", "", "b=2", "[Other]", "e=3"};

// The section name is compared without regard to case. Empty lines and lines beginning with ; or
// // are left out, and the next header ends the section. The list is emptied first, so "stale"
// goes and an unknown section gives an empty list.
TEST(Sections, Entries) {
  ViewFixture f(kSettings);
  std::vector<std::string> res = {"stale"};
  f.v.GetSectionEntries("[Files]", res);
  EXPECT_EQ(res, (Lines{"a=1", "b=2"}));
  f.v.GetSectionEntries("[None]", res);
  EXPECT_TRUE(res.empty());
}

// The key must match as a whole, so "b" does not touch "bb=3", and a commented ";c" is not the
// entry c. A line "b" without an equals sign does count and gets its value. A new entry goes to
// the end of its section, and a missing section is added at the end of the text behind an empty
// line.
TEST(Sections, SetEntry) {
  struct Case {
    Lines before;
    std::string section, target, replace;
    Lines after;
  } cases[] = {
      {kSettings,
       "[FILES]",
       "b",
       "5",
       {"[files]", "a=1", ";c", "//d", "", "b=5", "[Other]", "e=3"}},
      {kSettings,
       "[files]",
       "c",
       "5",
       {"[files]", "a=1", ";c", "//d", "", "b=2", "c=5", "[Other]", "e=3"}},
      {{"[s]", "bb=3"}, "[s]", "b", "1", {"[s]", "bb=3", "b=1"}},
      {{"[s]", "b"}, "[s]", "b", "1", {"[s]", "b=1"}},
      {{"x"}, "[new]", "k", "v", {"x", "", "[new]", "k=v"}},
  };
  for (const auto& c : cases) {
    ViewFixture f(c.before);
    f.v.SetSectionEntry(c.section, c.target, c.replace);
    EXPECT_EQ(f.d.lines(), c.after) << c.target;
    ExpectConsistent(f);
    // One Undo takes back everything, even where an empty line, a header and an entry were added
    // together.
    f.run(&EditorView::Undo);
    EXPECT_EQ(f.d.lines(), c.before) << c.target;
  }
}

TEST(Sections, AddAndClear) {
  {
    ViewFixture f({"[a]", "x", "", "", "[b]", "y"});
    // The new line goes behind the section's last line with text, not behind the empty lines that
    // separate it from "[b]", so that spacing is kept.
    f.v.AddLineToSection("[a]", "new");
    EXPECT_EQ(f.d.lines(), (Lines{"[a]", "x", "new", "", "", "[b]", "y"}));
    f.v.AddLineToSection("[b]", "last");
    EXPECT_EQ(f.d.lines().back(), "last");
    f.v.AddLineToSection("[c]", "z");
    const Lines all = f.d.lines();
    EXPECT_EQ((Lines(all.end() - 3, all.end())), (Lines{"", "[c]", "z"}));
  }
  {
    ViewFixture f({"[a]", "1", "2", "[b]", "3", "[a]", "4", "[A]", "5"});
    // The first "[a]" keeps its header and loses its lines, while the second one goes completely,
    // header included. "[A]" and its line stay.
    f.v.ClearSection("[a]");
    EXPECT_EQ(f.d.lines(), (Lines{"[a]", "[b]", "3", "[A]", "5"}));
    EXPECT_TRUE(f.v.IsBlankLine(0) == false);
    f.run(&EditorView::Undo);
    EXPECT_EQ(f.d.lines().size(), 9u);
  }
}

}  // namespace
}  // namespace tarn
