/*
 * Reaches into the assembler for the Qt side; the returned memory is a reference, valid only while
 * its assembly lives.
 */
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

}  // namespace tarn
