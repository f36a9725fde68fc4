#pragma once
// Saving the sources: one tab with or without the save dialog, all modified
// tabs with numbered backups first, and the check-save prompt that runs
// before the sources are replaced or the window closes.
#include <functional>
#include <string>

#include "ide/Dialogs.h"

namespace tarn {

class SourceTabs;
struct WindowModel;

class SaveArea {
 public:
  SaveArea(SourceTabs& Tabs, WindowModel& Model, Dialogs& Dlg);

  SourceTabs& Tabs;
  WindowModel& Model;
  Dialogs& Dlg;

  // The recent-files list takes a main source's name; the window caption
  // follows a Save As of the main source.
  std::function<void(const std::string&)> UpdateRecentList;
  std::function<void(const std::string&)> SetCaption;

  // True when the source was written.
  bool SaveTarnFile(int Index, bool UseExistingName);
  // Yes when every modified source was saved or let go, Cancel when the
  // caller must stop: a Cancel answer, or a Yes whose save did not happen.
  DialogResult TarnCheckSave();
  bool bTarnDirtySources() const;
  void TarnSaveBackups();
  // False when a modified source was not written.
  bool TarnSaveAll();

  static constexpr const char* kSourceFilter =
      "Sources|*.asm|Formatted sources|*.qlx|All Files|*.*";
};

}  // namespace tarn
