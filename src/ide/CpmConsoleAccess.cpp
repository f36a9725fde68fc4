/*
 * Forwards console input to the session's emulator: one call exposes its serial input ring, the
 * other passes on a typed key.
 */
#include "ide/CpmConsoleAccess.h"

#include "emulation/core/EmulatorDriver.h"
#include "ide/EmulationSession.h"

namespace tarn {

InputRing& CpmConsoleInputRing(EmulationSession& Session) {
  return Session.emulator().State.SerialInputRing;
}

void CpmConsoleKeyPress(EmulationSession& Session, char Ch) {
  Session.emulator().Emulator_KeyPress(Ch);
}

}  // namespace tarn
