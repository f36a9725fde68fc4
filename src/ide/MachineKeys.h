#pragma once
// The PC key mapping joined to the session's machines: the Spectrum's
// keyboard half-rows through its key stimulus. Kept out of the Qt units: the
// machines' headers clash with Qt's keywords.
namespace tarn {

class EmulationSession;
class KeyMapping;

void ConnectMachineKeys(KeyMapping& Keys, EmulationSession& Session);

}  // namespace tarn
