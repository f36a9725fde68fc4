/*
 * Passes window events on to the condition engine and does nothing for them while none is
 * attached; only breakpoint placement works without one, as it writes straight into the memory
 * cells.
 */
#include "emulation/core/BreakpointWindowBridge.h"

#include "emulation/core/DataBPEngine.h"
#include "memory/MemoryImage.h"

namespace tarn {

void BreakpointWindowBridge::start() {
  if (!engine_) return;
  engine_->DataBP_InitOutputFiles();
  engine_->DataBP_Ready = true;
  engine_->DataBP_CompileAll();
}

void BreakpointWindowBridge::close() {
  if (engine_) engine_->DataBP_CloseOutputFiles();
}

void BreakpointWindowBridge::AddADataBreakpoint(int ID, uint32_t Address) {
  // A value outside four bits would spill into the stopwatch bits when ORed in below.
  if (ID < 0 || ID > 15) return;
  const uint32_t cell = memory_.MapAddressToCell(Address);
  // Every unmapped address shares the discard cell: a breakpoint there would
  // fire wherever the program strays outside the machine's memory.
  if (cell >= kMemCellCount || cell == DiscardCell) return;
  uint8_t& b = memory_.MemCells[cell].BreakpointByte;
  // For example, 35h with ID 2 becomes 32h; ID 0 removes the breakpoint.
  b = static_cast<uint8_t>((b & 0xF0) | ID);
}

void BreakpointWindowBridge::DataBP_CompileAll() {
  if (!engine_) return;
  // The bridge's attachAssembler only stores these pointers, so the engine must receive them here
  // before it compiles.
  engine_->attachAssembler(symbols_, options_);
  engine_->DataBP_CompileAll();
}

std::vector<std::string> BreakpointWindowBridge::compileErrorLines() const {
  std::vector<std::string> lines;
  // An empty result can therefore also mean that no engine is attached.
  if (!engine_) return lines;
  for (int n = 1; n <= kDataBPProgramCount; ++n)
    for (const std::string& e : engine_->compileErrors(n))
      lines.push_back("condition program " + std::to_string(n) + " does not compile: " + e);
  return lines;
}

void BreakpointWindowBridge::EmulatorStop() {
  if (engine_) engine_->DataBP_ResetOutputFiles();
}

}  // namespace tarn
