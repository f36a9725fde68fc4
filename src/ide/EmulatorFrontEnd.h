#pragma once
// The emulation front end as one part of the main window: the session's
// machines and the areas over them (emulator services, run control, register
// panel, overlay, margin and data breakpoints), and the emulator page's
// widgets. The window forwards its emulator services here and supplies its
// pages and editors through the hooks; nothing here knows the window's class.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ide/DataBreakpoints.h"
#include "ide/DebugOverlay.h"
#include "ide/EditorBreakpoints.h"
#include "ide/EmulationSession.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"
#include "ide/RegisterPanel.h"
#include "ide/RunControl.h"

class QPlainTextEdit;
class QTabWidget;
class QTimer;

namespace tarn {

class DataBreakpointsWidget;
class EmulatorScreen;
class RegisterPanelWidget;
class RunControlWidget;
class ScreenToolsArea;
class WindowServices;

class EmulatorFrontEnd : public EmulatorHost {
 public:
  explicit EmulatorFrontEnd(WindowServices& Window);
  ~EmulatorFrontEnd() override;

  // The emulator page's widgets inside Parent (the window's emulation page).
  QWidget* createPage(QWidget* Parent);
  // Powers the machines on (the window's creation) and starts the idle work.
  void start();
  // After a successful assembly (the editors' lines already linked to the
  // new cells by the assembly area's walk): the machine prepared.
  void assembled();

  // What the window supplies.
  std::function<HostPage()> CurrentPage;
  std::function<void(HostPage)> ShowPage;
  std::function<TQelEditor*(int)> Editor;
  std::function<void(int)> ShowTab;
  std::function<TQelEditor*()> ActiveEditor;

  // EmulatorHost.
  HostPage mainPage() const override { return CurrentPage ? CurrentPage() : HostPage::Other; }
  void showMainPage(HostPage Page) override;
  TQelEditor* editorOf(int Source) override { return Editor ? Editor(Source) : nullptr; }
  void showSourceTab(int Source) override {
    if (ShowTab) ShowTab(Source);
  }
  void showEmulatorMessagesPage() override;
  void clearFocus() override;
  void processMessages() override;
  TQelEditor* activeEditor() override { return ActiveEditor ? ActiveEditor() : nullptr; }

  // A new source editor gets the margin painter and mouse handler, and its
  // activity stops a running machine.
  void editorCreated(TQelEditor& Editor);
  // Draws over the Spectrum character cell (CX, CY) of the screen view (not
  // the memory image): the next redraw shows the cell again.
  void blankScreenCell(int CX, int CY);

  WindowServices& window;
  EmulationSession session;
  EmulatorArea area;
  RegisterPanel panel;
  RunControl run;
  DebugOverlay overlay;
  DataBreakpointArea dataBreakpoints;
  EditorBreakpoints breakpoints;

  // The page's widgets (null until createPage).
  EmulatorScreen* screen = nullptr;
  RunControlWidget* controls = nullptr;
  RegisterPanelWidget* registers = nullptr;
  DataBreakpointsWidget* dataBreakpointsPage = nullptr;
  QTabWidget* pcEmulator1 = nullptr;
  QPlainTextEdit* mEmu = nullptr;
  // GIF recording, screen mouse, the other machines' screens, the tape menu.
  std::unique_ptr<ScreenToolsArea> screenTools;

 private:
  std::unique_ptr<QTimer> idle_;
  QPointer<QWidget> page_;
  std::unique_ptr<MemoListener> mEmuView_;
  PixelBuffer blanked_;  // the shown picture with blanked cells
};

}  // namespace tarn
