#pragma once
// The assembler's state for one assembly: the pass state, the source options,
// the report procedures, the symbol table, the lexer and the evaluator, and
// the placement state they share. One object lives as long as the window; a
// test creates a fresh one. Each component holds a reference to this object
// and reaches its siblings through it.
#include <array>
#include <cstdint>
#include <string>

#include "assembler/Conditionals.h"
#include "assembler/DebugDirectives.h"
#include "assembler/Driver.h"
#include "assembler/Emit.h"
#include "assembler/Encoders.h"
#include "assembler/Evaluator.h"
#include "assembler/LazyArray.h"
#include "assembler/Lexer.h"
#include "assembler/Macros.h"
#include "assembler/Options.h"
#include "assembler/OutputDirectives.h"
#include "assembler/OutputQueue.h"
#include "assembler/PassState.h"
#include "assembler/Placement.h"
#include "assembler/Report.h"
#include "assembler/SourceOptions.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"

namespace tarn {

class WindowServices;
struct WindowModel;
class MemoryImage;
class TokenTable;
class ValueSlots;
struct TRec;
struct TExpRes;

// A segment of the address space; index 0 is the default segment. Aligned
// to 32 bytes so that finding the current one, on every byte and statement,
// is a shift rather than a multiply.
struct alignas(32) TSegment {
  uint32_t Base = 0;
  uint32_t Size = 0;
  uint32_t PC = 0;
  uint32_t StmtStart = 0;  // PC at the start of the current statement
  uint32_t DataStart = 0;  // likewise; inside a data list, the element's address
  int32_t Disp = 0;        // bytes are planted at PC + Disp
  uint8_t bFlow = 0;
};
inline constexpr int kSegmentCount = 256;

struct TAnonProcEntry {
  std::string PreviousPrefix;
  uint32_t IndexNumber = 0;
};
inline constexpr int kProcStackSize = 256;

// The user-function interpreter as the evaluator calls it.
class UserFunctionHost {
 public:
  virtual ~UserFunctionHost() = default;
  // Reads the argument list from the current item, runs the body and gives R
  // the result.
  virtual void CallUserFunction(TRec& Rec, TExpRes& R) = 0;
  // The variable of that name in the running call's frame, or null when no
  // call runs or the frame has none.
  virtual const TExpRes* FrameVariable(const std::string& Name) const = 0;
};

}  // namespace tarn

#include "assembler/Functions.h"

namespace tarn {

class Assembly {
 public:
  Assembly(WindowServices& window, MemoryImage& memory, const TokenTable& tokens,
           ValueSlots& valueSlots);
  Assembly(const Assembly&) = delete;
  Assembly& operator=(const Assembly&) = delete;

  WindowServices& window;
  WindowModel& model;
  MemoryImage& memory;
  const TokenTable& tokens;
  ValueSlots& valueSlots;

  PassState pass;
  SourceOptions options;
  Reporter report;
  SymbolTable symbols;
  Lexer lexer;
  Evaluator eval;
  Emitter emit;
  InstructionEncoder encode;
  StatementDispatcher statements;
  Placement placement;
  AssemblerDriver driver;
  OptionManager optionsMgr{*this};
  ConditionalAssembly cond{*this};
  MacroProcessor macros{*this};
  FunctionInterpreter funcs{*this};
  OutputFileQueue outputs;
  OutputDirectives outputDirectives{*this};
  DebugDirectives debugDirectives{*this};

  // The procedure depth: 0 is outside any procedure (see AnonProcStack).
  int ProcDepth = 0;

  // Set by the user-function interpreter when it exists.
  UserFunctionHost* functions = nullptr;

  // Placement: the segments and the current one (the lexer state's
  // pCurrSegment selects it).
  std::array<TSegment, kSegmentCount> Segments{};
  // Every statement and every planted byte asks for it, so it is inline.
  // pCurrSegment only ever holds 0 or a SEGMENT's index (1 to 255, checked
  // where it is set), so its low byte is the index itself: taking that byte
  // keeps the array access safe at the cost of one instruction where a clamp
  // costs a compare and a select.
  TSegment& currentSegment() {
    static_assert(kSegmentCount == 256);
    return Segments[static_cast<uint8_t>(lexer.pCurrSegment)];
  }

  // Procedure scopes: depth 0 is outside any procedure; entry n holds the
  // prefix that was current outside level n. Built as procedures nest (see
  // LazyArray): most sources never open one, and the stack's ten kilobytes
  // would otherwise be written before the first line is read. It comes last,
  // so that no member after it puts a page of its own into use.
  LazyArray<TAnonProcEntry, kProcStackSize> AnonProcStack;
};

}  // namespace tarn
