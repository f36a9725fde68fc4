/*
 * Connects menu items and buttons to the headless export, backup, import and screen-saving
 * functions, and shows their results in memos or messages. The constructor builds the widgets,
 * addMenus and addHelpItems add the menu entries, and the hooks supply what the window owns. The
 * assembly hook must be set before an export, import or screen save, since those call it
 * unchecked. Backup cleaning spans several calls: the menu click opens the page and searches, then
 * one of the page's two buttons ends it and returns to the earlier page.
 */
#include "ide/FileCommands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "ide/Dialogs.h"
#include "ide/FileCommandsModel.h"
#include "ide/ProfileExport.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

FileCommands::FileCommands(WindowServices& window, Dialogs& dialogs, QTabWidget* pcMainApp,
                           QVBoxLayout* profileLayout)
    : window_(window), dialogs_(dialogs), pcMainApp_(pcMainApp) {
  // Made without a parent; adding it to the layout gives it to the widget that holds the layout.
  mProfileData = new QPlainTextEdit;
  mProfileData->setObjectName("mProfileData");
  mProfileData->setReadOnly(true);
  mProfileData->setLineWrapMode(QPlainTextEdit::NoWrap);
  profileLayout->addWidget(mProfileData);

  tsBackup = new QWidget;
  tsBackup->setObjectName("tsBackup");
  auto* layout = new QVBoxLayout(tsBackup);
  mBackupFiles = new QPlainTextEdit(tsBackup);
  mBackupFiles->setObjectName("mBackupFiles");
  mBackupFiles->setReadOnly(true);
  layout->addWidget(mBackupFiles, 1);
  auto* commands = new QGroupBox("Commands", tsBackup);
  auto* row = new QHBoxLayout(commands);
  btnDeleteBackupFolders = new QPushButton("Delete These Folders", commands);
  btnDeleteBackupFolders->setObjectName("btnDeleteBackupFolders");
  btnCancelDeleteBackup = new QPushButton("Cancel", commands);
  btnCancelDeleteBackup->setObjectName("btnCancelDeleteBackup");
  row->addWidget(btnDeleteBackupFolders);
  row->addWidget(btnCancelDeleteBackup);
  row->addStretch(1);
  layout->addWidget(commands);
  QObject::connect(btnDeleteBackupFolders, &QPushButton::clicked,
                   [this] { btnDeleteBackupFoldersClick(); });
  QObject::connect(btnCancelDeleteBackup, &QPushButton::clicked,
                   [this] { btnCancelDeleteBackupClick(); });
  const int index = pcMainApp_->addTab(tsBackup, "Backup");
  // The page stays in the tab widget while hidden, so indexOf still finds it when the menu item
  // needs it.
  pcMainApp_->setTabVisible(index, false);
}

void FileCommands::addMenus(QMenu* mnuFile, QMenu* mnuBackups) {
  if (mnuFile) {
    QAction* a = mnuFile->addAction("Export &profile data");
    a->setObjectName("mnuExportProfileData");
    QObject::connect(a, &QAction::triggered, [this] { mnuExportProfileDataClick(); });
  }
  if (!mnuBackups) return;
  QAction* a = mnuBackups->addAction("&Clean");
  a->setObjectName("mnuClean");
  QObject::connect(a, &QAction::triggered, [this] { mnuCleanClick(); });
  a = mnuBackups->addAction("CleanBackup&Dirs");
  a->setObjectName("mnuCleanBackupDirs");
  QObject::connect(a, &QAction::triggered, [this] { mnuCleanBackupDirsClick(); });
}

void FileCommands::addHelpItems(QMenu* mnuHelp) {
  QAction* a = mnuHelp->addAction("E-&mail author (See About text)");
  a->setObjectName("mnuEmailAuthor");
  QObject::connect(a, &QAction::triggered, [this] { mnuEmailAuthorClick(); });
}

void FileCommands::mnuExportProfileDataClick() {
  const auto lines = FillProfileData(FileCommandsMemory(assembly()), &window_.sources());
  QString text;
  for (const std::string& line : lines) text += QString::fromStdString(line) + '\n';
  // The memo is filled before the file is asked for, so a cancelled dialog still leaves the data
  // to read.
  mProfileData->setPlainText(text);
  const auto name = dialogs_.SaveDialog({"", "csv", "Profile data (*.csv)|*.csv"});
  if (!name) return;
  std::string error;
  if (!SaveProfileData(lines, *name, error)) window_.ShowMessage(error);
}

void FileCommands::mnuCleanClick() {
  CleanSourceBackups(window_.sources(), static_cast<int>(window_.model().jceBackupCount));
}

void FileCommands::mnuCleanBackupDirsClick() {
  // The page in front must be noted before the switch below; afterwards currentIndex would name
  // the Backup page itself and there would be no way back.
  backup.begin(pcMainApp_->currentIndex());
  const int index = pcMainApp_->indexOf(tsBackup);
  pcMainApp_->setTabVisible(index, true);
  pcMainApp_->setCurrentIndex(index);
  mBackupFiles->clear();
  std::optional<std::string> folder;
  if (chooseFolder) {
    folder = chooseFolder();
  } else {
    const QString d = QFileDialog::getExistingDirectory(tsBackup, "Backup folders");
    // Qt returns an empty string for a cancelled dialog; folder then stays unset, as with a hook
    // that returns nothing.
    if (!d.isEmpty()) folder = d.toStdString();
  }
  // After a cancelled choice the Backup page stays open with an empty list, and its buttons still
  // lead away from it.
  if (!folder) return;
  backup.search(*folder);
  showBackupList();
}

void FileCommands::showBackupList() {
  QString text;
  for (const std::string& line : backup.mBackupFiles) text += QString::fromStdString(line) + '\n';
  mBackupFiles->setPlainText(text);
}

void FileCommands::leaveBackupPage(int previous) {
  mBackupFiles->clear();
  // The earlier page is selected before the tab is hidden; hiding the current tab first would let
  // Qt pick a neighbour. A negative index means no page to return to, and that choice is then left
  // to Qt.
  if (previous >= 0) pcMainApp_->setCurrentIndex(previous);
  pcMainApp_->setTabVisible(pcMainApp_->indexOf(tsBackup), false);
}

void FileCommands::btnDeleteBackupFoldersClick() {
  leaveBackupPage(backup.deleteFolders());
}

void FileCommands::btnCancelDeleteBackupClick() {
  leaveBackupPage(backup.cancel());
}

MemoryImportResult FileCommands::btnImportClick(const MemoryImportRequest& request) {
  MemoryImportResult r = ImportMemory(FileCommandsMemory(assembly()), request);
  // The failure is shown here, yet the result still goes back, so the caller can check error
  // without showing it again.
  if (!r.error.empty()) window_.ShowMessage(r.error);
  return r;
}

bool FileCommands::btnSaveScreenClick() {
  // A field that takes its text on losing focus does so now, before eScreenFN is read below.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  if (TarnShowHex) TarnShowHex();
  const bool ok = FileCommandsSaveScreen(assembly(), window_.model().eScreenFN);
  // The view is redrawn whether or not the file could be written; only the returned value tells
  // the two apart.
  window_.UpdateSpectrumScreenPrimitive();
  return ok;
}

void FileCommands::mnuEmailAuthorClick() {
  QDesktopServices::openUrl(
      QUrl("mailto:author@tarn.invalid?subject=tarn%20z80%20grumpy%20assembler"));
}

void FileCommands::HistoryFilesClickHistoryItem(const std::string& FileName) {
  // The emulation is stopped before the question, so it stays stopped even when the user cancels.
  // With no checkSave hook the load goes ahead unasked.
  window_.EmulatorStop();
  if (checkSave && !checkSave()) return;
  if (loadMainSource) loadMainSource(FileName);
}

}  // namespace tarn
