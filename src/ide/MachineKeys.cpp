#include "ide/MachineKeys.h"

#include "emulation/machines/MachineSet.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/EmulationSession.h"
#include "ide/KeyMapping.h"

namespace tarn {

void ConnectMachineKeys(KeyMapping& Keys, EmulationSession& Session) {
  MachineSet& machines = Session.machines();
  Keys.Stimulation_KeyPress = [&machines](int Row, int Mask) {
    if (machines.spectrum)
      machines.spectrum->Model.Stim.Stimulation_KeyPress(static_cast<uint32_t>(Row),
                                                         static_cast<uint32_t>(Mask));
  };
  Keys.Stimulation_KeyRelease = [&machines](int Row, int Mask) {
    if (machines.spectrum)
      machines.spectrum->Model.Stim.Stimulation_KeyRelease(static_cast<uint32_t>(Row),
                                                           static_cast<uint32_t>(Mask));
  };
}

}  // namespace tarn
