#pragma once
// A program assembled into a memory image as the Assemble button does it,
// for the tests that read what an assembled program left in memory.
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "output/OutputImporters.h"
#include "window/RecordingWindow.h"

namespace tarn {

struct TestAssembler {
  explicit TestAssembler(MemoryImage& image, uint8_t machine) : memory(image) {
    tokens.InitTokens();
    window.model().combMachineType = ListIndexFromMachineKind(machine);
    memory.MachineKind = machine;
    memory.ResetMemoryCells(true, nullptr);
    memory.ResetMemoryMap(window.model(), &window);
  }
  bool assemble(std::vector<std::string> lines) {
    Assembly assembly(window, memory, tokens, slots);
    assembly.symbols.InitSymbolTable();
    assembly.driver.output = &importers;
    window.setMainSource("MAIN.ASM", std::move(lines));
    memory.ResetMemoryMap(window.model(), &window);
    return assembly.driver.AssembleSource(0);
  }
  std::string log() {
    std::string s;
    for (const auto& line : window.model().mDebugMemo.lines()) s += line + "\n";
    return s;
  }

  MemoryImage& memory;
  TokenTable tokens;
  ValueSlots slots;
  RecordingWindow window;
  OutputImporters importers;
};

}  // namespace tarn
