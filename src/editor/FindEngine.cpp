// The search engine: walks the document from the search position in either
// direction, matches a plain string, replaces, and hands over to the host
// when it runs off either end.
#include <algorithm>

#include "editor/EditorView.h"

namespace tarn {

namespace {
// Folds only a to z, so letters outside ASCII match only in their own case.
char upper(char C) {
  return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C;
}
}  // namespace

// Posn counts from 1, and the whole of FindStg must fit from there: with 5 characters of text and
// 3 to find, position 3 is the last that can match (3 + 3 - 1 = 5). An empty FindStg skips the
// comparison and leaves the answer to the Whole and AtStart tests.
bool EditorView::matchAt(const std::string& Text, int Posn) const {
  const int len = static_cast<int>(Text.size());
  const int n = static_cast<int>(FindStg.size());
  if (n > 0) {
    if (Posn < 1 || Posn + n - 1 > len) return false;
    const bool exact = FFindOptions.fc == MatchCase;
    for (int k = 0; k < n; ++k) {
      const char a = Text[static_cast<size_t>(Posn - 1 + k)];
      const char b = FindStg[static_cast<size_t>(k)];
      if (exact ? a != b : upper(a) != upper(b)) return false;
    }
  }
  if (FFindOptions.Whole) {
    // A whole word has no word character on either side.
    const int after = Posn + n;
    if (after >= 1 && after <= len && isWord(Text[static_cast<size_t>(after - 1)])) return false;
    const int before = Posn - 1;
    if (before >= 1 && before <= len && isWord(Text[static_cast<size_t>(before - 1)])) return false;
  }
  if (FFindOptions.fl == AtStart && Posn != 1) return false;
  return true;
}

// Walks from FindLine and FindPosn one column at a time and leaves both on the hit, so that
// FindNext or ReplNext can resume there. Finding is up during the host's callbacks, so a Find they
// start on this view returns at once.
void EditorView::Find() {
  if (Finding) return;
  Finding = true;
  if (IsValidLine(FindLine)) {
    int line = FindLine;
    std::string text = GetLineText(line);
    bool done = false;
    int count = 0;
    const bool forward = FFindOptions.fd == FindForward;
    while (!done) {
      if (matchAt(text, FindPosn)) {
        FindLine = line;
        ++count;
        if (OnFindSuccess) {
          done = true;
          // done goes in as true, so the walk ends here unless the host clears it.
          OnFindSuccess(*this, line, FindPosn, done);
        } else {
          if (FFindOptions.fa == DoReplace) {
            Replace(ReplaceStg);
            text = GetLineText(line);
          }
          // With OnFindProcess set the walk runs on and counts the hits of each line; otherwise
          // the first hit ends it.
          if (!OnFindProcess) {
            done = true;
            const int at = FindPosn;
            MoveToXY(at, line);
            SetSelect(at, line, at + static_cast<int>(FindStg.size()), line);
          }
        }
      }
      if (done) break;
      const int len = static_cast<int>(text.size());
      const bool finished = forward ? FindPosn >= len : FindPosn < 2;
      if (!finished) {
        FindPosn += forward ? 1 : -1;
        continue;
      }
      if (OnFindProcess) OnFindProcess(*this, line, count, done);
      count = 0;
      if (FFindOptions.fs == Selection && line == EndLine) done = true;
      if (done) break;
      const int next = forward ? (FFindOptions.Visible ? GetNextVLine(line) : line + 1)
                               : (FFindOptions.Visible ? GetPrevVLine(line) : line - 1);
      if (!IsValidLine(next)) {
        // The search position stays at the end of the walk.
        FindLine = line;
        if (forward) {
          if (OnFindNextDoc) OnFindNextDoc(*this, fnrFind);
        } else {
          if (OnFindPrevDoc) OnFindPrevDoc(*this, fnrFind);
        }
        break;
      }
      line = next;
      text = GetLineText(line);
      FindPosn = forward ? 1 : static_cast<int>(text.size());
    }
  }
  // Replace raises UpdateFlag, so the replacements of one walk share this single refresh.
  if (UpdateFlag) {
    ShiftViewToFixedPos();
    UpdateFlag = false;
    UpdateView();
    Repaint();
  }
  Finding = false;
}

void EditorView::FindFirst() {
  startFind(DoSearch);
}

void EditorView::ReplFirst() {
  startFind(DoReplace);
}

void EditorView::startFind(TFindAction Action) {
  FFindOptions.fa = Action;
  const bool forward = FFindOptions.fd == FindForward;
  switch (FFindOptions.fs) {
    case FromCursor:
      FindLine = Doc.FCurr;
      FindPosn = FView().Column;
      break;
    case FromStart:
      if (forward) {
        FindLine = FFindOptions.Visible ? FDataV : 1;
        FindPosn = 1;
      } else {
        FindLine = FFindOptions.Visible ? LastShownLine() : Doc.FnLines();
        FindPosn = static_cast<int>(GetLineText(FindLine).size());
      }
      break;
    case Selection:
      if (HasSelection()) {
        int x1 = FView().SelX1, y1 = FView().SelY1, x2 = FView().SelX2, y2 = FView().SelY2;
        // Orders copies, so the view's own corners stay as they are. A reverse search then starts
        // at the far corner and ends at the near one.
        OrderSelection(FSelectMode, x1, y1, x2, y2);
        if (forward) {
          FindLine = y1;
          FindPosn = x1;
          EndLine = y2;
          EndPosn = x2;
        } else {
          FindLine = y2;
          FindPosn = x2;
          EndLine = y1;
          EndPosn = x1;
        }
      }
      break;
  }
  Find();
}

void EditorView::FindNext() {
  if (!IsValidLine(FindLine)) return;
  FFindOptions.fa = DoSearch;
  // Steps off the last hit. A reverse step from column 1 gives 0, where a non-empty FindStg cannot
  // match, and Find goes on to the previous line.
  FindPosn += FFindOptions.fd == FindReverse ? -1 : 1;
  Find();
}

// Does not step first, unlike FindNext: the hit a search stopped on is the one to be replaced.
void EditorView::ReplNext() {
  if (!IsValidLine(FindLine)) return;
  FFindOptions.fa = DoReplace;
  Find();
}

// Overwrites FindStg.size() characters at FindPosn without checking that they match. Clamping puts
// a position beyond the text at its end and shortens the erase to what is left. In "foo bar",
// position 5, length 3 and "quux" give "foo quux" and, going forward, FindPosn 9.
void EditorView::Replace(std::string_view S) {
  if (!IsValidLine(FindLine)) return;
  std::string t = GetLineText(FindLine);
  const size_t at =
      static_cast<size_t>(std::clamp(FindPosn, 1, static_cast<int>(t.size()) + 1) - 1);
  t.erase(at, std::min(FindStg.size(), t.size() - at));
  t.insert(at, S);
  UpdateFlag = true;
  SetLineText(FindLine, t);
  if (FFindOptions.fd == FindForward) FindPosn += static_cast<int>(S.size());
}

void EditorView::MoveFindToCursor() {
  FindLine = Doc.FCurr;
  FindPosn = FView().Column;
}

void EditorView::FindStart() {
  if (OnFindRequest) OnFindRequest(*this);
}
void EditorView::ReplaceStart() {
  if (OnReplaceRequest) OnReplaceRequest(*this);
}
void EditorView::FindNextUp() {
  if (OnFindNextUpRequest) OnFindNextUpRequest(*this);
}
void EditorView::FindNextDown() {
  if (OnFindNextDownRequest) OnFindNextDownRequest(*this);
}

}  // namespace tarn
