// Procedure scopes, SETPREFIX, LOCAL and the labels and variables named by
// strings.
#include <string>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/Macros.h"

namespace tarn {

namespace {

constexpr int kErrorResources = 212;

}  // namespace

// Named procedures take their label's name as prefix; anonymous ones a
// generated name: "TarnAP_" and the scope counter at the outermost level,
// the enclosing prefix and "_" and a running number inside another one.
void MacroProcessor::Directive_PROC() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  TRec* label = sym.PendingLabel;
  sym.PendingLabel = nullptr;
  int& depth = asm_.ProcDepth;
  if (depth < 0) depth = 0;
  if (depth >= kProcStackSize - 1) {
    asm_.report.ReportFatalError(kErrorResources);
    return;
  }
  auto& stack = asm_.AnonProcStack;
  const int outer = depth;
  ++depth;
  TAnonProcEntry& entry = stack[static_cast<std::size_t>(depth)];
  // What was current outside is what PEND brings back. At the outermost
  // level that is usually empty, but inside a macro expansion or after
  // SETPREFIX it is not, and the labels after PEND belong there still.
  entry.PreviousPrefix = lx.ProcPrefix;
  if (outer > 0) {
    if (label) {
      lx.ProcPrefix = label->Name + ".";
    } else {
      ScopeText& p = lx.ProcPrefix;
      if (!p.empty() && p.back() == '.') p.pop_back();
      p.append("_").append(std::to_string(entry.IndexNumber)).append(".");
    }
    ++entry.IndexNumber;
    for (int k = depth + 1; k <= numberedTop_; ++k)
      stack[static_cast<std::size_t>(k)].IndexNumber = 0;
    numberedTop_ = depth;
  } else {
    if (label)
      lx.ProcPrefix = label->Name + ".";
    else
      lx.ProcPrefix.append("TarnAP_").append(std::to_string(ScopeCounter)).append(".");
    ++ScopeCounter;
    for (int k = 1; k <= numberedTop_; ++k) stack[static_cast<std::size_t>(k)].IndexNumber = 0;
    numberedTop_ = 0;
  }
  lx.SaveLexPos(procOpen_[static_cast<std::size_t>(depth)]);
  if (label) sym.DefineLabel(label, static_cast<int32_t>(asm_.currentSegment().PC));
}

void MacroProcessor::closeProcedureScope() {
  Lexer& lx = asm_.lexer;
  int& depth = asm_.ProcDepth;
  if (depth >= 1 && depth < kProcStackSize) {
    lx.ProcPrefix = asm_.AnonProcStack[static_cast<std::size_t>(depth)].PreviousPrefix;
    FreeLexPos(procOpen_[static_cast<std::size_t>(depth)]);
    --depth;
  } else {
    lx.ProcPrefix.clear();
    depth = 0;
  }
}

void MacroProcessor::Directive_PEND() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  TRec* label = sym.PendingLabel;
  sym.PendingLabel = nullptr;
  TSegment& seg = asm_.currentSegment();
  const auto pc = static_cast<int32_t>(seg.PC);
  if (label || seg.bFlow != 0) {
    if (asm_.ProcDepth == 0)
      asm_.report.ReportWarning(lx.StatementLine, "- pend doesn't include a RET instruction");
    if (label) sym.DefineLabel(label, pc);
  }
  defineScopeLabel("pexit", pc, procExits_);
  closeProcedureScope();
}

// "pexit" lands on the RET, so a jump to it leaves the procedure.
void MacroProcessor::Directive_RETP() {
  defineScopeLabel("pexit", static_cast<int32_t>(asm_.currentSegment().PC), procExits_);
  closeProcedureScope();
  asm_.emit.EmitCodeByteFlowEnd(0xC9);
}

void MacroProcessor::Directive_SETPREFIX() {
  TExpRes v;
  asm_.eval.EvalExpression(v);
  if (v.Sort != erString) {
    // An undefined name in an early pass has been counted; anything else
    // is no prefix.
    if (v.Sort != erError) asm_.report.ReportError(Syntax_Error);
    return;
  }
  ScopeText& prefix = asm_.lexer.ProcPrefix;
  prefix = v.Str;
  if (!prefix.empty()) prefix.push_back('.');
}

// Accepted for sources written for pasmo; the names are not needed, since
// every expansion has labels of its own anyway.
void MacroProcessor::Directive_LOCAL() {
  Lexer& lx = asm_.lexer;
  asm_.statements.bPasmoSource = true;
  while (!lx.AtStatementEnd()) lx.NextItem();
}

void MacroProcessor::Directive_LabelOrVariable(bool bVariable, bool bNoPrefix) {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  Reporter& rep = asm_.report;
  lx.PeekItem();
  if (!lx.AtChar("(")) {
    rep.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
  TExpRes nameValue;
  asm_.eval.EvalExpression(nameValue);
  if (nameValue.Sort != erString) {
    if (nameValue.Sort != erError)
      rep.ReportError(Syntax_Error);
    else
      lx.SkipStatement();  // a name not known yet in an early pass
    return;
  }
  std::string name = bNoPrefix ? std::string() : lx.ProcPrefix;
  if (nameValue.Str.compare(0, 2, "::") == 0) {
    name.clear();
    name.append(nameValue.Str, 2);
  } else {
    name.append(nameValue.Str);
  }
  if (name.empty()) {
    rep.ReportError(Syntax_Error);
    return;
  }
  lx.PeekItem();
  if (lx.AtChar(",")) {
    lx.NextItem();
    TExpRes v;
    asm_.eval.EvalExpression(v);
    lx.PeekItem();
    if (!lx.AtChar(")")) {
      rep.ReportError(Syntax_Error);
      return;
    }
    lx.NextItem();
    if (v.Sort == erError) return;  // reported, or undefined in an early pass
    TRec* rec = declareNamed(name);
    if (bVariable) {
      sym.SetSymbolValue(rec, v, false);
    } else if (v.Sort != erInteger) {
      rep.ReportError(Syntax_Error);
    } else {
      sym.DefineLabel(rec, v.Int);
    }
    return;
  }
  if (!lx.AtChar(")")) {
    rep.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
  TRec* rec = declareNamed(name);
  const auto start = static_cast<int32_t>(asm_.currentSegment().StmtStart);
  if (bVariable)
    sym.DefineIntVariable(rec, start);
  else
    sym.DefineLabel(rec, start);
}

}  // namespace tarn
