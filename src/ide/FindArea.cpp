/*
 * Connects the editors' find requests to one shared dialog and carries searches from one source
 * tab to the next. attach puts handlers on an editor's view; a request sets the view's options and
 * starts the search there, and a view that runs out of lines calls back through OnFindNextDoc or
 * OnFindPrevDoc, which start the neighbouring tab's view. The same class tidies source text and
 * copies the model's options into the editors, which see a changed option only when the matching
 * apply or click method runs.
 */
#include "ide/FindArea.h"

#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "editor/TextTidy.h"
#include "editor/qt/FindDlg.h"
#include "ide/SourceTabs.h"
#include "ide/SourceTabsEditor.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {
constexpr int kMax = SourceTable::kMaxSources;
}

FindArea::FindArea(SourceTabs& Tabs_, WindowModel& Model_, QWidget* Parent)
    : Tabs(Tabs_), Model(Model_), FindDlg(new TFindDlg(Parent)) {
  FindDlg->hide();
  RunFindDialog = [this] { return FindDlg->Execute(); };
  // Only editors that already exist are reached here; one made later needs its own attach call.
  for (int i = 0; i < kMax; ++i)
    if (SourceEditor* ed = Tabs.editor(i)) attach(*ed);
}

FindArea::~FindArea() = default;

// The handlers keep the editor's address and this, so both must stay in place while the view can
// call them. Attaching again simply replaces the handlers.
void FindArea::attach(SourceEditor& Ed) {
  SourceEditor* e = &Ed;
  EditorView& v = Ed.View;
  v.OnFindRequest = [this, e](EditorView&) { EditorFindRequest(*e); };
  v.OnFindNextUpRequest = [this, e](EditorView&) { EditorFindNextUpRequest(*e); };
  v.OnFindNextDownRequest = [this, e](EditorView&) { EditorFindNextDownRequest(*e); };
  // This copies the handler, so it must follow the assignment above.
  v.OnNextRequest = v.OnFindNextDownRequest;
  v.OnFindNextDoc = [this, e](EditorView&, TFindNextReason R) { EditorFindNextDoc(*e, R); };
  v.OnFindPrevDoc = [this, e](EditorView&, TFindNextReason R) { EditorFindPrevDoc(*e, R); };
  v.OnFindFound = [this, e](EditorView&) { EditorOnFindFound(*e); };
  ApplyEditorOptions(Ed);
}

void FindArea::ApplyFindOptions(SourceEditor& E) const {
  FindDlg->ApplyTo(E.View);
  // Set after ApplyTo, so a dialog search starts forwards whatever direction the view held, for
  // instance after a find-up request.
  E.View.FFindOptions.fd = FindForward;
}

void FindArea::EditorFindRequest(SourceEditor& E) {
  if (RunFindDialog && RunFindDialog()) {
    // Every editor gets the options, not just E: a search that moves to another tab sets only
    // start and direction there and relies on the rest being in place.
    for (int i = kMax - 1; i >= 0; --i)
      if (SourceEditor* ed = Tabs.editor(i)) ApplyFindOptions(*ed);
    E.View.FindFirst();
  }
  if (E.isVisible() && E.isEnabled()) E.setFocus();
}

void FindArea::EditorFindNextUpRequest(SourceEditor& E) {
  // The direction stays in the view's options after this search, so each request sets its own.
  E.View.FFindOptions.fd = FindReverse;
  E.View.MoveFindToCursor();
  E.View.FindNext();
}

void FindArea::EditorFindNextDownRequest(SourceEditor& E) {
  E.View.FFindOptions.fd = FindForward;
  E.View.MoveFindToCursor();
  E.View.FindNext();
}

bool FindArea::searchesOtherFiles() const {
  return FindDlg->SelectedScope() != fdsCurrentFile;
}

void FindArea::EditorFindNextDoc(SourceEditor& E, TFindNextReason Reason) {
  continueInNeighbour(E, Reason, true);
}

void FindArea::EditorFindPrevDoc(SourceEditor& E, TFindNextReason Reason) {
  continueInNeighbour(E, Reason, false);
}

void FindArea::continueInNeighbour(SourceEditor& E, TFindNextReason Reason, bool Down) {
  Tabs.FindFocusSuppressed = false;
  // The dialog's scope limits text searches only; errors, markers and user messages go on to the
  // neighbour whatever the scope.
  if (Reason == fnrFind && !searchesOtherFiles()) return;
  // No wrap-around: past the last (or first) tab the search ends silently.
  const int j = Down ? Tabs.FindNextEditorsIndex(&E) : Tabs.FindPrevEditorsIndex(&E);
  if (j < 0) return;
  EditorView& v = Tabs.editor(j)->View;
  switch (Reason) {
    case fnrFind:
      // From the start: forwards the first line, in reverse the last.
      v.FFindOptions.fs = FromStart;
      v.FFindOptions.fd = Down ? FindForward : FindReverse;
      v.FindFirst();
      break;
    case fnrError:
      // Going down enters the neighbour at its start and going up at its end, so no line of it is
      // skipped. If Up from tab 2 gives j = 1, tab 1 is searched from its last line.
      Down ? v.MoveDownToNextErrorFromStart(true) : v.MoveUpToNextErrorFromEnd(true);
      break;
    case fnrMarker:
      Down ? v.MoveDownToNextMarkerFromStart(true) : v.MoveUpToNextMarkerFromEnd(true);
      break;
    case fnrUserMsg:
      Down ? v.MoveDownToNextUserMsgFromStart(true) : v.MoveUpToNextUserMsgFromEnd(true);
      break;
    case fnrUser2:
      Down ? v.MoveDownToNextUser2FromStart(true) : v.MoveUpToNextUser2FromEnd(true);
      break;
  }
}

void FindArea::EditorOnFindFound(SourceEditor& E) {
  if (Tabs.FindFocusSuppressed) return;
  // While an assembly runs, a hit does not switch tabs; without the hook the assembler counts as
  // idle.
  if (AssemblyIdle && !AssemblyIdle()) return;
  const int i = Tabs.FindEditorsIndex(&E);
  if (i < 0) return;
  Tabs.pcTarn->setCurrentIndex(i);
  if (Tabs.SourcePageShown && !Tabs.SourcePageShown()) return;
  if (Tabs.ShowSourcePage) Tabs.ShowSourcePage();
  // The page change shows the editor only once its events have run.
  for (int count = 1; count <= 200 && !(E.isVisible() && E.isEnabled()); ++count)
    QApplication::processEvents();
  // Checked again because the wait can end after 200 passes with the editor still hidden.
  if (E.isVisible() && E.isEnabled()) E.setFocus();
}

void FindArea::Find1Click() {
  if (SourceEditor* e = Tabs.ActiveEditor()) EditorFindRequest(*e);
}

void FindArea::AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) {
  // The assembler names its sources by record index, which stays unique
  // where tab names do not.
  SourceEditor* ed = Tabs.editor(Source);
  if (!ed) return;
  // The kind becomes the first character of the stored text: 'E' with "Bad" gives "EBad".
  std::string text(1, Kind);
  text += Msg;
  ed->View.SetErrorStr(LineNo, text);
  ed->update();
}

void FindArea::ClearEditorErrors() {
  for (int i = 0; i < kMax; ++i)
    if (SourceEditor* ed = Tabs.editor(i)) {
      ed->View.ClearErrors();
      ed->update();
    }
}

void FindArea::ClearEditorUser() {
  for (int i = 0; i < kMax; ++i)
    if (SourceEditor* ed = Tabs.editor(i)) ed->View.ClearUser();
}

void FindArea::TextTidySource(int Index, int Mode) {
  TextTidy tidy(Tokens);
  tidy.TextTidySetColumns(Mode == 1,
                          {Model.jceTTR_Label, Model.jceTTR_Instruction, Model.jceTTR_Indent});
  if (SourceEditor* ed = Tabs.editor(Index)) {
    EditorDocument& d = ed->Doc;
    d.UndoNewKey_Start();
    // Lines count from 1 until IsValidLine refuses. A line the tidying leaves as it was is not
    // written back, so a tidy source gets no SetLineText call.
    for (int n = 1; d.IsValidLine(n); ++n) {
      const std::string before = d.GetLineText(n);
      const std::string after = tidy.TextTidyLine(before);
      if (after != before) d.SetLineText(n, after);
    }
    d.UndoNewKey_End();
    ed->update();
  }
  tidy.TextTidyEnd();
}

void FindArea::mnuTextTidyClick() {
  TextTidySource(Tabs.pcTarn->currentIndex(), 0);
}
void FindArea::mnuTidyTextTabClick() {
  TextTidySource(Tabs.pcTarn->currentIndex(), 1);
}

void FindArea::cbShowAssemblyDataClick() {
  for (int i = 0; i < kMax; ++i) {
    SourceEditor* ed = Tabs.editor(i);
    if (!ed) continue;
    EditorView& v = ed->View;
    // Assembly and profile data share the one user column, and assembly data wins if both flags
    // are set. With neither, only that column's bit is cleared and the other fields stay visible.
    if (Model.cbShowAssemblyData) {
      v.FUserWidthChars = 32;
      v.FVisibleFields |= FieldBit(vfUser);
    } else if (Model.cbShowProfileData) {
      v.FUserWidthChars = 25;
      v.FVisibleFields |= FieldBit(vfUser);
    } else {
      v.FVisibleFields &= static_cast<TVisibleFields>(~FieldBit(vfUser));
    }
    ed->update();
  }
}

void FindArea::ToggleCode1Click() {
  Model.cbShowAssemblyData = !Model.cbShowAssemblyData;
  // Switching one display on switches the other off, but switching it off does not bring the other
  // back. With profile data shown, this leaves assembly data alone at 32 characters; the width is
  // set before the hook refills the column.
  if (Model.cbShowAssemblyData) Model.cbShowProfileData = false;
  cbShowAssemblyDataClick();
  if (UpdateUserFields) UpdateUserFields();
}

void FindArea::ToggleProfile1Click() {
  Model.cbShowProfileData = !Model.cbShowProfileData;
  if (Model.cbShowProfileData) Model.cbShowAssemblyData = false;
  cbShowAssemblyDataClick();
  if (UpdateUserFields) UpdateUserFields();
}

void FindArea::ApplyEditorOptions(SourceEditor& E) const {
  if (Model.cbShowInternalDebugging && ShowIntDebug)
    E.Doc.OnReportEvent = ShowIntDebug;
  else
    E.Doc.OnReportEvent = nullptr;
  E.FbMouseWheelPageModeFixedLines = Model.rbMouseWheelFixedLines;
  // The magnitude plus a hair, truncated, as numeric fields are read.
  const double lines = std::trunc(std::fabs(Model.jceMouseWheelFixedLines) + 1e-9);
  // The sign is dropped and the range is 1 to 10000: -3.7 gives 3, 0.4 gives 0 and is raised to 1,
  // and 2.9999999999 passes 3 through the added hair and gives 3.
  E.FMouseWheelPageModeFixedLineCount = static_cast<int>(std::clamp(lines, 1.0, 10000.0));
  E.FbMouseWheelPageModeFraction = std::min(Model.jceMouseWheelProp, 1.0);
}

void FindArea::ApplyEditorOptionsToAll() const {
  for (int i = kMax - 1; i >= 0; --i)
    if (SourceEditor* ed = Tabs.editor(i)) ApplyEditorOptions(*ed);
}

void FindArea::cbFollowExecutionClick() {
  // The tabs hold their own copy of the flag, so changing the model alone does nothing until this
  // runs.
  Tabs.FollowExecution = Model.cbFollowExecution;
}

}  // namespace tarn
