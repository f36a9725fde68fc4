#pragma once
// Naming scopes and text reuse: macros (recorded once, expanded by re-reading
// their lines with the arguments substituted by the lexer), procedures (a
// prefix in front of every label declared inside, and the exit label
// "pexit"), structures (a separate counter from 0 for member offsets), labels
// and variables named by strings, SETPREFIX and LOCAL.
//
// Scoping is textual: a scope is nothing but the prefix string the lexer
// carries (ProcPrefix); the procedure stack itself lives in the Assembly
// (AnonProcStack, ProcDepth), where the evaluator reads it for "^^".
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/LazyArray.h"
#include "assembler/LexerTypes.h"

namespace tarn {

class Assembly;
struct StreamItem;
struct TRec;

// What STRUCT saves of the segment it interrupts.
struct TStructEntry {
  int32_t Segment = 0;
  uint32_t PC = 0;
  uint32_t StmtStart = 0;
  uint32_t DataStart = 0;
  uint8_t bFlow = 0;
  TLexPos OpenPos;  // the STRUCT statement, for the end-of-pass report
};
inline constexpr int kStructStackSize = 256;  // levels 1..256

class MacroProcessor {
 public:
  explicit MacroProcessor(Assembly& assembly) : asm_(assembly) {}
  MacroProcessor(const MacroProcessor&) = delete;
  MacroProcessor& operator=(const MacroProcessor&) = delete;

  // Pass start: generated scope names restart, so they come out the same in
  // every pass that takes the same path through the source.
  void StartPass();
  // Empties the structure stack and forgets where open procedures began
  // (with the other block stacks).
  void ClearBlocks();
  // Open procedures and structures at the normal end of a pass: error 255
  // at each opening statement, innermost first.
  void ReportOpenBlocks();

  // Statement handlers; the keyword has been consumed. Those that take a
  // label read and clear the symbol table's pending label.
  void Directive_MACRO();
  // ENDM outside a REPT iteration: the end of the running expansion.
  void Directive_ENDM();
  // An identifier followed by "(" at the start of a statement: the "(" is
  // the current item.
  void InvokeMacroOrFunction(const std::string& Name);
  void Directive_PROC();  // also "{"
  void Directive_PEND();  // also ENDP and "}"
  void Directive_RETP();
  void Directive_STRUCT();
  void Directive_SEND();
  // LABEL ( s [, v] ) and VARIABLE ( s [, v] ); after "::" or "^^" the name
  // takes no prefix.
  void Directive_LabelOrVariable(bool bVariable, bool bNoPrefix);
  void Directive_SETPREFIX();
  void Directive_LOCAL();

  // Makes outermost anonymous procedures and macro expansions unique.
  uint32_t ScopeCounter = 0;

  LazyArray<TStructEntry, kStructStackSize + 1> StructStack;
  int32_t StructDepth = 0;

 private:
  // Formal parameters of a definition, up to and including its ")".
  void readFormalParameters(TRec& Macro);
  // Skips a macro body up to its ENDM; false when the source ends first.
  bool skipMacroBody();
  // Reads the actual arguments of an invocation into the frame's list;
  // false when the invocation fails.
  bool readArguments(const TRec& Macro, TMacroParamList& Args);
  // The same reading of arguments (for a macro with parameters) from the
  // items kept for the line, when every item up to the closing ")" is kept
  // and nothing is wrong with them; false, with nothing read, otherwise
  // (see Macros.cpp).
  bool readKeptArguments(const TRec& Macro, TMacroParamList& Args, int32_t Depth);
  // readKeptArguments' search for the arguments' bounds (see Macros.cpp).
  struct KeptScan;
  bool scanKeptArguments(KeptScan& Scan, const StreamItem* Item, std::size_t Count);
  // The argument about to be read for parameter Formal, its start saved.
  TMacroParam& startArgument(TMacroParamList& Args, const std::string& Formal);
  void expandMacro(TRec& Macro, const std::string& Name);
  // FindSymbol(Name, true) for an invocation (see Macros.cpp).
  TRec* findInvoked(const std::string& Name);
  // The parenthesised text of an invocation of a name not (yet) defined.
  void skipUnknownInvocation();
  // Declares Name without disturbing the statement's pending label.
  TRec* declareNamed(std::string_view Name);
  TRec* declareNamed(std::string_view Name, uint32_t Hash);  // Hash: NameHash(Name)
  // The records of one exit label ("mexit" or "pexit") by the ordinal of
  // its statement in the pass: the n-th ENDM of a pass names, as a rule, the
  // same label in every pass, so the record the n-th one reached last time
  // is tried first (see defineScopeLabel). Each cache serves one suffix.
  struct ExitLabelCache {
    std::vector<uint32_t> Records;  // SymbolTable::numberOf the record, 0 for none
    std::size_t Next = 0;           // the ordinal of the pass's next statement
  };
  // Defines the current scope's label Suffix ("mexit", "pexit").
  TRec* defineScopeLabel(std::string_view Suffix, int32_t Value, ExitLabelCache& Cache);
  // The record the current scope's label Suffix names, as DeclareLabel
  // finds or makes it, without disturbing the pending label.
  TRec* declareScopeLabel(std::string_view Suffix);
  // declareScopeLabel for a macro's exit label, which also guesses the next
  // expansion's (see Macros.cpp).
  TRec* declareMacroExit(std::string_view Suffix);
  void closeProcedureScope();
  void reportOpenAt(const TLexPos& Pos);

  Assembly& asm_;
  std::string scopedName_;  // the name declareScopeLabel puts together
  // The name declareMacroExit guesses the next exit label has, and its hash.
  std::array<char, 256> exitGuess_{};
  std::size_t exitGuessSize_ = 0;
  uint32_t exitGuessHash_ = 0;
  ExitLabelCache macroExits_;
  ExitLabelCache procExits_;
  // The arguments' bounds readKeptArguments last found at one expansion
  // depth, with what they were found under (see Macros.cpp).
  struct KeptScan {
    // The cursor on the invocation's first kept item after its "(";
    // item nullptr while nothing is held.
    TKeptCursor first;
    std::size_t count = 0;     // the formal parameters the bounds are for
    uint8_t mask = 0;          // the keyword context every item was kept under
    bool terminators = false;  // a "," or ")" was among the items
    bool numbers = false;      // a number that a RADIX changes was among them
    // The kept items that end the arguments (the "," and the closing ")"),
    // and the first item of each argument, whose cursor the argument keeps.
    std::vector<const StreamItem*> ends;
    std::vector<const StreamItem*> firsts;
  };
  // By expansion depth of the invocation: a call inside a macro body and
  // the call of that macro each keep theirs.
  std::vector<KeptScan> keptScans_;
  TRec* lastInvoked_ = nullptr;  // the record the last invocation found
  uint64_t lastInvokedStamp_ = 0;
  uint64_t exitCacheStamp_ = 0;  // the symbol table's recordsStamp they hold for
  // No level of the procedure stack above this one has a running number
  // other than 0 (only PROC counts them up), so resetting the inner levels
  // stops here instead of at the stack's end.
  int numberedTop_ = 0;
  // Opening statements of the open procedures, by level.
  LazyArray<TLexPos, 256> procOpen_;
};

}  // namespace tarn
