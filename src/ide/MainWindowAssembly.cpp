/*
 * Runs an assembly for the window and writes its output files only when it succeeds.
 * AssembleSource gets the assembler through assembly(), which builds an Engine on first use, so
 * later runs share its memory image, tokens and symbols. The output queue is emptied after either
 * result, so a failed run leaves nothing queued for the next.
 */
#include "ide/MainWindowAssembly.h"

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "output/OutputImporters.h"
#include "output/Writers.h"
#include "window/WindowServices.h"

namespace tarn {

struct MainWindowAssembly::Engine {
  explicit Engine(WindowServices& W) : memory(std::make_unique<MemoryImage>()) {
    WindowModel& model = W.model();
    // A negative list index leaves MachineKind as MemoryImage set it.
    if (model.combMachineType >= 0)
      memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(model.combMachineType));
    memory->ResetMemoryMap(model, &W);
    tokens.InitTokens();
    assembly = std::make_unique<Assembly>(W, *memory, tokens, slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.registers = &registers;
    assembly->driver.output = &importers;
  }
  // The assembly stays last: it is built over the members above, and its driver points at
  // registers and importers, so it must be destroyed first.
  std::unique_ptr<MemoryImage> memory;
  TokenTable tokens;
  ValueSlots slots;
  Z80Registers registers;
  OutputImporters importers;
  std::unique_ptr<Assembly> assembly;
};

MainWindowAssembly::MainWindowAssembly(WindowServices& Window) : window_(Window) {}
MainWindowAssembly::~MainWindowAssembly() = default;

Assembly& MainWindowAssembly::assembly() {
  if (!engine_) engine_ = std::make_unique<Engine>(window_);
  return *engine_->assembly;
}

bool MainWindowAssembly::AssembleSource(int32_t SourceIndex) {
  Assembly& a = assembly();
  const bool ok = a.driver.AssembleSource(SourceIndex);
  if (ok) {
    OutputContext out(a);
    WriteAllOutputFiles(out);
  }
  a.outputs.ClearOutputFiles();
  return ok;
}

}  // namespace tarn
