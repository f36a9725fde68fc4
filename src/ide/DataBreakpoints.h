#pragma once
// The breakpoint-condition programs as the window edits them: fourteen
// memos (programs 1..9 carried by source lines, then reads, writes, pages,
// I/O in and out), kept compiled as their text changes, the menu commands
// over all of them, and the two operations the assembler's data-breakpoint
// statements use after an assembly.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarn {

class BreakpointWindowBridge;
class DataBPEngine;
class EmulatorHost;
class MemoryImage;
struct WindowModel;

inline constexpr std::array<const char*, 14> kDataBreakpointTabCaptions{
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "Reads", "Writes", "Pages", "I/O In", "I/O Out"};

class DataBreakpointArea {
 public:
  DataBreakpointArea(WindowModel& Model, MemoryImage& Memory, DataBPEngine& Engine,
                     BreakpointWindowBridge& Bridge, EmulatorHost& Host);

  // The text of memo n (1..14) changed.
  void mDBP1Change(int n);
  void cbEnableDataBreakpointsClick();
  void mnuDBP_DisableClick() { setEnabled(false); }
  void mnuDBP_EnableClick() { setEnabled(true); }
  void mnuDBP_EraseAllClick();
  // Program n's text (1..14; any other n does nothing).
  void SetADataBreakpointText(int n, const std::string& Text);
  // Marks the source line of the byte at assembler address Address with
  // program n (1..9) or, for n = 0, the unconditional breakpoint.
  void AddADataBreakpoint(int n, uint32_t Address);

  // The error lines of program n's last compile (empty when it compiled).
  const std::vector<std::string>& compileErrors(int n) const;

  // Told when a memo's text was set from here (the widget shows it).
  std::function<void(int n)> MemoChanged;
  std::function<void()> EnableChanged;

 private:
  void setEnabled(bool On);

  WindowModel& model_;
  MemoryImage& memory_;
  DataBPEngine& engine_;
  BreakpointWindowBridge& bridge_;
  EmulatorHost& host_;
};

}  // namespace tarn
