// The assembler's own pass for assembly_links_bench, in a unit of its own:
// the assembler's headers and the editor's do not meet in one unit.
#include "assembler/Assembly.h"
#include "ide/EmulationSession.h"

namespace tarn {

bool BenchAssemblerPass(EmulationSession& Session) {
  return Session.assembly().driver.AssembleSource(0);
}

}  // namespace tarn
