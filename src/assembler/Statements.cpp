#include "assembler/Statements.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// The window is given a chance to deliver the abort request this often.
constexpr int32_t kStatementsPerMessagePump = 100000;

constexpr int kErrorResources = 212;
constexpr int kErrorMissingBlockComment = 207;
constexpr int kErrorMissingComma = 208;
constexpr int kErrorNesting = 219;
constexpr int kErrorSnail = 252;
constexpr int kErrorStack = 253;
constexpr int kErrorOpenBlock = 255;

bool sameValue(const TExpRes& a, const TExpRes& b) {
  if (a.Sort != b.Sort) return false;
  switch (a.Sort) {
    case erInteger:
      return a.Int == b.Int;
    case erString:
      return a.Str == b.Str;
    case erFloat:
      return a.Float == b.Float;
    default:
      return false;
  }
}

// The instructions that are one fixed opcode, planted from a table rather
// than a case each.
enum class FixedForm : uint8_t { None, Byte, Ed, EdFlowEnd, Next };

struct FixedOpcode {
  FixedForm form = FixedForm::None;
  uint8_t op = 0;  // the byte, or the byte after ED
};

struct FixedOpcodeEntry {
  TToken token;
  FixedForm form;
  uint8_t op;
};

constexpr FixedOpcodeEntry kFixedOpcodeList[] = {
    // Unprefixed.
    {tCCF, FixedForm::Byte, 0x3F},
    {tCPL, FixedForm::Byte, 0x2F},
    {tDAA, FixedForm::Byte, 0x27},
    {tDI, FixedForm::Byte, 0xF3},
    {tEI, FixedForm::Byte, 0xFB},
    {tEXX, FixedForm::Byte, 0xD9},
    {tHALT, FixedForm::Byte, 0x76},
    {tNOP, FixedForm::Byte, 0x00},
    {tRLA, FixedForm::Byte, 0x17},
    {tRLCA, FixedForm::Byte, 0x07},
    {tRRA, FixedForm::Byte, 0x1F},
    {tRRCA, FixedForm::Byte, 0x0F},
    {tSCF, FixedForm::Byte, 0x37},
    // ED-prefixed.
    {tCPD, FixedForm::Ed, 0xA9},
    {tCPDR, FixedForm::Ed, 0xB9},
    {tCPI, FixedForm::Ed, 0xA1},
    {tCPIR, FixedForm::Ed, 0xB1},
    {tIND, FixedForm::Ed, 0xAA},
    {tINDR, FixedForm::Ed, 0xBA},
    {tINI, FixedForm::Ed, 0xA2},
    {tINIR, FixedForm::Ed, 0xB2},
    {tLDD, FixedForm::Ed, 0xA8},
    {tLDDR, FixedForm::Ed, 0xB8},
    {tLDI, FixedForm::Ed, 0xA0},
    {tLDIR, FixedForm::Ed, 0xB0},
    {tNEG, FixedForm::Ed, 0x44},
    {tOTDR, FixedForm::Ed, 0xBB},
    {tOTIR, FixedForm::Ed, 0xB3},
    {tOUTD, FixedForm::Ed, 0xAB},
    {tOUTI, FixedForm::Ed, 0xA3},
    {tRLD, FixedForm::Ed, 0x6F},
    {tRRD, FixedForm::Ed, 0x67},
    // ED-prefixed returns: the flow of execution ends with them.
    {tRETI, FixedForm::EdFlowEnd, 0x4D},
    {tRETN, FixedForm::EdFlowEnd, 0x45},
    // Z80N, ED-prefixed: planted only while Next support is on and strict
    // mode is off.
    {tLDIX, FixedForm::Next, 0xA4},
    {tLDWS, FixedForm::Next, 0xA5},
    {tLDIRX, FixedForm::Next, 0xB4},
    {tLDDX, FixedForm::Next, 0xAC},
    {tLDDRX, FixedForm::Next, 0xBC},
    {tLDPIRX, FixedForm::Next, 0xB7},
    {tLDIRSCALE, FixedForm::Next, 0xB6},
    {tOUTINB, FixedForm::Next, 0x90},
    {tPIXELDN, FixedForm::Next, 0x93},
    {tPIXELAD, FixedForm::Next, 0x94},
    {tSETAE, FixedForm::Next, 0x95},
    {tSWAPNIB, FixedForm::Next, 0x23},
};

// Indexed by token: one load decides whether a keyword is a fixed opcode.
constexpr std::array<FixedOpcode, kTokenCount> makeFixedOpcodes() {
  std::array<FixedOpcode, kTokenCount> table{};
  for (const FixedOpcodeEntry& e : kFixedOpcodeList) table[e.token] = {e.form, e.op};
  return table;
}

constexpr std::array<FixedOpcode, kTokenCount> kFixedOpcodes = makeFixedOpcodes();

}  // namespace

// ---------------------------------------------------------------------------
// The loop

void StatementDispatcher::StartPass() {
  StatementCount = 0;
  bColonSeen = false;
  bLocalLabel = false;
  MessagePumpCount = 0;
  bStopSource = false;
  bPassCut = false;
  blocks.OpenReptCount = 0;
  asm_.eval.ClearValueStack();
}

void StatementDispatcher::RunStatementLoop() {
  Lexer& lx = asm_.lexer;
  PassState& ps = asm_.pass;
  for (;;) {
    if (asm_.model.bAbortRequest) ps.bAbort = true;
    if (ps.bAbort || ps.bEndPass) break;
    lx.PeekItem();
    if (lx.Item == I_Null || bStopSource) {
      if (lx.Item == I_Null && asm_.symbols.PendingLabel) settlePendingLabel();
      if (returnToIncluder()) continue;
      break;
    }
    ++StatementCount;
    if (++MessagePumpCount >= kStatementsPerMessagePump) {
      MessagePumpCount = 0;
      asm_.window.ProcessMessages();
    }
    TSegment& seg = asm_.currentSegment();
    seg.StmtStart = seg.PC;
    seg.DataStart = seg.PC;
    lx.StatementLine = lx.ILine;
    const int errorsBefore = ps.nErrors;
    dispatchStatement();
    if (ps.nErrors != errorsBefore) {
      // The error skipped the rest of the line, perhaps its end as well:
      // nothing of this line may carry over to the next.
      asm_.symbols.PendingLabel = nullptr;
      bColonSeen = false;
      bLocalLabel = false;
    }
  }
}

// At the end of an included source (or at its END) reading goes on after
// the INCLUDE statement. The scope and the current segment stay as the
// included text left them: they are the assembler's, not the file's.
bool StatementDispatcher::returnToIncluder() {
  Lexer& lx = asm_.lexer;
  if (lx.IncludeDepth <= 0 || lx.IncludeDepth >= kIncludeStackSize) return false;
  TSourceRef& ref = lx.IncludeStack[static_cast<std::size_t>(lx.IncludeDepth)];
  lx.RestoreLexPosNoScope(ref.ReturnLexPos);
  FreeLexPos(ref.ReturnLexPos);
  --lx.IncludeDepth;
  bStopSource = false;
  return true;
}

void StatementDispatcher::dispatchStatement() {
  Lexer& lx = asm_.lexer;
  switch (lx.Item) {
    case I_EOL:
      endOfLine();
      return;
    case I_TokenN:
      tokenStatement();
      return;
    case I_Ident:
      identifierStatement();
      return;
    case I_Char:
      characterStatement();
      return;
    default:
      lx.ReportItemDetail();
      lx.NextItem();
      syntaxError();
      return;
  }
}

void StatementDispatcher::endOfLine() {
  settlePendingLabel();
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item == I_EOL) lx.NextItem();
}

// The end of a line, or of a source whose last line has no line end, ends
// the statement's label: defined with the counter, or refused without a colon.
void StatementDispatcher::settlePendingLabel() {
  TRec*& pending = asm_.symbols.PendingLabel;
  if (pending) {
    if (bColonSeen || *asm_.options.qoAllowFloatingLabels != 0) {
      asm_.symbols.DefineLabel(pending, static_cast<int32_t>(asm_.currentSegment().PC));
    } else {
      // A label alone on its line needs a colon.
      pending = nullptr;
      syntaxError();
    }
  }
  pending = nullptr;
  bColonSeen = false;
  bLocalLabel = false;
}

void StatementDispatcher::defineLabelWithPC(TRec* rec) {
  if (!rec) return;
  asm_.lexer.sLastMainLabel = asm_.lexer.sLastRawLabel;
  asm_.symbols.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
}

void StatementDispatcher::tokenStatement() {
  Lexer& lx = asm_.lexer;
  TRec*& pending = asm_.symbols.PendingLabel;
  const TToken t = lx.ITokVal;
  switch (t) {
    case tORG: {
      lx.NextItem();
      asm_.placement.Directive_ORG();
      lx.sLastMainLabel = lx.sLastRawLabel;
      TRec* rec = pending;
      pending = nullptr;
      if (rec) asm_.symbols.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
      return;
    }
    // The statements that name something with their label.
    case tEQU:
      lx.NextItem();
      directiveEQU();
      return;
    case tDEFL:
      lx.NextItem();
      assignment();
      return;
    case tALIAS:
      lx.NextItem();
      lx.Directive_Alias(pending);
      pending = nullptr;
      return;
    case tHASHDEFINE:
      lx.NextItem();
      lx.Directive_Define(pending);
      pending = nullptr;
      return;
    case tMACRO:
      lx.NextItem();
      asm_.macros.Directive_MACRO();
      return;
    case tPROC:
      lx.NextItem();
      asm_.macros.Directive_PROC();
      return;
    case tPEND:
      lx.NextItem();
      asm_.macros.Directive_PEND();
      return;
    case tOPTIONBOOL:
      lx.NextItem();
      asm_.optionsMgr.Directive_OptionBool();
      return;
    case tOPTIONINT:
      lx.NextItem();
      asm_.optionsMgr.Directive_OptionInt();
      return;
    case tOPTIONFLOAT:
      lx.NextItem();
      asm_.optionsMgr.Directive_OptionFloat();
      return;
    case tOPTIONLIST:
      lx.NextItem();
      asm_.optionsMgr.Directive_OptionList();
      return;
    default:
      break;
  }
  if (pending) {
    defineLabelWithPC(pending);
    pending = nullptr;
  }
  lx.NextItem();
  if (!dispatchToken(t)) {
    // The consumed keyword is still the current item's text.
    lx.ReportItemDetail();
    syntaxError();
  }
}

void StatementDispatcher::identifierStatement() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  lx.NextItem();
  std::string name = lx.ITxt;
  lx.PeekItem();
  if (lx.AtChar("(")) {
    if (sym.PendingLabel) {
      defineLabelWithPC(sym.PendingLabel);
      sym.PendingLabel = nullptr;
    }
    bLocalLabel = false;
    asm_.macros.InvokeMacroOrFunction(name);
    return;
  }
  if (sym.PendingLabel) {
    bLocalLabel = false;
    syntaxError();
    return;
  }
  if (bLocalLabel) {
    name = lx.sLastMainLabel + "." + name;
  } else {
    if (!lx.ProcPrefix.empty()) name.insert(0, lx.ProcPrefix);
    lx.sLastRawLabel = name;
  }
  bLocalLabel = false;
  sym.DeclareLabel(name);
}

void StatementDispatcher::characterStatement() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  const std::string& c = lx.ITxt;
  if (c == ":") {
    lx.NextItem();
    bColonSeen = true;
    return;
  }
  if (c == "@") {
    lx.NextItem();
    if (!lx.ProcPrefix.empty())
      asm_.report.ReportError(kErrorSnail);
    else
      bLocalLabel = true;
    return;
  }
  if (c == "=" || c == ":=") {
    lx.NextItem();
    assignment();
    return;
  }
  if (c == "/*") {
    SkipBlockComment();
    return;
  }
  if (c == "{" || c == "}") {
    const bool open = c == "{";
    lx.NextItem();
    if (open)
      asm_.macros.Directive_PROC();
    else
      asm_.macros.Directive_PEND();
    return;
  }
  if (c == "[") {
    lx.NextItem();
    asm_.eval.EvalInteger();
    lx.PeekItem();
    if (lx.AtChar("]"))
      lx.NextItem();
    else
      syntaxError();
    return;
  }
  if (c == "::") {
    lx.NextItem();
    lx.PeekItem();
    if (lx.Item == I_Ident) {
      lx.NextItem();
      if (sym.PendingLabel) {
        syntaxError();
        return;
      }
      sym.DeclareLabel(lx.ITxt);
      return;
    }
    if (lx.AtToken(tLABEL) || lx.AtToken(tVARIABLE)) {
      const bool variable = lx.ITokVal == tVARIABLE;
      lx.NextItem();
      asm_.macros.Directive_LabelOrVariable(variable, true);
      return;
    }
    lx.NextItem();
    syntaxError();
    return;
  }
  if (c == "^^") {
    climbAnonymousScopes();
    return;
  }
  lx.ReportItemDetail();
  lx.NextItem();
  syntaxError();
}

void StatementDispatcher::climbAnonymousScopes() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  int level = asm_.ProcDepth + 1;
  while (lx.AtChar("^^")) {
    lx.NextItem();
    --level;
    lx.PeekItem();
  }
  if (level < 0 || level >= kProcStackSize) {
    asm_.report.ReportError(kErrorNesting);
    asm_.pass.bEndPass = true;
    bPassCut = true;
    return;
  }
  if (lx.Item == I_Ident) {
    lx.NextItem();
    if (sym.PendingLabel) {
      syntaxError();
      return;
    }
    sym.DeclareLabel(asm_.AnonProcStack[static_cast<std::size_t>(level)].PreviousPrefix + lx.ITxt);
    return;
  }
  if (lx.AtToken(tLABEL) || lx.AtToken(tVARIABLE)) {
    const bool variable = lx.ITokVal == tVARIABLE;
    lx.NextItem();
    asm_.macros.Directive_LabelOrVariable(variable, true);
    return;
  }
  lx.NextItem();
  syntaxError();
}

void StatementDispatcher::syntaxError() {
  asm_.report.ReportError(Syntax_Error);
}

// ---------------------------------------------------------------------------
// Statements of this unit

void StatementDispatcher::directiveEQU() {
  SymbolTable& sym = asm_.symbols;
  TRec* rec = sym.PendingLabel;
  sym.PendingLabel = nullptr;
  if (!rec) {
    syntaxError();
    return;
  }
  TExpRes v;
  asm_.eval.EvalExpression(v);
  switch (v.Sort) {
    case erInteger:
      sym.DefineLabel(rec, v.Int);
      return;
    case erString:
    case erFloat:
      if (rec->Mode != T_Undef && !(rec->Mode == T_FixedVal && sameValue(rec->Val, v))) {
        syntaxError();
        return;
      }
      if (v.Sort == erString)
        sym.DefineStringConstant(rec, v.Str);
      else
        sym.DefineFloatConstant(rec, v.Float);
      return;
    default:
      return;  // the evaluator has reported it
  }
}

void StatementDispatcher::assignment() {
  SymbolTable& sym = asm_.symbols;
  TRec* rec = sym.PendingLabel;
  sym.PendingLabel = nullptr;
  if (!rec) {
    syntaxError();
    return;
  }
  TExpRes v;
  asm_.eval.EvalExpression(v);
  switch (rec->Mode) {
    case T_Undef:
      if (v.Sort != erError) sym.SetSymbolValue(rec, v, false);
      return;
    case T_VarVal:
      if (v.Sort == erError)
        syntaxError();
      else
        sym.SetSymbolValue(rec, v, false);
      return;
    case T_FixedVal:
      if (!sameValue(rec->Val, v)) syntaxError();
      return;
    default:
      syntaxError();
      return;
  }
}

void StatementDispatcher::directiveZPUSH() {
  Lexer& lx = asm_.lexer;
  AcceptAssign();
  do {
    TExpRes v;
    asm_.eval.EvalExpression(v);
    if (!asm_.eval.PushValue(v)) {
      asm_.report.ReportError(kErrorStack);
      return;
    }
  } while (lx.AcceptComma());
}

void StatementDispatcher::directiveEND() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!lx.AtStatementEnd())
    asm_.driver.SetPCRegister(static_cast<uint32_t>(asm_.eval.EvalInteger()));
  bStopSource = true;
}

bool StatementDispatcher::dispatchToken(TToken t) {
  Emitter& em = asm_.emit;
  InstructionEncoder& enc = asm_.encode;
  Placement& pl = asm_.placement;
  SourceOptions& opt = asm_.options;
  switch (t) {
    // Statements of this unit.
    case tEND:
      directiveEND();
      return true;
    case tENT:
      return true;
    case tSTRICT:
      *opt.qoStrict = 1;
      *opt.qoStrictSyntax = 1;
      return true;
    case tEXTENDED:
      *opt.qoStrict = 0;
      *opt.qoStrictSyntax = 0;
      return true;
    case tNOFLOW:
      asm_.currentSegment().bFlow = 0;
      return true;
    case tZPUSH:
      directiveZPUSH();
      return true;
    case tMULTIPASS:
      asm_.model.MultipassEnd = static_cast<uint32_t>(asm_.eval.EvalInteger());
      return true;

    // Z80N instructions with operands.
    case tMUL:
      statementMUL();
      return true;
    case tMIRROR:
      statementMIRROR();
      return true;
    case tTEST:
      statementTEST();
      return true;
    case tNEXTREG:
      statementNEXTREG();
      return true;
    case tBSLA:
      statementBarrelShift(0x28);
      return true;
    case tBSRA:
      statementBarrelShift(0x29);
      return true;
    case tBSRL:
      statementBarrelShift(0x2A);
      return true;
    case tBSRF:
      statementBarrelShift(0x2B);
      return true;
    case tBRLC:
      statementBarrelShift(0x2C);
      return true;
    case tDBGBREAK:
      statementDebugTrap(0x01);
      return true;
    case tDBGEXIT:
      statementDebugTrap(0x00);
      return true;

    // Instructions with operands.
    case tLD:
      enc.Handle_LD();
      return true;
    case tLM:
      enc.Encode_LM();
      return true;
    case tADD:
      enc.Handle_ADD_ETC(0x80, 0xC6, 0x0009);
      return true;
    case tADC:
      enc.Handle_ADD_ETC(0x88, 0xCE, 0x4AED);
      return true;
    case tSBC:
      enc.Handle_ADD_ETC(0x98, 0xDE, 0x42ED);
      return true;
    case tSUB:
      enc.Handle_AND_ETC(0x90, 0xD6);
      return true;
    case tAND:
      enc.Handle_AND_ETC(0xA0, 0xE6);
      return true;
    case tXOR:
    case tEOR:
      enc.Handle_AND_ETC(0xA8, 0xEE);
      return true;
    case tOR:
      enc.Handle_AND_ETC(0xB0, 0xF6);
      return true;
    case tCP:
      enc.Handle_AND_ETC(0xB8, 0xFE);
      return true;
    case tINC:
      enc.Handle_DEC(0x04, 0x03, 0x34);
      return true;
    case tDEC:
      enc.Handle_DEC(0x05, 0x0B, 0x35);
      return true;
    case tRLC:
      enc.Handle_ROT(0x00);
      return true;
    case tRRC:
      enc.Handle_ROT(0x08);
      return true;
    case tRL:
      enc.Handle_ROT(0x10);
      return true;
    case tRR:
      enc.Handle_ROT(0x18);
      return true;
    case tSLA:
      enc.Handle_ROT(0x20);
      return true;
    case tSRA:
      enc.Handle_ROT(0x28);
      return true;
    case tSLI:
    case tSLL:
    case tSL1:
      // Undocumented: under strict mode nothing is planted and the operand
      // then fails as a statement of its own.
      if (*opt.qoStrict == 0) enc.Handle_ROT(0x30);
      return true;
    case tSRL:
      enc.Handle_ROT(0x38);
      return true;
    case tBIT:
      enc.Handle_BIT(0x40);
      return true;
    case tRES:
      enc.Handle_BIT(0x80);
      return true;
    case tSET:
      enc.Handle_BIT(0xC0);
      return true;
    case tJP:
      enc.Handle_JP();
      return true;
    case tJR:
      enc.Handle_JR();
      return true;
    case tDJNZ:
      enc.Handle_JR_OPCODE(0x10);
      return true;
    case tCALL:
      enc.Handle_CALL();
      return true;
    case tRET:
      enc.Handle_RET();
      return true;
    case tRST:
      enc.Handle_RST();
      return true;
    case tIM:
      enc.Handle_IM();
      return true;
    case tIN:
      enc.Handle_IN();
      return true;
    case tOUT:
      enc.Handle_OUT();
      return true;
    case tEX:
      enc.Handle_EX();
      return true;
    case tPUSH:
      enc.Handle_PUSH_POP(0xC5);
      return true;
    case tPOP:
      enc.Handle_PUSH_POP(0xC1);
      return true;

    // Data.
    case tDB:
    case tDEFB:
    case tDEFM:
      em.Handle_DBWL(0, false);
      return true;
    case tDBTB:
      em.Handle_DBWL(0, true);
      return true;
    case tDW:
    case tDEFW:
      em.Handle_DBWL(1);
      return true;
    case tDL:
      em.Handle_DBWL(2);
      return true;
    case tDF:
      em.Handle_DBWL(3);
      return true;
    case tDEFWBE:
      em.Handle_DBWL(6);
      return true;
    case tDEFLBE:
      em.Handle_DBWL(7);
      return true;
    case tDBL:
      em.Directive_DBL();
      return true;
    case tDBLW:
      em.Directive_DBLW();
      return true;
    case tDBLL:
      em.Directive_DBLL();
      return true;
    case tDH:
      em.Directive_DH();
      return true;
    case tDBX:
      em.Directive_DBX(0, false);
      return true;
    case tDBXTB:
      em.Directive_DBX(0, true);
      return true;
    case tDBXO:
      em.Directive_DBXO();
      return true;
    case tDS:
    case tDEFS:
      em.Handle_DS(false);
      return true;
    case tDEFV:
      em.Handle_DS(true);
      return true;
    case tDG:
      em.Directive_DefineGraphic();
      return true;
    case tTARNDATAFOLLOWS:
      em.Directive_DataFollows();
      return true;

    // Placement.
    case tDISP:
      pl.Directive_DISP();
      return true;
    case tDISPTO:
      pl.Directive_DISPTO();
      return true;
    case tSEGMENT:
      pl.Directive_SEGMENT();
      return true;
    case tALIGN:
      pl.Directive_ALIGN();
      return true;
    case tMALIGN:
      pl.Directive_MALIGN();
      return true;
    case tMALIGNED:
      pl.Directive_MALIGNED();
      return true;
    case tINCLUDE:
      pl.Directive_INCLUDE();
      return true;
    case tMEM_CODE:
    case tMEM_VOID:
    case tMEM_RO:
    case tMEM_ROM:
    case tMEM_WO:
    case tMEM_VAR:
    case tMEM_SMC:
    case tTARNMARKUSED:
    case tTARNMARKUNUSED:
      pl.Directive_MemMark(t);
      return true;
    case tEMULATE_SPECTRUM:
      pl.Directive_EMULATE_SPECTRUM();
      return true;
    case tSETRADIX:
      pl.Directive_SETRADIX();
      return true;
    case tZXNEXTMAP:
      pl.Directive_ZXNEXTMAP();
      return true;

    // Macros, procedures, structures and named scopes.
    case tMEND:
      // Inside a REPT iteration ENDM ends the iteration, not a macro.
      if (!asm_.cond.EndReptIteration()) asm_.macros.Directive_ENDM();
      return true;
    case tRETP:
      asm_.macros.Directive_RETP();
      return true;
    case tLOCAL:
      asm_.macros.Directive_LOCAL();
      return true;
    case tSTRUCT:
      asm_.macros.Directive_STRUCT();
      return true;
    case tSEND:
      asm_.macros.Directive_SEND();
      return true;
    case tLABEL:
      asm_.macros.Directive_LabelOrVariable(false, false);
      return true;
    case tVARIABLE:
      asm_.macros.Directive_LabelOrVariable(true, false);
      return true;
    case tSETPREFIX:
      asm_.macros.Directive_SETPREFIX();
      return true;

    // Conditional assembly, loops and SWITCH.
    case tIF:
      asm_.cond.Handle_IF();
      return true;
    case tELSE:
      asm_.cond.Handle_ELSE();
      return true;
    case tELSEIF:
    case tELIF:
      asm_.cond.Handle_ELSEIF();
      return true;
    case tENDIF:
      asm_.cond.Handle_ENDIF();
      return true;
    case tREPEAT:
      asm_.cond.Handle_REPEAT();
      return true;
    case tUNTIL:
      asm_.cond.Handle_UNTIL();
      return true;
    case tWHILE:
      asm_.cond.Handle_WHILE();
      return true;
    case tWEND:
      asm_.cond.Handle_WEND();
      return true;
    case tLOOP:
      asm_.cond.Handle_LOOP(false);
      return true;
    case tREPT:
      asm_.cond.Handle_LOOP(true);
      return true;
    case tLEND:
      asm_.cond.Handle_LEND(false);
      return true;
    case tFOR:
      asm_.cond.Handle_FOR();
      return true;
    case tNEXT:
    case tFEND:
      asm_.cond.Handle_NEXT();
      return true;
    case tSWITCH:
      asm_.cond.Handle_SWITCH();
      return true;
    case tCASE:
      asm_.cond.Handle_CASE();
      return true;
    case tDEFAULT:
      asm_.cond.Handle_DEFAULT();
      return true;
    case tENDCASE:
      asm_.cond.Handle_ENDCASE();
      return true;
    case tENDSWITCH:
      asm_.cond.Handle_ENDSWITCH();
      return true;

    // User functions.
    case tFUNCTION:
      asm_.funcs.Directive_FUNCTION();
      return true;

    // Emulator, debugging and tool statements.
    case tTARNASSERT:
    case tPROFILE:
    case tTARNTIMERSTART:
    case tTARNTIMERSTOP:
    case tTARNDATABREAKPOINT:
    case tTARNFONT:
    case tTARNSPRITES:
    case tTARNPALETTE:
    case tTARNRAND:
    case tTARNSLEEP:
    case tTARNEMUOPT:
    case tTARNEMUCMD:
    case tTARNOVERRIDE:
    case tTARNSYNTAXHIGHLIGHT:
    case tTARN_MEM:
      asm_.debugDirectives.Directive(t);
      return true;

    // Output, import, print and error statements.
    case tOUTPUT_BIN:
    case tOUTPUT_C:
    case tOUTPUT_CPM:
    case tOUTPUT_DB:
    case tOUTPUT_DH:
    case tOUTPUT_HEX:
    case tOUTPUT_INTEL:
    case tOUTPUT_SREC:
    case tOUTPUT_UNIT:
    case tOUTPUT_LIST:
    case tOUTPUT_TEXT:
    case tOUTPUT_MAP:
    case tOUTPUT_KELO:
    case tOUTPUT_SZX:
    case tOUTPUT_Z80:
    case tOUTPUT_SNA:
    case tOUTPUT_TAP:
    case tOUTPUT_TZX:
    case tOUTPUT_TAP_AUTO:
    case tOUTPUT_TZX_AUTO:
    case tOUTPUT_TAP_BLOCK:
    case tOUTPUT_TZX_BLOCK:
    case tOUTPUT_NEX:
    case tOUTPUT_NEX_DATA:
    case tOUTPUT_NEX_SCREEN:
    case tOUTPUT_NEX_PALETTE:
    case tOUTPUT_CON:
    case tOUTPUT_CON_DATA:
    case tOUTPUT_CON_SCREEN:
    case tOUTPUT_CON_PALETTE:
    case tEXPORT_SYM:
    case tIMPORT_BIN:
    case tIMPORT_COMPARISON:
    case tIMPORT_HEX:
    case tIMPORT_CPM:
    case tTARNINVOKE:
    case tTARNCOPYFILE:
    case tTARNMOVEFILE:
    case tTARNDELETEFILE:
    case tTARNPRINT:
    case tTARNPRINTHEX:
    case tTARNPRINTROMAN:
    case tTARNERROR:
    case tTARNERRORHEX:
    case tTARNCOMPRESS:
      asm_.outputDirectives.Directive(t);
      return true;
    case tOPTIONSIZE:
      asm_.optionsMgr.Directive_OptionSize();
      return true;

    default:
      break;
  }
  // The instructions of one fixed opcode.
  if (t >= kTokenCount) return false;
  const FixedOpcode f = kFixedOpcodes[t];
  switch (f.form) {
    case FixedForm::Byte:
      em.EmitCodeByte(f.op);
      return true;
    case FixedForm::Ed:
      em.EmitPrefixedOpcode(static_cast<uint16_t>(f.op << 8 | 0xED), 0);
      return true;
    case FixedForm::EdFlowEnd:
      em.EmitPrefixedOpcodeFlowEnd(static_cast<uint16_t>(f.op << 8 | 0xED), 0);
      return true;
    case FixedForm::Next:
      EmitNextOpcode(f.op);
      return true;
    case FixedForm::None:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Block stacks

void StatementDispatcher::ClearBlockStacks() {
  BlockStacks& b = blocks;
  for (int i = 1; i <= kBlockStackSize; ++i) {
    const auto k = static_cast<std::size_t>(i);
    FreeLexPos(b.Repeat[k].Pos);
    FreeLexPos(b.While[k].Pos);
    FreeLexPos(b.Loop[k].Pos);
    b.Loop[k].pLoopVar = nullptr;
    FreeLexPos(b.For[k].Pos);
    b.For[k].pForVar = nullptr;
  }
  b.RepeatDepth = b.WhileDepth = b.LoopDepth = b.ForDepth = 0;
  b.IfDepth = 0;
  b.IfElseSeen.fill(false);
  for (auto& v : b.Switch) v = TExpRes{};
  b.SwitchDepth = 0;
  b.MAlignDepth = 0;

  Lexer& lx = asm_.lexer;
  for (int i = 1; i <= kMacroStackSize; ++i) lx.FreeMacroFrame(i);
  lx.MacroStackDepth = 0;
  lx.pActiveMacro = 0;
  for (int i = 1; i <= kAliasStackSize; ++i)
    FreeLexPos(lx.AliasStack[static_cast<std::size_t>(i)].ReturnPos);
  lx.AliasDepth = 0;
  asm_.macros.ClearBlocks();
}

void StatementDispatcher::ReportOpenBlocks() {
  Lexer& lx = asm_.lexer;
  Reporter& rep = asm_.report;
  BlockStacks& b = blocks;
  // Each open level is reported at its opening statement.
  auto reportAt = [&](const TLexPos& pos) {
    TLexPos copy = pos;  // the entry is freed by the restore of a later level
    lx.RestoreLexPos(copy, false);
    lx.StatementLine = copy.ILine > 0 ? copy.ILine : copy.Line;
    rep.ReportError(kErrorOpenBlock);
  };
  auto clampDepth = [](int32_t& depth, int32_t limit) {
    if (depth > limit) depth = limit;
  };
  clampDepth(b.RepeatDepth, kBlockStackSize);
  for (; b.RepeatDepth > 0; --b.RepeatDepth)
    reportAt(b.Repeat[static_cast<std::size_t>(b.RepeatDepth)].Pos);
  clampDepth(b.WhileDepth, kBlockStackSize);
  for (; b.WhileDepth > 0; --b.WhileDepth)
    reportAt(b.While[static_cast<std::size_t>(b.WhileDepth)].Pos);
  clampDepth(b.LoopDepth, kBlockStackSize);
  for (; b.LoopDepth > 0; --b.LoopDepth)
    reportAt(b.Loop[static_cast<std::size_t>(b.LoopDepth)].Pos);
  clampDepth(b.ForDepth, kBlockStackSize);
  for (; b.ForDepth > 0; --b.ForDepth) reportAt(b.For[static_cast<std::size_t>(b.ForDepth)].Pos);
  // IF and SWITCH keep no position, only the line that opened each level.
  auto reportAtLine = [&](const TBlockStart& start) {
    lx.cSourceListPos = start.Src;
    lx.StatementLine = start.Line;
    rep.ReportError(kErrorOpenBlock);
  };
  clampDepth(b.IfDepth, kBlockStackSize);
  for (; b.IfDepth > 0; --b.IfDepth) reportAtLine(b.IfStart[static_cast<std::size_t>(b.IfDepth)]);
  clampDepth(b.SwitchDepth, kBlockStackSize);
  for (; b.SwitchDepth > 0; --b.SwitchDepth)
    reportAtLine(b.SwitchStart[static_cast<std::size_t>(b.SwitchDepth)]);
  clampDepth(lx.MacroStackDepth, kMacroStackSize);
  for (; lx.MacroStackDepth > 0; --lx.MacroStackDepth)
    reportAt(lx.MacroStack[static_cast<std::size_t>(lx.MacroStackDepth)].ReturnPos);
  for (; b.MAlignDepth > 0; --b.MAlignDepth)
    rep.ReportErrorText(kErrorOpenBlock, " in a malign statement", false);
  clampDepth(lx.AliasDepth, kAliasStackSize);
  for (; lx.AliasDepth > 0; --lx.AliasDepth)
    reportAt(lx.AliasStack[static_cast<std::size_t>(lx.AliasDepth)].ReturnPos);
  // Procedures and structures left open.
  asm_.macros.ReportOpenBlocks();
}

void StatementDispatcher::SkipBlockComment() {
  Lexer& lx = asm_.lexer;
  lx.bSkipping = true;
  lx.NextItem();  // the "/*"
  int depth = 1;
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_Null) break;
    if (lx.AtChar("/*"))
      ++depth;
    else if (lx.AtChar("*/"))
      --depth;
    lx.NextItem();
    if (depth == 0) break;
  }
  lx.bSkipping = false;
  if (depth > 0) asm_.report.ReportError(kErrorMissingBlockComment);
}

int32_t StatementDispatcher::EvalPositiveInt(const std::string& What) {
  const int32_t v = asm_.eval.EvalInteger();
  if (v >= 0) return v;
  asm_.report.ReportErrorText(
      Range_Error,
      ":" + What + " (was " + std::to_string(v) + " or $" + hex8(static_cast<uint32_t>(v)) + ")",
      false);
  // The callers use the value as an address, length or offset; 0 keeps
  // them inside their file and the image.
  return 0;
}

void StatementDispatcher::WarnFlow() {
  if (*asm_.options.qoWarnFlow == 0) return;
  // Built once: data statements run this in every pass, reporting or not.
  static const std::string kText =
      " - this creates data or space that could be executed. (Use noflow or tarndatafollows?)";
  asm_.report.ReportWarning(asm_.lexer.StatementLine, kText);
}

// ---------------------------------------------------------------------------
// Operand helpers

bool StatementDispatcher::ExpectComma() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.AtChar(",")) {
    lx.NextItem();
    return true;
  }
  if (*asm_.options.qoStrictSyntax != 0) asm_.report.ReportError(kErrorMissingComma);
  return false;
}

namespace {
bool acceptToken(Lexer& lx, TToken t) {
  lx.PeekItem();
  if (!lx.AtToken(t)) return false;
  lx.NextItem();
  return true;
}
}  // namespace

bool StatementDispatcher::AcceptRegA() {
  return acceptToken(asm_.lexer, tA);
}
bool StatementDispatcher::AcceptRegI() {
  return acceptToken(asm_.lexer, tI);
}
bool StatementDispatcher::AcceptRegR() {
  return acceptToken(asm_.lexer, tR);
}
bool StatementDispatcher::AcceptTo() {
  return acceptToken(asm_.lexer, tTO);
}

bool StatementDispatcher::AcceptAssign() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!(lx.AtChar("=") || lx.AtChar(":="))) return false;
  lx.NextItem();
  return true;
}

bool StatementDispatcher::IsStep() {
  asm_.lexer.PeekItem();
  return asm_.lexer.AtToken(tSTEP);
}

void StatementDispatcher::SkipStep() {
  asm_.lexer.NextItem();
}

bool StatementDispatcher::IsElseIf() const {
  const Lexer& lx = asm_.lexer;
  return lx.AtToken(tELSEIF) || lx.AtToken(tELIF);
}

void StatementDispatcher::defineDataLabel(const std::string& name) {
  if (name.empty()) return;
  SymbolTable& sym = asm_.symbols;
  TRec* saved = sym.PendingLabel;
  sym.DeclareLabel(name);
  TRec* rec = sym.PendingLabel;
  sym.PendingLabel = saved;
  if (rec) sym.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
}

}  // namespace tarn
