#pragma once
// The file commands' work that touches the assembler and the memory image,
// kept apart from the Qt area (the assembler's names and Qt's macros do not
// mix).
#include <string>

#include "ide/MemoryExport.h"

namespace tarn {

class Assembly;
class MemoryImage;

// The window's memory image (made with the assembler on first use).
MemoryImage& FileCommandsMemory(Assembly& assembly);
// "Save Screen": the screen bytes to fileName; a failure is in the output log.
bool FileCommandsSaveScreen(Assembly& assembly, const std::string& fileName);

}  // namespace tarn
