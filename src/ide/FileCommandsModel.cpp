#include "ide/FileCommandsModel.h"

#include "assembler/Assembly.h"
#include "output/ScrFiles.h"
#include "output/Writers.h"

namespace tarn {

MemoryImage& FileCommandsMemory(Assembly& assembly) {
  return assembly.memory;
}

bool FileCommandsSaveScreen(Assembly& assembly, const std::string& fileName) {
  OutputContext ctx(assembly);
  return SaveScreenFile(ctx, fileName);
}

MemoryExportResult FileCommandsExportMemory(Assembly& assembly, const MemoryExportFields& fields) {
  OutputContext ctx(assembly);
  return ExportMemory(ctx, fields);
}

}  // namespace tarn
