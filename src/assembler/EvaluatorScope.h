#pragma once
// The two tests the evaluator makes for every name it reads, as functions
// over the assembly that its hot ways in both of its sources take inline
// (the members of the same names forward to them for the others).
#include <string_view>

#include "assembler/Assembly.h"
#include "assembler/Evaluator.h"

namespace tarn {

// A name's local form in the procedure of Prefix; rare, so out of line.
template <bool CountRef = true>
[[gnu::noinline]] TRec* findLocalSymbol(Assembly& a, std::string_view Prefix,
                                        std::string_view Name) {
  SymbolName full;
  full.append(Prefix);
  full.append(Name);
  return a.symbols.FindSymbol(full.view(), CountRef);
}

// The record a name reaches from the current procedure: its local form
// first, then the name itself. The reference is counted on that record
// alone, unless CountRef is false: a look that may hand the name on to the
// full reading, which counts it again, leaves the counting to its taker.
template <bool CountRef = true>
inline TRec* findSymbolInScope(Assembly& a, std::string_view Name) {
  const std::string& prefix = a.lexer.ProcPrefix;
  TRec* rec = nullptr;
  if (!prefix.empty()) [[unlikely]]
    rec = findLocalSymbol<CountRef>(a, prefix, Name);
  if (!rec) rec = a.symbols.FindSymbol(Name, CountRef);
  return rec;
}

// Whether a name could be a variable of the running user function's frame.
// The assembler's own interpreter has none while no frame is open, which is
// nearly always.
inline bool userFrameOpen(const Assembly& a) {
  const UserFunctionHost* host = a.functions;
  return host && (host != &a.funcs || a.funcs.CurrentFrame >= 0);
}

}  // namespace tarn
