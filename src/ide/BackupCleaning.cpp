/*
 * Finds and deletes backup folders without following symbolic links. Both the search and the
 * deletion go through isRealFolder, and DeleteFolderTree checks name and type again before
 * removeTree starts, so its callers need no checks of their own. File system errors are swallowed:
 * what cannot be read or removed is left.
 */
#include "ide/BackupCleaning.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "window/SourceTable.h"

namespace tarn {
namespace fs = std::filesystem;
namespace {

bool isRealFolder(const fs::path& p) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a folder gives false, as does a missing
  // path.
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// Removes the contents of a real folder, then the folder; links are removed
// as links (fs::remove never follows one).
void removeTree(const fs::path& folder) {
  std::error_code ec;
  // The entries are collected first, since deleting during the walk could change what the iterator
  // returns.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  for (const fs::path& entry : entries) {
    if (isRealFolder(entry))
      removeTree(entry);
    else
      fs::remove(entry, ec);
  }
  fs::remove(folder, ec);
}

// With a slash at the end, filename() would be empty and the system would follow a link to its
// target. A lone "/" is kept.
std::string withoutTrailingSeparators(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

bool IsBackupFolderName(const std::string& path) {
  return fs::path(withoutTrailingSeparators(path)).filename() == kBackupFolderName;
}

void DeleteFolderTree(const std::string& folder) {
  const fs::path p(withoutTrailingSeparators(folder));
  if (!IsBackupFolderName(p.string()) || !isRealFolder(p)) return;
  removeTree(p);
}

void ClearBackupsOf(const std::string& fileName) {
  const fs::path folder = fs::path(fileName).parent_path() / kBackupFolderName;
  if (isRealFolder(folder)) DeleteFolderTree(folder.string());
}

void CleanSourceBackups(const SourceTable& sources, int backupCount) {
  if (backupCount < 1) return;
  for (const TSource& src : sources.SourceFiles)
    if (!src.FileName.empty()) ClearBackupsOf(src.FileName);
}

void AddBackupFolder(std::vector<std::string>& list, const std::string& path) {
  if (list.empty() || list.back() != path) list.push_back(path);
}

void FileSearch(const std::string& path, std::vector<std::string>& list) {
  const std::string p = withoutTrailingSeparators(path);
  if (!isRealFolder(p)) return;
  if (IsBackupFolderName(p)) AddBackupFolder(list, p);
  std::error_code ec;
  std::vector<std::string> subfolders;
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (isRealFolder(it->path())) subfolders.push_back(it->path().string());
  // The iterator's order is unspecified; sorting makes the list repeatable.
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& sub : subfolders) FileSearch(sub, list);
}

}  // namespace tarn
