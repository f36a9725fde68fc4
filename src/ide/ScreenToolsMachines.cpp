// The screen tools' links to the machines, apart from the widgets: the
// machines' headers and Qt's keyword macros do not mix in one unit.
#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/MorvoMachine.h"
#include "emulation/homebrew/Nubrin.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/ScreenToolsArea.h"

namespace tarn {

void ScreenToolsArea::connectMachines(MachineSet& machines, SpectrumScreenRenderer& renderer) {
  machines_ = &machines;
  renderer_ = &renderer;
  connectSpectrum(renderer, machines.spectrum ? &machines.spectrum->Model.Ports : nullptr);
  if (machines.morvo)
    machines.morvo->UpdateScreen = [this] { screens.Morvo_UpdateScreen(memory_); };
}

uint32_t ScreenToolsArea::frameCount() const {
  return machines_ && machines_->emu ? machines_->emu->State.Counters.FrameCount : 0;
}

void ScreenToolsArea::UpdateEmulatorScreen_Nubrin(bool bNewFrame) {
  if (machines_ && machines_->nubrin)
    screens.UpdateEmulatorScreen_Nubrin(machines_->nubrin->Video.NubrinScreen.get(), bNewFrame);
}

}  // namespace tarn
