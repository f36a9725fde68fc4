/*
 * Carries the disassembler page's requests to the main window's source tabs, save area and
 * dialogs, and asks about unsaved annotations before closing. The index from FindOrAddSource is
 * what the other tab methods take, so it must be fetched first and used while the tab order
 * stands. Dialog results are narrowed to the page's answers, anything but Yes or No counting as
 * Cancel.
 */
#include "ide/KavraNewPageWindow.h"

#include <exception>

#include "ide/SaveArea.h"
#include "ide/SourceTabs.h"
#include "ide/SourceTabsEditor.h"

namespace tarn {

int KavraNewPageWindow::FindOrAddSource(const std::string& Name) {
  // A tab that is open keeps its text as it is (no reload from the disk),
  // so that unsaved changes are asked about first.
  const int open = tabs_.FindSourceTabName(Name);
  // A tab that is listed but has no editor goes on to AddSource.
  if (open >= 0 && tabs_.editor(open)) return open;
  std::string shortName;
  return tabs_.AddSource(Name, shortName, true, true);
}

bool KavraNewPageWindow::SourceChanged(int Index) const {
  return tabs_.bEditorModified(Index);
}

bool KavraNewPageWindow::SaveSource(int Index) {
  return save_.SaveTarnFile(Index, true);
}

void KavraNewPageWindow::ReplaceSource(int Index, const std::vector<std::string>& Lines) {
  SourceEditor* ed = tabs_.editor(Index);
  if (!ed) return;
  std::string text;
  // Every line gets a newline, the last one too; no lines give an empty text.
  for (const std::string& l : Lines) (text += l) += '\n';
  ed->LoadText(text);
  // Must follow LoadText, so that the new text does not count as unsaved.
  ed->ClearModified();
  tabs_.Sources.SourceFiles[static_cast<std::size_t>(Index)].bIsAMainFile = true;
  tabs_.CopyEditorToLines(Index);
  int position = 0;
  ed->HScrollEvent(scPosition, position);
  ed->HSB->SetPosition(0);
  ed->View.SetFirstSLine(1);
  tabs_.ShowTab(Index, true);
  if (tabs_.ShowSourcePage) tabs_.ShowSourcePage();
}

KavraNewPrompt::Answer KavraNewPageWindow::AskSave(const std::string& Question) {
  switch (dlg_.MessageDlg(Question, DialogKind::Confirmation, DialogButtons::YesNoCancel)) {
    case DialogResult::Yes:
      return Answer::Yes;
    case DialogResult::No:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

bool KavraNewPageWindow::Confirm(const std::string& Question) {
  // No and Cancel both mean refusal.
  return dlg_.MessageDlg(Question, DialogKind::Confirmation, DialogButtons::YesNoCancel) ==
         DialogResult::Yes;
}

void KavraNewPageWindow::ShowMessage(const std::string& Text) {
  dlg_.MessageDlg(Text, DialogKind::Information, DialogButtons::Ok);
}

DialogResult KavraNewPageWindow::KavraNewCheckSave(KavraNewPage* Page,
                                                   const std::function<void()>& ShowPage) {
  if (!Page || !Page->tool().KavraNewModified()) return DialogResult::Yes;
  if (ShowPage) ShowPage();
  const std::string& name = Page->tool().KavraNewFileName;
  const DialogResult r = dlg_.MessageDlg(name.empty() ? "(KavraNew) Save the new definition?"
                                                      : "(KavraNew) Save changes to " + name + " ?",
                                         DialogKind::Confirmation, DialogButtons::YesNoCancel);
  // No is handed back as it is, so the caller can tell closing without saving from not closing.
  if (r != DialogResult::Yes) return r;
  try {
    Page->tool().KavraNewSaveToFile(name);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
    return DialogResult::Cancel;
  }
  return r;
}

}  // namespace tarn
