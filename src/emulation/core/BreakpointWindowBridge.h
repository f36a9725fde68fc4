#pragma once
// What the main window does for the breakpoint-condition engine: puts the
// data breakpoints of the source's directives into the memory cells, compiles
// the condition programs against the symbols of the last assembly, and opens
// and closes the programs' output files around the window's life and every
// stop. Every window (the Qt one, the tools' headless one) forwards its
// services here, so a breakpoint behaves alike in all of them.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class DataBPEngine;
class MemoryImage;
class SymbolTable;
struct SourceOptions;

class BreakpointWindowBridge {
 public:
  explicit BreakpointWindowBridge(MemoryImage& memory) : memory_(memory) {}

  // The emulator's engine; until one is attached compiling and the output
  // files are left alone, while breakpoints still go into the cells.
  void attachEngine(DataBPEngine* Engine) { engine_ = Engine; }
  // The assembly whose symbols and options the conditions follow.
  void attachAssembler(SymbolTable* Symbols, const SourceOptions* Options) {
    symbols_ = Symbols;
    options_ = Options;
  }

  // The window's creation: the output files cleared, compiling allowed, and
  // every program compiled from its memo.
  void start();
  // The window's destruction.
  void close();

  // Program ID becomes the breakpoint value (the low four bits of the
  // breakpoint byte) of the cell of assembler address Address on the current
  // machine; the stopwatch bits stay as they are.
  void AddADataBreakpoint(int ID, uint32_t Address);
  void DataBP_CompileAll();
  // After DataBP_CompileAll: one line for each error of each program that
  // did not compile, "condition program N does not compile: TEXT". Empty
  // programs are no conditions and give none.
  std::vector<std::string> compileErrorLines() const;
  // After every stop and step: the output files are closed, so the next
  // line written starts each file afresh.
  void EmulatorStop();

 private:
  MemoryImage& memory_;
  DataBPEngine* engine_ = nullptr;
  SymbolTable* symbols_ = nullptr;
  const SourceOptions* options_ = nullptr;
};

}  // namespace tarn
