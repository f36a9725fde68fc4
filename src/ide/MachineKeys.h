#pragma once
// The PC key mapping joined to the session's machines: the Spectrum's and
// the Next's keyboard half-rows through their key stimulus, the NASCOM 2
// matrix, the Membership Card keypad, the Ostrel's three switches, the key
// hook of the selected machine (Morvo, Ostrel, else CP/M) and the driver's
// typed keys. Kept out of the Qt units: the machines' headers clash with
// Qt's keywords.
namespace tarn {

class EmulationSession;
class KeyMapping;
struct WindowModel;

// Model: the machine selection, read at every key.
void ConnectMachineKeys(KeyMapping& Keys, EmulationSession& Session, const WindowModel& Model);

// Every Spectrum and Next key up (the emulation pages are entered).
void ReleaseSpectrumKeys(EmulationSession& Session);

}  // namespace tarn
