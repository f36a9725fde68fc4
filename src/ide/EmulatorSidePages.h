#pragma once
// The memory export and the CP/M host-file writing over the session's
// assembly and memory, for the window's side pages. Kept out of the Qt
// units: the assembler's headers clash with Qt's keywords.
#include <string>
#include <vector>

#include "ide/MemoryExport.h"

namespace tarn {

class EmulationSession;

MemoryExportResult ExportSessionMemory(EmulationSession& Session, const MemoryExportFields& F);
// Each host file into the CP/M drive file; how many were written.
int WriteSessionCpmHostFiles(EmulationSession& Session, const std::vector<std::string>& Paths,
                             const std::string& Drive);

}  // namespace tarn
