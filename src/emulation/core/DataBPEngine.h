#pragma once
// The breakpoint-condition engine the cores call: the fourteen programs of
// the "Breakpoint Code" memos, compiled on demand, the virtual machine that
// decides each event, and the five output files the programs append to.
//
// Program 10 runs on memory reads, 11 on memory writes, 12 on paging-register
// writes, 13 on port reads and 14 on port writes; any program can also be a
// cell's execution-breakpoint condition. The cores fill Context before each
// evaluation and test DataBP_ReadActive / DataBP_WriteActive once per slice.
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulation/core/DataBPCompiler.h"
#include "emulation/core/DataBPVM.h"
#include "emulation/core/DataBreakpoints.h"

namespace tarn {

struct Z80Registers;
class MemoryImage;
class WindowServices;
class TokenTable;
class SymbolTable;
struct SourceOptions;
class Memo;

inline constexpr int kDataBPProgramCount = 14;
inline constexpr int kDataBPOutputFileCount = 5;

struct TDebugOutputFile {
  bool bCanBeOpened = false;  // a name is set and the file may be created
  bool bIsOpen = false;
  std::string FN;
  std::unique_ptr<std::ofstream> FS;
};

class DataBPEngine {
 public:
  DataBPEngine(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
               const TokenTable& tokens);
  // With a keyword table of its own, for owners that have none at hand.
  DataBPEngine(Z80Registers& registers, MemoryImage& memory, WindowServices& window);
  ~DataBPEngine();
  DataBPEngine(const DataBPEngine&) = delete;
  DataBPEngine& operator=(const DataBPEngine&) = delete;

  DataBPContext Context;

  // Compiling is allowed. The window sets it just before its start-up
  // compilation, so that memo changes during its creation compile nothing.
  bool DataBP_Ready = false;

  // The frame T-state counter and the paging-port values the programs read.
  DataBPSources& sources() { return vm_.Sources; }

  // The assembler's symbol table, which conditions may name, and its source
  // options (string escapes, the leading-zero warning), which the lexer
  // follows. Pass Options only once the assembler has created its option
  // variables (after its first pass start); until then escapes follow the
  // window's check box and no leading-zero warning is given. Without a symbol
  // table every identifier is an error.
  void attachAssembler(SymbolTable* Symbols, const SourceOptions* Options) {
    symbols_ = Symbols;
    options_ = Options;
  }

  // Program 10 (memory read) is enabled and not empty.
  bool DataBP_ReadActive() const { return active(kDataBPRead); }
  // Program 11 (memory write) is enabled and not empty.
  bool DataBP_WriteActive() const { return active(kDataBPWrite); }
  // Program 12 (paging-register write) is enabled and not empty.
  bool DataBP_PageActive() const { return active(kDataBPPage); }

  // Runs program Program (1..14) against Context and the registers; true
  // means stop. Shows the message of its print calls and writes its
  // output-file line.
  bool DataBP_Evaluate(int Program);

  // Closes and re-arms the output files and compiles programs 1..14 from
  // mDBP1..mDBP14.
  void DataBP_CompileAll();
  // Compiles program n (1..14) from Source into the listing of
  // mDataBP_Report; unticked "Enable Data Breakpoints" disables it instead.
  void DataBP_Compile(int n, const Memo& Source);
  // The error lines of program n's last compile; empty when it compiled or
  // was not compiled.
  const std::vector<std::string>& compileErrors(int n) const {
    return errors_.at(static_cast<std::size_t>(n));
  }

  void DataBP_InitOutputFiles();
  // Closes the open output files and takes the names from eBP_Output_FN1..5.
  void DataBP_ResetOutputFiles();
  void DataBP_CloseOutputFiles() { DataBP_ResetOutputFiles(); }

  const DataBPProgram& program(int n) const { return programs_.at(static_cast<std::size_t>(n)); }
  DataBPProgram& program(int n) { return programs_.at(static_cast<std::size_t>(n)); }
  const TDebugOutputFile& outputFile(int k) const { return files_.at(static_cast<std::size_t>(k)); }
  // The stack as the last evaluation left it.
  const DataBPVM& vm() const { return vm_; }

 private:
  bool active(int n) const {
    const DataBPProgram& p = programs_[static_cast<std::size_t>(n)];
    return p.Valid && (p.Ops[0].Op & 0xFF) != kOpEnd;
  }
  void writeLine(int file, const std::string& line);

  std::unique_ptr<TokenTable> ownTokens_;
  WindowServices& window_;
  DataBPVM vm_;
  DataBPCompiler compiler_;
  SymbolTable* symbols_ = nullptr;
  const SourceOptions* options_ = nullptr;
  std::array<DataBPProgram, kDataBPProgramCount + 1> programs_{};  // index 0 unused
  std::array<std::vector<std::string>, kDataBPProgramCount + 1> errors_{};
  std::array<TDebugOutputFile, kDataBPOutputFileCount + 1> files_{};
};

}  // namespace tarn
