// The user-function interpreter: functions declared between "[[" and "]]"
// run at assembly time inside expressions. Each call binds its arguments in a
// call frame and interprets the body straight from the source text through
// the lexer, then puts the lexer back where the argument list ended.
//
// Frames are a fixed table; their variable lists keep their storage from call
// to call, so a call allocates nothing once the table has warmed up.
//
// The Assembly holds the interpreter as a member and the interpreter derives
// from the host interface that Assembly.h declares, so Assembly.h includes
// this header just after that interface. Including this header first goes
// through Assembly.h, which comes back here for the definitions; the guard
// (rather than "#pragma once") lets that inner inclusion define them.
#include "assembler/Assembly.h"

#ifndef TARN_ASSEMBLER_FUNCTIONS_H
#define TARN_ASSEMBLER_FUNCTIONS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/ExpRes.h"
#include "assembler/LazyArray.h"
#include "assembler/LexerTypes.h"

namespace tarn {

class Assembly;
struct TRec;

// One variable of a call frame. Its value is LocalVal, unless pVal points
// elsewhere: at the caller's variable (a VAR parameter) or at a symbol's value
// (a STATIC name).
struct TFunctEvalParam {
  std::string Name;  // compared case-sensitively
  TExpRes* pVal = nullptr;
  TExpRes LocalVal;

  TExpRes& value() { return pVal ? *pVal : LocalVal; }
  const TExpRes& value() const { return pVal ? *pVal : LocalVal; }
};

// A frame's status: running, stopped by an error or an abort, returned.
enum TFrameStatus : uint8_t { fsRunning = 0, fsFailed = 1, fsReturned = 2 };

struct TFunctionFrame {
  uint8_t Status = fsRunning;
  // Variables in use are the first Count entries; entry 0 is "result". The
  // entries beyond stay allocated for the next call that uses this frame.
  // A frame only grows while it is the running one, so the pointers that
  // deeper frames hold into it (VAR parameters) stay valid.
  std::vector<TFunctEvalParam> Vars;
  int32_t Count = 0;
  TLexPos ReturnPos;  // the caller's position while the body runs
};

class FunctionInterpreter : public UserFunctionHost {
 public:
  // Steps over a FUNCTION definition (after its keyword) in text that is
  // not assembled. False when the source ends inside it.
  bool SkipFunctionDefinition();

  static constexpr int kFrameCount = 100;
  // The watchdog pumps the window's messages this often.
  static constexpr int32_t kWatchdogSteps = 100000;
  // Statements nested deeper than this inside one call (blocks within
  // blocks) are refused, so a hostile body cannot exhaust the stack.
  static constexpr int kMaxStatementNesting = 1000;

  explicit FunctionInterpreter(Assembly& assembly) : asm_(assembly) {}
  FunctionInterpreter(const FunctionInterpreter&) = delete;
  FunctionInterpreter& operator=(const FunctionInterpreter&) = delete;

  // UserFunctionHost.
  void CallUserFunction(TRec& Rec, TExpRes& R) override;
  const TExpRes* FrameVariable(const std::string& Name) const override;

  // Start of every assembly: no frames, and the interpreter becomes the one
  // the evaluator calls.
  void ResetFunctionFrames();
  // End of source reading: frees whatever frames are still open.
  void FreeAllFrames();

  // FUNCTION name ( [VAR] p {, [VAR] p} ) body: the keyword has been
  // consumed. Records the function and skips its body.
  void Directive_FUNCTION();

  int32_t FrameTop = -1;
  int32_t CurrentFrame = -1;
  bool bExecute = true;
  // Watchdog steps since the last message pump; kept across calls and
  // assemblies.
  int32_t StepCount = 0;

 private:
  TFunctionFrame& frame(int32_t n) { return frames_[static_cast<std::size_t>(n)]; }
  const TFunctionFrame& frame(int32_t n) const { return frames_[static_cast<std::size_t>(n)]; }
  uint8_t& status() { return frame(CurrentFrame).Status; }
  bool running() const { return CurrentFrame >= 0 && frame(CurrentFrame).Status == fsRunning; }
  void fail();
  void syntaxError();

  // Variables of frame n.
  TFunctEvalParam* findVariable(int32_t n, std::string_view Name);
  const TFunctEvalParam* findVariable(int32_t n, std::string_view Name) const;
  TFunctEvalParam& addVariable(int32_t n, std::string_view Name);
  void freeFrame(int32_t n);

  // Calls.
  bool bindArguments(const TRec& Rec, int32_t n);
  TExpRes* variableReference();
  void runBody(const TRec& Rec);

  // Statements.
  void tick();
  void skipLineEnds();
  bool atBlockEnd() const;
  int32_t condition();
  void executeStatement();
  void executeBlock();
  void executeAssignment();
  void executeReturn();
  void executeIf();
  void executeRepeat();
  void executeWhile();
  void executePrint(bool bHex);
  void executeStatic();
  // Parses a statement without effects; false when it stopped at ELSE, ELIF
  // or UNTIL without consuming it.
  bool skipStatement();
  bool skipStatementBody();
  void skipExpression();
  void consumeAfterPrint();

  // FUNCTION.
  void readParameters(TRec& Rec);
  bool skipFunctionBody();

  Assembly& asm_;
  // Built as calls nest (see LazyArray): a source without functions never
  // writes the thirty kilobytes of frames.
  LazyArray<TFunctionFrame, kFrameCount> frames_;
  int nesting_ = 0;
  std::string printText_;  // reused by PRINT
};

}  // namespace tarn

#endif  // TARN_ASSEMBLER_FUNCTIONS_H
