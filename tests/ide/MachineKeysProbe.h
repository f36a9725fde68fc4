#pragma once
// What the key tests read of the machines, from a unit without Qt: the
// machines' headers clash with Qt's keywords.
#include <array>
#include <cstdint>
#include <string>

namespace tarn {

class EmulationSession;

std::array<uint8_t, 8> ProbeNascomKeyRows(EmulationSession& Session);
std::array<uint8_t, 16> ProbeMembershipKeypad(EmulationSession& Session);
std::array<uint8_t, 3> ProbeOstrelButtons(EmulationSession& Session);
// The Spectrum's (or the Next's) keyboard half-rows.
std::array<uint8_t, 8> ProbeKeyRows(EmulationSession& Session, bool Next);
// Takes what waits in the serial input ring the CP/M, Ostrel and Morvo read.
std::string ProbeTakeInput(EmulationSession& Session);

}  // namespace tarn
