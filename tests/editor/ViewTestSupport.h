#pragma once
// A document with a view on it, a clipboard in memory, and braces as
// nesting marks so that folding has blocks to work on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/EditorView.h"

namespace tarn {

struct ViewFixture {
  TestDocument d;
  MemoryClipboard clip;
  EditorView v{d};

  explicit ViewFixture(const std::vector<std::string>& Lines = {""}, int Rows = 20) {
    d.Tokenizer.OnSymbolSearch = [](std::string_view S, int SPosn, int, int, int& Size,
                                    uint32_t& Code) {
      if (S[SPosn - 1] == '{') Size = 1, Code = uint32_t{scNestOpen} << 20;
      if (S[SPosn - 1] == '}') Size = 1, Code = uint32_t{scNestClose} << 20;
    };
    d.load(Lines);
    v.Clipboard = &clip;
    v.SetMetrics(8, 16, 80, Rows);
  }
  // One key-dispatched command: one undo step.
  template <class F>
  void run(F&& Body) {
    d.UndoNewKey_Start();
    Body();
    d.UndoNewKey_End();
  }
  void run(void (EditorView::*Cmd)()) {
    run([&] { (v.*Cmd)(); });
  }
  void type(std::string_view S) {
    for (char c : S) run([&] { v.InsertChar(c); });
  }
  void at(int Col, int Line) { v.MoveToXY(Col, Line); }
  int col() const { return d.FView.Column; }
  int row() const { return d.FCurr; }
  std::vector<int> shown() const {
    std::vector<int> out;
    for (int n = v.FDataV; n != 0; n = d.LineRec(n).NextV) out.push_back(n);
    return out;
  }
  void select(int X1, int Y1, int X2, int Y2) {
    v.SetSelect(X1, Y1, X2, Y2);
    v.UpdateView();
  }
};

// Everything the view keeps must agree with the document after every
// command: the chain of shown lines, their numbers, the start states, the
// cursor and the selection columns.
inline void ExpectConsistent(const ViewFixture& F) {
  const EditorDocument& d = F.d;
  const EditorView& v = F.v;
  ASSERT_GE(d.FnLines(), 1);
  int8_t prevNest = 0, prevCom = 0, prevSet = 0;
  int shownCount = 0, prevShown = 0;
  for (int n = 1; n <= d.FnLines(); ++n) {
    const TLine& l = d.LineRec(n);
    ASSERT_EQ(l.Nesti, prevNest) << "line " << n;
    ASSERT_EQ(l.ComLi, prevCom) << "line " << n;
    ASSERT_EQ(l.TokenSeti, prevSet) << "line " << n;
    prevNest = l.Nesto;
    prevCom = l.ComLo;
    prevSet = l.TokenSeto;
    ASSERT_TRUE(l.Text.empty() || (l.Text.back() != ' ' && l.Text.back() != '\t')) << n;
    if (l.Flags & kLineVisible) {
      ++shownCount;
      ASSERT_EQ(l.VLineNo, shownCount) << n;
      ASSERT_EQ(l.PrevV, prevShown) << n;
      if (prevShown == 0)
        ASSERT_EQ(v.FDataV, n);
      else
        ASSERT_EQ(d.LineRec(prevShown).NextV, n);
      prevShown = n;
    } else {
      ASSERT_EQ(l.NextV, 0) << n;
      ASSERT_EQ(l.PrevV, 0) << n;
    }
    int b = 0, e = 0;
    v.SelectionColumns(n, b, e);
    // Equal columns select nothing, whatever their value.
    if (b == e) b = e = 0;
    ASSERT_EQ(l.bSel == l.eSel ? 0 : l.bSel, b) << n;
    ASSERT_EQ(l.bSel == l.eSel ? 0 : l.eSel, e) << n;
  }
  ASSERT_EQ(shownCount, v.FnVisible);
  ASSERT_GE(shownCount, 1);
  ASSERT_EQ(d.LineRec(prevShown).NextV, 0);
  ASSERT_TRUE(d.IsValidLine(d.FCurr));
  ASSERT_EQ(d.FView.Row, d.FCurr);
  ASSERT_TRUE(d.LineRec(d.FCurr).Flags & kLineVisible);
  ASSERT_EQ(d.FView.VRow, d.LineRec(d.FCurr).VLineNo);
  ASSERT_TRUE(d.IsValidLine(d.FView.Top));
  ASSERT_EQ(d.FView.VTop, d.LineRec(d.FView.Top).VLineNo);
  ASSERT_GE(d.FView.VRow, d.FView.VTop);
  ASSERT_LT(d.FView.VRow - d.FView.VTop, v.CountY);
  ASSERT_GE(d.FView.Column, 1);
  ASSERT_GE(d.FView.Left, 1);
}

}  // namespace tarn
