#pragma once
// The source tabs: the source table's records with a tab and an editor each,
// record 0 the main source. Records in use are always 0..n-1, so the tab at
// page index i belongs to record i; records are found by index or by full
// path, and a tab name (which need not be unique) only where a report line
// gives nothing else.
#include <functional>
#include <string>

#include "window/SourceTable.h"

class QTabWidget;
class QWidget;

namespace tarn {

class EditorWordTables;
class SourceEditor;
struct WindowModel;

class SourceTabs {
 public:
  // Words: the highlighting vocabulary every editor classifies with (none:
  // plain text).
  SourceTabs(SourceTable& Sources, WindowModel& Model, const EditorWordTables* Words,
             QWidget* Parent);
  ~SourceTabs();
  SourceTabs(const SourceTabs&) = delete;
  SourceTabs& operator=(const SourceTabs&) = delete;

  SourceTable& Sources;
  WindowModel& Model;
  const EditorWordTables* Words;
  QTabWidget* pcTarn;

  // The flags every editor shares through its pointers.
  bool InsertMode = true;
  bool ZoomedMode = false;
  bool FollowExecution = true;
  // Set while a hit should not bring its editor forward; report-log jumps clear it.
  bool FindFocusSuppressed = false;

  // What the window supplies: whether the source page shows and how to show
  // it, the window caption, the insert-mode text of the status bar, the
  // assemble requests of the key map, and the editor events that other
  // areas handle (set on every editor as it is created).
  std::function<bool()> SourcePageShown;
  std::function<void()> ShowSourcePage;
  std::function<void(const std::string&)> SetCaption;
  std::function<void(const std::string&)> SetStatusMode;
  std::function<void(const std::string&)> ShowLocationStatus;
  std::function<void(int ToolCode)> OnAssembleRequest;
  std::function<void(SourceEditor&)> OnEditorCreated;
  // After TarnClearSources (File > New, a template, another main source):
  // what the old sources declared goes with them.
  std::function<void()> OnSourcesCleared;

  SourceEditor* editor(int Index) const;

  void InitTarnEditor();
  void DestroyTarnEditor();
  void TarnClearSources();
  int FindSourceFN(const std::string& FileName) const;
  int FindSourceTabName(const std::string& TabName) const;
  int GetFreeSourceTab() const;
  void UpdateTabName(int Index);
  // A bare name is taken from the main source's folder, a relative name with
  // folders too (the folder the main source was opened from); backslashes
  // become the system's separators.
  void CheckFilePath(std::string& FileName) const;
  // The record of FileName, opened or found; -1 (and an empty tab name) when
  // no record is free or the file does not read.
  int AddSource(std::string FileName, std::string& ShortName, bool bReload, bool bIsMain);
  void CopyEditorToLines(int Index);
  void CopyAllEditorsToLines();
  int ActiveSourceIndex() const;
  SourceEditor* ActiveEditor() const;

  bool LoadEditorFile(int Index, const std::string& FileName);
  // False when the file could not be written; the editor stays modified.
  bool SaveEditorFile(int Index, const std::string& FileName);
  void ClearEditorText(int Index);
  bool bEditorModified(int Index) const;
  void TarnLoadMainSource(const std::string& FileName);

  // The text font of a record's editor; without an editor the getters give
  // "Courier New" and 10.
  void SetAnEditorFont(int Index, const std::string& Name, int Size);
  std::string GetAnEditorFontName(int Index) const;
  int GetAnEditorFontSize(int Index) const;
  void SetAnEditorFontPadding(int Index, int Pixels);
  // The caret as "line:column", empty without an editor.
  static std::string GetEditorPosition(const SourceEditor* Editor);
  // The last load or save failure in words, empty after a success.
  std::string LastFileError;

  // A click on a report line "NAME":   12 : ...; Column is 0-based.
  void OpenEditorLine(const std::string& Text, int Column);
  void ShowALineInAnEditor(int Index, int Line);

  void EditorToolEvent(SourceEditor& Editor, int ToolCode);
  void SetINS_Mode(bool Insert);
  // Next and previous record with an editor, -1 when there is none.
  int FindEditorsIndex(const SourceEditor* Editor) const;
  int FindNextEditorsIndex(const SourceEditor* Editor) const;
  int FindPrevEditorsIndex(const SourceEditor* Editor) const;
  void ShowTab(int Index, bool Focus);

 private:
  void freeRecord(int Index);
  SourceEditor* createEditor(int Index);
};

}  // namespace tarn
