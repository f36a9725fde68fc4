#pragma once
// The memory windows a source lists: up to 32 slots, each with its window
// and the placement it gets when created. Slots are kept by position from
// one assembly to the next; placements are read at start and written back
// when the main window closes or the positions are reset.
#include <QFont>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>

#include "ide/MemoryForm.h"
#include "ide/MemoryFormModel.h"
#include "window/MemoryForms.h"

namespace tarn {

namespace platform {
class SettingsStore;
}

inline constexpr QRect kDefaultMemoryWindowPlace{0, 0, 200, 100};

// The main window's provider of the memory windows' and the code-window
// panels' bytes: addresses as the live paging (or the assembler's banked
// mapping above 64 KB, or raw cell indices) place them, looked up again at
// every 4 KB, and ages in units of 16 x the phosphor persistence T-states.
void WindowMemoryDataProvider(const MemorySource& Source, uint32_t Addr, uint32_t Length,
                              QelHexPanelModel::Data* pResults);

// The source line behind a panel's double-clicked byte: the line that
// placed the byte, or with the panel marking readers or writers, the line of
// the instruction that last read or wrote it. False when there is none.
bool HexPanelSourceLine(const MemorySource& Source, const QelHexPanelModel& Panel, int& File,
                        int& Line);
// Shows that line through Show, when there is one.
void ShowHexPanelSourceLine(const MemorySource& Source, const QelHexPanelModel& Panel,
                            const std::function<void(int File, int Line)>& Show);

// A colour setting of the memory panels: codes 16..21 are the address,
// data and new-data back and fore colours; other codes change nothing.
void SetMemoryPanelColour(QelHexPanelModel& Panel, int Code, TColor Colour);

// The two hex panels of the code page with their scroll bars: a bar's
// position is a row, and the breakpoint programs set a panel's first
// address directly.
class CodeWindowPanels {
 public:
  CodeWindowPanels(QelHexPanelModel& Lhs, QelHexPanelModel& Rhs);
  // Panel 0 the left, 1 the right; any other panel changes nothing.
  void HexPanelSetBaseAddr(int Panel, uint32_t Address);
  void sbCodeWindowChange(int Panel, int Position);
  QelHexPanelModel* panel(int Panel) const;

 private:
  QelHexPanelModel& lhs_;
  QelHexPanelModel& rhs_;
};

class MemoryWindows {
 public:
  MemoryWindows(const MemoryFormList& List, QWidget* Owner);
  ~MemoryWindows();
  MemoryWindows(const MemoryWindows&) = delete;
  MemoryWindows& operator=(const MemoryWindows&) = delete;

  // Where every window's bytes come from.
  MemorySource Source;
  // The editor font, when the panels are to take it ("Use Editor Font In
  // Memory Panels"): true with the font.
  std::function<bool(QFont&)> EditorFont;
  // A double-click on a window's byte shows its source line.
  std::function<void(int File, int Line)> ShowALineInAnEditor;

  // Placements from "ExtraFormLeft" + i and its three fellows.
  void InitExtraFormsHandling(const platform::SettingsStore& Store);
  // Opens, updates and frees the windows to match the list.
  void UpdateExtraFormsList();
  // Every open window fetches its bytes again.
  void UpdateMemoryWindowContents();
  // The hide-while-editing windows hide (source page entered) and show
  // (emulation page entered).
  void tsSourceEnter();
  void tsSourceExit();
  void ResetExtraFormsPositions(platform::SettingsStore& Store);
  // Each open window's place into its slot's four values.
  void CloseExtraFormsHandling(platform::SettingsStore& Store);

  // A colour setting for every open window's panel.
  void SetMemoryPanelColours(int Code, TColor Colour);

  MemoryForm* form(std::size_t Slot) const { return slots_[Slot].Form; }
  QRect place(std::size_t Slot) const { return slots_[Slot].Place; }

 private:
  struct Slot {
    MemoryForm* Form = nullptr;
    QRect Place = kDefaultMemoryWindowPlace;
  };
  void writePlace(platform::SettingsStore& Store, std::size_t i, const QRect& r) const;

  const MemoryFormList& list_;
  QWidget* owner_;
  std::array<Slot, MemoryFormList::kMaxForms> slots_{};
};

}  // namespace tarn
