#pragma once
// What crosses from one source editor to another: the find dialog and the
// find-next commands, a search or a jump to the next error, marker or
// message that runs on into the next or previous tab, bringing the editor of
// a hit forward, the assembler's error marks, the tidy commands and the
// margin-data column.
#include <functional>
#include <string>

#include "editor/EditorView.h"

class QWidget;

namespace tarn {

class SourceEditor;
class SourceTabs;
class TFindDlg;
class TokenTable;
struct WindowModel;

class FindArea {
 public:
  FindArea(SourceTabs& Tabs, WindowModel& Model, QWidget* Parent);
  ~FindArea();
  FindArea(const FindArea&) = delete;
  FindArea& operator=(const FindArea&) = delete;

  SourceTabs& Tabs;
  WindowModel& Model;
  TFindDlg* FindDlg;
  const TokenTable* Tokens = nullptr;  // the reformatter's keywords

  // Whether a hit may take the window to its tab: no assembly is loading.
  std::function<bool()> AssemblyIdle;
  // Runs the dialog; tests answer it themselves. True when confirmed.
  std::function<bool()> RunFindDialog;

  // Wires an editor's find and navigation events to this area.
  void attach(SourceEditor& Editor);

  void EditorFindRequest(SourceEditor& E);
  void ApplyFindOptions(SourceEditor& E) const;
  void EditorFindNextUpRequest(SourceEditor& E);
  void EditorFindNextDownRequest(SourceEditor& E);
  void EditorFindNextDoc(SourceEditor& E, TFindNextReason Reason);
  void EditorFindPrevDoc(SourceEditor& E, TFindNextReason Reason);
  void EditorOnFindFound(SourceEditor& E);
  void Find1Click();

  // A mark on line LineNo of record Source: the kind letter and the message.
  void AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg);
  void ClearEditorErrors();
  void ClearEditorUser();

  // Mode 0 tidies the source of record Index into columns, mode 1 uglifies
  // it; either way one undo step.
  void TextTidySource(int Index, int Mode);
  void mnuTextTidyClick();
  void mnuTidyTextTabClick();

  void cbShowAssemblyDataClick();
  // The pop-up menu's toggles: one data box inverted, the other unticked
  // when it comes on, then the margin texts refilled.
  void ToggleCode1Click();
  void ToggleProfile1Click();
  std::function<void()> UpdateUserFields;
  // The internal-debugging report and the mouse-wheel paging options onto
  // one editor, or onto every editor.
  void ApplyEditorOptions(SourceEditor& E) const;
  void ApplyEditorOptionsToAll() const;
  // Where the editors' reports go while "Show Internal Debugging" is ticked.
  std::function<void(const std::string&)> ShowIntDebug;
  void cbFollowExecutionClick();

 private:
  bool searchesOtherFiles() const;
  void continueInNeighbour(SourceEditor& E, TFindNextReason Reason, bool Down);
};

}  // namespace tarn
