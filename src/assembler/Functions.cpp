#include "assembler/Functions.h"

#include <cstdio>
#include <utility>

#include "assembler/ErrorCodes.h"
#include "assembler/SymbolTable.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int Integer_Expected = 202;
constexpr int Not_Implemented = 211;
constexpr int Out_Of_Resources = 212;
constexpr int Parameter_Duplicated = 223;
constexpr int User_Aborted = 249;
constexpr int Missing_End = 255;

// General-format decimal text of a float: up to 15 significant digits, an
// exponent only for very large or very small values, written "1E20",
// "1.5E-7".
void appendFloat(std::string& Out, long double V) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15LG", V);
  const char* p = buf;
  for (; *p && *p != 'E'; ++p) Out.push_back(*p);
  if (!*p) return;
  Out.push_back('E');
  ++p;
  if (*p == '+') {
    ++p;
  } else if (*p == '-') {
    Out.push_back('-');
    ++p;
  }
  while (*p == '0' && p[1]) ++p;
  Out.append(p);
}

void appendHex8(std::string& Out, int32_t V) {
  appendHexDigits(Out, static_cast<uint32_t>(V), 8);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frames

void FunctionInterpreter::ResetFunctionFrames() {
  FreeAllFrames();
  FrameTop = -1;
  CurrentFrame = -1;
  bExecute = true;
  nesting_ = 0;
  asm_.functions = this;
}

void FunctionInterpreter::FreeAllFrames() {
  for (int32_t n = FrameTop; n >= 0; --n) freeFrame(n);
  FrameTop = -1;
  CurrentFrame = -1;
}

void FunctionInterpreter::freeFrame(int32_t n) {
  TFunctionFrame& f = frame(n);
  f.Count = 0;
  f.Status = fsRunning;
}

TFunctEvalParam* FunctionInterpreter::findVariable(int32_t n, std::string_view Name) {
  return const_cast<TFunctEvalParam*>(std::as_const(*this).findVariable(n, Name));
}

const TFunctEvalParam* FunctionInterpreter::findVariable(int32_t n, std::string_view Name) const {
  if (n < 0 || n > FrameTop) return nullptr;
  const TFunctionFrame& f = frame(n);
  if (f.Count == 0) return nullptr;
  // "result" comes first; later variables are found newest first, as if each
  // were inserted just after it.
  if (f.Vars[0].Name == Name) return &f.Vars[0];
  for (int32_t i = f.Count - 1; i >= 1; --i) {
    const TFunctEvalParam& v = f.Vars[static_cast<std::size_t>(i)];
    if (v.Name == Name) return &v;
  }
  return nullptr;
}

TFunctEvalParam& FunctionInterpreter::addVariable(int32_t n, std::string_view Name) {
  TFunctionFrame& f = frame(n);
  if (static_cast<std::size_t>(f.Count) == f.Vars.size()) f.Vars.emplace_back();
  TFunctEvalParam& v = f.Vars[static_cast<std::size_t>(f.Count++)];
  v.Name.assign(Name);
  v.pVal = nullptr;
  v.LocalVal.Sort = erError;
  return v;
}

const TExpRes* FunctionInterpreter::FrameVariable(const std::string& Name) const {
  if (CurrentFrame < 0) return nullptr;
  const TFunctEvalParam* v = findVariable(CurrentFrame, Name);
  return v ? &v->value() : nullptr;
}

void FunctionInterpreter::fail() {
  if (CurrentFrame >= 0) status() = fsFailed;
}

void FunctionInterpreter::syntaxError() {
  asm_.lexer.ReportItemDetail();
  asm_.report.ReportError(Syntax_Error);
  fail();
}

// ---------------------------------------------------------------------------
// Calls

void FunctionInterpreter::CallUserFunction(TRec& Rec, TExpRes& R) {
  Lexer& lx = asm_.lexer;
  R = TExpRes::integer(0);
  lx.PeekItem();
  if (FrameTop >= kFrameCount - 1 || !lx.AtChar("(")) {
    asm_.report.ReportError(Out_Of_Resources);
    return;
  }
  const int32_t n = ++FrameTop;
  freeFrame(n);
  if (!bindArguments(Rec, n)) {
    freeFrame(n);
    --FrameTop;
    // After an argument error the line has its error already; this one only
    // counts when nothing else was said.
    asm_.report.ReportError(Out_Of_Resources);
    return;
  }
  const int32_t caller = CurrentFrame;
  CurrentFrame = n;
  if (bExecute) runBody(Rec);
  R = frame(n).Vars[0].value();
  freeFrame(n);
  --FrameTop;
  CurrentFrame = caller;
}

bool FunctionInterpreter::bindArguments(const TRec& Rec, int32_t n) {
  Lexer& lx = asm_.lexer;
  addVariable(n, "result").LocalVal = TExpRes::integer(0);
  lx.NextItem();  // "("
  bool first = true;
  for (const TMacroParam& p : Rec.pMacroParams()) {
    if (!first) {
      lx.PeekItem();
      if (!lx.AtComma()) {
        asm_.report.ReportError(Syntax_Error);
        return false;
      }
      lx.NextItem();
    }
    first = false;
    if (p.bIsVar) {
      TExpRes* target = variableReference();
      if (!target) {
        asm_.report.ReportError(Syntax_Error);
        return false;
      }
      addVariable(n, p.Name).pVal = target;
    } else {
      // Evaluated in the caller's frame: CurrentFrame is still the caller's.
      TExpRes v;
      asm_.eval.EvalExpression(v);
      addVariable(n, p.Name).LocalVal = std::move(v);
    }
  }
  lx.PeekItem();
  if (!lx.AtChar(")")) {
    asm_.report.ReportError(Syntax_Error);
    return false;
  }
  lx.NextItem();
  return true;
}

TExpRes* FunctionInterpreter::variableReference() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item != I_Ident) return nullptr;
  std::string name = lx.ITxt;
  lx.NextItem();
  if (TFunctEvalParam* v = findVariable(CurrentFrame, name)) return &v->value();
  for (;;) {
    lx.PeekItem();
    if (!lx.AtChar(".")) break;
    lx.NextItem();
    lx.PeekItem();
    if (lx.Item != I_Ident) return nullptr;
    name += '.';
    name += lx.ITxt;
    lx.NextItem();
  }
  TRec* rec = nullptr;
  if (!lx.ProcPrefix.empty()) rec = asm_.symbols.FindSymbol(lx.ProcPrefix + name, true);
  if (!rec) rec = asm_.symbols.FindSymbol(name, true);
  if (!rec || rec->Mode != T_VarVal) return nullptr;
  return &rec->Val.wide();
}

void FunctionInterpreter::runBody(const TRec& Rec) {
  Lexer& lx = asm_.lexer;
  TFunctionFrame& f = frame(CurrentFrame);
  lx.SaveLexPos(f.ReturnPos);
  const int32_t line = lx.Line;
  const int32_t source = lx.cSourceListPos;
  const int32_t statementLine = lx.StatementLine;
  // The body is text of its own: no parenthesis, alias or macro argument of
  // the caller is open in it.
  const int32_t parenDepth = lx.ParenDepth;
  const int32_t aliasDepth = lx.AliasDepth;
  const int32_t paramStack = lx.pParserParamStack;
  lx.ParenDepth = 0;
  lx.AliasDepth = 0;
  lx.pParserParamStack = 0;

  lx.RestoreLexPos(Rec.StartLex(), false);
  skipLineEnds();
  f.Vars[0].LocalVal = TExpRes{};
  f.Status = fsRunning;
  executeStatement();

  lx.RestoreLexPos(f.ReturnPos, false);
  lx.Line = line;
  lx.cSourceListPos = source;
  lx.StatementLine = statementLine;
  lx.ParenDepth = parenDepth;
  lx.AliasDepth = aliasDepth;
  lx.pParserParamStack = paramStack;
}

// ---------------------------------------------------------------------------
// Statements

void FunctionInterpreter::tick() {
  if (++StepCount < kWatchdogSteps) return;
  StepCount = 0;
  asm_.window.ProcessMessages();
  if (asm_.model.bAbortRequest && CurrentFrame >= 0) {
    status() = fsFailed;
    asm_.report.ReportError(User_Aborted);
  }
}

void FunctionInterpreter::skipLineEnds() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  while (lx.Item == I_EOL) {
    lx.NextItem();
    lx.PeekItem();
  }
}

bool FunctionInterpreter::atBlockEnd() const {
  const Lexer& lx = asm_.lexer;
  return lx.AtChar("}") || lx.AtToken(tEND);
}

int32_t FunctionInterpreter::condition() {
  TExpRes v;
  asm_.eval.EvalExpression(v);
  if (v.Sort == erInteger) return v.Int;
  asm_.report.ReportError(Integer_Expected);
  fail();
  return 0;
}

void FunctionInterpreter::executeStatement() {
  if (!running()) return;
  // A fatal error ends the pass: nothing more runs.
  if (asm_.pass.bEndPass) {
    fail();
    return;
  }
  tick();
  if (!running()) return;
  if (nesting_ >= kMaxStatementNesting) {
    asm_.report.ReportError(Out_Of_Resources);
    fail();
    return;
  }
  ++nesting_;
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  // Errors of the body are reported at its own lines.
  lx.StatementLine = lx.ILine;
  if (lx.AtChar("{") || lx.AtToken(tBEGIN)) {
    executeBlock();
  } else if (lx.Item == I_Ident) {
    executeAssignment();
  } else if (lx.Item == I_TokenN) {
    switch (lx.ITokVal) {
      case tRETURN:
        executeReturn();
        break;
      case tIF:
        executeIf();
        break;
      case tREPEAT:
        executeRepeat();
        break;
      case tWHILE:
        executeWhile();
        break;
      case tPRINT:
      case tTARNPRINT:
        executePrint(false);
        break;
      case tPRINTHEX:
      case tTARNPRINTHEX:
        executePrint(true);
        break;
      case tSTATIC:
        executeStatic();
        break;
      default:
        syntaxError();
        break;
    }
  } else {
    syntaxError();
  }
  --nesting_;
}

void FunctionInterpreter::executeBlock() {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  for (;;) {
    skipLineEnds();
    if (atBlockEnd()) {
      lx.NextItem();
      return;
    }
    if (lx.AtEndOfSource()) return;
    executeStatement();
    if (!running()) return;
  }
}

void FunctionInterpreter::executeAssignment() {
  Lexer& lx = asm_.lexer;
  TFunctEvalParam* v = findVariable(CurrentFrame, lx.ITxt);
  if (!v) v = &addVariable(CurrentFrame, lx.ITxt);
  // Adding may move the frame's entries; keep an index, not the pointer.
  const auto index = v - frame(CurrentFrame).Vars.data();
  lx.NextItem();
  skipLineEnds();
  if (!lx.AtAssignOp()) {
    lx.ReportItemDetail();
    lx.NextItem();
    asm_.report.ReportError(Syntax_Error);
    fail();
    return;
  }
  lx.NextItem();
  TExpRes value;
  asm_.eval.EvalExpression(value);
  frame(CurrentFrame).Vars[static_cast<std::size_t>(index)].value() = std::move(value);
}

void FunctionInterpreter::executeReturn() {
  asm_.lexer.NextItem();
  TExpRes value;
  asm_.eval.EvalExpression(value);
  frame(CurrentFrame).Vars[0].value() = std::move(value);
  if (running()) status() = fsReturned;
}

void FunctionInterpreter::executeIf() {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  skipLineEnds();
  const int32_t c = condition();
  if (!running()) return;
  if (c != 0) {
    executeStatement();
    if (!running()) return;
    skipLineEnds();
    if (lx.AtToken(tELSE)) {
      lx.NextItem();
      skipStatement();
    }
  } else {
    skipStatement();
    if (!running()) return;
    skipLineEnds();
    if (lx.AtToken(tELSE)) {
      lx.NextItem();
      executeStatement();
    }
  }
}

void FunctionInterpreter::executeRepeat() {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  TLexPos start;
  lx.SaveLexPos(start);
  for (;;) {
    skipLineEnds();
    if (lx.AtToken(tUNTIL)) {
      tick();
      if (!running()) return;
      lx.NextItem();
      const int32_t c = condition();
      if (!running() || c != 0) return;
      lx.RestoreLexPos(start, false);
      continue;
    }
    executeStatement();
    if (!running()) return;
  }
}

void FunctionInterpreter::executeWhile() {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  skipLineEnds();
  TLexPos start;
  lx.SaveLexPos(start);
  for (;;) {
    tick();
    if (!running()) return;
    const int32_t c = condition();
    if (!running()) return;
    if (c == 0) {
      skipStatement();
      return;
    }
    executeStatement();
    if (!running()) return;
    lx.RestoreLexPos(start, false);
  }
}

void FunctionInterpreter::executePrint(bool bHex) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();
  printText_.clear();
  TExpRes v;
  for (;;) {
    asm_.eval.EvalExpression(v);
    switch (v.Sort) {
      case erInteger:
        if (bHex)
          appendHex8(printText_, v.Int);
        else
          printText_ += std::to_string(v.Int);
        printText_ += ' ';
        break;
      case erFloat:
        appendFloat(printText_, v.Float);
        printText_ += ' ';
        break;
      case erString:
        printText_ += v.Str;
        break;
      case erError:
        printText_ = "[error]";
        break;
    }
    lx.PeekItem();
    if (!lx.AtComma()) break;
    lx.NextItem();
  }
  if (asm_.pass.bFinalOutputPass) asm_.model.mDebugMemo.add(printText_);
  consumeAfterPrint();
}

void FunctionInterpreter::consumeAfterPrint() {
  // The list's line end goes with it. Anything else on the line (a block
  // closer, ELSE, UNTIL) belongs to the statements around and stays.
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item == I_EOL) lx.NextItem();
}

void FunctionInterpreter::executeStatic() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  lx.NextItem();
  for (;;) {
    lx.PeekItem();
    if (lx.Item != I_Ident) {
      syntaxError();
      return;
    }
    if (!findVariable(CurrentFrame, lx.ITxt)) {
      TRec* rec = sym.FindSymbol(lx.ITxt, true);
      if (!rec) {
        rec = sym.CreateRecord(lx.ITxt);
        rec->Mode = T_VarVal;
        rec->Val = TExpRes{};
        rec->LastPass = asm_.pass.PassNumber;
        sym.LinkIntoBucket(rec);
      } else if (rec->Mode != T_VarVal && rec->Mode != T_Undef) {
        // Writing through the name would change a label, constant or other
        // definition behind the symbol table's back.
        syntaxError();
        return;
      }
      addVariable(CurrentFrame, lx.ITxt).pVal = &rec->Val.wide();
    }
    lx.NextItem();
    lx.PeekItem();
    if (!lx.AtComma()) return;
    lx.NextItem();
  }
}

// ---------------------------------------------------------------------------
// Skipping

bool FunctionInterpreter::skipStatement() {
  if (!running()) return true;
  const bool wasExecuting = bExecute;
  bExecute = false;
  bool consumed = true;
  if (nesting_ >= kMaxStatementNesting) {
    asm_.report.ReportError(Out_Of_Resources);
    fail();
  } else {
    ++nesting_;
    consumed = skipStatementBody();
    --nesting_;
  }
  bExecute = wasExecuting;
  return consumed;
}

void FunctionInterpreter::skipExpression() {
  TExpRes v;
  asm_.eval.EvalExpression(v);
}

bool FunctionInterpreter::skipStatementBody() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.AtChar("{") || lx.AtToken(tBEGIN)) {
    lx.NextItem();
    for (;;) {
      skipLineEnds();
      if (atBlockEnd()) {
        lx.NextItem();
        return true;
      }
      if (lx.AtEndOfSource()) return true;
      if (!skipStatement()) {
        syntaxError();
        return true;
      }
      if (!running()) return true;
    }
  }
  if (lx.Item == I_Ident) {
    lx.NextItem();
    skipLineEnds();
    if (!lx.AtAssignOp()) {
      lx.ReportItemDetail();
      lx.NextItem();
      asm_.report.ReportError(Syntax_Error);
      fail();
      return true;
    }
    lx.NextItem();
    skipExpression();
    return true;
  }
  if (lx.Item != I_TokenN) {
    syntaxError();
    return true;
  }
  switch (lx.ITokVal) {
    case tELSE:
    case tELIF:
    case tUNTIL:
      return false;
    case tRETURN:
      lx.NextItem();
      skipExpression();
      return true;
    case tIF:
      lx.NextItem();
      skipLineEnds();
      skipExpression();
      skipStatement();
      if (!running()) return true;
      skipLineEnds();
      if (lx.AtToken(tELSE)) {
        lx.NextItem();
        skipStatement();
      }
      return true;
    case tREPEAT:
      lx.NextItem();
      for (;;) {
        skipLineEnds();
        if (lx.AtToken(tUNTIL)) {
          lx.NextItem();
          skipExpression();
          return true;
        }
        if (lx.AtEndOfSource()) return true;
        if (!skipStatement()) {
          syntaxError();
          return true;
        }
        if (!running()) return true;
      }
    case tWHILE:
      lx.NextItem();
      skipLineEnds();
      skipExpression();
      skipStatement();
      return true;
    case tPRINT:
    case tTARNPRINT:
    case tPRINTHEX:
    case tTARNPRINTHEX:
      lx.NextItem();
      for (;;) {
        skipExpression();
        lx.PeekItem();
        if (!lx.AtComma()) break;
        lx.NextItem();
      }
      consumeAfterPrint();
      return true;
    case tSTATIC:
      lx.NextItem();
      for (;;) {
        lx.PeekItem();
        if (lx.Item != I_Ident) {
          syntaxError();
          return true;
        }
        lx.NextItem();
        lx.PeekItem();
        if (!lx.AtComma()) return true;
        lx.NextItem();
      }
    default:
      syntaxError();
      return true;
  }
}

// ---------------------------------------------------------------------------
// FUNCTION

void FunctionInterpreter::Directive_FUNCTION() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  lx.PeekItem();
  if (lx.Item != I_Ident) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  sym.DeclareLabel(lx.ITxt);
  TRec* rec = sym.PendingLabel;
  sym.PendingLabel = nullptr;
  lx.NextItem();
  sym.DefineLabel(rec, 0);
  rec->Mode = T_Function;
  rec->pMacroParams().clear();
  lx.PeekItem();
  if (!lx.AtChar("(")) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
  readParameters(*rec);
  lx.PeekItem();
  if (!lx.AtChar(")")) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
  lx.SaveLexPos(rec->StartLex());
  if (!skipFunctionBody()) {
    lx.RestoreLexPos(rec->StartLex(), false);
    asm_.report.ReportFatalError(Missing_End);
  }
}

void FunctionInterpreter::readParameters(TRec& Rec) {
  Lexer& lx = asm_.lexer;
  for (;;) {
    lx.PeekItem();
    if (lx.AtChar(")") || lx.Item == I_EOL || lx.Item == I_Null) return;
    bool bIsVar = false;
    if (lx.AtToken(tVAR)) {
      bIsVar = true;
      lx.NextItem();
      lx.PeekItem();
    }
    if (lx.Item != I_Ident) {
      asm_.report.ReportError(Not_Implemented);
      return;
    }
    bool duplicate = false;
    for (const TMacroParam& p : Rec.pMacroParams()) duplicate = duplicate || p.Name == lx.ITxt;
    TMacroParam& p = Rec.pMacroParams().emplace_back();
    p.Name = lx.ITxt;
    p.bIsVar = bIsVar;
    lx.NextItem();
    if (duplicate) asm_.report.ReportError(Parameter_Duplicated);
    // Anything else up to the next "," or ")" is ignored.
    for (;;) {
      lx.PeekItem();
      if (lx.AtChar(")") || lx.Item == I_EOL || lx.Item == I_Null) return;
      if (lx.AtComma()) {
        lx.NextItem();
        break;
      }
      lx.NextItem();
    }
  }
}

bool FunctionInterpreter::SkipFunctionDefinition() {
  Lexer& lx = asm_.lexer;
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_Null) return false;
    if (lx.AtChar("{") || lx.AtToken(tBEGIN)) break;
    lx.NextItem();
  }
  return skipFunctionBody();
}

bool FunctionInterpreter::skipFunctionBody() {
  Lexer& lx = asm_.lexer;
  skipLineEnds();
  if (!(lx.AtChar("{") || lx.AtToken(tBEGIN))) {
    asm_.report.ReportError(Syntax_Error);
    return true;
  }
  lx.NextItem();
  int depth = 1;
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_Null) return false;
    if (lx.AtChar("{") || lx.AtToken(tBEGIN)) {
      ++depth;
    } else if (atBlockEnd()) {
      if (--depth == 0) {
        lx.NextItem();
        return true;
      }
    }
    lx.NextItem();
  }
}

}  // namespace tarn
