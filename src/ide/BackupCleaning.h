#pragma once
// Cleaning of the numbered backups that saving a source leaves in the
// "TarnBak" folder beside it. Deletion is confined to folders of exactly that
// name and never follows a symbolic link, so a link inside a backup folder
// (or a link named like one) cannot lead the cleaning anywhere else.
#include <string>
#include <vector>

namespace tarn {

struct SourceTable;

inline constexpr const char* kBackupFolderName = "TarnBak";

// True when the last component of path is exactly "TarnBak".
bool IsBackupFolderName(const std::string& path);

// Deletes Folder and everything in it, when Folder is a real folder (not a
// link) named "TarnBak". Links inside are removed as links; their targets
// stay. What cannot be deleted stays in place silently.
void DeleteFolderTree(const std::string& folder);

// The "TarnBak" folder beside fileName, deleted when it exists.
void ClearBackupsOf(const std::string& fileName);

// "&Clean": with backupCount of 1 or more, the backup folder of every source
// record that has a file name; nothing otherwise.
void CleanSourceBackups(const SourceTable& sources, int backupCount);

// Adds path to the list unless it is the list's last line.
void AddBackupFolder(std::vector<std::string>& list, const std::string& path);

// Every folder named "TarnBak" in the tree under path (path itself
// included), parents before their subfolders, siblings in name order.
// Symbolic links are neither listed nor entered.
void FileSearch(const std::string& path, std::vector<std::string>& list);

// The "Backup" page: the listed folders and the page to return to.
template <class Page>
struct BackupPageModel {
  std::vector<std::string> mBackupFiles;
  Page PreviousTabSheet{};
  bool visible = false;

  void begin(Page current) {
    PreviousTabSheet = current;
    visible = true;
    mBackupFiles.clear();
  }
  void search(const std::string& folder) { FileSearch(folder, mBackupFiles); }
  // "Delete These Folders"; gives the page to show again.
  Page deleteFolders() {
    while (!mBackupFiles.empty()) {
      DeleteFolderTree(mBackupFiles.front());
      mBackupFiles.erase(mBackupFiles.begin());
    }
    visible = false;
    return PreviousTabSheet;
  }
  // "Cancel": nothing is deleted.
  Page cancel() {
    visible = false;
    return PreviousTabSheet;
  }
};

}  // namespace tarn
