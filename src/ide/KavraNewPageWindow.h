#pragma once
// The main window's side of the Kavra New page: "Copy To Tarn" writes into
// a source tab, saving through the window's save area, and asks through the
// window's dialogs.
#include <functional>

#include "ide/Dialogs.h"
#include "ide/KavraNewPage.h"

namespace tarn {

class SaveArea;
class SourceTabs;

class KavraNewPageWindow : public KavraNewPageHost, public KavraNewPrompt {
 public:
  KavraNewPageWindow(SourceTabs& Tabs, SaveArea& Save, Dialogs& Dlg)
      : tabs_(Tabs), save_(Save), dlg_(Dlg) {}

  int FindOrAddSource(const std::string& Name) override;
  bool SourceChanged(int Index) const override;
  bool SaveSource(int Index) override;
  void ReplaceSource(int Index, const std::vector<std::string>& Lines) override;

  Answer AskSave(const std::string& Question) override;
  bool Confirm(const std::string& Question) override;
  void ShowMessage(const std::string& Text) override;

  // The check before the window closes: with unsaved annotations the page
  // is shown (ShowPage) and the user asked; Yes saves the definition under
  // its name. Yes when nothing changed; Cancel also when the save failed.
  DialogResult KavraNewCheckSave(KavraNewPage* Page, const std::function<void()>& ShowPage);

 private:
  SourceTabs& tabs_;
  SaveArea& save_;
  Dialogs& dlg_;
};

}  // namespace tarn
