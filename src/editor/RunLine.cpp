// The host's marks on the document (run line, marked line, overlay, line
// messages), display settings, the comment toggle and the settings-text
// sections.
#include <algorithm>
#include <cmath>

#include "editor/EditorView.h"

namespace tarn {

namespace {
// Counted in chars (bytes); cut() drops whatever lies beyond.
constexpr size_t kMessageLength = 255;

std::string cut(std::string_view S) {
  return std::string(S.substr(0, kMessageLength));
}
}  // namespace

// ---- Run line and marked line ---------------------------------------------

void EditorView::SetRunLine(int Line) {
  // Setting the same line again does nothing, so it does not scroll back to a run line the user
  // has moved away from.
  if (Line == FRunLine) return;
  FRunLine = Line;
  const bool follow = pFollowRunLine ? *pFollowRunLine : true;
  if (follow && Line != 0)
    ShowLine(Line);
  else
    Repaint();
}

void EditorView::SetMarkedLine(int Line) {
  if (Line == FMarkedLine) return;
  FMarkedLine = Line;
  if (Line != 0)
    ShowLine(Line);
  else
    Repaint();
}

// Makes Line the current line, so following the run line or marked line also moves the user's
// position in the text.
void EditorView::ShowLine(int Line) {
  SetCurrLine(Line);
  CheckCursor(true);
  Repaint();
}

// ---- Overlay --------------------------------------------------------------

void EditorView::SetOverlayStr(std::string_view S) {
  if (S == FOverlayStr) return;
  FOverlayStr = std::string(S);
  // A line ended by a CR measures one more than its length, the last line
  // its length: either way the box holds the longest line.
  int h = 1, w = 0, cur = 0;
  // Counts rows and the widest row. "ab\rcde" gives w = 2 + 1 = 3 and h = 2 at the CR, then 3 more
  // characters, so the box is 3 by 2.
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      // A CR at the very end opens no further row: "ab\r" stays one row high.
      if (i + 1 < S.size()) ++h;
      w = std::max(w, cur + 1);
      cur = 0;
    } else {
      ++cur;
    }
  }
  w = std::max(w, cur);
  if (S.empty()) w = h = 1;
  SetOverlayBox(w, h);
  Repaint();
}

// Turns a size in characters into pixels, with 6 pixels added in each direction: 3 columns of 8
// pixels give a width of 30. It does not repaint; the caller does.
void EditorView::SetOverlayBox(int W, int H) {
  FOverlayW = W * FSizeX + 6;
  FOverlayH = H * FCombinedSizeY + 6;
}

void EditorView::SetOverlayColor(TColor C) {
  if (C == FOverlayColor) return;
  FOverlayColor = C;
  Repaint();
}

// ---- Line messages --------------------------------------------------------

void EditorView::SetErrorStr(int Line, std::string_view S) {
  // A line number out of range is ignored. The single-line setters and clears do not repaint, so a
  // host can change many messages and repaint once; the clears for the whole document repaint
  // themselves.
  if (IsValidLine(Line)) Doc.LineRec(Line).ErrorMsg = cut(S);
}
void EditorView::SetErrorIgnoreStr(int Line, std::string_view S) {
  if (IsValidLine(Line)) Doc.LineRec(Line).ErrorMsgIgnore = cut(S);
}
std::string EditorView::GetErrorStr(int Line) const {
  return IsValidLine(Line) ? Doc.LineRec(Line).ErrorMsg : std::string();
}
std::string EditorView::GetErrorIgnoreStr(int Line) const {
  return IsValidLine(Line) ? Doc.LineRec(Line).ErrorMsgIgnore : std::string();
}
void EditorView::ClearErrorStr(int Line) {
  if (IsValidLine(Line)) Doc.LineRec(Line).ErrorMsg.clear();
}
void EditorView::ClearErrorIgnoreStr(int Line) {
  if (IsValidLine(Line)) Doc.LineRec(Line).ErrorMsgIgnore.clear();
}
void EditorView::ClearUserStr(int Line) {
  if (!IsValidLine(Line)) return;
  Doc.LineRec(Line).UserMsg.clear();
  Doc.LineRec(Line).UserMsg2.clear();
}
void EditorView::ClearErrors() {
  for (int n = 1; n <= Doc.FnLines(); ++n) Doc.LineRec(n).ErrorMsg.clear();
  Repaint();
}
void EditorView::ClearErrorIgnores() {
  for (int n = 1; n <= Doc.FnLines(); ++n) Doc.LineRec(n).ErrorMsgIgnore.clear();
  Repaint();
}
// Unlike ClearUserStr, this also drops the host's pointer of each line. The object behind it is
// not freed, so the host must still hold it elsewhere to release it.
void EditorView::ClearUser() {
  for (int n = 1; n <= Doc.FnLines(); ++n) {
    TLine& l = Doc.LineRec(n);
    l.UserMsg.clear();
    l.UserMsg2.clear();
    l.User = nullptr;
  }
  Repaint();
}

// ---- Colours --------------------------------------------------------------

void EditorView::SetEditLineColor(TColor C) {
  FEditLineColor = C;
  Repaint();
}
void EditorView::SetRunColor(TColor C) {
  FRunColor = C;
  Repaint();
}
void EditorView::SetMarkedColor(TColor C) {
  FMarkedColor = C;
  Repaint();
}

// Derives the edit line's colour by moving the background 5 % towards the text colour, separately
// for each of the three 8-bit channels. Black text on white gives 255 - 12.75 = 242.25, rounded to
// 242, in each channel. ResolveColor, if set, translates both colours first.
TColor EditorView::CalcEditLineColor() const {
  const TColor t = ResolveColor ? ResolveColor(TextFont.Color) : TextFont.Color;
  const TColor b = ResolveColor ? ResolveColor(FColor) : FColor;
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double tb = static_cast<double>((t >> shift) & 0xFF);
    const double bb = static_cast<double>((b >> shift) & 0xFF);
    const double v = std::nearbyint(bb + 0.05 * (tb - bb));
    out |= static_cast<TColor>(std::clamp(v, 0.0, 255.0)) << shift;
  }
  return out;
}

void EditorView::SetTextColour(TColor C) {
  // Has to be evaluated before the colours change: the edit line colour counts as automatic while
  // it equals the value derived from the old colours. Only then is it derived anew below; a colour
  // chosen by the host is kept.
  const bool automatic = FEditLineColor == CalcEditLineColor();
  for (TFixedFontColours* f : {&TextFont, &ZoomFont}) {
    f->Color = C;
    f->OvToken.Color = f->OvIdent.Color = f->OvConstant.Color = C;
  }
  if (automatic) FEditLineColor = CalcEditLineColor();
  Repaint();
}

void EditorView::SetCommentColour(TColor C) {
  TextFont.OvComment.Color = ZoomFont.OvComment.Color = C;
  Repaint();
}

void EditorView::SetBackgroundColour(TColor C) {
  // Same order as in SetTextColour: compare with the old background first, then store the new one.
  const bool automatic = FEditLineColor == CalcEditLineColor();
  FColor = C;
  if (automatic) FEditLineColor = CalcEditLineColor();
  Repaint();
}

// Copies only the overrides listed here. The base Color of the zoom font is left as it is, and an
// override added to the struct must be added to this list to be copied. There is no repaint.
void EditorView::CopyTextAttributesToZoom() {
  TFixedFontColours& z = ZoomFont;
  const TFixedFontColours& t = TextFont;
  TColorOverride TFixedFontColours::*const kCopied[] = {
      &TFixedFontColours::OvIdent,    &TFixedFontColours::OvToken,   &TFixedFontColours::OvError,
      &TFixedFontColours::OvConstant, &TFixedFontColours::OvComment, &TFixedFontColours::OvMarker,
      &TFixedFontColours::OvTime,     &TFixedFontColours::OvSession, &TFixedFontColours::OvLineNo,
      &TFixedFontColours::OvUser,     &TFixedFontColours::OvOverlay};
  for (auto m : kCopied) z.*m = t.*m;
}

// ---- Zoom and display settings --------------------------------------------

void EditorView::SetZoomed(bool Z) {
  // The host's mode flag is written only on a real change, and the comparison is made before
  // FbZoomed takes the new value.
  if (Z != bZoomed() && pZoomedModeF) *pZoomedModeF = Z;
  FbZoomed = Z;
  Repaint();
}

void EditorView::SetUserWidthChars(int W) {
  // Clamped before the comparison, so a negative width counts as 0 and changes nothing when the
  // width is 0 already.
  W = std::max(0, W);
  if (W == FUserWidthChars) return;
  FUserWidthChars = W;
  HadPaintMessageF = false;
  Repaint();
}

void EditorView::SetUser2Width(int W) {
  W = std::max(0, W);
  if (W == FUser2Width) return;
  FUser2Width = W;
  HadPaintMessageF = false;
  Repaint();
}

void EditorView::SetVisibleFields(TVisibleFields F) {
  FVisibleFields = F;
  UpdateView();
}

void EditorView::SetFormattedStrings(bool B) {
  FbFormattedStrings = B;
  // The tokenizer has its own copy of the setting, which must change together with the view's.
  Doc.Tokenizer.FbFormattedStrings = B;
  Repaint();
}

void EditorView::SetShowDualLine(bool B) {
  if (B == FbShowDualLine) return;
  FbShowDualLine = B;
  // The height of a row as drawn: with FSizeY 16 it is 32 when dual lines are shown. SetOverlayBox
  // measures with this value too.
  FCombinedSizeY = B ? 2 * FSizeY : FSizeY;
  Repaint();
}

void EditorView::SetEditOptions(TEditOptions O) {
  if (O == FEditOptions) return;
  FEditOptions = O;
  Repaint();
}

// Searches from the top and returns the first line whose range holds GeneratedLine, both ends
// included; 0 means that no line does. With overlapping ranges the upper line wins.
int EditorView::FindGeneratedLinesLine(int GeneratedLine) const {
  for (int n = 1; n <= Doc.FnLines(); ++n) {
    const TLine& l = Doc.LineRec(n);
    if (l.GeneratedStartLine <= GeneratedLine && GeneratedLine <= l.GeneratedEndLine) return n;
  }
  return 0;
}

void EditorView::CommentToggle() {
  if (!Editable()) return;
  if (HasSelection()) {
    // The lines are collected before the first edit, so changing the text cannot alter which lines
    // are treated. A line where the selection covers no column is left out.
    std::vector<int> lines;
    for (int n = 1; n <= Doc.FnLines(); ++n) {
      int b = 0, e = 0;
      SelectionColumns(n, b, e);
      if (b != e) lines.push_back(n);
    }
    bool allCommented = true;
    for (int n : lines) {
      const std::string& t = Doc.LineRec(n).Text;
      // Empty lines do not count against "all commented"; if every selected line is empty, nothing
      // is changed.
      if (!t.empty() && t[0] != ';') allCommented = false;
    }
    for (int n : lines) {
      const std::string t = GetLineText(n);
      // One uncommented line is enough to prefix every selected line, including those already
      // commented and the empty ones. ";a", "b" and "" become ";;a", ";b" and ";", and a second
      // toggle takes one semicolon off each and restores them exactly.
      if (!allCommented)
        SetLineText(n, ";" + t);
      else if (!t.empty() && t[0] == ';')
        SetLineText(n, t.substr(1));
    }
  } else if (IsValidLine(Doc.FCurr)) {
    const std::string t = GetLineText(Doc.FCurr);
    if (!t.empty()) SetLineText(Doc.FCurr, t[0] == ';' ? t.substr(1) : ";" + t);
  }
  UpdateView();
  Repaint();
}

// ---- Sections -------------------------------------------------------------

namespace {
bool isHeader(const std::string& T) {
  return !T.empty() && T[0] == '[';
}
// Folds only the letters a to z. As the test is for a prefix, a section given as "[Opt" also
// matches "[Options]"; pass the closing bracket to name one section. The opening bracket is needed
// as well, since headers are compared whole.
bool startsWith(std::string_view T, std::string_view P, bool IgnoreCase) {
  if (T.size() < P.size()) return false;
  for (size_t i = 0; i < P.size(); ++i) {
    char a = T[i], b = P[i];
    if (IgnoreCase) {
      if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
      if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    }
    if (a != b) return false;
  }
  return true;
}
}  // namespace

// Empties every section whose header starts with Section, case respected, and keeps the first
// header. "[A]", "x", "[B]", "y", "[A]", "z" becomes "[A]", "[B]", "y": the second "[A]" goes
// because lines were already deleted. UndoNewKey_Start and UndoNewKey_End must stay paired, so the
// loop must not return early.
void EditorView::ClearSection(std::string_view Section) {
  Doc.UndoNewKey_Start();
  bool deleted = false;
  bool inSection = false;
  for (int n = 1; n <= Doc.FnLines();) {
    const std::string& t = Doc.LineRec(n).Text;
    if (isHeader(t)) {
      inSection = startsWith(t, Section, false);
      if (inSection && deleted) {
        Doc.DelLine(n);
        // n stays as it is after a deletion, because the next line has moved into its place. t
        // refers to the deleted record and must not be read again.
        continue;
      }
      ++n;
      continue;
    }
    if (inSection) {
      Doc.DelLine(n);
      deleted = true;
      if (Doc.FnLines() == 1 && Doc.LineRec(1).Text.empty()) break;
      continue;
    }
    ++n;
  }
  CheckCursorDuringEditing();
  UpdateView();
  Repaint();
  Doc.UndoNewKey_End();
}

void EditorView::GetSectionEntries(std::string_view Section, std::vector<std::string>& Res) const {
  Res.clear();
  bool inSection = false;
  for (int n = 1; n <= Doc.FnLines(); ++n) {
    const std::string& t = Doc.LineRec(n).Text;
    if (isHeader(t)) {
      // Ignores case, unlike ClearSection and AddLineToSection. Sections of the same name are read
      // as one, in document order.
      inSection = startsWith(t, Section, true);
      continue;
    }
    if (!inSection || t.empty() || t[0] == ';' || startsWith(t, "//", false)) continue;
    Res.push_back(t);
  }
}

void EditorView::SetSectionEntry(std::string_view Section, std::string_view Target,
                                 std::string_view Replace) {
  Doc.UndoNewKey_Start();
  const std::string entry = std::string(Target) + "=" + std::string(Replace);
  bool inSection = false, matched = false;
  int lastOfSection = 0;
  for (int n = 1; n <= Doc.FnLines(); ++n) {
    const std::string& t = Doc.LineRec(n).Text;
    if (isHeader(t)) {
      inSection = startsWith(t, Section, true);
      // Counting the header itself lets a section without lines receive its first entry directly
      // below it.
      if (inSection) lastOfSection = n;
      continue;
    }
    if (!inSection) continue;
    lastOfSection = n;
    // A whole key: "b" is not the start of "bb=3".
    if (startsWith(t, Target, false) && (t.size() == Target.size() || t[Target.size()] == '=')) {
      SetLineText(n, entry);
      matched = true;
    }
  }
  if (!matched) {
    if (lastOfSection == 0) {
      Doc.AddLine("");
      Doc.AddLine(Section);
      Doc.AddLine(entry);
    } else {
      // Blank lines at the section's end count as part of it, so the new entry goes below them. If
      // several sections match, it goes into the last one.
      SetLineText(Doc.CreateNewLineAfter(lastOfSection), entry);
    }
  }
  CheckCursorDuringEditing();
  UpdateView();
  Repaint();
  Doc.UndoNewKey_End();
}

void EditorView::AddLineToSection(std::string_view Section, std::string_view NewLine) {
  Doc.UndoNewKey_Start();
  bool found = false;
  int insertAt = 0;
  bool inSection = false;
  for (int n = 1; n <= Doc.FnLines() && insertAt == 0; ++n) {
    const std::string& t = Doc.LineRec(n).Text;
    if (!isHeader(t)) continue;
    if (inSection) {
      int at = n;
      while (at > 1 && Doc.LineRec(at - 1).Text.empty() && !isHeader(Doc.LineRec(at - 1).Text))
        --at;
      insertAt = at;
      break;
    }
    inSection = startsWith(t, Section, false);
    found = found || inSection;
  }
  if (insertAt != 0) {
    SetLineText(Doc.CreateNewLineBefore(insertAt), NewLine);
  } else if (found) {
    // The section is the last in the document, with no header behind it to insert before, so the
    // line goes to the very end, after any trailing empty lines.
    Doc.AddLine(NewLine);
  } else {
    Doc.AddLine("");
    Doc.AddLine(Section);
    Doc.AddLine(NewLine);
  }
  CheckCursorDuringEditing();
  UpdateView();
  Repaint();
  Doc.UndoNewKey_End();
}

// Only a line without characters counts; one holding spaces does not, and an invalid line number
// gives false.
bool EditorView::IsBlankLine(int Line) const {
  return IsValidLine(Line) && Doc.LineRec(Line).Text.empty();
}

}  // namespace tarn
