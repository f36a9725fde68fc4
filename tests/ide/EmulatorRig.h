/*
 * Builds a whole emulation session around a window object, so that a test can assemble, run, step
 * and read the results from plain variables. Calls from the session and the areas arrive at
 * RigWindow, which passes them on through pointers that are null until the body of EmulatorRig's
 * constructor sets them. A test that runs a program calls load, then assemble, starts run control,
 * and lets tickUntilStopped move the clock and fire the run timer by hand. Messages, page, tab and
 * pump count stay in the window to be checked.
 */
#pragma once
// A window for the emulator areas without a display: the main window's
// emulator services forwarded to the areas as the main window forwards
// them, pages and source tabs as plain values, one editor per source, and
// a clock the test moves.
#include <QApplication>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/qt/QelEditor.h"
#include "ide/AssemblyArea.h"
#include "ide/DataBreakpoints.h"
#include "ide/DebugOverlay.h"
#include "ide/EditorBreakpoints.h"
#include "ide/EditorLineLinks.h"
#include "ide/EmulationSession.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"
#include "ide/LineBreakpoints.h"
#include "ide/RegisterPanel.h"
#include "ide/RunControl.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/LocalWindow.h"

namespace tarn::test {

// Qt allows one application object at a time, so an existing one is kept. QApplication holds on to
// argc and argv, which is why they are static; the object is left to live until the process ends.
inline void ensureApplication() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

class RigWindow : public LocalWindow, public EmulatorHost {
 public:
  explicit RigWindow(int MachineItem) { model_.combMachineType = MachineItem; }

  // Forwarded once the areas exist (the machines call in while they are
  // built and powered on).
  EmulatorArea* area = nullptr;
  RunControl* run = nullptr;
  RegisterPanel* panel = nullptr;
  DataBreakpointArea* dataBreakpoints = nullptr;
  BreakpointWindowBridge* bridge = nullptr;
  std::function<void()> bridgeCompileAll;

  // Run control has precedence once it is connected; before that the stop handler is called if
  // there is one.
  void EmulatorStop() override {
    if (run)
      run->EmulatorStop();
    else if (stop_)
      stop_();
  }
  void EmulationMsg(const std::string& Text) override {
    messages.push_back(Text);
    if (area) area->EmulationMsg(Text);
    if (onMessage) onMessage();
  }
  void ClearEmulatorMessages() override {
    if (area) area->ClearEmulatorMessages();
  }
  void UpdateRegisterDisplay(bool Flag) override {
    if (panel) panel->UpdateRegisterDisplay(Flag);
  }
  void UpdateEmulatorScreen(bool bFlag) override {
    if (area) area->UpdateEmulatorScreen(bFlag);
  }
  void SetRunLine(int Source, int Line) override {
    if (area) area->SetRunLine(Source, Line);
  }
  void MarkALineInAnEditor(int Source, int Line) override {
    if (area) area->MarkALineInAnEditor(Source, Line);
  }
  void ShowAYRegisters(bool bVisible) override {
    if (panel) panel->gbAY_RegsVisible = bVisible;
  }
  void AddADataBreakpoint(int ID, uint32_t Address) override {
    if (dataBreakpoints) dataBreakpoints->AddADataBreakpoint(ID, Address);
  }
  void SetADataBreakpointText(int ID, const std::string& Text) override {
    if (dataBreakpoints)
      dataBreakpoints->SetADataBreakpointText(ID, Text);
    else
      LocalWindow::SetADataBreakpointText(ID, Text);
  }
  void DataBP_CompileAll() override {
    if (bridgeCompileAll) bridgeCompileAll();
  }
  void ShowMessage(const std::string& Text) override { messageBoxes.push_back(Text); }

  // EmulatorHost.
  HostPage mainPage() const override { return page; }
  void showMainPage(HostPage Page) override { page = Page; }
  // Null for a source outside the four slots, such as -1, and equally for a slot without an
  // editor, so callers have to test the result.
  TQelEditor* editorOf(int Source) override {
    return Source >= 0 && Source < static_cast<int>(editors.size())
               ? editors[static_cast<std::size_t>(Source)].get()
               : nullptr;
  }
  void showSourceTab(int Source) override { shownTab = Source; }
  void processMessages() override {
    ++pumps;
    if (onPump) onPump();
  }
  TQelEditor* activeEditor() override { return editorOf(shownTab < 0 ? 0 : shownTab); }

  HostPage page = HostPage::Source;
  int shownTab = -1;
  int pumps = 0;
  std::function<void()> onPump, onMessage;
  std::array<std::unique_ptr<TQelEditor>, 4> editors;
  std::vector<std::string> messages;
  std::vector<std::string> messageBoxes;
};

// A clock in seconds that the test moves.
struct FakeClock {
  double t = 1000.0;
  // The function holds a pointer to this clock and reads t at each call, so later changes of t are
  // seen; the clock has to outlive whoever keeps the function and must not move.
  RunPacer::Clock fn() {
    return [this] { return t; };
  }
};

struct EmulatorRig {
  // The comma expression creates the application before the window and the members after it, then
  // passes MachineItem on.
  explicit EmulatorRig(int MachineItem)
      : window((ensureApplication(), MachineItem)),
        session(window),
        area(window.model(), window.sources(), session.memory(), session.machines(), window),
        panel(window.model(), window.sources(), session.registers(), session.memory(),
              session.machines(), area, window),
        run(window.model(), session.registers(), session.memory(), session.machines(), area, panel,
            window, clock.fn()),
        overlay(session.registers(), session.memory(), area, window),
        dataBreakpoints(window.model(), session.memory(), session.breakpointEngine(),
                        session.bridge(), window),
        engine(window, session.assembly(), session.memory()) {
    window.area = &area;
    window.run = &run;
    window.panel = &panel;
    window.dataBreakpoints = &dataBreakpoints;
    window.bridgeCompileAll = [this] { session.DataBP_CompileAll(); };
    window.setStopHandler([this] { session.registers().Z80_ClearRunning(); });
    run.ClearPagingPresets = [this] { session.clearPagingPresets(); };
    overlay.setSymbols(session.symbols());
    // The window's assembly driver over the session, with the window's hooks.
    AssemblyArea::Hooks& hooks = engine.area().hooks;
    // The source number is ignored: record 0 is refilled from its editor, so text edited after
    // load is what gets assembled. Document lines count from 1.
    hooks.CopyEditorToLines = [this](int) {
      // The editor's text is what the assembler reads.
      auto& lines = window.sources().SourceFiles[0].Lines;
      lines.clear();
      for (int l = 1; l <= editor().Doc.FnLines(); ++l)
        lines.push_back(editor().Doc.GetLineText(l));
    };
    hooks.Next_ResetVideo = [this] { session.Next_ResetVideo(); };
    hooks.Emulator_AfterAssembly = [this] { session.afterAssembly(); };
    hooks.LineBreakpointProgram = [this](int Source, int Line) {
      return LineBreakpointValue(window.editorOf(Source), Line);
    };
    hooks.LinksChanged = [this] {
      ApplyLineLinks(engine.area(), session.memory(), [this](int s) { return window.editorOf(s); });
    };
    hooks.EmulatorAssembled = [this] { run.EmulatorAssembled(); };
    run.AssBTNClick = [this] {
      engine.AssBTNClick();
      assembled = engine.area().LastAssemblyResult();
      if (!assembled)
        for (const std::string& l : window.model().mDebugMemo.lines())
          std::fprintf(stderr, "%s\n", l.c_str());
    };
    // Last, because powering on calls back into the window, and by now the pointers and hooks set
    // above are in place.
    session.powerOn();
  }

  // The main source "main.asm" in record 0 with its editor.
  void load(const std::vector<std::string>& Lines) {
    window.setMainSource("main.asm", Lines);
    auto e = std::make_unique<TQelEditor>();
    std::string text;
    // The newline goes between lines, not after the last, so two lines give a text with one
    // newline and no empty line follows.
    for (std::size_t i = 0; i < Lines.size(); ++i) text += (i ? "\n" : "") + Lines[i];
    e->LoadText(text);
    breakpoints.attach(*e);
    window.editors[0] = std::move(e);
    window.sources().SourceFiles[0].bHasEditor = true;
  }
  TQelEditor& editor() { return *window.editors[0]; }

  // The Assemble button: stop, cold reset, assemble through the window's
  // driver (the lines linked to their cells), then run control's
  // after-assembly step.
  bool assemble(bool ThenEmulate = false) {
    // Cleared first, so an earlier success can't be reported if this click never reaches the
    // assembler.
    assembled = false;
    ThenEmulate ? run.btnAssembleEmuClick() : run.btnAssembleClick();
    return assembled;
  }

  // Ticks of the run timer 30 ms apart until the machine stops (or Max).
  int tickUntilStopped(int Max) {
    // Time moves before each tick, so the pacer sees 30 ms gone by; 20 ticks are 0.6 s. A result
    // equal to Max can mean that the machine is still running, so callers check run.running().
    int n = 0;
    while (run.running() && n < Max) {
      clock.t += 0.030;
      run.RunTimerTimer();
      ++n;
    }
    return n;
  }

  Z80Registers& regs() { return session.registers(); }

  // Members are built in this order, and later ones take references to earlier ones: run needs the
  // clock, session the window, the areas the session. Moving one up would hand it an object not
  // yet built.
  FakeClock clock;
  RigWindow window;
  EmulationSession session;
  EmulatorArea area;
  RegisterPanel panel;
  RunControl run;
  DebugOverlay overlay;
  DataBreakpointArea dataBreakpoints;
  EditorBreakpoints breakpoints;
  AssemblyEngine engine;
  bool assembled = false;
};

}  // namespace tarn::test
