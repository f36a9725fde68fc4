#pragma once
// The recent-files list: file names kept in a section of an INI file (keys
// "1", "2", ...) and shown as entries of a parent menu. The menu here is a
// plain list of items that the Qt window mirrors, so the list's whole
// behaviour runs without a display.
#include <functional>
#include <string>
#include <vector>

namespace tarn {

class WindowServices;

struct THistoryMenuItem {
  std::string Caption;  // "-" for a separator
  int Tag = 0;          // the INI key of a history entry, 0 for other items
  bool bHistory = false;
};

// The parent menu ("&Reopen"): its own items with the history entries
// inserted among them.
struct THistoryMenu {
  std::vector<THistoryMenuItem> Items;
};

enum class TSeparatorStyle { sepNone, sepTop, sepBottom, sepBoth };

class THistoryFiles {
 public:
  using THistoryItemClick = std::function<void(const std::string& Filename)>;
  using THistoryCreateItem =
      std::function<void(THistoryMenuItem& Item, const std::string& Filename)>;

  // Window receives the two error messages; without one they are dropped.
  explicit THistoryFiles(WindowServices* Window = nullptr) : window_(Window) {}

  // Puts thefile at the top of the list, rewrites the INI section and
  // rebuilds the menu.
  void UpdateList(const std::string& thefile);
  // Rebuilds the menu entries from the INI section.
  void UpdateParentMenu();
  // A click on the menu entry with this tag.
  void ClickHistoryItem(int Tag) const;

  void setPosition(int Value);
  int Position() const { return FPosition; }
  void setParentMenu(THistoryMenu* Menu);
  THistoryMenu* ParentMenu() const { return FParentMenu; }
  int Count() const { return FCount; }
  const std::vector<std::string>& Items() const { return FItems; }
  // False when the last INI write failed.
  bool lastWriteOk() const { return lastWriteOk_; }

  int MaxItems = 5;  // 1..255
  std::string IniKey = "History Files";
  std::string LocalPath;
  std::string IniFile = "History.ini";
  TSeparatorStyle Separator = TSeparatorStyle::sepNone;
  bool ShowFullPath = true;
  bool FileMustExist = false;
  bool Sorted = false;
  bool ShowNumber = true;
  THistoryItemClick OnClickHistoryItem;
  THistoryCreateItem OnCreateItem;

 private:
  std::string readKey(int Key) const;
  void error(const std::string& Text) const;
  void removeInserted();
  int maxItems() const;

  WindowServices* window_;
  std::vector<std::string> FItems;
  std::vector<int> itemTags_;  // the INI key of each entry of FItems
  THistoryMenu* FParentMenu = nullptr;
  int FPosition = 0;
  int FNumberOfItems = 0;
  int FCount = 0;
  int FOriginalMainMenuItems = 0;
  bool lastWriteOk_ = true;
};

// The main window's list: 20 entries in section "History Files" of
// "tarn.ini" in the program's data folder, which is also the folder of names
// given without one.
void UseMainWindowHistory(THistoryFiles& History, const std::string& DataFolder);

}  // namespace tarn
