/*
 * Keeps a list of recent file names in an INI section and copies it into a run of entries inside a
 * parent menu. The INI file is the master copy: UpdateList rewrites the keys, and UpdateParentMenu
 * then takes the old entries out of the menu and reads the keys back to build new ones. FPosition
 * and FNumberOfItems mark where the run lies in the menu. FItems and itemTags_ grow in step, so a
 * clicked tag leads back to its file name.
 */
#include "ide/HistoryFiles.h"

#include <QSettings>
#include <QString>
#include <algorithm>

#include "platform/Files.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

QString key(const std::string& section, int k) {
  return QString::fromStdString(section) + QLatin1Char('/') + QString::number(k);
}

// A blank string has no first non-blank character and returns empty early. For " a b " the first
// is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters are kept.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size test keeps a lone "/" whole, so the root folder does not become an empty path.
std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

// MaxItems is a public field, so it is limited at each use: 0 counts as 1 and 300 as 255.
int THistoryFiles::maxItems() const {
  return std::clamp(MaxItems, 1, 255);
}

// A key that is absent reads as an empty string, so callers treat missing and blank entries alike.
std::string THistoryFiles::readKey(int Key) const {
  QSettings ini(QString::fromStdString(IniFile), QSettings::IniFormat);
  return ini.value(key(IniKey, Key)).toString().toStdString();
}

void THistoryFiles::error(const std::string& Text) const {
  if (window_) window_->ShowMessage(Text);
}

void THistoryFiles::UpdateList(const std::string& thefile) {
  const int max = maxItems();
  std::string n = thefile;
  if (n.find('/') == std::string::npos && !LocalPath.empty())
    n = withoutTrailingSlash(LocalPath) + "/" + n;
  // File names on this system differ by case, so the comparison is exact.
  std::vector<std::string> list{n};
  // The new name comes first and its older copy is skipped, which moves a known file to the top.
  // The list may reach max + 1 names: with max 5 and five other names stored, keys 1 to 6 are
  // written. The menu reads keys 1 to 5, and key 6 can move up when FileMustExist drops an entry.
  for (int i = 1; i <= max; ++i) {
    const std::string e = readKey(i);
    if (e != n && static_cast<int>(list.size()) <= max && !trimmed(e).empty()) list.push_back(e);
  }
  // Sorting comes before the padding with blanks, because empty strings would sort to the front.
  if (Sorted) std::sort(list.begin(), list.end());
  while (static_cast<int>(list.size()) < max) list.emplace_back();
  {
    QSettings ini(QString::fromStdString(IniFile), QSettings::IniFormat);
    for (std::size_t k = 0; k < list.size(); ++k)
      ini.setValue(key(IniKey, static_cast<int>(k) + 1), QString::fromStdString(list[k]));
    // setValue changes only the settings in memory, so the status is asked after sync has tried to
    // write the file.
    ini.sync();
    lastWriteOk_ = ini.status() == QSettings::NoError;
  }
  if (!lastWriteOk_ && window_)
    window_->model().mDebugMemo.add("Cannot write the recent-files list " + IniFile + ".");
  UpdateParentMenu();
}

void THistoryFiles::removeInserted() {
  if (!FParentMenu) return;
  auto& items = FParentMenu->Items;
  // Each erase slides the later items down, so the index stays at FPosition. The size test ends
  // the loop if the menu has become shorter.
  for (int i = 0; i < FNumberOfItems && FPosition < static_cast<int>(items.size()); ++i)
    items.erase(items.begin() + FPosition);
  FNumberOfItems = 0;
  FCount = 0;
  FItems.clear();
  itemTags_.clear();
}

void THistoryFiles::UpdateParentMenu() {
  if (!FParentMenu) {
    error("ParentMenu not assigned");
    return;
  }
  removeInserted();
  const int max = maxItems();
  auto& items = FParentMenu->Items;
  // Each item goes right behind the ones already inserted. Separators count in FNumberOfItems too,
  // so removeInserted takes them out as well, while FCount counts files only.
  const auto insert = [&](THistoryMenuItem item) {
    items.insert(
        items.begin() + std::min<int>(FPosition + FNumberOfItems, static_cast<int>(items.size())),
        std::move(item));
    ++FNumberOfItems;
  };
  const std::string local = withoutTrailingSlash(LocalPath);
  for (int i = 1; i <= max; ++i) {
    std::string e = readKey(i);
    if (FileMustExist) {
      // Entries whose file is gone are removed from the INI, the later ones
      // moving up, until key i is empty or names a file that exists.
      QSettings ini(QString::fromStdString(IniFile), QSettings::IniFormat);
      // With max 3 and names A, B, C where B is gone, round i = 2 moves C to key 2 and tests it
      // next. Each pass blanks key max + 1, so the loop ends even if no file is left.
      while (!e.empty() && !platform::fileExists(e)) {
        for (int j = i; j <= max; ++j) ini.setValue(key(IniKey, j), ini.value(key(IniKey, j + 1)));
        ini.setValue(key(IniKey, max + 1), QString());
        e = ini.value(key(IniKey, i)).toString().toStdString();
      }
      ini.sync();
    }
    if (e.empty()) continue;
    // The top separator waits for the first real entry, so an empty list adds no separators.
    if (FCount == 0 &&
        (Separator == TSeparatorStyle::sepTop || Separator == TSeparatorStyle::sepBoth))
      insert({"-", 0, true});
    const bool inLocal = folderOf(e) == local;
    const std::string shown = (!ShowFullPath || inLocal) ? nameOf(e) : e;
    // The number shown is the INI key, not a running count: if key 2 is blank, the entries read 1
    // and 3.
    THistoryMenuItem item{ShowNumber ? "&" + std::to_string(i) + " " + shown : shown, i, true};
    FItems.push_back(e);
    itemTags_.push_back(i);
    // The callback may alter the item before it enters the menu, but itemTags_ already holds i, so
    // Tag must stay as it is for clicks to find the file.
    if (OnCreateItem) OnCreateItem(item, e);
    insert(std::move(item));
    ++FCount;
  }
  if (FCount > 0 &&
      (Separator == TSeparatorStyle::sepBottom || Separator == TSeparatorStyle::sepBoth))
    insert({"-", 0, true});
}

void THistoryFiles::ClickHistoryItem(int Tag) const {
  // The tag is the INI key, and FItems holds only the non-empty entries: the
  // file is found by its tag, so blank keys before it do not shift it.
  if (!OnClickHistoryItem) return;
  for (std::size_t k = 0; k < FItems.size(); ++k) {
    if (itemTags_[k] == Tag) {
      if (!FItems[k].empty()) OnClickHistoryItem(FItems[k]);
      return;
    }
  }
}

void THistoryFiles::setPosition(int Value) {
  // A value equal to the item count is allowed and means behind the last item. Without a menu
  // there is nothing to check against, and setParentMenu limits the position later.
  if (FParentMenu && Value > static_cast<int>(FParentMenu->Items.size())) {
    error("Position out of range");
    return;
  }
  FPosition = Value;
}

void THistoryFiles::setParentMenu(THistoryMenu* Menu) {
  // The old entries must go while FParentMenu still points to the old menu, which therefore has to
  // be alive here. The new menu gets its entries at the next UpdateParentMenu.
  removeInserted();
  FParentMenu = Menu;
  FOriginalMainMenuItems = Menu ? static_cast<int>(Menu->Items.size()) : 0;
  FPosition = std::min(FPosition, FOriginalMainMenuItems);
}

void UseMainWindowHistory(THistoryFiles& History, const std::string& DataFolder) {
  History.MaxItems = 20;
  History.IniKey = "History Files";
  History.IniFile = DataFolder + "/tarn.ini";
  History.LocalPath = DataFolder;
  History.ShowFullPath = true;
  History.ShowNumber = true;
}

}  // namespace tarn
