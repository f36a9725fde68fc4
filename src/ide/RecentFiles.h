#pragma once
// The "&Reopen" menu: the recent-files list shown as entries of a Qt menu.
// The list (THistoryFiles) keeps its menu as plain items; this mirrors them
// into the QMenu after every rebuild and turns a triggered entry into the
// list's click.
#include <functional>
#include <string>

#include "ide/HistoryFiles.h"

class QMenu;

namespace tarn {

class WindowServices;

class RecentFiles {
 public:
  // DataFolder holds "tarn.ini" and is the folder of names given without one.
  RecentFiles(WindowServices* Window, QMenu* Reopen, const std::string& DataFolder);

  THistoryFiles HistoryFiles;
  THistoryMenu ReopenItems;

  // A main source was opened or saved.
  void UpdateList(const std::string& FileName);
  void UpdateParentMenu();
  // HistoryFilesClickHistoryItem: the window reopens the file.
  std::function<void(const std::string&)> OnOpen;

 private:
  void mirror();
  QMenu* reopen_;
};

}  // namespace tarn
