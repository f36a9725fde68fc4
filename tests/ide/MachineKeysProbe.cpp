/*
 * Lets the key tests look into the emulated machines. The key probes return their arrays by value,
 * so a test can keep one as the idle state and compare a later one with it; the input probe
 * empties the ring it reads.
 */
#include "MachineKeysProbe.h"

#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/Ostrel.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/membership/MembershipCard.h"
#include "emulation/next/NextComputer.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/EmulationSession.h"

namespace tarn {

std::array<uint8_t, 8> ProbeNascomKeyRows(EmulationSession& Session) {
  return Session.machines().emulator().State.NascomKeyRows;
}

std::array<uint8_t, 16> ProbeMembershipKeypad(EmulationSession& Session) {
  return Session.machines().membership->MembershipKeys;
}

std::array<uint8_t, 3> ProbeOstrelButtons(EmulationSession& Session) {
  return Session.machines().ostrel->HomeBrewSwitches;
}

std::array<uint8_t, 8> ProbeKeyRows(EmulationSession& Session, bool Next) {
  MachineSet& m = Session.machines();
  return Next ? m.next->Model.Stim.KeyRows : m.spectrum->Model.Stim.KeyRows;
}

std::string ProbeTakeInput(EmulationSession& Session) {
  InputRing& ring = Session.machines().emulator().State.SerialInputRing;
  std::string s;
  // A negative result means the ring is empty. A zero byte is still input.
  for (int b; (b = ring.read()) >= 0;) s += static_cast<char>(b);
  return s;
}

}  // namespace tarn
