#include "assembler/Conditionals.h"

#include <algorithm>
#include <limits>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

namespace {

constexpr int kErrorResources = 212;
constexpr int kErrorMissingLoop = 213;
constexpr int kErrorMissingRepeat = 214;
constexpr int kErrorMissingWhile = 215;
constexpr int kErrorMissingIf = 216;
constexpr int kErrorTypeMismatch = 221;
constexpr int kErrorSwitchType = 236;
constexpr int kErrorMissingFor = 240;
constexpr int kErrorOpenBlock = 255;

// Error 240 has no text of its own; an empty line would tell nobody what
// went wrong.
constexpr const char* kMissingForText = "NEXT without FOR";

bool isNumeric(const TExpRes& v) {
  return v.Sort == erInteger || v.Sort == erFloat;
}

long double asFloat(const TExpRes& v) {
  return v.Sort == erFloat ? v.Float : static_cast<long double>(v.Int);
}

// The Count characters of Text from the 1-based position Pos; fewer at the
// end, none past it.
std::string chunkOf(const std::string& Text, int64_t Pos, int64_t Count) {
  if (Pos < 1 || Count < 1 || Pos > static_cast<int64_t>(Text.size())) return {};
  return Text.substr(static_cast<std::size_t>(Pos - 1),
                     static_cast<std::size_t>(
                         std::min<int64_t>(Count, static_cast<int64_t>(Text.size()) - Pos + 1)));
}

int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void ConditionalAssembly::reportAtItem(int Code) {
  // Inside a skip the statement loop has not set the line: the error
  // belongs to the line of the word that caused it.
  asm_.lexer.StatementLine = asm_.lexer.ILine;
  asm_.report.ReportError(Code);
}

void ConditionalAssembly::fatalOpenBlock(int32_t StartLine) {
  Lexer& lx = asm_.lexer;
  lx.bSkipping = false;
  // A skip never leaves its source (includes return only through the
  // statement loop), so the line alone puts the report back at the start.
  lx.StatementLine = StartLine;
  asm_.report.ReportFatalError(kErrorOpenBlock);
}

bool ConditionalAssembly::evalCondition(int32_t& Value) {
  PassState& ps = asm_.pass;
  const uint64_t errors = ps.ErrorsMet;
  const int32_t undefined = ps.nUndef;
  Value = asm_.eval.EvalInteger();
  return ps.ErrorsMet == errors && ps.nUndef == undefined && !ps.bAbort;
}

bool ConditionalAssembly::elseSeen(int32_t level) const {
  const BlockStacks& b = asm_.statements.blocks;
  if (level < 1 || level > kBlockStackSize) return false;
  return b.IfElseSeen[static_cast<std::size_t>(level)];
}

void ConditionalAssembly::setElseSeen(int32_t level, bool seen) {
  BlockStacks& b = asm_.statements.blocks;
  if (level < 1 || level > kBlockStackSize) return;
  b.IfElseSeen[static_cast<std::size_t>(level)] = seen;
}

TRec* ConditionalAssembly::resolveLoopVariable(bool bFor) {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  lx.PeekItem();
  if (lx.Item != I_Ident) {
    asm_.report.ReportError(Syntax_Error);
    return nullptr;
  }
  lx.NextItem();
  std::string name = lx.ITxt;
  bool dotted = false;
  lx.PeekItem();
  if (lx.AtChar(".")) {
    lx.NextItem();
    lx.PeekItem();
    if (lx.Item != I_Ident) {
      asm_.report.ReportError(Syntax_Error);
      return nullptr;
    }
    lx.NextItem();
    name += ".";
    name += lx.ITxt;
    dotted = true;
  }
  TRec* rec = nullptr;
  if (!dotted && !lx.ProcPrefix.empty()) rec = sym.FindSymbol(lx.ProcPrefix + name, true);
  if (!rec) rec = sym.FindSymbol(name, true);
  if (rec) {
    const bool usable =
        rec->Mode == T_Undef || (rec->Mode == T_VarVal && (!bFor || rec->Val.Sort() != erError));
    if (!usable) {
      asm_.report.ReportError(Syntax_Error);
      return nullptr;
    }
    return rec;
  }
  TRec* pending = sym.PendingLabel;
  sym.DeclareLabel(name);
  rec = sym.PendingLabel;
  sym.PendingLabel = pending;
  setIntVariable(rec, 0);
  return rec;
}

void ConditionalAssembly::setVariable(TRec* Rec, const TExpRes& Value) {
  if (!Rec) return;
  // A loop variable changes from iteration to iteration by design; the
  // assignment rules of variables apply, not those of labels.
  if (Rec->Mode == T_Undef) {
    asm_.symbols.SetSymbolValue(Rec, Value, false);
    return;
  }
  Rec->Val = Value;
  Rec->LastPass = asm_.pass.PassNumber;
}

void ConditionalAssembly::setIntVariable(TRec* Rec, int32_t Value) {
  setVariable(Rec, TExpRes::integer(Value));
}

bool ConditionalAssembly::nextSkippedKeyword() {
  Lexer& lx = asm_.lexer;
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_Null) return false;
    lx.NextItem();
    if (lx.Item != I_TokenN) continue;
    if (lx.ITokVal != tFUNCTION) return true;
    // A function body speaks the function language, whose IF and WHILE
    // have no ENDIF or WEND: skipped text steps over the definition whole.
    asm_.funcs.SkipFunctionDefinition();
  }
}

ConditionalAssembly::SkipResult ConditionalAssembly::skipBlock(TToken open, TToken close1,
                                                               TToken close2) {
  Lexer& lx = asm_.lexer;
  lx.bSkipping = true;
  int64_t level = 1;
  while (nextSkippedKeyword()) {
    if (lx.ITokVal == open) {
      ++level;
    } else if ((lx.ITokVal == close1 || lx.ITokVal == close2) && --level == 0) {
      lx.bSkipping = false;
      return SkipResult::Found;
    }
  }
  lx.bSkipping = false;
  return SkipResult::EndOfSource;
}

ConditionalAssembly::SkipResult ConditionalAssembly::skipLoopBody(bool bRept) {
  Lexer& lx = asm_.lexer;
  lx.bSkipping = true;
  // A REPT inside the skipped body may end with ENDM or with LEND, so the
  // kind of each open level decides whether an ENDM closes it (an ENDM of a
  // macro defined inside a LOOP body does not). Bit k: level k + 1 is a REPT.
  constexpr int64_t kTrackedLevels = 64;
  uint64_t reptLevels = bRept ? 1u : 0u;
  int64_t level = 1;
  auto isRept = [&](int64_t lv) {
    return lv >= 1 && lv <= kTrackedLevels && ((reptLevels >> (lv - 1)) & 1u) != 0;
  };
  auto markLevel = [&](int64_t lv, bool rept) {
    if (lv < 1 || lv > kTrackedLevels) return;
    const uint64_t bit = uint64_t{1} << (lv - 1);
    reptLevels = rept ? (reptLevels | bit) : (reptLevels & ~bit);
  };
  while (nextSkippedKeyword()) {
    switch (lx.ITokVal) {
      case tLOOP:
        markLevel(++level, false);
        break;
      case tREPT:
        markLevel(++level, true);
        break;
      case tLEND:
        --level;
        break;
      case tMEND:
        if (isRept(level)) --level;
        break;
      default:
        break;
    }
    if (level == 0) {
      lx.bSkipping = false;
      return SkipResult::Found;
    }
  }
  lx.bSkipping = false;
  return SkipResult::EndOfSource;
}

// ---------------------------------------------------------------------------
// IF

bool ConditionalAssembly::enterIfLevel() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.IfDepth >= kBlockStackSize) {
    asm_.report.ReportError(kErrorResources);
    return false;
  }
  ++b.IfDepth;
  const auto k = static_cast<std::size_t>(b.IfDepth);
  b.IfElseSeen[k] = false;
  b.IfStart[k] = TBlockStart{asm_.lexer.StatementLine, asm_.lexer.cSourceListPos};
  return true;
}

void ConditionalAssembly::Handle_IF() {
  const int32_t line = asm_.lexer.StatementLine;
  if (!enterIfLevel()) return;
  if (asm_.eval.EvalInteger() != 0) return;
  skipIf(line, IfSkip::FalseBranch);
}

void ConditionalAssembly::skipIf(int32_t StartLine, IfSkip Mode) {
  Lexer& lx = asm_.lexer;
  BlockStacks& b = asm_.statements.blocks;
  const int32_t target = b.IfDepth;
  // Levels opened inside the skip are closed inside it, so a local count
  // stands in for the depth.
  int64_t level = target;
  lx.bSkipping = true;
  while (nextSkippedKeyword()) {
    const bool own = level == target;
    const int32_t lv = static_cast<int32_t>(std::min<int64_t>(level, kBlockStackSize + 1));
    switch (lx.ITokVal) {
      case tIF:
        ++level;
        if (level > kBlockStackSize) reportAtItem(kErrorResources);
        setElseSeen(static_cast<int32_t>(level), false);
        break;
      case tENDIF:
        if (own) {
          --b.IfDepth;
          lx.bSkipping = false;
          return;
        }
        --level;
        break;
      case tELSE:
      case tELSEIF:
      case tELIF: {
        // Past an ELSE, a further ELSE or ELSEIF of this IF is misplaced; it
        // is reported and assembly resumes after it.
        if (own && Mode == IfSkip::TakenBranchElse) {
          lx.bSkipping = false;
          reportAtItem(Syntax_Error);
          return;
        }
        const bool isElse = lx.ITokVal == tELSE;
        if (elseSeen(lv)) reportAtItem(Syntax_Error);
        if (isElse) setElseSeen(lv, true);
        if (!own || Mode != IfSkip::FalseBranch) break;
        lx.bSkipping = false;
        if (isElse) return;
        lx.StatementLine = lx.ILine;
        if (asm_.eval.EvalInteger() != 0) return;
        lx.bSkipping = true;
        break;
      }
      default:
        break;
    }
  }
  fatalOpenBlock(StartLine);
}

void ConditionalAssembly::Handle_ELSE() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.IfDepth == 0) {
    asm_.report.ReportError(kErrorMissingIf);
    return;
  }
  const int32_t line = asm_.lexer.StatementLine;
  if (elseSeen(b.IfDepth)) asm_.report.ReportError(Syntax_Error);
  setElseSeen(b.IfDepth, true);
  skipIf(line, IfSkip::TakenBranchElse);
}

void ConditionalAssembly::Handle_ELSEIF() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.IfDepth == 0) {
    asm_.report.ReportError(kErrorMissingIf);
    return;
  }
  const int32_t line = asm_.lexer.StatementLine;
  if (elseSeen(b.IfDepth)) asm_.report.ReportError(Syntax_Error);
  skipIf(line, IfSkip::TakenBranch);
}

void ConditionalAssembly::Handle_ENDIF() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.IfDepth == 0) {
    asm_.report.ReportError(kErrorMissingIf);
    return;
  }
  --b.IfDepth;
}

// ---------------------------------------------------------------------------
// REPEAT / UNTIL, WHILE / WEND

void ConditionalAssembly::Handle_REPEAT() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.RepeatDepth >= kBlockStackSize) {
    asm_.report.ReportError(kErrorResources);
    return;
  }
  ++b.RepeatDepth;
  asm_.lexer.SaveLexPos(b.Repeat[static_cast<std::size_t>(b.RepeatDepth)].Pos);
}

void ConditionalAssembly::Handle_UNTIL() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.RepeatDepth == 0) {
    asm_.report.ReportError(kErrorMissingRepeat);
    return;
  }
  int32_t c = 0;
  // A condition that cannot be worked out (an error, or a name not yet
  // defined in an early pass) ends the loop: repeating cannot change it.
  const bool settled = evalCondition(c);
  TRepeatEntry& e = b.Repeat[static_cast<std::size_t>(b.RepeatDepth)];
  if (c == 0 && settled) {
    asm_.lexer.RestoreLexPos(e.Pos, false);
    return;
  }
  FreeLexPos(e.Pos);
  --b.RepeatDepth;
}

void ConditionalAssembly::Handle_WHILE() {
  Lexer& lx = asm_.lexer;
  BlockStacks& b = asm_.statements.blocks;
  if (b.WhileDepth >= kBlockStackSize) {
    asm_.report.ReportError(kErrorResources);
    return;
  }
  const int32_t line = lx.StatementLine;
  ++b.WhileDepth;
  TWhileEntry& e = b.While[static_cast<std::size_t>(b.WhileDepth)];
  lx.SaveLexPos(e.Pos);
  // As at UNTIL: a condition that cannot be worked out ends the loop, so the
  // pass that reports its error is reached.
  int32_t c = 0;
  if (evalCondition(c) && c != 0) return;
  FreeLexPos(e.Pos);
  --b.WhileDepth;
  if (skipBlock(tWHILE, tWEND, tWEND) == SkipResult::EndOfSource) fatalOpenBlock(line);
}

void ConditionalAssembly::Handle_WEND() {
  Lexer& lx = asm_.lexer;
  BlockStacks& b = asm_.statements.blocks;
  if (b.WhileDepth == 0) {
    asm_.report.ReportError(kErrorMissingWhile);
    return;
  }
  TWhileEntry& e = b.While[static_cast<std::size_t>(b.WhileDepth)];
  lx.RestoreLexPos(e.Pos, false);
  FreeLexPos(e.Pos);
  --b.WhileDepth;
  // The WHILE statement runs again from its condition, on its own line.
  lx.StatementLine = lx.ILine;
  Handle_WHILE();
}

// ---------------------------------------------------------------------------
// LOOP / REPT / LEND

void ConditionalAssembly::Handle_LOOP(bool bRept) {
  Lexer& lx = asm_.lexer;
  BlockStacks& b = asm_.statements.blocks;
  const int32_t line = lx.StatementLine;
  const int32_t n = asm_.eval.EvalInteger();
  TRec* var = nullptr;
  if (lx.AcceptComma()) {
    var = resolveLoopVariable(false);
    if (!var) return;
  }
  if (bRept) asm_.statements.bPasmoSource = true;
  if (n < 1) {
    if (skipLoopBody(bRept) == SkipResult::EndOfSource) fatalOpenBlock(line);
    return;
  }
  if (b.LoopDepth >= kBlockStackSize) {
    asm_.report.ReportError(kErrorResources);
    return;
  }
  if (bRept) ++b.OpenReptCount;
  ++b.LoopDepth;
  TLoopEntry& e = b.Loop[static_cast<std::size_t>(b.LoopDepth)];
  lx.SaveLexPos(e.Pos);
  e.Count = n;
  e.Index = 0;
  e.pLoopVar = var;
  e.bRept = bRept;
  e.MacroDepth = lx.MacroStackDepth;
  const auto depth = static_cast<std::size_t>(b.LoopDepth);
  if (loopStarts_.size() <= depth) loopStarts_.resize(depth + 1);
  loopStarts_[depth] = TKeptCursor{};
  if (var) setIntVariable(var, 0);
}

void ConditionalAssembly::Handle_LEND(bool bFromEndm) {
  BlockStacks& b = asm_.statements.blocks;
  if (b.LoopDepth == 0) {
    asm_.report.ReportError(kErrorMissingLoop);
    return;
  }
  TLoopEntry& e = b.Loop[static_cast<std::size_t>(b.LoopDepth)];
  // A REPT iteration ended by LEND closes in the count as one ended by ENDM
  // does (ENDM lowers it before it gets here); a raised count would make
  // the next macro's ENDM end a loop that is no longer running.
  if (e.bRept && !bFromEndm && b.OpenReptCount > 0) --b.OpenReptCount;
  ++e.Index;
  if (e.Index < e.Count) {
    if (e.pLoopVar) setIntVariable(e.pLoopVar, e.Index);
    asm_.lexer.RestoreLoopStart(e.Pos, loopStarts_[static_cast<std::size_t>(b.LoopDepth)]);
    if (bFromEndm || e.bRept) ++b.OpenReptCount;
    return;
  }
  FreeLexPos(e.Pos);
  e.pLoopVar = nullptr;
  e.bRept = false;
  --b.LoopDepth;
}

bool ConditionalAssembly::EndReptIteration() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.OpenReptCount <= 0 || b.LoopDepth <= 0) return false;
  // The ENDM of a macro expanded inside a REPT body ends that expansion,
  // not the REPT: only an ENDM read at the REPT's own expansion depth and
  // with the REPT innermost closes an iteration.
  const TLoopEntry& top = b.Loop[static_cast<std::size_t>(b.LoopDepth)];
  if (!top.bRept || top.MacroDepth != asm_.lexer.MacroStackDepth) return false;
  --b.OpenReptCount;
  Handle_LEND(true);
  return true;
}

// ---------------------------------------------------------------------------
// FOR / NEXT

void ConditionalAssembly::Handle_FOR() {
  Lexer& lx = asm_.lexer;
  StatementDispatcher& st = asm_.statements;
  BlockStacks& b = st.blocks;
  Reporter& rep = asm_.report;
  const int32_t line = lx.StatementLine;

  TRec* var = resolveLoopVariable(true);
  if (!var) return;
  if (!st.AcceptAssign()) {
    rep.ReportError(Syntax_Error);
    return;
  }
  TExpRes s;
  asm_.eval.EvalExpression(s);
  if (s.Sort == erError || !st.AcceptTo()) {
    rep.ReportError(Syntax_Error);
    return;
  }
  TExpRes e;
  asm_.eval.EvalExpression(e);
  if (e.Sort == erError) {
    rep.ReportError(Syntax_Error);
    return;
  }
  TExpRes d = TExpRes::integer(1);
  if (st.IsStep()) {
    st.SkipStep();
    asm_.eval.EvalExpression(d);
    if (d.Sort == erError) {
      rep.ReportError(Syntax_Error);
      return;
    }
  }

  TForType type = ftInteger;
  bool enter = false;
  if (s.Sort == erInteger && e.Sort == erInteger && d.Sort == erInteger) {
    type = ftInteger;
    enter = (d.Int > 0 && e.Int >= s.Int) || (d.Int < 0 && e.Int <= s.Int);
  } else if (s.Sort == erString && e.Sort == erString && d.Sort == erInteger && d.Int >= 1) {
    type = ftString;
    if (!s.Str.empty()) rep.ReportError(Syntax_Error);
    enter = !e.Str.empty();
  } else if (isNumeric(s) && isNumeric(e) && isNumeric(d)) {
    type = ftFloat;
    s = TExpRes::floating(asFloat(s));
    e = TExpRes::floating(asFloat(e));
    d = TExpRes::floating(asFloat(d));
    enter = (d.Float > 0 && s.Float <= e.Float) || (d.Float < 0 && s.Float >= e.Float);
  } else {
    // No form fits (a string start with a numeric end, a string loop with
    // a step below one): the body is not assembled.
    rep.ReportError(kErrorTypeMismatch);
    enter = false;
  }

  if (!enter) {
    if (skipBlock(tFOR, tNEXT, tFEND) == SkipResult::EndOfSource) fatalOpenBlock(line);
    return;
  }
  if (b.ForDepth >= kBlockStackSize) {
    rep.ReportError(kErrorResources);
    return;
  }
  ++b.ForDepth;
  TForEntry& f = b.For[static_cast<std::size_t>(b.ForDepth)];
  if (type == ftString)
    setVariable(var, TExpRes::string(chunkOf(e.Str, 1, d.Int)));
  else
    setVariable(var, s);
  f.pForVar = var;
  lx.SaveLexPos(f.Pos);
  f.VarType = type;
  f.StepV = std::move(d);
  f.FinalV = std::move(e);
  f.NextStrIndex = type == ftString ? clampToInt32(int64_t{f.StepV.Int} + 1) : 0;
}

void ConditionalAssembly::Handle_NEXT() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.ForDepth == 0) {
    asm_.report.ReportErrorText(kErrorMissingFor, kMissingForText, true);
    return;
  }
  TForEntry& f = b.For[static_cast<std::size_t>(b.ForDepth)];
  TRec* v = f.pForVar;
  bool again = false;
  switch (f.VarType) {
    case ftInteger: {
      if (!v || v->Val.Sort() != erInteger) {
        asm_.report.ReportError(kErrorTypeMismatch);
        break;
      }
      // Compared before wrapping, so a loop up to the largest integer ends.
      const int64_t next = int64_t{v->Val.Int()} + f.StepV.Int;
      setIntVariable(v, static_cast<int32_t>(static_cast<uint32_t>(next)));
      again =
          (f.StepV.Int > 0 && next <= f.FinalV.Int) || (f.StepV.Int < 0 && next >= f.FinalV.Int);
      break;
    }
    case ftFloat: {
      if (!v || !isNumeric(v->Val)) {
        asm_.report.ReportError(kErrorTypeMismatch);
        break;
      }
      const long double next = asFloat(v->Val) + f.StepV.Float;
      setVariable(v, TExpRes::floating(next));
      again = (f.StepV.Float > 0 && next <= f.FinalV.Float) ||
              (f.StepV.Float < 0 && next >= f.FinalV.Float);
      break;
    }
    case ftString: {
      const int64_t len = static_cast<int64_t>(f.FinalV.Str.size());
      again = len >= f.NextStrIndex;
      setVariable(v, TExpRes::string(chunkOf(f.FinalV.Str, f.NextStrIndex, f.StepV.Int)));
      f.NextStrIndex = clampToInt32(int64_t{f.NextStrIndex} + f.StepV.Int);
      break;
    }
    default:
      break;
  }
  if (again) {
    asm_.lexer.RestoreLexPos(f.Pos, false);
    return;
  }
  FreeLexPos(f.Pos);
  f.pForVar = nullptr;
  f.StepV = TExpRes{};
  f.FinalV = TExpRes{};
  --b.ForDepth;
}

// ---------------------------------------------------------------------------
// SWITCH

void ConditionalAssembly::closeSwitchLevel() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.SwitchDepth <= 0) return;
  b.Switch[static_cast<std::size_t>(b.SwitchDepth)] = TExpRes{};
  --b.SwitchDepth;
}

void ConditionalAssembly::Handle_SWITCH() {
  Lexer& lx = asm_.lexer;
  BlockStacks& b = asm_.statements.blocks;
  const TBlockStart start{lx.StatementLine, lx.cSourceListPos};
  TExpRes x;
  asm_.eval.EvalExpression(x);
  if (b.SwitchDepth >= kBlockStackSize) {
    asm_.report.ReportError(kErrorResources);
    return;
  }
  ++b.SwitchDepth;
  const auto k = static_cast<std::size_t>(b.SwitchDepth);
  // A CASE met in normal flow only checks its types: the sort is enough.
  b.Switch[k] = TExpRes{};
  b.Switch[k].Sort = x.Sort;
  b.SwitchStart[k] = start;
  // A scan that reaches the end of the source leaves the level open; the
  // end-of-pass check reports it.
  scanSwitch(&x);
}

bool ConditionalAssembly::scanSwitch(const TExpRes* Value) {
  Lexer& lx = asm_.lexer;
  lx.bSkipping = true;
  int64_t count = 1;
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_Null) break;
    if (lx.AtChar("/*")) {
      asm_.statements.SkipBlockComment();
      lx.bSkipping = true;
      continue;
    }
    lx.NextItem();
    if (lx.Item != I_TokenN) continue;
    if (lx.ITokVal == tFUNCTION) {
      // A function body speaks the function language, whose IF and WHILE
      // have no ENDIF or WEND: skipped text steps over the definition whole.
      asm_.funcs.SkipFunctionDefinition();
      continue;
    }
    switch (lx.ITokVal) {
      case tSWITCH:
        ++count;
        break;
      case tENDSWITCH:
        if (--count == 0) {
          lx.bSkipping = false;
          closeSwitchLevel();
          return true;
        }
        break;
      case tDEFAULT:
        if (Value && count == 1) {
          lx.bSkipping = false;
          return true;
        }
        break;
      case tCASE:
        if (Value && count == 1) {
          lx.bSkipping = false;
          lx.StatementLine = lx.ILine;
          if (MatchCaseList(*Value, true)) return true;
          lx.bSkipping = true;
        }
        break;
      default:
        break;
    }
  }
  lx.bSkipping = false;
  return false;
}

bool ConditionalAssembly::MatchCaseList(const TExpRes& Value, bool bMatch) {
  Lexer& lx = asm_.lexer;
  Reporter& rep = asm_.report;
  bool matched = false;
  // Every item is read, also after a match, so the whole list is checked.
  do {
    TExpRes lo;
    asm_.eval.EvalExpression(lo);
    if (lo.Sort == erError) return false;  // reported by the evaluator
    if (lx.AtRange()) {
      lx.NextItem();
      TExpRes hi;
      asm_.eval.EvalExpression(hi);
      if (hi.Sort == erError) return false;
      if (Value.Sort == erError) {
        rep.ReportError(Syntax_Error);
        return false;
      }
      if (Value.Sort == erInteger && lo.Sort == erInteger && hi.Sort == erInteger) {
        if (bMatch && lo.Int <= Value.Int && Value.Int <= hi.Int) matched = true;
      } else if (Value.Sort == erFloat && lo.Sort == erFloat && hi.Sort == erFloat) {
        if (bMatch && lo.Float <= Value.Float && Value.Float <= hi.Float) matched = true;
      } else {
        rep.ReportError(kErrorSwitchType);
        return false;
      }
    } else {
      if (Value.Sort == erError) {
        rep.ReportError(Syntax_Error);
        return false;
      }
      if (lo.Sort != Value.Sort) {
        rep.ReportError(kErrorSwitchType);
        return false;
      }
      if (bMatch) {
        switch (Value.Sort) {
          case erInteger:
            matched = matched || lo.Int == Value.Int;
            break;
          case erFloat:
            matched = matched || lo.Float == Value.Float;
            break;
          case erString:
            matched = matched || lo.Str == Value.Str;
            break;
          default:
            break;
        }
      }
    }
  } while (lx.AcceptComma());
  return matched;
}

void ConditionalAssembly::Handle_CASE() {
  BlockStacks& b = asm_.statements.blocks;
  if (b.SwitchDepth == 0) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // Fallen through from the case before: only the types are checked.
  const TExpRes stored = b.Switch[static_cast<std::size_t>(b.SwitchDepth)];
  MatchCaseList(stored, false);
}

void ConditionalAssembly::Handle_DEFAULT() {
  if (asm_.statements.blocks.SwitchDepth == 0) asm_.report.ReportError(Syntax_Error);
}

void ConditionalAssembly::Handle_ENDCASE() {
  Lexer& lx = asm_.lexer;
  if (asm_.statements.blocks.SwitchDepth == 0) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  const int32_t line = lx.StatementLine;
  if (scanSwitch(nullptr)) return;
  lx.StatementLine = line;
  asm_.report.ReportError(Syntax_Error);
}

void ConditionalAssembly::Handle_ENDSWITCH() {
  if (asm_.statements.blocks.SwitchDepth == 0) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  closeSwitchLevel();
}

}  // namespace tarn
