#pragma once
// The window's file commands: profile data export, the "&Backups" menu with
// its "Backup" page, memory import, Save Screen and the author's e-mail item.
// The work is done by headless objects; this area asks for files and folders
// and shows the results.
#include <functional>
#include <optional>
#include <string>

#include "ide/BackupCleaning.h"
#include "ide/MemoryImport.h"

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace tarn {

class Dialogs;
class Assembly;
class WindowServices;

class FileCommands {
 public:
  // pcMainApp gets the "Backup" page (hidden); profileLayout (the layout of
  // the hidden "Profile Data" page) the memo mProfileData.
  FileCommands(WindowServices& window, Dialogs& dialogs, QTabWidget* pcMainApp,
               QVBoxLayout* profileLayout);

  // The window's assembler, which holds the memory image; made on demand.
  std::function<Assembly&()> assembly;
  // The check-save before another main source is loaded (false: cancelled),
  // and the load itself.
  std::function<bool()> checkSave;
  std::function<void(const std::string&)> loadMainSource;
  // The folder dialog of "CleanBackup&Dirs"; the Qt one when not set.
  std::function<std::optional<std::string>()> chooseFolder;
  // Refreshes the code memo of "Tarn Code" (TarnShowHex), before Save
  // Screen writes the screen.
  std::function<void()> TarnShowHex;

  // Adds "Export &profile data" to File and the items of "&Backups" (either
  // menu may be null).
  void addMenus(QMenu* mnuFile, QMenu* mnuBackups);
  // Adds "E-&mail author (See About text)" to Help.
  void addHelpItems(QMenu* mnuHelp);

  void mnuExportProfileDataClick();
  void mnuCleanClick();
  void mnuCleanBackupDirsClick();
  void btnDeleteBackupFoldersClick();
  void btnCancelDeleteBackupClick();
  // "Import (to Tarn)" with the side panel's fields; a failure is shown.
  MemoryImportResult btnImportClick(const MemoryImportRequest& request);
  // "Save Screen" to eScreenFN: a pending edit is taken, the code memo
  // refreshed, the screen written and the screen view redrawn.
  bool btnSaveScreenClick();
  void mnuEmailAuthorClick();
  // A click on a recent file: stop the emulation, then, unless the save
  // question is cancelled, load it as the main source.
  void HistoryFilesClickHistoryItem(const std::string& FileName);

  QPlainTextEdit* mProfileData;
  QWidget* tsBackup;
  QPlainTextEdit* mBackupFiles;
  QPushButton *btnDeleteBackupFolders, *btnCancelDeleteBackup;
  BackupPageModel<int> backup;

 private:
  void showBackupList();
  void leaveBackupPage(int previous);

  WindowServices& window_;
  Dialogs& dialogs_;
  QTabWidget* pcMainApp_;
};

}  // namespace tarn
