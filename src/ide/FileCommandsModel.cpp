#include "ide/FileCommandsModel.h"

#include "assembler/Assembly.h"
#include "ide/MainWindowAssembly.h"
#include "output/ScrFiles.h"
#include "output/Writers.h"

namespace tarn {

MemoryImage& FileCommandsMemory(MainWindowAssembly& assembly) {
  return assembly.assembly().memory;
}

bool FileCommandsSaveScreen(MainWindowAssembly& assembly, const std::string& fileName) {
  OutputContext ctx(assembly.assembly());
  return SaveScreenFile(ctx, fileName);
}

}  // namespace tarn
