#pragma once
// Assembling lines for a machine with the driver and the register file
// connected, as the window's Assemble button does: the output pass powers
// the selected machine on, then plants the program.
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "emulation/core/DriverFixture.h"
#include "output/OutputImporters.h"

namespace tarn {

struct MachineAssembler {
  MachineAssembler() { tokens.InitTokens(); }

  bool assemble(DriverWindow& window, MemoryImage& memory, Emulator& emu, Z80Registers& regs,
                std::vector<std::string> lines) {
    window.setMainSource("MAIN.ASM", std::move(lines));
    assembly = std::make_unique<Assembly>(window, memory, tokens, slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.emulator = &emu;
    assembly->driver.registers = &regs;
    assembly->driver.output = &importers;
    memory.ResetMemoryMap(window.model(), &window);
    return assembly->driver.AssembleSource(0);
  }

  TokenTable tokens;
  ValueSlots slots;
  OutputImporters importers;
  std::unique_ptr<Assembly> assembly;
};

}  // namespace tarn
