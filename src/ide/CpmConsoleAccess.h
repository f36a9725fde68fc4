#pragma once
// The session's CP/M console input as the window's Qt units reach it: the
// driver's own header clashes with Qt's keywords, so only this unit sees it.
#include <string>

#include "emulation/core/EmulatorDriverState.h"

namespace tarn {

class CpmTerminalPage;
class EmulationSession;

InputRing& CpmConsoleInputRing(EmulationSession& Session);
// A key typed into the terminal, to the selected machine's console.
void CpmConsoleKeyPress(EmulationSession& Session, char Ch);
// One row of the terminal's screen, for units that cannot see its widget.
std::string CpmTerminalScreenLine(CpmTerminalPage& Page, int Row);

}  // namespace tarn
