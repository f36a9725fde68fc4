/*
 * Edits the line store and keeps the undo history, the lines' tokenizer state and the observers in
 * step with it. New lines go through createLine, text changes through SetLineText and removals
 * through DelLine. SetLineText re-tokenises just its own line, so a changed end state reaches the
 * lines below only through UpdateStatesFrom or CompressAll. Line numbers start at 1.
 */
#include "editor/EditorDocument.h"

#include <algorithm>

#include "editor/EditorStrings.h"

namespace tarn {

EditorDocument::EditorDocument() : CurrentTimeDate(CurrentDosDateTime) {
  // The time must be set before the first line is created, because InitLine stamps the line with
  // TimeDate.
  UpdateTimeDate();
  UndoInit();
  CreateNewLineAfter(0);
}

void EditorDocument::addObserver(DocumentObserver* Observer) {
  observers_.push_back(Observer);
}

void EditorDocument::removeObserver(DocumentObserver* Observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), Observer), observers_.end());
}

// Resets a record to a fresh, expanded line by the current author and session; only VLineNo
// survives the reset.
void EditorDocument::InitLine(TLine& L, int n) {
  const int32_t vLineNo = L.VLineNo;
  L = TLine();
  L.VLineNo = vLineNo;
  L.Flags = kLineExpanded;
  L.Stamp = TimeDate;
  L.Session = FSession;
  L.Author = FAuthor;
  L.GeneratedStartLine = L.GeneratedEndLine = n;
  FStamp = L.Stamp;
}

std::unique_ptr<TLine> EditorDocument::newLine(int n) {
  auto line = std::make_unique<TLine>();
  InitLine(*line, n);
  return line;
}

// Returns the new line's number, or 0 when n is out of range. In an empty document n is ignored:
// the line becomes number 1 and the history is cleared. Before also accepts FnLines() + 1, which
// appends.
int EditorDocument::createLine(int n, bool Before) {
  int result = 0;
  if (FnLines() == 0) {
    FLines.insert(1, newLine(1));
    UndoClear();
    result = 1;
  } else if (Before ? (IsValidLine(n) || n == FnLines() + 1) : IsValidLine(n)) {
    result = Before ? n : n + 1;
    FLines.insert(result, newLine(result));
  }
  if (result != 0) notify([&](DocumentObserver& o) { o.linesInserted(result, 1); });
  UndoRecordInsert(result);
  return result;
}

int EditorDocument::CreateNewLineBefore(int n) {
  return createLine(n, true);
}
int EditorDocument::CreateNewLineAfter(int n) {
  return createLine(n, false);
}

void EditorDocument::FreeLine(int n) {
  if (!IsValidLine(n)) return;
  TLine& l = FLines[n];
  l.Text.clear();
  l.Text.shrink_to_fit();
  l.Data = TTokenStream();
  l.ErrorMsg.clear();
  l.ErrorMsgIgnore.clear();
  l.UserMsg.clear();
  l.UserMsg2.clear();
  l.Author.clear();
}

void EditorDocument::DelLine(int n) {
  if (!IsValidLine(n)) return;
  // The last line is never removed, only emptied, so deleting cannot leave the document without
  // lines.
  if (FnLines() == 1) {
    if (!FLines[n].Text.empty()) SetLineText(n, "");
    return;
  }
  // Must come before FreeLine, while the line still has the text and metadata that undo needs.
  UndoRecordDelete(n);
  FStamp = TimeDate;
  FDocChanged = true;
  EditChangedF = true;
  FreeLine(n);
  FLines.erase(n);
  notify([&](DocumentObserver& o) { o.linesDeleted(n, 1); });
}

// Unlike DelLine, this records no undo and leaves no line behind.
void EditorDocument::FreeAllLines() {
  const int count = FnLines();
  FLines.clear();
  EditChangedF = true;
  if (count > 0) notify([&](DocumentObserver& o) { o.linesDeleted(1, count); });
}

std::string EditorDocument::GetLineText(int Line) const {
  return IsValidLine(Line) ? FLines[Line].Text : std::string();
}

const TTokenStream* EditorDocument::GetLineData(int Line) const {
  return IsValidLine(Line) ? &FLines[Line].Data : nullptr;
}

void* EditorDocument::GetLineUser(int Line) const {
  return IsValidLine(Line) ? FLines[Line].User : nullptr;
}

void EditorDocument::SetLineUser(int Line, void* P) {
  if (IsValidLine(Line)) FLines[Line].User = P;
}

void EditorDocument::SetLineText(int Line, std::string_view S) {
  if (!IsValidLine(Line)) return;
  // Recorded first, while the line still holds its old text, stamp and author.
  UndoRecordOverwrite(Line);
  // Trailing blanks are not stored: a line of spaces becomes empty, so a cursor column may lie
  // beyond the text.
  size_t end = S.size();
  while (end > 0 && (S[end - 1] == ' ' || S[end - 1] == '\t')) --end;
  TLine& l = FLines[Line];
  l.Text.assign(S.substr(0, end));
  l.Stamp = TimeDate;
  l.Session = FSession;
  l.Author = FAuthor;
  l.Changed = true;
  FStamp = l.Stamp;
  FDocChanged = true;
  EditChangedF = true;
  Tokenizer.Compress(l, true);
  notify([&](DocumentObserver& o) { o.lineChanged(Line); });
}

int EditorDocument::AddLine(std::string_view S) {
  const int n = CreateNewLineAfter(FnLines());
  SetLineText(n, S);
  return n;
}

void EditorDocument::Compress(int Line, bool bStateOnly) {
  if (IsValidLine(Line)) Tokenizer.Compress(FLines[Line], bStateOnly);
}

int EditorDocument::UpdateStatesFrom(int Line) {
  if (!IsValidLine(Line)) return 0;
  int n = Line;
  for (; n <= FnLines(); ++n) {
    TLine& l = FLines[n];
    int8_t comL = 0, nest = 0, tokSet = 0;
    if (n > 1) {
      const TLine& prev = FLines[n - 1];
      comL = prev.ComLo;
      nest = prev.Nesto;
      tokSet = prev.TokenSeto;
    }
    const bool lexical = comL != l.ComLi || tokSet != l.TokenSeti;
    // The starting line is always processed, since its own text may have changed even if its
    // incoming state did not.
    if (!lexical && nest == l.Nesti && n != Line) break;
    // With Nesti 1 and Nesto 2, an incoming level of 3 gives Nesti 3 and Nesto 4. A change of
    // nesting alone needs no re-tokenizing.
    if (nest != l.Nesti) {
      // A changed nesting level shifts the line's end level by as much.
      l.Nesto = static_cast<int8_t>(std::clamp(l.Nesto + (nest - l.Nesti), -128, 127));
      l.Nesti = nest;
    }
    if (lexical || n == Line) {
      l.ComLi = comL;
      l.TokenSeti = tokSet;
      Tokenizer.Compress(l, true);
    }
  }
  return std::min(n, FnLines());
}

void EditorDocument::CompressAll(bool bStateOnly) {
  // The order matters: each line takes its start state from the end state just computed above it.
  for (int n = 1; n <= FnLines(); ++n) {
    TLine& l = FLines[n];
    if (n == 1) {
      l.ComLi = l.Nesti = l.TokenSeti = 0;
    } else {
      const TLine& prev = FLines[n - 1];
      l.ComLi = prev.ComLo;
      l.Nesti = prev.Nesto;
      l.TokenSeti = prev.TokenSeto;
    }
    Tokenizer.Compress(l, bStateOnly);
  }
}

bool EditorDocument::CanTerminate() {
  if (FDocChanged && RequestSaveFile) RequestSaveFile();
  return true;
}

void EditorDocument::Report(const std::string& S) {
  if (OnReportEvent) OnReportEvent(S);
}

}  // namespace tarn
