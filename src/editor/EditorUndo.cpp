// The undo history: steps of line fragments recorded by the line store's
// primitives between UndoNewKey_Start and UndoNewKey_End, applied back
// through the same primitives, whose own recordings become the redo list.
#include <utility>

#include "editor/EditorDocument.h"

namespace tarn {

namespace {
// Consecutive edits of one line closer than this many 100 ms ticks are one step.
constexpr int kMergeTicks = 20;
// Chains longer than this report their progress.
constexpr size_t kProgressThreshold = 200;
}  // namespace

void EditorDocument::UndoInit() {
  undoSteps_.clear();
  UndopTop = -1;
  Undo_pChanges.clear();
  UndoEnabled = false;
  bInUndoCommand = false;
  FUndoTicks = 0;
}

void EditorDocument::UndoClear() {
  undoSteps_.clear();
  UndopTop = -1;
  Undo_pChanges.clear();
  UndoEnabled = true;
}

void EditorDocument::recordCopy(TUndoFragType Type, int n) {
  if (!UndoEnabled || !IsValidLine(n)) return;
  const TLine& l = FLines[n];
  TUndoFragRec& f = Undo_pChanges.emplace_back();
  f.UndoFragType = Type;
  f.LineNo = n;
  f.Text = l.Text;
  f.Flags = l.Flags;
  f.Mark = l.Mark;
  f.SMark = l.SMark;
  f.Stamp = l.Stamp;
  f.Session = l.Session;
  f.ErrorMsg = l.ErrorMsg;
  f.ErrorMsgIgnore = l.ErrorMsgIgnore;
  f.UserMsg = l.UserMsg;
  f.UserMsg2 = l.UserMsg2;
  f.Changed = l.Changed;
  f.Author = l.Author;
}

void EditorDocument::UndoRecordDelete(int n) {
  recordCopy(uftInsertLine, n);
}
void EditorDocument::UndoRecordOverwrite(int n) {
  recordCopy(uftOverwriteLine, n);
}

void EditorDocument::UndoRecordInsert(int n) {
  if (!UndoEnabled) return;
  TUndoFragRec& f = Undo_pChanges.emplace_back();
  f.UndoFragType = uftDeleteLine;
  f.LineNo = n;
}

void EditorDocument::UndoNewKey_Start() {
  if (UndoEnabled && Undo_pChanges.empty()) UndoView = FView;
  Undo_pChanges.clear();
  // A command is starting, so the Undo or Redo before it has ended even if
  // its closing call never came.
  bInUndoCommand = false;
}

void EditorDocument::UndoNewKey_End() {
  if (bInUndoCommand) {
    bInUndoCommand = false;
    Undo_pChanges.clear();
    return;
  }
  if (Undo_pChanges.empty()) return;
  const auto singleOverwrite = [](const TUndoFragList& Chain) {
    return Chain.size() == 1 && Chain.front().UndoFragType == uftOverwriteLine;
  };
  if (singleOverwrite(Undo_pChanges) && UndopTop >= 0 &&
      singleOverwrite(undoSteps_[UndopTop]->UndoFragList) &&
      undoSteps_[UndopTop]->UndoFragList.front().LineNo == Undo_pChanges.front().LineNo) {
    // Typing merges only into the newest step, and only while it has never
    // been undone: a merge into an undone step would leave a redo branch
    // that Redo could later apply over the new typing.
    const TUndoRec& top = *undoSteps_[UndopTop];
    const bool merge =
        FUndoTicks < kMergeTicks && UndopTop + 1 == UndoStepCount() && !top.bRedoCaptured;
    FUndoTicks = 0;
    if (merge) {
      // The step already holds the line as it was before the first keystroke.
      Undo_pChanges.clear();
      return;
    }
  }
  FUndoTicks = 0;
  auto step = std::make_unique<TUndoRec>();
  step->UndoView = UndoView;
  step->RedoView = FView;
  step->UndoFragList = std::move(Undo_pChanges);
  Undo_pChanges.clear();
  UndoAppend(std::move(step));
}

void EditorDocument::UndoAppend(std::unique_ptr<TUndoRec> Step) {
  if (UndopTop >= 0) {
    UndoFreeFromEntry(UndopTop + 1);
  } else {
    UndoClear();
  }
  undoSteps_.push_back(std::move(Step));
  UndopTop = UndoStepCount() - 1;
}

void EditorDocument::UndoFreeFromEntry(int Index) {
  if (Index < 0 || Index > UndoStepCount()) {
    Report("UndoFreeFromEntry Failed!");
    return;
  }
  undoSteps_.resize(static_cast<size_t>(Index));
  if (UndopTop >= UndoStepCount()) UndoClear();
}

void EditorDocument::applyFrag(const TUndoFragRec& F) {
  int n = 0;
  switch (F.UndoFragType) {
    case uftInsertLine:
      n = CreateNewLineBefore(F.LineNo);
      break;
    case uftOverwriteLine:
      n = IsValidLine(F.LineNo) ? F.LineNo : 0;
      break;
    case uftDeleteLine:
      DelLine(F.LineNo);
      return;
    case uftVoid:
      return;
  }
  if (n == 0) return;
  SetLineText(n, F.Text);
  TLine& l = FLines[n];
  l.Author = F.Author;
  l.Flags = F.Flags;
  l.Mark = F.Mark;
  l.SMark = F.SMark;
  l.Stamp = F.Stamp;
  l.Session = F.Session;
  l.ErrorMsg = F.ErrorMsg;
  l.ErrorMsgIgnore = F.ErrorMsgIgnore;
  l.UserMsg = F.UserMsg;
  l.UserMsg2 = F.UserMsg2;
  l.Changed = F.Changed;
}

void EditorDocument::applyChain(const TUndoFragList& Chain) {
  const bool report = Chain.size() > kProgressThreshold && OnUndoProgress;
  if (report) OnUndoProgress(static_cast<int>(Chain.size()));
  // Newest first; the chain is stored oldest first.
  for (auto it = Chain.rbegin(); it != Chain.rend(); ++it) {
    applyFrag(*it);
    ++FUndoProgress;
    if (report) OnUndoProgress(FUndoProgress);
  }
  if (report) OnUndoProgress(-1);
}

void EditorDocument::UndoSetView(const TUndoViewRec& View) {
  FView = View;
  if (FView.Left < 1) FView.Left = 1;
  FCurr = FView.Row;
}

void EditorDocument::Undo() {
  bInUndoCommand = true;
  FUndoProgress = 0;
  // An unloaded document has no lines to apply fragments to.
  if (UndopTop < 0 || FnLines() == 0) return;
  TUndoRec& step = *undoSteps_[UndopTop];
  step.RedoView = FView;
  Undo_pChanges.clear();
  applyChain(step.UndoFragList);
  UndoSetView(step.UndoView);
  if (!step.bRedoCaptured) {
    step.RedoFragList = std::move(Undo_pChanges);
    step.bRedoCaptured = true;
  }
  Undo_pChanges.clear();
  --UndopTop;
  notify([](DocumentObserver& o) { o.viewRestored(); });
}

void EditorDocument::Redo() {
  const int next = UndopTop + 1;
  if (next >= UndoStepCount() || FnLines() == 0) return;
  bInUndoCommand = true;
  FUndoProgress = 0;
  Undo_pChanges.clear();
  TUndoRec& step = *undoSteps_[next];
  applyChain(step.RedoFragList);
  UndoSetView(step.RedoView);
  Undo_pChanges.clear();
  UndopTop = next;
  notify([](DocumentObserver& o) { o.viewRestored(); });
}

}  // namespace tarn
