// The view: shown lines under folding, the top line and the cursor, the
// cell-to-pixel mapping and the cursor commands.
#include "editor/EditorView.h"

#include <algorithm>

namespace tarn {

namespace {
constexpr int kMaxColumn = 1024;
}

// The view keeps a reference and registers itself as an observer, so the document must outlive it.
// An all-zero selection becomes (1,1)-(1,1), which still counts as empty.
EditorView::EditorView(EditorDocument& Document) : Doc(Document) {
  Doc.addObserver(this);
  TUndoViewRec& v = Doc.FView;
  if (v.SelX1 == 0 && v.SelY1 == 0 && v.SelX2 == 0 && v.SelY2 == 0)
    v.SelX1 = v.SelY1 = v.SelX2 = v.SelY2 = 1;
  FEditLineColor = CalcEditLineColor();
}

EditorView::~EditorView() {
  Doc.removeObserver(this);
}

void EditorView::SetMetrics(int CellWidth, int RowHeight, int Columns, int Rows) {
  FSizeX = std::max(0, CellWidth);
  FSizeY = std::max(0, RowHeight);
  FCombinedSizeY = FbShowDualLine ? 2 * FSizeY : FSizeY;
  CountX = std::max(1, Columns);
  CountY = std::max(1, Rows);
  // Must be set before the call below, since UpdateView returns at once while it is false.
  HadPaintMessageF = true;
  UpdateView();
}

void EditorView::Repaint() {
  ++RepaintCount;
  if (OnRepaint) OnRepaint();
}

// Undo and Redo notify the view after changing lines and restoring the view record, so the links
// between shown lines are rebuilt before painting.
void EditorView::viewRestored() {
  UpdateView();
  Repaint();
}

// ---- Line access ----------------------------------------------------------

void EditorView::AddLine(std::string_view S, bool QuickF) {
  Doc.AddLine(S);
  // With QuickF the caller must run UpdateView itself once the lines are in; this spares a pass
  // over the whole document for each line added.
  if (!QuickF) {
    UpdateView();
    Repaint();
  }
}

int EditorView::GetNextLine(int Line) const {
  return IsValidLine(Line) && IsValidLine(Line + 1) ? Line + 1 : 0;
}
int EditorView::GetPrevLine(int Line) const {
  return IsValidLine(Line) && IsValidLine(Line - 1) ? Line - 1 : 0;
}
// The V functions follow the links left by the last UpdateView and so skip folded lines, unlike
// GetNextLine and GetPrevLine, which take document neighbours. 0 means there is none.
int EditorView::GetNextVLine(int Line) const {
  return IsValidLine(Line) ? Doc.LineRec(Line).NextV : 0;
}
int EditorView::GetPrevVLine(int Line) const {
  return IsValidLine(Line) ? Doc.LineRec(Line).PrevV : 0;
}
int EditorView::GetNextVLineScr(int Line) const {
  const int n = GetNextVLine(Line);
  return n != 0 ? n : Line;
}
int EditorView::GetPrevVLineScr(int Line) const {
  const int n = GetPrevVLine(Line);
  return n != 0 ? n : Line;
}

// Walks the chain of shown lines instead of the whole document, because a hidden line keeps the
// VLineNo it had when it was last shown and could match wrongly.
int EditorView::GetVLine(int V) const {
  if (V < 1) return 0;
  for (int n = FDataV; n != 0; n = Doc.LineRec(n).NextV)
    if (Doc.LineRec(n).VLineNo == V) return n;
  return 0;
}

int EditorView::LastShownLine() const {
  for (int n = Doc.FnLines(); n >= 1; --n)
    if (Doc.LineRec(n).Flags & kLineVisible) return n;
  return 0;
}

void EditorView::SetCurrLine(int Line) {
  if (!IsValidLine(Line)) return;
  if (Line != Doc.FCurr) Repaint();
  // Written even when the line is the same, because folding may have changed its shown number
  // since.
  Doc.FCurr = Doc.FView.Row = Line;
  Doc.FView.VRow = Doc.LineRec(Line).VLineNo;
}

// Top is held in both FPage and the view record, with VTop as its shown number; setting them
// together keeps the three in step.
void EditorView::SetFirstSLine(int Line) {
  if (!IsValidLine(Line)) return;
  FPage = Doc.FView.Top = Line;
  Doc.FView.VTop = Doc.LineRec(Line).VLineNo;
}

// ---- View -----------------------------------------------------------------

void EditorView::SelectionColumns(int n, int& bSel, int& eSel) const {
  int x1 = FView().SelX1, y1 = FView().SelY1, x2 = FView().SelX2, y2 = FView().SelY2;
  bSel = eSel = 0;
  if ((x1 == x2 && y1 == y2)) return;
  OrderSelection(FSelectMode, x1, y1, x2, y2);
  if (n < y1 || n > y2) return;
  switch (FSelectMode) {
    case stStandard:
      bSel = n == y1 ? x1 : 1;
      eSel = n == y2 ? x2 : 65535;
      break;
    case stColumn:
      bSel = x1;
      eSel = x2;
      break;
    case stLine:
      bSel = 1;
      eSel = 65535;
      break;
  }
  // UpdateView stores both values in 16-bit fields, so they must fit.
  bSel = std::clamp(bSel, 0, 65535);
  eSel = std::clamp(eSel, 0, 65535);
}

// Rebuilds everything derived from the lines in one pass from top to bottom: selection columns,
// carried token and nesting states, visibility, shown numbers and the links between shown lines.
// It must run after a change to text or folding before the links or VLineNo are used again.
void EditorView::UpdateView() {
  if (!HadPaintMessageF) return;
  TUndoViewRec& v = Doc.FView;
  // The old positions are kept aside because the pass overwrites them with the nearest shown
  // lines.
  const int top = v.Top, row = v.Row;
  FDataV = 0;
  FPage = 0;
  Doc.FCurr = 0;
  FnVisible = 0;
  bool topSet = false, rowSet = false;
  int prevShown = 0;
  int8_t prevTokenSeto = 0, prevComLo = 0, prevNesto = 0;
  for (int n = 1; n <= Doc.FnLines(); ++n) {
    TLine& l = Doc.LineRec(n);
    int b = 0, e = 0;
    SelectionColumns(n, b, e);
    l.bSel = static_cast<uint16_t>(b);
    l.eSel = static_cast<uint16_t>(e);
    l.Flags &= static_cast<uint8_t>(~kLineVisible);
    bool retokenise = false;
    // A line must start in the state its predecessor ended in. If it does not, it is compressed
    // again, and its outgoing states are read only afterwards, so a change can travel down line by
    // line.
    if (l.TokenSeti != prevTokenSeto) {
      l.TokenSeti = prevTokenSeto;
      retokenise = true;
    }
    if (l.ComLi != prevComLo) {
      l.ComLi = prevComLo;
      retokenise = true;
    }
    if (retokenise) Doc.Compress(n, true);
    if (l.Nesti != prevNesto) {
      // Keeps the line's own change of depth while moving its base: Nesti 1 and Nesto 2 after a
      // line ending at 3 become 3 and 4.
      l.Nesto = static_cast<int8_t>(static_cast<uint8_t>(l.Nesto - l.Nesti + prevNesto));
      l.Nesti = prevNesto;
    }
    prevTokenSeto = l.TokenSeto;
    prevComLo = l.ComLo;
    prevNesto = l.Nesto;
    // Both ends must lie deeper than FNestLvl. At level 0 a line going from 0 to 1 or from 1 to 0
    // stays shown, while one going from 1 to 1 is hidden unless expanded.
    const bool hidden = FNestLvl < l.Nesto && FNestLvl < l.Nesti && !(l.Flags & kLineExpanded);
    if (hidden) {
      l.NextV = l.PrevV = 0;
      continue;
    }
    ++FnVisible;
    l.VLineNo = FnVisible;
    l.Flags |= kLineVisible;
    // If the old top is now folded away, the next shown line below takes its place; the cursor row
    // is treated the same way.
    if (!topSet && n >= top) {
      topSet = true;
      FPage = v.Top = n;
      v.VTop = FnVisible;
    }
    if (!rowSet && n >= row) {
      rowSet = true;
      Doc.FCurr = v.Row = n;
      v.VRow = FnVisible;
    }
    l.PrevV = prevShown;
    l.NextV = 0;
    if (prevShown != 0)
      Doc.LineRec(prevShown).NextV = n;
    else
      FDataV = n;
    prevShown = n;
  }
  // No shown line at or below the old row is left, so the cursor falls back to the last shown one.
  if (!rowSet && prevShown != 0) {
    Doc.FCurr = v.Row = prevShown;
    v.VRow = Doc.LineRec(prevShown).VLineNo;
  }
  if (!topSet && prevShown != 0) {
    FPage = v.Top = prevShown;
    v.VTop = Doc.LineRec(prevShown).VLineNo;
  }
  CheckCursorDuringEditing();
}

// Goes up by Count shown lines, or fewer if the first shown line comes earlier.
int EditorView::stepBackShown(int Line, int Count) const {
  int n = Line;
  for (int i = 0; i < Count && IsValidLine(n); ++i) {
    const int p = Doc.LineRec(n).PrevV;
    if (p == 0) break;
    n = p;
  }
  return n;
}

void EditorView::CheckCursor(bool bShowEditor) {
  if (bShowEditor && OnFindFound) OnFindFound(*this);
  // Before the first paint there are no rows or columns to keep it in.
  if (!HadPaintMessageF) return;
  TUndoViewRec& v = Doc.FView;
  const TUndoViewRec before = v;
  const int t = FScrollThresh;
  // The margin is at most half the window, so the margins on opposite sides cannot ask for more
  // room than there is; a negative threshold means no margin.
  const int mx = t < 0 ? 0 : std::min(t, CountX / 2);
  const int my = t < 0 ? 0 : std::min(t, CountY / 2);
  if (v.Left + mx <= v.Column) {
    // With 80 columns, a margin of 5, Left 1 and Column 100, Left becomes 26, which leaves exactly
    // 5 columns to the right of the cursor.
    if (v.Column - v.Left >= CountX - mx) v.Left = mx + v.Column - CountX + 1;
  } else {
    v.Left = std::max(1, v.Column - mx);
  }
  if (v.Left < 1) v.Left = 1;
  int reached = Doc.FCurr;
  if (IsValidLine(Doc.FCurr)) {
    int newTop = 0;
    // Rows are compared by shown number, so folded lines take no space. With 25 rows and a margin
    // of 3, stepping back 21 shown lines from the cursor leaves 3 rows below it.
    if (v.VTop + my <= v.VRow) {
      if (v.VRow - v.VTop >= CountY - my) newTop = stepBackShown(Doc.FCurr, CountY - 1 - my);
    } else {
      newTop = stepBackShown(Doc.FCurr, my);
    }
    if (newTop != 0) {
      SetFirstSLine(newTop);
      reached = newTop;
    }
    if (IsValidLine(reached) && !(Doc.LineRec(reached).Flags & kLineVisible))
      GuaranteeLineIsVisible(reached);
  }
  // Comparing with the saved copy avoids a repaint when nothing in the view record moved.
  if (!(before == v)) Repaint();
}

void EditorView::GuaranteeLineIsVisible(int Line) {
  if (OnFindFound) OnFindFound(*this);
  if (!IsValidLine(Line)) return;
  TLine& l = Doc.LineRec(Line);
  if (l.Flags & kLineVisible) return;
  // A line's level is the lower of its two depths, so a line that opens or closes a fold counts as
  // belonging to the outer level.
  const auto level = [](const TLine& r) { return std::min<int>(r.Nesti, r.Nesto); };
  const int lvl = level(l);
  l.Flags |= kLineExpanded;
  // Goes outward from Line in both directions until a shown line, expanding lines at the same or a
  // lower level. Deeper folds in between stay closed: from a line at level 2, lines at 3 are left
  // hidden. UpdateView then turns the flags into visibility.
  for (int n = Line - 1; n >= 1 && !(Doc.LineRec(n).Flags & kLineVisible); --n)
    if (level(Doc.LineRec(n)) <= lvl) Doc.LineRec(n).Flags |= kLineExpanded;
  for (int n = Line + 1; n <= Doc.FnLines() && !(Doc.LineRec(n).Flags & kLineVisible); ++n)
    if (level(Doc.LineRec(n)) <= lvl) Doc.LineRec(n).Flags |= kLineExpanded;
  UpdateView();
}

void EditorView::ShiftViewToFixedPos() {
  if (FScrollPos != 0) {
    // The PrevV links must be current before they are counted below.
    UpdateView();
    int n = Doc.FCurr;
    int steps = 0;
    while (steps < FScrollPos && IsValidLine(n) && Doc.LineRec(n).PrevV != 0) {
      n = Doc.LineRec(n).PrevV;
      ++steps;
    }
    // Top moves only if enough shown lines lie above the cursor: with FScrollPos 5 and the cursor
    // on the third shown line, it stays.
    if (steps == FScrollPos && IsValidLine(n)) SetFirstSLine(n);
  }
  CheckCursorDuringEditing();
  // Makes the next refreshIfChanged rebuild and repaint.
  UpdateFlag = true;
}

void EditorView::SetScrollPos(int Pos) {
  if (Pos != 0) {
    FScrollPos = Pos;
    FFixedScrollPos = true;
  } else {
    FScrollPos = 0;
    FFixedScrollPos = false;
    Repaint();
  }
}

// cy is a shown-line number, not a document line, and cx counts cells from the left edge of the
// text area, so cx 0 lands on LMarg.
void EditorView::CharToScreenXY(int cx, int cy, int& sX, int& sY) const {
  if (FSizeX == 0 || FCombinedSizeY == 0) {
    sX = sY = 0;
    return;
  }
  sX = cx * FSizeX + LMarg;
  sY = (cy - FView().VTop) * FCombinedSizeY;
}

void EditorView::LineToScreenXY(int cx, int Line, int& sX, int& sY) const {
  int v = Line - FView().Top + FView().VTop;
  if (IsValidLine(Line) && (Doc.LineRec(Line).Flags & kLineVisible)) v = Doc.LineRec(Line).VLineNo;
  CharToScreenXY(cx, v, sX, sY);
}

void EditorView::ScreenToFieldXY(int sX, int sY, int& X, int& Y, TVisibleField& F) const {
  // Without a row height only F is set; X and Y keep the caller's values.
  if (FCombinedSizeY == 0) {
    F = vfVoid;
    return;
  }
  const int cell = std::max(1, FSizeX);
  if (sX < LMarg) {
    static constexpr TVisibleField kOrder[] = {vfAuthor, vfMarkers, vfDate, vfTime,  vfSession,
                                               vfLine,   vfError,   vfUser, vfDebug, vfUser2};
    F = vfChars;
    X = 1;
    // The first enabled field whose right edge lies beyond sX wins, so the order of the table
    // matters. If none matches, the point counts as column 1 of the text.
    for (TVisibleField f : kOrder) {
      if (!(FVisibleFields & FieldBit(f))) continue;
      if (MarginColumns[f].rhs > sX) {
        F = f;
        X = f == vfAuthor ? sX / cell : (sX - MarginColumns[f].lhs) / cell;
        break;
      }
    }
  } else {
    F = vfChars;
    // With LMarg 40, cells of 8 pixels and Left 11, pixel 60 gives 20 / 8 + 11 = 13.
    X = (sX - LMarg) / cell + FView().Left;
  }
  const int v = sY / FCombinedSizeY + FView().VTop;
  const int line = GetVLine(v);
  if (line != 0) {
    Y = Doc.LineRec(line).VLineNo;
  } else {
    // Below the last shown line Y is 0, and a hit in the text area becomes vfNone, while a margin
    // field keeps its name.
    Y = 0;
    if (F == vfChars) F = vfNone;
  }
}

void EditorView::MoveToXY(int X, int Y) {
  Doc.FView.Column = std::clamp(X, 1, kMaxColumn);
  SetCurrLine(Y);
  CheckCursorDuringEditing();
}

// Y is a shown-line number here, as ScreenToFieldXY returns it; MoveToXY takes a document line.
void EditorView::MoveToVXY(int X, int Y) {
  Doc.FView.Column = std::clamp(X, 1, kMaxColumn);
  SetCurrLine(GetVLine(Y));
  CheckCursorDuringEditing();
}

// ---- Cursor commands ------------------------------------------------------

void EditorView::beginMove() {
  // Cursor commands call beginMove before touching the column or line and endMove afterwards, so
  // selection handling brackets the move.
  if (KeyShift & ssShift)
    StartSelect();
  else
    ClearSelect();
}

void EditorView::endMove() {
  if (KeyShift & ssShift) UpdateSelect();
  refreshIfChanged();
}

void EditorView::refreshIfChanged() {
  if (!UpdateFlag) return;
  // Cleared first, so that a request raised during the rebuild is not lost.
  UpdateFlag = false;
  UpdateView();
  Repaint();
}

void EditorView::CursorLeft() {
  beginMove();
  if (Doc.FView.Column > 1) --Doc.FView.Column;
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::CursorRight() {
  beginMove();
  // The column may go beyond the end of the text.
  ++Doc.FView.Column;
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::CursorUp() {
  beginMove();
  const int p = GetPrevVLine(Doc.FCurr);
  if (p != 0) SetCurrLine(p);
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::CursorDown() {
  beginMove();
  const int n = GetNextVLine(Doc.FCurr);
  if (n != 0) SetCurrLine(n);
  CheckCursorDuringEditing();
  endMove();
}

namespace {
// With 25 rows, a threshold of 3 moves 22 lines, one of 20 moves 12, and a negative one moves the
// full 25.
int pageSize(int CountY, int Thresh) {
  if (Thresh < 0) return CountY;
  if (Thresh > CountY / 2) return CountY / 2;
  return CountY - Thresh;
}
}  // namespace

void EditorView::PageUp() {
  beginMove();
  int n = Doc.FCurr;
  for (int i = pageSize(CountY, FScrollThresh); i > 0 && GetPrevVLine(n) != 0; --i)
    n = GetPrevVLine(n);
  SetCurrLine(n);
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::PageDown() {
  beginMove();
  int n = Doc.FCurr;
  for (int i = pageSize(CountY, FScrollThresh); i > 0 && GetNextVLine(n) != 0; --i)
    n = GetNextVLine(n);
  SetCurrLine(n);
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::WordRight() {
  beginMove();
  int line = Doc.FCurr;
  if (IsValidLine(line)) {
    int c = Doc.FView.Column;
    const std::string* t = &Doc.LineRec(line).Text;
    const auto len = [&] { return static_cast<int>(t->size()); };
    while (c <= len() && isWord((*t)[c - 1])) ++c;
    // Passes the gap after the word, going on to later shown lines if needed. In "foo  bar" column
    // 2 first reaches 4 and then stops at 6. A word at the start of a following line also stops
    // it, and on the last shown line the search ends behind the text.
    for (;;) {
      if (c > len()) {
        const int next = GetNextVLine(line);
        if (next == 0) break;
        line = next;
        t = &Doc.LineRec(line).Text;
        c = 1;
        continue;
      }
      if (isWord((*t)[c - 1])) break;
      ++c;
    }
    Doc.FView.Column = std::clamp(c, 1, kMaxColumn);
    SetCurrLine(line);
  }
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::WordLeft() {
  beginMove();
  int line = Doc.FCurr;
  if (IsValidLine(line)) {
    int c = Doc.FView.Column;
    const std::string* t = &Doc.LineRec(line).Text;
    const auto at = [&](int k) {
      return k >= 1 && k <= static_cast<int>(t->size()) && isWord((*t)[k - 1]);
    };
    // Crossing to the shown line above lands just behind its text, where at() is false, so empty
    // lines are passed over like blanks. False means there is nothing further left.
    const auto stepLeft = [&] {
      if (c > 1) {
        --c;
        return true;
      }
      const int prev = GetPrevVLine(line);
      if (prev == 0) return false;
      line = prev;
      t = &Doc.LineRec(line).Text;
      c = static_cast<int>(t->size()) + 1;
      return true;
    };
    // Stepping once before looking lets a cursor on the first letter of a word reach the word
    // before: in "foo bar" column 5 goes to 1.
    bool stopped = !stepLeft();
    while (!stopped && !at(c))
      if (!stepLeft()) stopped = true;
    while (!stopped && at(c) && c > 1) --c;
    // The run back ended on the character before the word, so go forward one, unless the word
    // starts in column 1 or the search ran out of lines.
    if (!(stopped || (c == 1 && at(c)))) ++c;
    Doc.FView.Column = std::clamp(c, 1, kMaxColumn);
    SetCurrLine(line);
  }
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::MoveToSOL() {
  beginMove();
  Doc.FView.Column = 1;
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::MoveToEOL() {
  beginMove();
  Doc.FView.Column = std::clamp(static_cast<int>(GetLineText(Doc.FCurr).size()) + 1, 1, kMaxColumn);
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::MoveToSOF() {
  beginMove();
  if (FDataV != 0) {
    Doc.FView.Column = 1;
    SetCurrLine(FDataV);
  }
  CheckCursorDuringEditing();
  endMove();
}

void EditorView::MoveToEOF() {
  beginMove();
  // The last shown line may lie above the last document line when the end is folded.
  const int last = LastShownLine();
  if (last != 0) {
    Doc.FView.Column = std::clamp(static_cast<int>(GetLineText(last).size()) + 1, 1, kMaxColumn);
    SetCurrLine(last);
  }
  CheckCursorDuringEditing();
  endMove();
}

// A flag supplied through pInsertModeF takes precedence over the option bit; InsertOn and
// InsertOff write both so the two agree.
bool EditorView::InsertMode() const {
  return pInsertModeF ? *pInsertModeF : (FEditOptions & eoInsertMode) != 0;
}

void EditorView::InsertOn() {
  if (pInsertModeF) *pInsertModeF = true;
  FEditOptions |= eoInsertMode;
}

void EditorView::InsertOff() {
  if (pInsertModeF) *pInsertModeF = false;
  FEditOptions &= static_cast<TEditOptions>(~eoInsertMode);
}

void EditorView::InsertFlip() {
  if (InsertMode())
    InsertOff();
  else
    InsertOn();
}

void EditorView::SetVariTabs() {
  // Becomes the template that NextTabStop uses in Variable mode.
  FTabLine = GetLineText(Doc.FCurr);
}

void EditorView::SetTabWidth(int W) {
  if (FpTabWidth)
    *FpTabWidth = W;
  else
    FTabWidth = W;
}

int EditorView::NextTabStop(int C) const {
  if (FTabMode == Default || FTabMode == Fixed) {
    const int w = std::max(1, TabWidth());
    // With width 8, columns 1 and 8 both go to 9, and 9 goes to 17. The lower bound of 1 on the
    // width avoids a division by zero.
    return C + w - ((C - 1) % w);
  }
  std::string tmpl;
  if (FTabMode == Variable) {
    tmpl = FTabLine;
  } else {
    // The remaining modes take the nearest non-empty line above the cursor as template, folded or
    // not.
    for (int n = Doc.FCurr - 1; n >= 1; --n) {
      if (!Doc.LineRec(n).Text.empty()) {
        tmpl = Doc.LineRec(n).Text;
        break;
      }
    }
  }
  const int len = static_cast<int>(tmpl.size());
  // Goes to the start of the template's next word: with "ab  cd", column 1 gives 5.
  int k = C;
  while (k <= len && isWord(tmpl[k - 1])) ++k;
  while (k <= len && !isWord(tmpl[k - 1])) ++k;
  // Beyond the end of the template, or without one, C is returned unchanged, so the result never
  // moves left.
  return std::min(k, len + 1) < C ? C : std::min(k, len + 1);
}

std::string ExpandTabs(std::string_view S, int Width) {
  const size_t w = static_cast<size_t>(std::max(1, Width));
  std::string out;
  out.reserve(S.size());
  for (char c : S) {
    if (c != '\t') {
      out.push_back(c);
      continue;
    }
    // One blank is added before the test, so a tab already at a stop still advances: at width 4,
    // four characters and a tab give eight.
    out.push_back(' ');
    while (out.size() % w != 0) out.push_back(' ');
  }
  return out;
}

}  // namespace tarn
