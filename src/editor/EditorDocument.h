#pragma once
// The editor's document: the line store, the per-document fields, the
// tokenizer that carries lexical state from line to line, and the undo
// history. It knows nothing of layout or painting; views register as
// observers and are told what changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/Line.h"
#include "editor/LineStore.h"
#include "editor/Tokenizer.h"

namespace tarn {

// The view snapshot that undo stores; the document's FView has this type.
struct TUndoViewRec {
  int32_t Top = 1, Row = 1, VTop = 1, VRow = 1, Left = 1, Column = 1;
  int32_t SelX1 = 0, SelY1 = 0, SelX2 = 0, SelY2 = 0;
  bool operator==(const TUndoViewRec&) const = default;
};

// Named after what applying the fragment does.
enum TUndoFragType : uint8_t {
  uftVoid = 0,
  uftInsertLine = 1,
  uftOverwriteLine = 2,
  uftDeleteLine = 3,
};

struct TUndoFragRec {
  TUndoFragType UndoFragType = uftVoid;
  int32_t LineNo = 0;
  std::string Text;
  uint8_t Flags = 0, Mark = 0, SMark = 0;
  int32_t Stamp = 0, Session = 0;
  std::string ErrorMsg, ErrorMsgIgnore, UserMsg, UserMsg2;
  bool Changed = false;
  std::string Author;
};

// A chain of fragments in the order they were recorded; it is applied from
// its end (newest first).
using TUndoFragList = std::vector<TUndoFragRec>;

struct TUndoRec {
  TUndoFragList UndoFragList;
  TUndoFragList RedoFragList;
  bool bRedoCaptured = false;  // the step has been undone once
  TUndoViewRec UndoView;
  TUndoViewRec RedoView;
};

// What a view hears of the document.
class DocumentObserver {
 public:
  virtual ~DocumentObserver() = default;
  virtual void linesInserted(int /*Line*/, int /*Count*/) {}
  virtual void linesDeleted(int /*Line*/, int /*Count*/) {}
  virtual void lineChanged(int /*Line*/) {}
  // Undo or Redo put FView and FCurr back: check the cursor, update, repaint.
  virtual void viewRestored() {}
};

class EditorDocument {
 public:
  // A new document holds one empty line and an empty, enabled history.
  EditorDocument();
  EditorDocument(const EditorDocument&) = delete;
  EditorDocument& operator=(const EditorDocument&) = delete;

  void addObserver(DocumentObserver* Observer);
  void removeObserver(DocumentObserver* Observer);

  // Line store.
  int FnLines() const { return FLines.size(); }
  bool IsValidLine(int Line) const { return Line >= 1 && Line <= FnLines(); }
  // The record of a valid line (callers check IsValidLine).
  TLine& LineRec(int Line) { return FLines[Line]; }
  const TLine& LineRec(int Line) const { return FLines[Line]; }
  void InitLine(TLine& L, int n);
  int CreateNewLineBefore(int n);
  int CreateNewLineAfter(int n);
  void FreeLine(int n);
  void DelLine(int n);
  // Frees every line (a document being unloaded or loaded again).
  void FreeAllLines();

  // Line access; invalid lines read as empty and are not written.
  std::string GetLineText(int Line) const;
  const TTokenStream* GetLineData(int Line) const;
  void* GetLineUser(int Line) const;
  void SetLineUser(int Line, void* P);
  void SetLineText(int Line, std::string_view S);
  // Appends a line with text S.
  int AddLine(std::string_view S);

  // Tokenizing.
  LineTokenizer Tokenizer;
  void Compress(int Line, bool bStateOnly);
  // Gives the lines from Line on the outgoing state of the line before
  // them, re-tokenizing (state only) where the incoming comment or token-set
  // depth changed, and stops at the first line whose incoming state was
  // already right. Returns the last line it touched.
  int UpdateStatesFrom(int Line);
  // Tokenizes every line in order, each from the end state of the one before.
  void CompressAll(bool bStateOnly);

  bool CanTerminate();
  void Report(const std::string& S);

  // Undo and redo.
  void UndoInit();
  void UndoClear();
  void UndoRecordDelete(int n);
  void UndoRecordOverwrite(int n);
  void UndoRecordInsert(int n);
  void UndoNewKey_Start();
  void UndoNewKey_End();
  void Undo();
  void Redo();
  void UndoTick() { ++FUndoTicks; }
  // Steps in the history and the number of the current one (0: none).
  int UndoStepCount() const { return static_cast<int>(undoSteps_.size()); }
  int UndoTopIndex() const { return UndopTop + 1; }
  bool CanUndo() const { return UndopTop >= 0; }
  bool CanRedo() const { return UndopTop + 1 < UndoStepCount(); }

  // The date and time now, refreshed on every 100 ms tick by the host.
  void UpdateTimeDate() { TimeDate = static_cast<int32_t>(CurrentTimeDate()); }
  void SetAuthor(std::string_view Name) { FAuthor = std::string(Name.substr(0, kAuthorLength)); }

  // Document fields.
  int32_t TimeDate = 0;
  int32_t FStamp = 0;
  int32_t FSession = 0;
  int32_t FSessionNo = 0;
  std::string FAuthor;
  bool FDocChanged = false;
  bool EditChangedF = false;
  uint16_t FUserFlags = 0;
  bool FReadOnly = false;
  std::string FFileName, FAlias, FComment;
  void* FUser = nullptr;
  // The view's cursor and position, kept here because undo snapshots them.
  TUndoViewRec FView;
  int FCurr = 1;

  // Undo state.
  bool UndoEnabled = false;
  bool bInUndoCommand = false;
  TUndoViewRec UndoView;
  int FUndoTicks = 0;
  int FUndoProgress = 0;
  // Progress of long Undo and Redo runs (more than 200 fragments): called
  // with the count at the start, each applied count, and -1 at the end.
  std::function<void(int)> OnUndoProgress;

  std::function<void()> RequestSaveFile;
  std::function<void(const std::string&)> OnReportEvent;
  // The clock; a test sets its own.
  std::function<uint32_t()> CurrentTimeDate;

 private:
  std::unique_ptr<TLine> newLine(int n);
  int createLine(int n, bool Before);
  void recordCopy(TUndoFragType Type, int n);
  void applyFrag(const TUndoFragRec& F);
  void applyChain(const TUndoFragList& Chain);
  void UndoSetView(const TUndoViewRec& View);
  void UndoAppend(std::unique_ptr<TUndoRec> Step);
  void UndoFreeFromEntry(int Index);
  template <class F>
  void notify(F&& Call) {
    for (DocumentObserver* o : observers_) Call(*o);
  }

  LineStore FLines;
  std::vector<std::unique_ptr<TUndoRec>> undoSteps_;
  int UndopTop = -1;  // index of the current step, -1: nothing to undo
  TUndoFragList Undo_pChanges;
  std::vector<DocumentObserver*> observers_;
};

}  // namespace tarn
