#pragma once
// The window's emulator services: the messages the machines report, their
// screen, the run line and the marked line in the source editors. The main
// window's WindowServices overrides for these calls forward here.
#include <functional>
#include <string>

#include "emulation/spectrum/SpectrumRender.h"
#include "window/Memo.h"

class QWidget;

namespace tarn {

class EmulatorHost;
class MachineSet;
class MemoryImage;
class TQelEditor;
struct SourceTable;
struct WindowModel;

class EmulatorArea {
 public:
  EmulatorArea(WindowModel& Model, SourceTable& Sources, MemoryImage& Memory, MachineSet& Machines,
               EmulatorHost& Host);

  void EmulationMsg(const std::string& Msg);
  void ClearEmulatorMessages();
  void UpdateEmulatorScreen(bool bNewFrame);
  void SelectHardware();
  void SetRunLine(int SourceIndex, int Line);
  void ClearRunLine() { SetRunLine(-1, 0); }
  void SetMarkedLine(int SourceIndex, int Line);
  void ClearMarkedLine() { SetMarkedLine(-1, 0); }
  void MarkALineInAnEditor(int SourceIndex, int Line);
  void ShowALineInAnEditor(int SourceIndex, int Line);
  void ShowIntDebug(const std::string& Text) { mInternalDebugging.add(Text); }
  // A click in the message memo at 0-based line and column: the message's
  // source position is opened through OpenEditorLine.
  void mEmuClick(int Line, int Column);
  void mEmuDblClick() { ClearEmulatorMessages(); }
  void mEventsDblClick() { mEvents.clear(); }
  void mInternalDebuggingDblClick() { mInternalDebugging.clear(); }

  // True only when focusing the widget cannot fail: it and every parent up
  // to its window are visible, enabled and take the focus.
  static bool CanSomethingFocus(const QWidget* Control);

  // The Spectrum family's picture (also drawn for the machines without a
  // renderer of their own); told when it changed.
  const PixelBuffer& spectrumBitmap() const { return renderer_.bitmap(); }
  std::function<void()> ScreenChanged;
  // The Nubrin's screen was redrawn by its run loop.
  std::function<void(bool bNewFrame)> NubrinScreenChanged;
  // The window's OpenEditorLine (opens the source position a message line
  // starts with).
  std::function<void(const std::string& Text, int Column)> OpenEditorLine;
  // Counters and margins refreshed after a redraw while the emulation is
  // followed in the source (ShowEmulatorCounters, UpdateUserFields).
  std::function<void()> RefreshFollowedSource;

  // While the emulation is followed in the source page: Step or Run was
  // started while neither emulation page showed.
  bool bShowEmulationInSource = false;

  Memo mEvents{"mEvents"};
  Memo mInternalDebugging{"mInternalDebugging"};

  SpectrumScreenRenderer& renderer() { return renderer_; }

 private:
  template <class Show>
  void bringLineForward(int SourceIndex, Show show);

  WindowModel& model_;
  SourceTable& sources_;
  MemoryImage& memory_;
  MachineSet& machines_;
  EmulatorHost& host_;
  SpectrumScreenRenderer renderer_;
};

}  // namespace tarn
