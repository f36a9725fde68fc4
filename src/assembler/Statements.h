#pragma once
// The statement loop of one pass: labels, separators and statements, the
// dispatch of each statement to its handler by its first token, the
// statements without a handler of their own, the helpers that handlers
// share, and the block stacks with their end-of-pass check.
#include <array>
#include <cstdint>
#include <string>

#include "assembler/ExpRes.h"
#include "assembler/LazyArray.h"
#include "assembler/LexerTypes.h"
#include "assembler/Tokens.h"

namespace tarn {

class Assembly;
struct TRec;

// Block stacks: entry 0 is never used; 255 usable levels.
inline constexpr int kBlockStackSize = 255;

struct TRepeatEntry {
  TLexPos Pos;
};
struct TWhileEntry {
  TLexPos Pos;
};
struct TLoopEntry {
  TLexPos Pos;
  int32_t Count = 0;
  int32_t Index = 0;
  TRec* pLoopVar = nullptr;
  bool bRept = false;      // a REPT iteration keeps the open REPT count raised
  int32_t MacroDepth = 0;  // macro expansion depth at the REPT statement
};
struct TForEntry {
  TLexPos Pos;
  TRec* pForVar = nullptr;
  int32_t EndCount = 0;
  uint8_t VarType = 0;
  TExpRes StepV;
  TExpRes FinalV;
  int32_t NextStrIndex = 0;
};

struct TBlockStart {
  int32_t Line = 0;
  int32_t Src = 0;
};

struct BlockStacks {
  LazyArray<TRepeatEntry, kBlockStackSize + 1> Repeat;
  int32_t RepeatDepth = 0;
  LazyArray<TWhileEntry, kBlockStackSize + 1> While;
  int32_t WhileDepth = 0;
  LazyArray<TLoopEntry, kBlockStackSize + 1> Loop;
  int32_t LoopDepth = 0;
  LazyArray<TForEntry, kBlockStackSize + 1> For;
  int32_t ForDepth = 0;
  // IF keeps a depth and one else-seen flag per level.
  std::array<bool, kBlockStackSize + 1> IfElseSeen{};
  int32_t IfDepth = 0;
  LazyArray<TExpRes, kBlockStackSize + 1> Switch;
  int32_t SwitchDepth = 0;
  // Where each open IF and SWITCH level began, for the end-of-pass report.
  std::array<TBlockStart, kBlockStackSize + 1> IfStart{};
  std::array<TBlockStart, kBlockStackSize + 1> SwitchStart{};
  int32_t MAlignDepth = 0;
  int32_t OpenReptCount = 0;
};

class StatementDispatcher {
 public:
  explicit StatementDispatcher(Assembly& assembly) : asm_(assembly) {}

  // Runs statements until the end of the main source, END, the pass's stop
  // flag or an abort.
  void RunStatementLoop();

  void ClearBlockStacks();
  void ReportOpenBlocks();
  void SkipBlockComment();
  int32_t EvalPositiveInt(const std::string& What);
  void WarnFlow();
  // Plants ED op when Z80N instructions are allowed; error 201 otherwise.
  void EmitNextOpcode(uint8_t op);

  // Operand helpers: each looks at the next item and consumes it only on
  // success.
  bool ExpectComma();
  bool AcceptRegA();
  bool AcceptRegI();
  bool AcceptRegR();
  bool AcceptAssign();
  bool AcceptTo();
  bool IsStep();
  void SkipStep();
  bool IsElseIf() const;

  BlockStacks blocks;

  // Statement-loop state, reset at each pass start.
  int32_t StatementCount = 0;
  bool bColonSeen = false;
  bool bLocalLabel = false;
  // The window is given a chance to deliver the abort request this often.
  static constexpr int32_t kStatementsPerMessagePump = 100000;
  // The statement count at which the window next gets its message pump.
  int32_t NextMessagePump = kStatementsPerMessagePump;
  bool bPasmoSource = false;  // set by REPT and LOCAL
  // END ends the current source; an included file returns to its includer.
  bool bStopSource = false;
  // The pass was cut short ("^^" past the outermost level): the end-of-pass
  // checks are skipped.
  bool bPassCut = false;

  // Pass start: the loop state and the ZPUSH stack start afresh.
  void StartPass();

 private:
  // Statements that start with a name or a character, or with no statement.
  void otherStatement();
  // The location counters "$" and "." of the statement about to run.
  void markStatementStart();
  void settlePendingLabel();
  void tokenStatement();
  [[gnu::noinline]] void labelBeforeKeyword();
  [[gnu::noinline]] void unroutedKeyword(TToken t);
  void identifierStatement();
  void characterStatement();
  void climbAnonymousScopes();
  bool returnToIncluder();
  // The handler of each statement keyword, by token.
  using TokenHandler = void (*)(StatementDispatcher&, TToken);
  struct TokenRoute {
    TokenHandler handler = nullptr;
    bool bOwnsLabel = false;  // the statement settles the pending label itself
  };
  static constexpr std::array<TokenRoute, kTokenCount> makeTokenRoutes();
  // Plants the instruction of a keyword that is one fixed opcode; false when
  // the keyword is none.
  bool plantFixedOpcode(TToken t);
  // The statements with a label of their own.
  void directiveEQU();
  void assignment();
  void directiveZPUSH();
  void directiveEND();
  void syntaxError();
  void defineLabelWithPC(TRec* rec);
  // A label declared on an operand ("[name]" before its expression) gets
  // the address of the byte about to be planted.
  void defineDataLabel(const std::string& name);

  // Z80N instructions.
  bool nextAllowed() const;
  void emitNextPair(uint8_t prefix, uint8_t op);
  bool operandByte(int32_t& value, std::string& label);
  void statementMUL();
  void statementMIRROR();
  void statementTEST();
  void statementNEXTREG();
  void statementBarrelShift(uint8_t op);
  void statementDebugTrap(uint8_t op);

  Assembly& asm_;
};

}  // namespace tarn
