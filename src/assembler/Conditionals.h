#pragma once
// Conditional assembly, assembly-time loops and SWITCH. Loops copy no text:
// each remembers the lexer position of its body and jumps back to it; text
// that is not assembled is read forward in skipping mode, counting only the
// opening and closing words of the construct being skipped. All state lives
// in the statement dispatcher's block stacks, which every pass empties.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/ExpRes.h"
#include "assembler/LexerTypes.h"
#include "assembler/Tokens.h"

namespace tarn {

class Assembly;
struct TRec;

enum TForType : uint8_t { ftInteger = 0, ftFloat = 1, ftString = 2 };

class ConditionalAssembly {
 public:
  explicit ConditionalAssembly(Assembly& assembly) : asm_(assembly) {}

  // Statement handlers; each runs with its keyword consumed.
  void Handle_IF();
  void Handle_ELSE();
  void Handle_ELSEIF();
  void Handle_ENDIF();
  void Handle_REPEAT();
  void Handle_UNTIL();
  void Handle_WHILE();
  void Handle_WEND();
  // LOOP/DUP and REPT.
  void Handle_LOOP(bool bRept);
  // LEND/ENDL/EDUP; bFromEndm when an ENDM ended a REPT iteration.
  void Handle_LEND(bool bFromEndm);
  void Handle_FOR();
  void Handle_NEXT();
  void Handle_SWITCH();
  void Handle_CASE();
  void Handle_DEFAULT();
  void Handle_ENDCASE();
  void Handle_ENDSWITCH();

  // For ENDM: while a REPT iteration is open, ENDM ends that iteration
  // instead of a macro. True when it did.
  bool EndReptIteration();

 private:
  enum class SkipResult { Found, EndOfSource };

  // Where a skip inside an IF may end, besides after its ENDIF.
  enum class IfSkip {
    FalseBranch,      // after a false condition: at its ELSE or a true ELSEIF
    TakenBranch,      // after a taken branch that met an ELSEIF: only at ENDIF
    TakenBranchElse,  // after a taken branch that met ELSE: a further ELSE or
                      // ELSEIF of this IF is reported, and assembly resumes
                      // after it
  };
  void skipIf(int32_t StartLine, IfSkip Mode);
  // Reads on in skipping mode to the next keyword, stepping over function
  // definitions whole; false when the source ends first.
  bool nextSkippedKeyword();
  // Skips a loop body to its end word, counting nesting from one.
  SkipResult skipBlock(TToken open, TToken close1, TToken close2);
  SkipResult skipLoopBody(bool bRept);
  // The forward scan of SWITCH (Value set: stops at a matching CASE or at
  // DEFAULT as well) and of ENDCASE (Value null); false when the source
  // ended first.
  bool scanSwitch(const TExpRes* Value);
  void closeSwitchLevel();
  // Reads a CASE item list; with bMatch, true when an item matches Value,
  // otherwise only the items' types are checked against Value's sort.
  bool MatchCaseList(const TExpRes& Value, bool bMatch);

  // The skip that reached the end of the source ends the assembly where it
  // started.
  void fatalOpenBlock(int32_t StartLine);
  bool enterIfLevel();
  // An integer condition; false when it could not be worked out (an error,
  // or a name not defined yet).
  bool evalCondition(int32_t& Value);
  bool elseSeen(int32_t level) const;
  void setElseSeen(int32_t level, bool seen);
  void reportAtItem(int Code);

  // The loop variable after LOOP's comma or FOR: null after error 201.
  TRec* resolveLoopVariable(bool bFor);
  void setVariable(TRec* Rec, const TExpRes& Value);
  void setIntVariable(TRec* Rec, int32_t Value);

  Assembly& asm_;
  // By loop depth: the item stream's cursor on the running LOOP's or REPT's
  // first item, which each round starts from (Lexer::RestoreLoopStart);
  // emptied by the LOOP statement.
  std::vector<TKeptCursor> loopStarts_;
};

}  // namespace tarn
