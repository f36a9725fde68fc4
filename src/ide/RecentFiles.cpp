/*
 * Registers ReopenItems as the list's parent menu at construction, then copies those items into
 * the Qt menu after each update. A chosen entry goes back to the list by its tag, and the list's
 * click callback passes the file name to OnOpen.
 */
#include "ide/RecentFiles.h"

#include <QAction>
#include <QMenu>

namespace tarn {

RecentFiles::RecentFiles(WindowServices* Window, QMenu* Reopen, const std::string& DataFolder)
    : HistoryFiles(Window), reopen_(Reopen) {
  UseMainWindowHistory(HistoryFiles, DataFolder);
  HistoryFiles.setParentMenu(&ReopenItems);
  HistoryFiles.OnClickHistoryItem = [this](const std::string& File) {
    if (OnOpen) OnOpen(File);
  };
}

void RecentFiles::UpdateList(const std::string& FileName) {
  HistoryFiles.UpdateList(FileName);
  mirror();
}

void RecentFiles::UpdateParentMenu() {
  HistoryFiles.UpdateParentMenu();
  mirror();
}

void RecentFiles::mirror() {
  if (!reopen_) return;
  reopen_->clear();
  for (const THistoryMenuItem& item : ReopenItems.Items) {
    if (item.Caption == "-") {
      reopen_->addSeparator();
      continue;
    }
    QAction* a = reopen_->addAction(QString::fromStdString(item.Caption));
    // The tag is copied because the action can be triggered long after this loop's item reference
    // has ended.
    const int tag = item.Tag;
    if (item.bHistory)
      QObject::connect(a, &QAction::triggered, reopen_,
                       [this, tag] { HistoryFiles.ClickHistoryItem(tag); });
  }
  reopen_->setEnabled(!ReopenItems.Items.empty());
}

}  // namespace tarn
