#pragma once
// The evaluator's two tests made for every name it reads, inline where the
// evaluator reads names (after Assembly.h, which they look into).
#include "assembler/Assembly.h"
#include "assembler/Evaluator.h"

namespace tarn {

// The record a name reaches from the current procedure: its local form
// first, then the name itself.
inline TRec* Evaluator::findInScope(std::string_view Name) {
  const Lexer& lx = asm_.lexer;
  TRec* rec = nullptr;
  if (!lx.ProcPrefix.empty()) [[unlikely]]
    rec = findWithPrefix(lx.ProcPrefix, Name);
  if (!rec) rec = asm_.symbols.FindSymbol(Name, true);
  return rec;
}

// Whether a name could be a variable of the running user function's frame.
// The assembler's own interpreter has none while no frame is open, which is
// nearly always.
inline bool Evaluator::frameVariablesOpen() const {
  const UserFunctionHost* host = asm_.functions;
  return host && (host != &asm_.funcs || asm_.funcs.CurrentFrame >= 0);
}

}  // namespace tarn
