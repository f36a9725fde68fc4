// Editing commands and the clipboard. Every change goes through the
// document's line primitives so that undo records it.
#include <algorithm>

#include "editor/EditorView.h"

namespace tarn {

namespace {
// End column meaning "through the end of the line, line break included". SelectLine and SelectAll
// set it; DeleteBlock then drops the line or joins it to the next, and CopyToClip adds a line
// break.
constexpr int kToEnd = 65535;
constexpr int kProgressThreshold = 200;
}  // namespace

// Only runs of more than 200 steps report progress; for shorter ones stepProgress and endProgress
// stay silent. Pair it with endProgress, which turns reporting off again.
void EditorView::startProgress(int N) {
  FProgMax = N;
  FProgOld = 1;
  FSlowProgress = N > kProgressThreshold;
}

void EditorView::stepProgress(int I) {
  if (!FSlowProgress || FProgMax <= 0) return;
  // Scales to 0..255 and calls the host only when the value changes: with N = 1000, steps 500 and
  // 501 both give 127, so the second is silent. The 64-bit product keeps long texts from
  // overflowing an int.
  const int p = static_cast<int>(static_cast<int64_t>(I) * 255 / FProgMax);
  if (p != FProgOld) {
    FProgOld = p;
    if (OnShowProgress) OnShowProgress(p);
  }
}

void EditorView::endProgress() {
  if (FSlowProgress && OnShowProgress) OnShowProgress(0);
  FSlowProgress = false;
}

bool EditorView::ensureFirstLine() {
  if (Doc.FnLines() == 0) {
    Doc.CreateNewLineAfter(0);
    Doc.FCurr = Doc.FView.Row = 1;
    UpdateView();
  }
  if (!IsValidLine(Doc.FCurr)) SetCurrLine(std::clamp(Doc.FView.Row, 1, Doc.FnLines()));
  return IsValidLine(Doc.FCurr);
}

// Picks the refresh after an edit inside one line. If the next line's incoming token-set, comment
// and nesting states already equal this line's outgoing ones, the lines below are unaffected and a
// repaint is enough; otherwise, and on the last line, UpdateView runs.
void EditorView::commonLineEnding(int Line) {
  if (IsValidLine(Line + 1)) {
    const TLine& l = Doc.LineRec(Line);
    const TLine& next = Doc.LineRec(Line + 1);
    if (l.TokenSeto == next.TokenSeti && l.ComLo == next.ComLi && l.Nesto == next.Nesti) {
      CheckCursorDuringEditing();
      Repaint();
      return;
    }
  }
  UpdateView();
  Repaint();
}

void EditorView::InsertChar(char Key) {
  if (OnActivity) OnActivity();
  if (!Editable()) return;
  // The block goes first because deleting it moves the cursor; line and column are read
  // afterwards.
  DeleteBlock();
  if (!ensureFirstLine()) return;
  const int line = Doc.FCurr;
  std::string t = GetLineText(line);
  PutTextAt(std::string_view(&Key, 1), t, Doc.FView.Column, InsertMode());
  ++Doc.FView.Column;
  SetLineText(line, t);
  commonLineEnding(line);
}

// Replays S as keystrokes: plain characters go to InsertChar, while '^', an optional count and a
// letter run a command. "ab^2lX" types ab, moves left twice and types X. An unknown letter is
// dropped with its '^', so "^^" types nothing.
void EditorView::InsertText(std::string_view S) {
  Doc.UndoNewKey_Start();
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '^') {
      InsertChar(S[i]);
      continue;
    }
    int count = 0;
    ++i;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') {
      // The cap is applied after each digit, so count * 10 cannot overflow however many digits
      // follow.
      count = std::min(count * 10 + (S[i] - '0'), 1 << 20);
      ++i;
    }
    if (i >= S.size()) break;
    if (count == 0) count = 1;
    void (EditorView::*cmd)() = nullptr;
    switch (S[i]) {
      case 'm':
        cmd = &EditorView::Carret;
        break;
      case 'r':
        cmd = &EditorView::CursorRight;
        break;
      case 'u':
        cmd = &EditorView::CursorUp;
        break;
      case 'x':
        cmd = &EditorView::DeleteChar;
        break;
      case 'd':
        cmd = &EditorView::CursorDown;
        break;
      case 'e':
        cmd = &EditorView::MoveToEOL;
        break;
      case 'l':
        cmd = &EditorView::CursorLeft;
        break;
      default:
        break;
    }
    if (cmd)
      for (int k = 0; k < count; ++k) (this->*cmd)();
  }
  Doc.UndoNewKey_End();
}

void EditorView::TabForward() {
  if (!Editable() || !ensureFirstLine()) return;
  const int line = Doc.FCurr;
  std::string t = GetLineText(line);
  int& col = Doc.FView.Column;
  while (col < static_cast<int>(t.size()) && t[col - 1] == ' ') ++col;
  // max keeps stop - col from going negative, which the size_t cast below would turn into a huge
  // length.
  const int stop = std::max(col, NextTabStop(col));
  if (InsertMode()) {
    PutTextAt(std::string(static_cast<size_t>(stop - col), ' '), t, col, true);
    SetLineText(line, t);
    col = stop;
    UpdateView();
    Repaint();
  } else {
    col = stop;
    CheckCursorDuringEditing();
  }
}

// Pulls the text right of the cursor back to it by erasing the run of spaces that starts there;
// the cursor stays. In "ab   cd" at column 3, k runs to 6 and three spaces go.
void EditorView::TabBackward() {
  if (!Editable() || !ensureFirstLine()) return;
  const int line = Doc.FCurr;
  std::string t = GetLineText(line);
  const int from = Doc.FView.Column;
  int k = from;
  while (k < static_cast<int>(t.size()) && t[k - 1] == ' ') ++k;
  if (k > from) {
    t.erase(static_cast<size_t>(from - 1), static_cast<size_t>(k - from));
    SetLineText(line, t);
    UpdateView();
    Repaint();
  }
}

void EditorView::SplitLine() {
  if (!Editable() || !ensureFirstLine()) return;
  const int line = Doc.FCurr;
  const std::string t = GetLineText(line);
  // A cursor past the end of the text splits at the end, which makes the new line empty.
  const size_t at = std::min(t.size(), static_cast<size_t>(Doc.FView.Column - 1));
  const int n = Doc.CreateNewLineAfter(line);
  SetLineText(n, t.substr(at));
  SetLineText(line, t.substr(0, at));
  UpdateView();
  Repaint();
}

void EditorView::CombineLine() {
  if (!Editable()) return;
  const int line = Doc.FCurr;
  if (!IsValidLine(line) || !IsValidLine(line + 1)) return;
  SetLineText(line, GetLineText(line) + GetLineText(line + 1));
  Doc.DelLine(line + 1);
  UpdateView();
  Repaint();
}

void EditorView::DeleteLine() {
  if (!Editable() || !IsValidLine(Doc.FCurr)) return;
  Doc.FView.Column = 1;
  Doc.DelLine(Doc.FCurr);
  UpdateView();
  Repaint();
}

void EditorView::DupLine() {
  if (!Editable() || !ensureFirstLine()) return;
  const int line = Doc.FCurr;
  const int n = Doc.CreateNewLineAfter(line);
  SetLineText(n, GetLineText(line));
  UpdateView();
  Repaint();
}

void EditorView::Carret() {
  if (!Editable()) return;
  if (IsValidLine(Doc.FCurr)) {
    if (InsertMode()) {
      // SplitLine leaves the cursor alone; the column reset and CursorDown below take it to the
      // start of the new line.
      SplitLine();
    } else if (IsValidLine(Doc.FCurr + 1)) {
      Doc.CreateNewLineAfter(Doc.FCurr);
      UpdateView();
      Repaint();
    }
  }
  Doc.FView.Column = 1;
  CursorDown();
}

void EditorView::Backspace() {
  if (DeleteBlock()) return;
  if (!Editable() || !ensureFirstLine()) return;
  const int line = Doc.FCurr;
  int& col = Doc.FView.Column;
  if (col > 1) {
    --col;
    std::string t = GetLineText(line);
    if (col <= static_cast<int>(t.size())) t.erase(static_cast<size_t>(col - 1), 1);
    SetLineText(line, t);
    commonLineEnding(line);
  } else if (IsValidLine(line - 1)) {
    // Measured before the join, while the previous line still has its own length: after "abc" the
    // cursor lands on column 4, where the two texts meet.
    col = static_cast<int>(GetLineText(line - 1).size()) + 1;
    SetCurrLine(line - 1);
    CombineLine();
  }
}

void EditorView::DeleteChar() {
  if (DeleteBlock()) return;
  if (!Editable() || !IsValidLine(Doc.FCurr)) return;
  const int line = Doc.FCurr;
  const int col = Doc.FView.Column;
  std::string t = GetLineText(line);
  if (col <= static_cast<int>(t.size())) {
    t.erase(static_cast<size_t>(col - 1), 1);
    SetLineText(line, t);
    commonLineEnding(line);
  } else if (IsValidLine(line + 1)) {
    // Pads the line up to the cursor so that the joined text starts there: "ab" with the cursor on
    // column 5 becomes "ab" plus two spaces, then the next line.
    t.resize(static_cast<size_t>(col - 1), ' ');
    SetLineText(line, t + GetLineText(line + 1));
    Doc.DelLine(line + 1);
    UpdateView();
    Repaint();
  }
}

void EditorView::DeleteCmd() {
  if (!HasSelection())
    DeleteChar();
  else
    DeleteBlock();
}

// Deletes the selected text and moves the cursor to its start. Returns false with nothing changed
// when there is no selection or the view is not editable; Backspace and DeleteChar then go on to a
// single character.
bool EditorView::DeleteBlock() {
  if (!HasSelection() || !Editable()) return false;
  TUndoViewRec& v = Doc.FView;
  int x1 = v.SelX1, y1 = v.SelY1, x2 = v.SelX2, y2 = v.SelY2;
  OrderSelection(FSelectMode, x1, y1, x2, y2);
  // The selection columns belong to the lines as they were numbered before
  // the first deletion.
  std::vector<std::pair<int, int>> cols;
  const int lines = Doc.FnLines();
  cols.reserve(static_cast<size_t>(std::max(0, std::min(y2, lines) - std::max(y1, 1) + 1)));
  for (int n = std::max(y1, 1); n <= std::min(y2, lines); ++n) {
    int b = 0, e = 0;
    SelectionColumns(n, b, e);
    cols.emplace_back(b, e);
  }
  startProgress(static_cast<int>(cols.size()));
  // Head of a line whose selection runs through its end, kept until a later line takes it. With
  // columns (3, 65535), (1, 65535) and (1, 5), "abcdef" leaves "ab" here, the second line goes
  // whole and "uvwxyz" becomes "abyz".
  std::string carry;
  bool carrying = false;
  int n = std::max(y1, 1);
  int step = 0;
  // orig is a line's old number, used to index cols, and n is where that line stands now. n
  // advances only past a line that is kept, since a deletion brings the next line up to n.
  for (int orig = std::max(y1, 1); n <= Doc.FnLines(); ++orig) {
    // DelLine empties the last remaining line instead of removing it, so n would never pass
    // FnLines(); this ends the loop.
    if (Doc.FnLines() == 1 && Doc.LineRec(1).Text.empty()) break;
    const bool inRange = orig <= std::min(y2, lines);
    const int b = inRange ? cols[static_cast<size_t>(orig - std::max(y1, 1))].first : 0;
    const int e = inRange ? cols[static_cast<size_t>(orig - std::max(y1, 1))].second : 0;
    if (b == e) {
      if (!carrying) break;  // past the selection, nothing waiting
      // The line break after the waiting head was selected too, so the first line past the
      // selection is joined to it.
      SetLineText(n, carry + GetLineText(n));
      carry.clear();
      carrying = false;
      break;
    }
    stepProgress(++step);
    const std::string t = GetLineText(n);
    if (e < kToEnd) {
      const size_t bb = std::min(t.size(), static_cast<size_t>(std::max(b, 1) - 1));
      const size_t ee = std::min(t.size(), static_cast<size_t>(std::max(e, 1) - 1));
      SetLineText(n, carry + t.substr(0, bb) + t.substr(std::max(bb, ee)));
      carry.clear();
      carrying = false;
      ++n;
    } else if (b < 2) {
      Doc.DelLine(n);
    } else {
      carry = t.substr(0, std::min(t.size(), static_cast<size_t>(b - 1)));
      carrying = true;
      Doc.DelLine(n);
    }
  }
  // The head of a first line that ran to the end of the document is kept,
  // not lost with the lines deleted after it.
  if (carrying && !carry.empty()) {
    if (Doc.FnLines() == 1 && Doc.LineRec(1).Text.empty()) {
      SetLineText(1, carry);
    } else {
      // May be FnLines() + 1, which createLine accepts as an append.
      const int at = Doc.CreateNewLineBefore(std::min(n, Doc.FnLines() + 1));
      SetLineText(at, carry);
    }
  }
  v.Row = std::clamp(y1, 1, std::max(1, Doc.FnLines()));
  Doc.FCurr = IsValidLine(v.Row) ? v.Row : Doc.FCurr;
  v.Column = std::clamp(x1, 1, 1024);
  v.SelX1 = v.SelY1 = v.SelX2 = v.SelY2 = 1;
  UpdateView();
  Repaint();
  endProgress();
  return true;
}

void EditorView::CopyToClip() {
  if (!HasSelection() || !Clipboard) return;
  int x1 = FView().SelX1, y1 = FView().SelY1, x2 = FView().SelX2, y2 = FView().SelY2;
  OrderSelection(FSelectMode, x1, y1, x2, y2);
  const int last = std::min(y2, Doc.FnLines());
  startProgress(last - y1 + 1);
  std::string out;
  for (int n = std::max(1, y1); n <= last; ++n) {
    int b = 0, e = 0;
    SelectionColumns(n, b, e);
    if (b == e) continue;
    stepProgress(n - y1 + 1);
    const std::string& t = Doc.LineRec(n).Text;
    // Both columns are clamped to the text, so a short row of a column block is copied without
    // padding.
    const size_t from = std::min(t.size(), static_cast<size_t>(std::max(b, 1) - 1));
    const size_t to =
        e >= kToEnd ? t.size() : std::min(t.size(), static_cast<size_t>(std::max(e, 1) - 1));
    if (to > from) out.append(t, from, to - from);
    // Only a standard selection that ends inside a line omits the break, so pasting it back leaves
    // the rest of the target line attached.
    if (!(FSelectMode == stStandard && e < kToEnd)) out += "\r\n";
  }
  Clipboard->SetText(out);
  endProgress();
}

void EditorView::CutToClip() {
  // Copying comes first because DeleteBlock resets the selection.
  CopyToClip();
  DeleteBlock();
}

void EditorView::CopyFromClip() {
  if (!Clipboard || !Clipboard->HasText() || !Editable()) return;
  pasteText(Clipboard->GetText());
}

// Replaces the selection with Text, one line-sized piece at a time. Column mode inserts the pieces
// at one column of successive lines, line mode adds whole lines above the current one, and
// standard mode splits the current line around the text.
void EditorView::pasteText(const std::string& Text) {
  DeleteBlock();
  if (!ensureFirstLine()) return;
  const int start = Doc.FCurr;
  const int width = TabWidth();
  startProgress(static_cast<int>(Text.size()));
  int& col = Doc.FView.Column;
  int pos = 1;
  int prev = start;  // the line that took the last piece
  bool first = true;
  int finalCol = col;
  while (pos <= static_cast<int>(Text.size())) {
    std::string raw;
    bool eol = false;
    ReadTextLine(Text, raw, pos, eol);
    stepProgress(pos - 1);
    const std::string piece = ExpandTabs(raw, width);
    const bool lastPiece = pos > static_cast<int>(Text.size());
    if (FSelectMode == stColumn) {
      int target = first ? start : prev + 1;
      if (!IsValidLine(target)) {
        target = Doc.CreateNewLineAfter(Doc.FnLines());
      }
      std::string t = GetLineText(target);
      PutTextAt(piece, t, col, true);
      SetLineText(target, t);
      prev = target;
      finalCol = col;
    } else if (FSelectMode == stLine) {
      const int n = first ? Doc.CreateNewLineBefore(start) : Doc.CreateNewLineAfter(prev);
      SetLineText(n, piece);
      prev = n;
      finalCol = col;
    } else if (first) {
      std::string t = GetLineText(start);
      if (static_cast<int>(t.size()) < col - 1) t.resize(static_cast<size_t>(col - 1), ' ');
      const std::string head = t.substr(0, static_cast<size_t>(col - 1));
      const std::string tail = t.substr(static_cast<size_t>(col - 1));
      if (eol) {
        // The tail keeps the old line and the head goes into a new line above it, so the tail
        // waits at prev + 1 for the last piece. Pasting "X", a line break and "Y" at column 3 of
        // "abcd" gives "abX" and "Ycd".
        SetLineText(start, tail);
        const int n = Doc.CreateNewLineBefore(start);
        SetLineText(n, head + piece);
        prev = n;
        finalCol = 1;
      } else {
        SetLineText(start, head + piece + tail);
        prev = start;
        finalCol = static_cast<int>(head.size() + piece.size()) + 1;
      }
    } else if (!lastPiece || eol || !IsValidLine(prev + 1)) {
      // A middle piece, or a last one that ends with a line break, gets its own line and leaves
      // the tail below it.
      const int n = Doc.CreateNewLineAfter(prev);
      SetLineText(n, piece);
      prev = n;
      finalCol = 1;
    } else {
      SetLineText(prev + 1, piece + GetLineText(prev + 1));
      finalCol = static_cast<int>(piece.size()) + 1;
    }
    first = false;
  }
  UpdateView();
  col = std::clamp(finalCol, 1, 1024);
  SetCurrLine(start);
  CheckCursorDuringEditing();
  Repaint();
  endProgress();
}

void EditorView::Undo() {
  Doc.Undo();
  UpdateView();
  Repaint();
}

void EditorView::Redo() {
  Doc.Redo();
  UpdateView();
  Repaint();
}

}  // namespace tarn
