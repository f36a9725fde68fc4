// The primary level of expressions: literals, location counters, symbols in
// their scopes and parenthesised sub-expressions. The built-in functions are
// in BuiltinFunctions.cpp.
#include <cctype>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/Evaluator.h"
#include "assembler/EvaluatorScope.h"
#include "assembler/Tokens.h"

namespace tarn {

namespace {
constexpr int kNotImplemented = 211;
constexpr int kLevelError = 219;
constexpr int kLabelNotFound = 222;

// The primaries that build a value of their own are out of line: the frame
// their temporaries need would otherwise be set up for every primary.
// A string is copied into the text R holds, whose room a list of values
// (DB and the like) keeps from one element to the next.
[[gnu::noinline]] void literalPrimary(Lexer& lx, TExpRes& R) {
  if (lx.Item == I_Float) {
    R = TExpRes::floating(lx.IFloatVal);
  } else {
    R.Sort = erString;
    R.Str = lx.ITxt;
    R.Int = 0;
    R.Float = 0;
  }
  lx.NextItem();
}

// Inside a macro a keyword passed as an argument (a register name, say) can
// be compared as text.
[[gnu::noinline]] void keywordAsText(Lexer& lx, TExpRes& R) {
  std::string text = lx.ITxt;
  if (lx.ITokVal == tAFPRIME && text.size() == 2) text += '\'';
  R = TExpRes::string(std::move(text));
  lx.NextItem();
}

}  // namespace

// Every primary starts from integer 0, except a parenthesised expression,
// whose evaluation sets all of R itself.
void Evaluator::EvalPrimary(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item == I_Char && lx.ITxt.size() == 1 && lx.ITxt[0] == '(') {
    evalParenthesised(R);
    return;
  }
  R.setInteger(0);
  switch (lx.Item) {
    case I_Integer:
      R.Int = lx.INumVal;
      lx.NextItem();
      return;
    case I_Float:
    case I_String:
      literalPrimary(lx, R);
      return;
    case I_Ident:
      evalSymbol(R);
      return;
    case I_Char:
      // One test of the length and a switch on the character, rather than a
      // string compare for each spelling in turn.
      if (lx.ITxt.size() == 1) {
        switch (lx.ITxt[0]) {
          case '$':
            R.Int = static_cast<int32_t>(asm_.currentSegment().StmtStart);
            lx.NextItem();
            return;
          case '.':
          case '*':
            R.Int = static_cast<int32_t>(asm_.currentSegment().DataStart);
            lx.NextItem();
            return;
          case '@':
            evalSymbol(R);
            return;
          default:
            break;
        }
      } else if (lx.ITxt == "::" || lx.ITxt == "^^") {
        evalScopedSymbol(R);
        return;
      }
      break;
    case I_TokenN:
      if (evalBuiltin(R)) return;
      if (lx.MacroStackDepth > 0) {
        keywordAsText(lx, R);
        return;
      }
      break;
    default:
      break;
  }
  asm_.report.ReportError(Syntax_Error);
}

void Evaluator::evalParenthesised(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // "("
  const int32_t outerDepth = lx.ParenDepth;
  lx.ParenDepth = outerDepth + 1;
  EvalExpression(R);
  lx.PeekItem();  // still inside: line ends before ")" are skipped
  lx.ParenDepth = outerDepth;
  if (!lx.AtChar(")")) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  lx.NextItem();
}

bool Evaluator::readDottedName(SymbolName& Name) {
  Lexer& lx = asm_.lexer;
  for (;;) {
    lx.PeekItem();
    if (!lx.AtChar(".")) return true;
    lx.NextItem();
    lx.PeekItem();
    if (lx.Item != I_Ident) {
      asm_.report.ReportError(Syntax_Error);
      return false;
    }
    Name.append(".");
    Name.append(lx.ITxt);
    lx.NextItem();
  }
}

TRec* Evaluator::findWithPrefix(std::string_view Prefix, std::string_view Name) {
  return findLocalSymbol(asm_, Prefix, Name);
}

TRec* Evaluator::findInScope(std::string_view Name) {
  return findSymbolInScope(asm_, Name);
}

bool Evaluator::frameVariablesOpen() const {
  return userFrameOpen(asm_);
}

// Every way out sets all of R (integer 0 where no value was found), so that
// a name read as the first item of an operand needs no value set up before.
//
// Nearly every name is one identifier that no frame variable can stand for,
// with no "." after it, naming an address: that way is all this does, with
// the name in SymbolName's own room; the rest is out of line, so that its
// frame is not paid for every name.
void Evaluator::evalSymbol(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  if (lx.Item != I_Ident || userFrameOpen(asm_)) [[unlikely]] {
    evalSymbolRead(R);
    return;
  }
  SymbolName name;
  name.append(lx.ITxt);
  lx.NextItem();
  lx.PeekItem();
  if (lx.Item == I_Char && lx.ITxt.size() == 1 && lx.ITxt[0] == '.') [[unlikely]] {
    dottedSymbol(name, R);
    return;
  }
  TRec* rec = findSymbolInScope(asm_, name.view());
  if (rec && rec->Mode == T_Addr) [[likely]] {
    R.setInteger(rec->Val.Int());
    return;
  }
  R.setInteger(0);
  valueOfSymbol(rec, name.view(), true, R);
}

// The rest of a name whose first part is read and whose "." is current.
[[gnu::noinline]] void Evaluator::dottedSymbol(SymbolName& Name, TExpRes& R) {
  R.setInteger(0);
  if (!readDottedName(Name)) return;
  valueOfSymbol(findInScope(Name.view()), Name.view(), true, R);
}

[[gnu::noinline]] void Evaluator::evalSymbolRead(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  SymbolName name;
  if (lx.AtChar("@")) {
    lx.NextItem();
    lx.PeekItem();
    if (lx.Item != I_Ident) {
      R.setInteger(0);
      asm_.report.ReportError(Syntax_Error);
      return;
    }
    name.append(lx.sLastMainLabel);
    name.append(".");
  }
  name.append(lx.ITxt);
  lx.NextItem();
  if (frameVariablesOpen()) {
    if (const TExpRes* v = asm_.functions->FrameVariable(std::string(name.view()))) {
      R = *v;
      return;
    }
  }
  // Most names have no dotted part and most symbols are addresses: both
  // tests are made here before the calls that handle the rest.
  lx.PeekItem();
  if (lx.AtChar(".") && !readDottedName(name)) {
    R.setInteger(0);
    return;
  }
  TRec* rec = findInScope(name.view());
  if (rec && rec->Mode == T_Addr) {
    R.setInteger(rec->Val.Int());
    return;
  }
  R.setInteger(0);
  valueOfSymbol(rec, name.view(), true, R);
}

void Evaluator::evalScopedSymbol(TExpRes& R) {
  Lexer& lx = asm_.lexer;
  std::string prefix;
  if (lx.AtChar("::")) {
    lx.NextItem();
    lx.PeekItem();
  } else {
    int level = asm_.ProcDepth + 1;
    while (lx.AtChar("^^")) {
      lx.NextItem();
      lx.PeekItem();
      --level;
    }
    if (level < 0) {
      asm_.report.ReportError(kLevelError);
      return;
    }
    if (level < kProcStackSize)
      prefix = asm_.AnonProcStack[static_cast<size_t>(level)].PreviousPrefix;
  }
  if (lx.AtToken(tLABEL) || lx.AtToken(tVARIABLE)) {
    evalNamedValue(R, true);
    return;
  }
  if (lx.Item != I_Ident) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  SymbolName name;
  name.append(prefix);
  name.append(lx.ITxt);
  lx.NextItem();
  if (!readDottedName(name)) return;
  valueOfSymbol(asm_.symbols.FindSymbol(name.view(), true), name.view(), false, R);
}

void Evaluator::valueOfSymbol(TRec* Rec, std::string_view Name, bool bHint, TExpRes& R) {
  if (!Rec || Rec->Mode == T_Undef) {
    undefinedSymbol(Name, bHint);
    return;
  }
  switch (Rec->Mode) {
    case T_Addr:
      R.setInteger(Rec->Val.Int());
      return;
    case T_VarVal:
    case T_FixedVal:
      R = Rec->Val;
      return;
    case T_Function:
      if (!asm_.functions) {
        asm_.report.ReportError(kNotImplemented);
        return;
      }
      asm_.lexer.PeekItem();
      asm_.functions->CallUserFunction(*Rec, R);
      return;
    default:
      asm_.report.ReportError(Syntax_Error);
      return;
  }
}

void Evaluator::undefinedSymbol(std::string_view Name, bool bHint) {
  ++asm_.pass.nUndef;
  // Forward references resolve in the later passes; only from the third is
  // a missing name worth a message.
  if (asm_.pass.PassNumber <= 2) return;
  std::string text = " : \"" + std::string(Name) + "\"";
  if (bHint) {
    std::string upper(Name), lower(Name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (asm_.tokens.FindToken(upper, kTokenMaskAny) != tNil)
      text += " - did you mean \"" + upper + "\" or \"" + lower + "\"?";
  }
  asm_.report.ReportErrorText(kLabelNotFound, text, false);
}

void Evaluator::evalSymbolTest(TExpRes& R, bool bEnabled) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // DEFINED / ENABLED
  lx.PeekItem();
  if (lx.Item != I_Ident) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  SymbolName name;
  name.append(lx.ITxt);
  lx.NextItem();
  if (!readDottedName(name)) return;
  const TRec* rec = asm_.symbols.FindSymbol(name.view(), true);
  bool res = false;
  if (rec && rec->Mode != T_Undef) {
    res = true;
    if (bEnabled) {
      const TExpRes& v = rec->Val;
      if (rec->Mode == T_Addr)
        res = v.Int != 0;
      else if (rec->Mode == T_VarVal || rec->Mode == T_FixedVal)
        res = (v.Sort == erInteger && v.Int != 0) || (v.Sort == erFloat && v.Float != 0) ||
              (v.Sort == erString && !v.Str.empty());
      else
        res = false;
    }
  }
  R = TExpRes::integer(res ? 1 : 0);
}

void Evaluator::evalNamedValue(TExpRes& R, bool bNoPrefix) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // LABEL / VARIABLE
  if (!acceptArgOpen()) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TExpRes arg;
  EvalExpression(arg);
  if (!expectArgClose()) return;
  if (arg.Sort != erString) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TRec* rec = nullptr;
  if (!bNoPrefix && !lx.ProcPrefix.empty()) rec = findWithPrefix(lx.ProcPrefix, arg.Str);
  if (!rec) rec = asm_.symbols.FindSymbol(arg.Str, true);
  if (!rec || rec->Mode == T_Undef) {
    undefinedSymbol(arg.Str, false);
    return;
  }
  if (rec->Mode == T_Addr)
    R = TExpRes::integer(rec->Val.Int());
  else if (rec->Mode == T_VarVal || rec->Mode == T_FixedVal)
    R = rec->Val;
  else
    asm_.report.ReportError(Syntax_Error);
}

bool Evaluator::acceptArgOpen() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!lx.AtChar("(")) return false;
  lx.NextItem();
  return true;
}

bool Evaluator::expectArgComma() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!lx.AtComma()) {
    asm_.report.ReportError(Syntax_Error);
    return false;
  }
  lx.NextItem();
  return true;
}

bool Evaluator::expectArgClose() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!lx.AtChar(")")) {
    asm_.report.ReportError(Syntax_Error);
    return false;
  }
  lx.NextItem();
  return true;
}

}  // namespace tarn
