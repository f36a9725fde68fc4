// Selection, folding, markers, tool events and navigation.
#include <algorithm>
#include <cstdio>

#include "editor/EditorView.h"

namespace tarn {

// ---- Selection ------------------------------------------------------------

bool EditorView::Selected(int X1, int Y1, int X2, int Y2) const {
  // A column block of zero width selects nothing, however many rows it spans.
  if (FSelectMode == stColumn) return X1 != X2;
  return X1 != X2 || Y1 != Y2;
}

bool EditorView::HasSelection() const {
  const TUndoViewRec& v = FView();
  return !(v.SelX1 == v.SelX2 && v.SelY1 == v.SelY2);
}

// Sets both ends as given, in either order; users of the selection sort them with OrderSelection.
// The update is requested if the old or the new selection covers something, so that a vanished one
// is also cleared from the view.
void EditorView::SetSelect(int X1, int Y1, int X2, int Y2) {
  TUndoViewRec& v = Doc.FView;
  const bool was = Selected(v.SelX1, v.SelY1, v.SelX2, v.SelY2);
  v.SelX1 = X1;
  v.SelY1 = Y1;
  v.SelX2 = X2;
  v.SelY2 = Y2;
  // A view update still owed from before stays owed.
  if (was || Selected(X1, Y1, X2, Y2)) UpdateFlag = true;
}

void EditorView::ClearSelect() {
  TUndoViewRec& v = Doc.FView;
  // A selection that goes away must leave the lines' selection columns too.
  if (HasSelection()) UpdateFlag = true;
  // Collapses both ends onto the cursor, so the next selection starts from there.
  v.SelX1 = v.SelX2 = v.Column;
  v.SelY1 = v.SelY2 = v.Row;
}

void EditorView::StartSelect() {
  TUndoViewRec& v = Doc.FView;
  // An existing selection keeps its anchor, so repeated calls during one drag or shifted move do
  // no harm.
  if (HasSelection()) return;
  v.SelX1 = v.SelX2 = v.Column;
  v.SelY1 = v.SelY2 = v.Row;
  char buf[80];
  std::snprintf(buf, sizeof buf, "StartSelect %5d,%5d,%5d,%5d, false", v.SelX1, v.SelY1, v.SelX2,
                v.SelY2);
  Doc.Report(buf);
}

// Moves only the second end to the cursor; the first stays as the anchor set by StartSelect.
// Checking the old state too catches a selection that shrinks to nothing.
void EditorView::UpdateSelect() {
  TUndoViewRec& v = Doc.FView;
  const bool was = Selected(v.SelX1, v.SelY1, v.SelX2, v.SelY2);
  v.SelX2 = v.Column;
  v.SelY2 = v.Row;
  if (was || Selected(v.SelX1, v.SelY1, v.SelX2, v.SelY2)) UpdateFlag = true;
}

void EditorView::SelectWord() {
  const int line = Doc.FCurr;
  if (!IsValidLine(line)) return;
  const std::string& t = Doc.LineRec(line).Text;
  const int c = FView().Column;
  // With the cursor past the text or on a non-word character, the old selection is kept.
  if (c < 1 || c > static_cast<int>(t.size()) || !isWord(t[c - 1])) return;
  // to ends one past the word, as selection end columns are exclusive: in "foo bar" with the
  // cursor on column 5, from stays 5 and to becomes 8.
  int from = c, to = c;
  while (from > 1 && isWord(t[from - 2])) --from;
  while (to <= static_cast<int>(t.size()) && isWord(t[to - 1])) ++to;
  SetSelect(from, line, to, line);
  // The full update follows at once, so the one SetSelect requested is no longer owed.
  UpdateFlag = false;
  UpdateView();
  Repaint();
}

void EditorView::SelectLine() {
  if (!IsValidLine(Doc.FCurr)) return;
  // The end column 65535 takes in the line break, so deleting this selection removes the line
  // instead of leaving it empty.
  SetSelect(1, Doc.FCurr, 65535, Doc.FCurr);
  UpdateFlag = false;
  UpdateView();
  Repaint();
}

// Selects the paragraph around the cursor: it grows up and down through the lines GetPrevVLine and
// GetNextVLine give until an empty line or 0. The current line is taken without a test, even when
// it is empty.
void EditorView::SelectBlock() {
  const int line = Doc.FCurr;
  if (!IsValidLine(line)) return;
  int first = line, last = line;
  for (int p = GetPrevVLine(first); p != 0 && !Doc.LineRec(p).Text.empty(); p = GetPrevVLine(p))
    first = p;
  for (int n = GetNextVLine(last); n != 0 && !Doc.LineRec(n).Text.empty(); n = GetNextVLine(n))
    last = n;
  SetSelect(1, first, 65535, last);
  UpdateFlag = false;
  UpdateView();
  Repaint();
}

void EditorView::SelectAll() {
  if (Doc.FnLines() == 0) return;
  SetSelect(1, 1, 65535, Doc.FnLines());
  UpdateFlag = false;
  UpdateView();
  Repaint();
}

void EditorView::SetSelectMode(TSelectionType M) {
  if (M == FSelectMode) return;
  FSelectMode = M;
  UpdateView();
  Repaint();
}

void EditorView::SelectModeNext() {
  switch (FSelectMode) {
    case stStandard:
      SetSelectMode(stLine);
      break;
    case stLine:
      SetSelectMode(stColumn);
      break;
    case stColumn:
      SetSelectMode(stStandard);
      break;
  }
}

// ---- Folding --------------------------------------------------------------

void EditorView::SetNestLevel(int Level) {
  // Dropping the expanded flag of every line makes the new level start without the effects of
  // earlier Expand and Collapse calls.
  FNestLvl = Level;
  for (int n = 1; n <= Doc.FnLines(); ++n)
    Doc.LineRec(n).Flags &= static_cast<uint8_t>(~kLineExpanded);
  UpdateView();
  Repaint();
}

// Opens one level of the block that the current line begins or ends. A line whose level rises
// walks down, one whose level falls walks up, and a line with equal levels does nothing.
void EditorView::Expand() {
  const int line = Doc.FCurr;
  if (!IsValidLine(line)) return;
  const int i = Doc.LineRec(line).Nesti, o = Doc.LineRec(line).Nesto;
  if (o < i) {
    for (int n = line - 1; n >= 1 && Doc.LineRec(n).Nesti >= i; --n) {
      TLine& l = Doc.LineRec(n);
      if (l.Nesti == i || l.Nesto == i) l.Flags |= kLineExpanded;
    }
  } else if (i < o) {
    // From an opening line with levels 1 and 2, the walk covers lines that end at level 2 or
    // deeper. A line going from 2 to 3 is flagged, but its inner lines at 3 and 3 are not, so
    // nested blocks are not opened along with it.
    for (int n = line + 1; n <= Doc.FnLines() && Doc.LineRec(n).Nesto >= o; ++n) {
      TLine& l = Doc.LineRec(n);
      if (l.Nesti == o || l.Nesto == o) l.Flags |= kLineExpanded;
    }
  } else {
    return;
  }
  UpdateView();
  Repaint();
}

void EditorView::ExpandAll() {
  for (int n = 1; n <= Doc.FnLines(); ++n) Doc.LineRec(n).Flags |= kLineExpanded;
  UpdateView();
  Repaint();
}

void EditorView::Collapse() {
  int line = Doc.FCurr;
  if (!IsValidLine(line)) return;
  const int i = Doc.LineRec(line).Nesti;
  if (!(i < Doc.LineRec(line).Nesto)) {
    while (line > 1 && !(Doc.LineRec(line).Nesti < i)) --line;
  }
  const int l = Doc.LineRec(line).Nesti;
  for (int n = line; n <= Doc.FnLines() && Doc.LineRec(n).Nesto >= l; ++n) {
    TLine& r = Doc.LineRec(n);
    if (r.Nesti >= l && r.Nesto >= l) r.Flags &= static_cast<uint8_t>(~kLineExpanded);
  }
  UpdateView();
  Repaint();
}

// ---- Markers and tool events ----------------------------------------------

void EditorView::SetMarker(int Mark) {
  const int line = Doc.FCurr;
  if (!IsValidLine(line)) return;
  TLine& cur = Doc.LineRec(line);
  if (Mark == 255) {
    cur.Mark = cur.Mark != 0 ? 0 : 255;
  } else {
    // Must be read before the loop, which clears the mark on the current line as well.
    const bool had = cur.Mark == Mark;
    for (int n = 1; n <= Doc.FnLines(); ++n)
      if (Doc.LineRec(n).Mark == Mark) Doc.LineRec(n).Mark = 0;
    if (!had) cur.Mark = static_cast<uint8_t>(Mark);
  }
  Repaint();
}

void EditorView::GotoMarker(int Mark) {
  int found = 0;
  for (int n = 1; n <= Doc.FnLines() && found == 0; ++n)
    if (Doc.LineRec(n).Mark == Mark) found = n;
  // SMark is compared with Mark + 1, and it is consulted only when no line's Mark matches.
  for (int n = 1; n <= Doc.FnLines() && found == 0; ++n)
    if (Doc.LineRec(n).SMark == Mark + 1) found = n;
  if (found == 0) return;
  SetCurrLine(found);
  Doc.FView.Column = 1;
  GuaranteeLineIsVisible(found);
  ShiftViewToFixedPos();
  refreshIfChanged();
}

void EditorView::ToolEvent(int Event) {
  if (OnToolEvent) OnToolEvent(*this, Event);
}

// ---- Navigation -----------------------------------------------------------

namespace {
bool hasMarker(const TLine& L) {
  return L.Mark != 0;
}
bool hasError(const TLine& L) {
  // An ignored error stays hidden only while its text is the same; a different message on that
  // line counts again.
  return !L.ErrorMsg.empty() && L.ErrorMsg != L.ErrorMsgIgnore;
}
bool hasUserMsg(const TLine& L) {
  return !L.UserMsg2.empty();
}
bool hasUserFlags(const TLine& L) {
  return L.UserFlags != 0;
}
}  // namespace

void EditorView::jumpTo(int Line) {
  SetCurrLine(Line);
  GuaranteeLineIsVisible(Line);
  ShiftViewToFixedPos();
}

// Common loop of the marker, error and message jumps: Step is 1 or -1, and the search starts on
// the line next to L so that it does not find L itself. If nothing is found, bCtrl passes the
// search on to the host's next or previous document.
void EditorView::searchLines(bool bCtrl, int L, LinePredicate P, TFindNextReason Reason, int Step) {
  beginMove();
  // An invalid L, such as 0, searches the whole document from its first or last line, depending on
  // the direction.
  const int from = IsValidLine(L) ? L + Step : Step > 0 ? 1 : Doc.FnLines();
  int hit = 0;
  for (int n = from; n >= 1 && n <= Doc.FnLines() && hit == 0; n += Step)
    if (P(Doc.LineRec(n))) hit = n;
  if (hit != 0) {
    if (OnFindFound) OnFindFound(*this);
    jumpTo(hit);
    // With Shift held the selection follows the cursor to the hit.
    if (KeyShift & ssShift) UpdateSelect();
  } else if (bCtrl) {
    // Equal ends leave no selection here before the host is asked for another document.
    SetSelect(1, 1, 1, 1);
    const auto& otherDoc = Step > 0 ? OnFindNextDoc : OnFindPrevDoc;
    if (otherDoc) otherDoc(*this, Reason);
  }
  refreshIfChanged();
}

void EditorView::MoveDownToNextMarkerFrom(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasMarker, fnrMarker, 1);
}
void EditorView::MoveUpToNextMarkerFrom(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasMarker, fnrMarker, -1);
}
void EditorView::MoveDownToNextErrorFrom(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasError, fnrError, 1);
}
void EditorView::MoveUpToNextErrorFrom(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasError, fnrError, -1);
}
void EditorView::MoveDownToNextUserMsgFrom(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasUserMsg, fnrUserMsg, 1);
}
void EditorView::MoveUpToNextUserMsgFrom(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasUserMsg, fnrUserMsg, -1);
}
void EditorView::MoveDownToNextUser2From(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasUserFlags, fnrUser2, 1);
}
void EditorView::MoveUpToNextUser2From(bool bCtrl, int L) {
  searchLines(bCtrl, L, hasUserFlags, fnrUser2, -1);
}

// One jump of the session, time and author families: Target gives the
// line to go to (0: none).
void EditorView::jumpFrame(const std::function<int()>& Target) {
  // The targets read the current line's record, so this check must come before Target is called.
  if (!IsValidLine(Doc.FCurr)) return;
  beginMove();
  const int target = Target();
  if (target != 0) jumpTo(target);
  endMove();
}

// Goes to the nearest line above with the same session; the cursor stays when there is none.
void EditorView::MoveUpToSameSession() {
  jumpFrame([&] {
    const int s = Doc.LineRec(Doc.FCurr).Session;
    for (int n = Doc.FCurr - 1; n >= 1; --n)
      if (Doc.LineRec(n).Session == s) return n;
    return 0;
  });
}

void EditorView::MoveDownToSameSession() {
  jumpFrame([&] {
    const int s = Doc.LineRec(Doc.FCurr).Session;
    for (int n = Doc.FCurr + 1; n <= Doc.FnLines(); ++n)
      if (Doc.LineRec(n).Session == s) return n;
    return 0;
  });
}

namespace {
// The first line whose value is Want; else the first with the value nearest
// beyond Want in the direction Up (smaller) or not (larger).
template <class Get>
int firstWithOrNearest(const EditorDocument& D, int64_t Want, bool Up, Get get) {
  int best = 0;
  int64_t bestValue = 0;
  for (int n = 1; n <= D.FnLines(); ++n) {
    const int64_t v = get(D.LineRec(n));
    if (v == Want) return n;
    const bool beyond = Up ? v < Want : v > Want;
    if (beyond && (best == 0 || (Up ? v > bestValue : v < bestValue))) {
      best = n;
      bestValue = v;
    }
  }
  return best;
}
}  // namespace

void EditorView::MoveDownToNextSession() {
  jumpFrame([&] {
    return firstWithOrNearest(Doc, int64_t{Doc.LineRec(Doc.FCurr).Session} + 1, false,
                              [](const TLine& l) { return int64_t{l.Session}; });
  });
}

void EditorView::MoveUpToNextSession() {
  jumpFrame([&] {
    return firstWithOrNearest(Doc, int64_t{Doc.LineRec(Doc.FCurr).Session} - 1, true,
                              [](const TLine& l) { return int64_t{l.Session}; });
  });
}

namespace {
// The next line below the cursor's run of lines stamped T that has stamp T.
int nextSameStamp(const EditorDocument& D, int Line) {
  const int32_t t = D.LineRec(Line).Stamp;
  int n = Line + 1;
  while (n <= D.FnLines() && D.LineRec(n).Stamp == t) ++n;
  // Starts after the cursor's own run, so the hit begins a separate run with the same stamp.
  for (; n <= D.FnLines(); ++n)
    if (D.LineRec(n).Stamp == t) return n;
  return 0;
}
}  // namespace

// Up means an earlier time. Further runs with the cursor's own stamp are visited first, going down
// the text; only after the last of them does the jump go to the nearest older stamp.
void EditorView::MoveUpToNextTime() {
  jumpFrame([&] {
    const int same = nextSameStamp(Doc, Doc.FCurr);
    if (same != 0) return same;
    return firstWithOrNearest(Doc, int64_t{Doc.LineRec(Doc.FCurr).Stamp} - 1, true,
                              [](const TLine& l) { return int64_t{l.Stamp}; });
  });
}

// Visits the remaining runs of the same stamp first, like MoveUpToNextTime, then the nearest newer
// stamp.
void EditorView::MoveDownToNextTime() {
  jumpFrame([&] {
    const int same = nextSameStamp(Doc, Doc.FCurr);
    if (same != 0) return same;
    return firstWithOrNearest(Doc, int64_t{Doc.LineRec(Doc.FCurr).Stamp} + 1, false,
                              [](const TLine& l) { return int64_t{l.Stamp}; });
  });
}

void EditorView::MoveDownToNextAuthor() {
  jumpFrame([&] {
    const std::string& a = Doc.LineRec(Doc.FCurr).Author;
    // Names are compared without regard to case, so two spellings of one author form a single run.
    for (int n = Doc.FCurr + 1; n <= Doc.FnLines(); ++n)
      if (!SameTextNoCase(Doc.LineRec(n).Author, a)) return n;
    return 0;
  });
}

void EditorView::MoveUpToNextAuthor() {
  jumpFrame([&] {
    const std::string a = Doc.LineRec(Doc.FCurr).Author;
    int n = Doc.FCurr - 1;
    while (n >= 1 && SameTextNoCase(Doc.LineRec(n).Author, a)) --n;
    if (n < 1) return 0;
    const std::string other = Doc.LineRec(n).Author;
    while (n > 1 && SameTextNoCase(Doc.LineRec(n - 1).Author, other)) --n;
    return n;
  });
}

}  // namespace tarn
