// The assembler's memory for the Kavra New page, in a unit without Qt
// headers: the assembler's names and Qt's macros do not mix.
#include "assembler/Assembly.h"
#include "ide/MainWindowAssembly.h"

namespace tarn {

const MemoryImage& KavraNewPageMemory(MainWindowAssembly& Assembler) {
  return Assembler.assembly().memory;
}

}  // namespace tarn
