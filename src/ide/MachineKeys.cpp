/*
 * Fills the hooks of a KeyMapping with lambdas and pointers that lead into the session's machines,
 * and lifts all Spectrum and Next keys on demand. The lambdas pick their target from the model at
 * each key, so a change of selection needs no reconnecting, while the matrix, keypad and switch
 * pointers are taken once, at connection. The machines and the model must therefore outlive the
 * mapping's use of them.
 */
#include "ide/MachineKeys.h"

#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/MorvoMachine.h"
#include "emulation/homebrew/Ostrel.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/membership/MembershipCard.h"
#include "emulation/next/NextComputer.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/EmulationSession.h"
#include "ide/KeyMapping.h"
#include "memory/Machine.h"

namespace tarn {

namespace {

// The key stimulus of the selected machine: the Next has a keyboard of its
// own; every other machine's keys go to the Spectrum's, which also records
// them.
Stimulation* selectedStimulation(MachineSet& Machines, const WindowModel& Model) {
  // With the Next selected but not present, the keys fall through to the Spectrum. If that is
  // missing too the result is null and the callers drop the key.
  if (IsModelNext(Model) && Machines.next) return &Machines.next->Model.Stim;
  return Machines.spectrum ? &Machines.spectrum->Model.Stim : nullptr;
}

}  // namespace

void ConnectMachineKeys(KeyMapping& Keys, EmulationSession& Session, const WindowModel& Model) {
  MachineSet& machines = Session.machines();
  const WindowModel* model = &Model;
  Keys.Stimulation_KeyPress = [&machines, model](int Row, int Mask) {
    if (Stimulation* s = selectedStimulation(machines, *model))
      s->Stimulation_KeyPress(static_cast<uint32_t>(Row), static_cast<uint32_t>(Mask));
  };
  Keys.Stimulation_KeyRelease = [&machines, model](int Row, int Mask) {
    if (Stimulation* s = selectedStimulation(machines, *model))
      s->Stimulation_KeyRelease(static_cast<uint32_t>(Row), static_cast<uint32_t>(Mask));
  };
  Keys.NascomKeyMatrix = &machines.emulator().State.NascomKeyRows;
  // A machine absent at this moment leaves the mapping's pointer as it was.
  if (machines.membership) Keys.MembershipKeypad = &machines.membership->MembershipKeys;
  if (machines.ostrel) Keys.OstrelButtonBits = &machines.ostrel->HomeBrewSwitches;
  // A selected Morvo or Ostrel that does not exist swallows the key; it is not passed on to CP/M.
  Keys.MachineKeyDown = [&machines, model](int Code) {
    if (IsModelMorvo(*model)) {
      if (machines.morvo) machines.morvo->Morvo_KeyDown(Code);
    } else if (IsModelOstrel(*model)) {
      if (machines.ostrel) machines.ostrel->HomeBrew_KeyDown(static_cast<uint16_t>(Code));
    } else {
      // Only while the CP/M machine runs over the memory does it take them.
      machines.emulator().Cpm.CPM_KeyDown(Code);
    }
  };
  Keys.Emulator_KeyPress = [&machines](char Ch) { machines.emulator().Emulator_KeyPress(Ch); };
}

void ReleaseSpectrumKeys(EmulationSession& Session) {
  MachineSet& machines = Session.machines();
  // Both keyboards are cleared whatever the selection, so a key held during a change of machine
  // does not stay down on the one left behind.
  if (machines.spectrum) machines.spectrum->Model.Stim.KeyRows.fill(kNoKeysDown);
  if (machines.next) machines.next->Model.Stim.KeyRows.fill(kNoKeysDown);
}

}  // namespace tarn
