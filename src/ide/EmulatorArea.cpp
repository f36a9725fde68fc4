/*
 * Carries the machines' messages and pictures to the window. Messages go into the model's memos
 * and status bar, and a click on one hands its text to OpenEditorLine. For a redraw, the current
 * machine kind decides whether the Nubrin's callback or the shared Spectrum renderer is used,
 * after which a followed source page is refreshed.
 */
#include "ide/EmulatorArea.h"

#include "emulation/core/EmulatorDriver.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/next/NextComputer.h"
#include "emulation/next/NextScreen.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/EmulatorHost.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"

namespace tarn {

EmulatorArea::EmulatorArea(WindowModel& Model, SourceTable& Sources, MemoryImage& Memory,
                           MachineSet& Machines, EmulatorHost& Host)
    : model_(Model), sources_(Sources), memory_(Memory), machines_(Machines), host_(Host) {}

void EmulatorArea::EmulationMsg(const std::string& Msg) {
  // While the source page is in front, the message is written to its debug memo as well.
  if (host_.mainPage() == HostPage::Source) model_.mDebugMemo.add(Msg);
  host_.showEmulatorMessagesPage();
  model_.mEmulatorMessages.add(Msg);
  // The status bar holds just the latest message, whereas the memo collects them.
  model_.StatusBar1[2] = Msg;
}

void EmulatorArea::ClearEmulatorMessages() {
  model_.mEmulatorMessages.clear();
  model_.StatusBar1[2].clear();
}

void EmulatorArea::mEmuClick(int Line, int Column) {
  const Memo& m = model_.mEmulatorMessages;
  if (Line < 0 || static_cast<std::size_t>(Line) >= m.count()) return;
  if (OpenEditorLine) OpenEditorLine(m.line(static_cast<std::size_t>(Line)), Column);
}

void EmulatorArea::UpdateEmulatorScreen(bool bNewFrame) {
  switch (memory_.MachineKind) {
    case kMachineNubrin:
      // The Nubrin draws its own 800 x 600 screen from its run loop.
      if (NubrinScreenChanged) NubrinScreenChanged(bNewFrame);
      break;
    case kMachineNascom2:
    case kMachineMorvo:
      // Returning instead of breaking also skips the followed-source refresh at the end, which the
      // Nubrin's branch does reach.
      return;
    default: {
      // Every other machine shows the Spectrum picture: the Next its ULA
      // screen, the rest whatever the capture buffers hold.
      const SpectrumModel* model = nullptr;
      if (memory_.MachineKind == kMachineNext && machines_.next) {
        model = &machines_.next->Model;
        // The Next's sprites go over its picture; no other machine has them.
        Next_AttachSpriteLayer(renderer_, *machines_.next);
      } else if (machines_.spectrum) {
        model = &machines_.spectrum->Model;
        // The renderer is shared between machines, so an overlay attached for the Next would
        // otherwise stay over the Spectrum's picture.
        renderer_.NextOverlay = {};
      }
      // Stays null when the needed machine was not built; nothing is drawn or announced then.
      if (model) {
        renderer_.UpdateEmulatorScreen(*model, model_.combMachineType,
                                       machines_.emu->State.Counters.FrameCount, bNewFrame);
        if (ScreenChanged) ScreenChanged();
      }
      break;
    }
  }
  if (bShowEmulationInSource && RefreshFollowedSource) RefreshFollowedSource();
}

void EmulatorArea::SelectHardware() {
  machines_.emu->SelectHardware();
}

}  // namespace tarn
