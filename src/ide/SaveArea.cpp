/*
 * Writes sources to disk through SourceTabs and asks the user where a name or a decision is
 * needed. SaveTarnFile does the writing for one tab; TarnCheckSave and TarnSaveAll walk the tabs
 * and call it for the modified ones. Index 0 is the main source, the only one that touches the
 * recent list and the window caption.
 */
#include "ide/SaveArea.h"

#include <cmath>

#include "assembler/CommonServices.h"
#include "ide/SourceTabs.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {

SaveArea::SaveArea(SourceTabs& Tabs_, WindowModel& Model_, Dialogs& Dlg_)
    : Tabs(Tabs_), Model(Model_), Dlg(Dlg_) {}

bool SaveArea::SaveTarnFile(int Index, bool UseExistingName) {
  if (!Tabs.editor(Index)) return false;
  TSource& s = Tabs.Sources.SourceFiles[static_cast<std::size_t>(Index)];
  auto saveFailed = [&] {
    Dlg.MessageDlg("Could not save " + s.ShortName + ": " + Tabs.LastFileError, DialogKind::Error,
                   DialogButtons::Ok);
    return false;
  };
  // A named source whose file has gone from the disk is not rewritten silently; it falls through
  // to the dialog with the old name proposed.
  if (UseExistingName && !s.FileName.empty() && platform::fileExists(s.FileName)) {
    if (Index == 0 && UpdateRecentList) UpdateRecentList(s.FileName);
    return Tabs.SaveEditorFile(Index, s.FileName) || saveFailed();
  }
  if (Index == 0 && UpdateRecentList && !s.FileName.empty()) UpdateRecentList(s.FileName);
  const auto chosen = Dlg.SaveDialog({s.FileName, "asm", kSourceFilter});
  if (!chosen) return false;
  // The name, tab and caption change only after the write succeeded, so a failed save leaves the
  // source under its old name.
  if (!Tabs.SaveEditorFile(Index, *chosen)) return saveFailed();
  s.FileName = *chosen;
  Tabs.UpdateTabName(Index);
  if (Index == 0 && SetCaption) SetCaption("Tarn-ish [" + *chosen + "]");
  return true;
}

// Returns the last answer given, or Yes when nothing was modified. A final No therefore comes back
// as No, and only Cancel tells the caller to stop.
DialogResult SaveArea::TarnCheckSave() {
  DialogResult result = DialogResult::Yes;
  for (int i = 0; i < SourceTable::kMaxSources && result != DialogResult::Cancel; ++i) {
    if (!Tabs.bEditorModified(i)) continue;
    const TSource& s = Tabs.Sources.SourceFiles[static_cast<std::size_t>(i)];
    if (Tabs.ShowSourcePage) Tabs.ShowSourcePage();
    Tabs.ShowTab(i, false);
    const std::string question = s.FileName.empty() ? std::string("(Tarn) Save the new source ?")
                                                    : "(Tarn) Save changes to " + s.FileName + " ?";
    result = Dlg.MessageDlg(question, DialogKind::Confirmation, DialogButtons::YesNoCancel);
    // A source the user wanted kept but that was not written stops the
    // caller, as Cancel does: closing now would lose it.
    if (result == DialogResult::Yes && !SaveTarnFile(i, !s.FileName.empty()))
      result = DialogResult::Cancel;
  }
  return result;
}

bool SaveArea::bTarnDirtySources() const {
  for (int i = 0; i < SourceTable::kMaxSources; ++i)
    if (Tabs.bEditorModified(i)) return true;
  return false;
}

void SaveArea::TarnSaveBackups() {
  const double count = std::trunc(Model.jceBackupCount);
  // The negated test also returns for NaN, which the cast to int below could not take. A count of
  // 12.7 becomes 12 and is then held to 9.
  if (!(count >= 1)) return;
  const int n = static_cast<int>(std::min(count, 9.0));
  // Covers each named source that has an editor, modified or not; a source without a name has no
  // file to back up.
  for (const TSource& s : Tabs.Sources.SourceFiles)
    if (s.bHasEditor && !s.FileName.empty()) SaveBackups(Model, s.FileName, n);
}

bool SaveArea::TarnSaveAll() {
  if (!bTarnDirtySources()) return true;
  TarnSaveBackups();
  bool all = true;
  for (int i = 0; i < SourceTable::kMaxSources; ++i) {
    if (!Tabs.bEditorModified(i)) continue;
    const bool named = !Tabs.Sources.SourceFiles[static_cast<std::size_t>(i)].FileName.empty();
    // A failed write or a cancelled dialog is remembered, but the remaining sources still get
    // their turn.
    if (!SaveTarnFile(i, named)) all = false;
  }
  return all;
}

}  // namespace tarn
