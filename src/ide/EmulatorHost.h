#pragma once
// What the emulator areas (run control, the emulator services, the register
// panel, breakpoints and overlay) need of the main window: its pages, its
// source tabs' editors, its status bar and focus. The main window implements
// it; tests implement it without a display.
#include <string>

namespace tarn {

class TQelEditor;

// The pages of the main page control that the emulator areas tell apart.
enum class HostPage { Source, Emulation, Emulation2, Battle, Torvex, Other };

class EmulatorHost {
 public:
  virtual ~EmulatorHost() = default;

  virtual HostPage mainPage() const = 0;
  virtual void showMainPage(HostPage Page) = 0;
  // The editor of source record Source, nullptr when it has none.
  virtual TQelEditor* editorOf(int Source) = 0;
  // Puts the record's tab on top of the source tabs.
  virtual void showSourceTab(int Source) = 0;
  // The emulator side panel shows its "Emulator" page (the message memo).
  virtual void showEmulatorMessagesPage() {}
  // No control of the window keeps the focus, so typed keys reach the
  // emulated machine.
  virtual void clearFocus() {}
  // Pumps pending window events once.
  virtual void processMessages() {}
  // The editor of the focused source tab, nullptr when none.
  virtual TQelEditor* activeEditor() = 0;
};

}  // namespace tarn
