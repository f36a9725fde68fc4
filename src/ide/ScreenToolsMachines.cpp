// The screen tools' links to the machines, apart from the widgets: the
// machines' headers and Qt's keyword macros do not mix in one unit.
#include "emulation/homebrew/MorvoMachine.h"
#include "emulation/homebrew/Nubrin.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/ScreenToolsArea.h"

namespace tarn {

void ScreenToolsArea::connectMachines(MachineSet& machines, SpectrumScreenRenderer& renderer) {
  machines_ = &machines;
  connectSpectrum(renderer, machines.spectrum ? &machines.spectrum->Model.Ports : nullptr);
  if (machines.morvo)
    machines.morvo->UpdateScreen = [this] { screens.Morvo_UpdateScreen(memory_); };
}

void ScreenToolsArea::UpdateEmulatorScreen_Nubrin(bool bNewFrame) {
  if (machines_ && machines_->nubrin)
    screens.UpdateEmulatorScreen_Nubrin(machines_->nubrin->Video.NubrinScreen.get(), bNewFrame);
}

}  // namespace tarn
