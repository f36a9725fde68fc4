#include "assembler/Statements.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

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
  NextMessagePump = kStatementsPerMessagePump;
  bStopSource = false;
  bPassCut = false;
  blocks.OpenReptCount = 0;
  asm_.eval.ClearValueStack();
}

void StatementDispatcher::markStatementStart() {
  TSegment& seg = asm_.currentSegment();
  seg.StmtStart = seg.PC;
  seg.DataStart = seg.PC;
}

// One turn of the loop runs for every statement and every line end, a few
// million times a pass, so it is kept to what each turn must do:
// - the assembly, the lexer, the pass state, the window's model and the
//   pending label are held in locals, not reloaded through asm_ after every
//   call;
// - the abort request, the pass's two stop flags and END's stop are each
//   tested once, in the order they were always tested (an abort request
//   still turns into bAbort before anything else is looked at);
// - one counter serves both the pass's statement count and the message
//   pump: the pump runs when the count reaches NextMessagePump, which is the
//   same statement as a second counter reset at each pump would give. The
//   count and that mark live in locals during the loop and are stored when
//   it ends: only the pass's end reads them;
// - a line end is handled inline (settling the pending label and consuming
//   the line end), with the rare label-or-error part out of line. With no
//   label waiting, the line end found at the top of the turn is consumed as
//   it is: between there and here only the message pump can run, and the
//   window's events touch no part of the reader (a press of Assemble during
//   an assembly only asks for the abort);
// - after such a line end the next turn reads its item at once, once the
//   stop flags (which a fatal error met while reading the line end sets)
//   are seen clear: the abort request is what it was when this turn tested
//   it, since only the window's events, which run inside the message pump,
//   set it (a turn that ran the pump takes the way round the top), and
//   consuming a line end that is already the current item reads nothing
//   and reports nothing (no error count to compare);
// - a keyword statement that reported nothing is nearly always followed by
//   its line's end: that turn runs straight after it, with the top of the
//   loop's tests in their order, then the line end's, and any other item
//   (or a label waiting, END's stop, the message pump due) goes on from
//   the same place in the loop as the way round the top would reach with
//   the item already read.
void StatementDispatcher::RunStatementLoop() {
  Assembly& a = asm_;
  Lexer& lx = a.lexer;
  PassState& ps = a.pass;
  const WindowModel& model = a.model;
  TRec*& pending = a.symbols.PendingLabel;
  int32_t count = StatementCount;
  int32_t nextPump = NextMessagePump;
  for (;;) {
    if (model.bAbortRequest) {
      ps.bAbort = true;
      break;
    }
    if (ps.bAbort | ps.bEndPass) break;
  readTurn:
    lx.PeekItem();
  peekedTurn:
    if (lx.Item == I_Null || bStopSource) {
      if (lx.Item == I_Null && pending) settlePendingLabel();
      if (returnToIncluder()) continue;
      break;
    }
    bool pumped = false;
    if (++count >= nextPump) {
      nextPump = count + kStatementsPerMessagePump;
      a.window.ProcessMessages();
      pumped = true;
    }
    lx.StatementLine = lx.ILine;
    const int errorsBefore = ps.nErrors;
    // Keywords start most statements; their dispatch is inline here. A line
    // end reads no location counter ("$" and "." are read only inside
    // statements), so only statements mark where they start.
    switch (lx.Item) {
      case I_TokenN:
        markStatementStart();
        tokenStatement();
        if (ps.nErrors != errorsBefore) break;
        // The turn of the line end that nearly every keyword statement
        // leaves current, taken here with the same tests in the same order
        // as at the top of the loop, and without the way round it.
        if (model.bAbortRequest) {
          ps.bAbort = true;
          goto done;
        }
        if (ps.bAbort | ps.bEndPass) goto done;
        lx.PeekItem();
        if (lx.Item != I_EOL || pending || bStopSource || count + 1 >= nextPump) goto peekedTurn;
        ++count;
        lx.StatementLine = lx.ILine;
        bColonSeen = false;
        bLocalLabel = false;
        lx.NextItem();
        if (!(ps.bAbort | ps.bEndPass)) goto readTurn;
        continue;
      case I_EOL:
        if (pending) {
          settlePendingLabel();
          // The label's error may have consumed the line end already.
          lx.PeekItem();
          if (lx.Item == I_EOL) lx.NextItem();
        } else {
          bColonSeen = false;
          bLocalLabel = false;
          // Nothing has read since the line end was looked at: it is still
          // the current item.
          lx.NextItem();
          if (!pumped && !(ps.bAbort | ps.bEndPass)) goto readTurn;
        }
        break;
      default:
        markStatementStart();
        otherStatement();
        break;
    }
    if (ps.nErrors != errorsBefore) {
      // The error skipped the rest of the line, perhaps its end as well:
      // nothing of this line may carry over to the next.
      pending = nullptr;
      bColonSeen = false;
      bLocalLabel = false;
    }
  }
done:
  StatementCount = count;
  NextMessagePump = nextPump;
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

void StatementDispatcher::otherStatement() {
  Lexer& lx = asm_.lexer;
  switch (lx.Item) {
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

// A statement keyword reaches its handler through one table look-up and one
// indirect call: a switch over three hundred tokens compiles to range tests
// before its jump, and the call of a handler from inside a function as large
// as all of them costs its prologue. The table is built at compile time from
// the lists below; a keyword without an entry that is no fixed opcode is not
// a statement.
constexpr std::array<StatementDispatcher::TokenRoute, kTokenCount>
StatementDispatcher::makeTokenRoutes() {
  using D = StatementDispatcher;
  std::array<TokenRoute, kTokenCount> routes{};
  auto on = [&routes](std::initializer_list<TToken> tokens, TokenHandler handler) {
    for (TToken t : tokens) routes[t].handler = handler;
  };
  // The statements that name something with their label: they settle the
  // pending label themselves.
  auto own = [&routes, &on](std::initializer_list<TToken> tokens, TokenHandler handler) {
    on(tokens, handler);
    for (TToken t : tokens) routes[t].bOwnsLabel = true;
  };
  own({tORG}, [](D& d, TToken) {
    Lexer& lx = d.asm_.lexer;
    d.asm_.placement.Directive_ORG();
    lx.sLastMainLabel = lx.sLastRawLabel;
    TRec*& pending = d.asm_.symbols.PendingLabel;
    TRec* rec = pending;
    pending = nullptr;
    if (rec) d.asm_.symbols.DefineLabel(rec, static_cast<int32_t>(d.asm_.currentSegment().PC));
  });
  own({tEQU}, [](D& d, TToken) { d.directiveEQU(); });
  own({tDEFL}, [](D& d, TToken) { d.assignment(); });
  own({tALIAS}, [](D& d, TToken) {
    d.asm_.lexer.Directive_Alias(d.asm_.symbols.PendingLabel);
    d.asm_.symbols.PendingLabel = nullptr;
  });
  own({tHASHDEFINE}, [](D& d, TToken) {
    d.asm_.lexer.Directive_Define(d.asm_.symbols.PendingLabel);
    d.asm_.symbols.PendingLabel = nullptr;
  });
  own({tMACRO}, [](D& d, TToken) { d.asm_.macros.Directive_MACRO(); });
  own({tPROC}, [](D& d, TToken) { d.asm_.macros.Directive_PROC(); });
  own({tPEND}, [](D& d, TToken) { d.asm_.macros.Directive_PEND(); });
  own({tOPTIONBOOL}, [](D& d, TToken) { d.asm_.optionsMgr.Directive_OptionBool(); });
  own({tOPTIONINT}, [](D& d, TToken) { d.asm_.optionsMgr.Directive_OptionInt(); });
  own({tOPTIONFLOAT}, [](D& d, TToken) { d.asm_.optionsMgr.Directive_OptionFloat(); });
  own({tOPTIONLIST}, [](D& d, TToken) { d.asm_.optionsMgr.Directive_OptionList(); });

  // The other statements: the label gets the counter before the keyword is
  // consumed. Every handler runs with the keyword consumed.

  // Statements of this unit.
  on({tEND}, [](D& d, TToken) { d.directiveEND(); });
  on({tENT}, [](D&, TToken) {});
  on({tSTRICT}, [](D& d, TToken) {
    *d.asm_.options.qoStrict = 1;
    *d.asm_.options.qoStrictSyntax = 1;
  });
  on({tEXTENDED}, [](D& d, TToken) {
    *d.asm_.options.qoStrict = 0;
    *d.asm_.options.qoStrictSyntax = 0;
  });
  on({tNOFLOW}, [](D& d, TToken) { d.asm_.currentSegment().bFlow = 0; });
  on({tZPUSH}, [](D& d, TToken) { d.directiveZPUSH(); });
  on({tMULTIPASS}, [](D& d, TToken) {
    d.asm_.model.MultipassEnd = static_cast<uint32_t>(d.asm_.eval.EvalInteger());
  });

  // Z80N instructions with operands.
  on({tMUL}, [](D& d, TToken) { d.statementMUL(); });
  on({tMIRROR}, [](D& d, TToken) { d.statementMIRROR(); });
  on({tTEST}, [](D& d, TToken) { d.statementTEST(); });
  on({tNEXTREG}, [](D& d, TToken) { d.statementNEXTREG(); });
  on({tBSLA}, [](D& d, TToken) { d.statementBarrelShift(0x28); });
  on({tBSRA}, [](D& d, TToken) { d.statementBarrelShift(0x29); });
  on({tBSRL}, [](D& d, TToken) { d.statementBarrelShift(0x2A); });
  on({tBSRF}, [](D& d, TToken) { d.statementBarrelShift(0x2B); });
  on({tBRLC}, [](D& d, TToken) { d.statementBarrelShift(0x2C); });
  on({tDBGBREAK}, [](D& d, TToken) { d.statementDebugTrap(0x01); });
  on({tDBGEXIT}, [](D& d, TToken) { d.statementDebugTrap(0x00); });

  // Instructions with operands.
  on({tLD}, [](D& d, TToken) { d.asm_.encode.Handle_LD(); });
  on({tLM}, [](D& d, TToken) { d.asm_.encode.Encode_LM(); });
  on({tADD}, [](D& d, TToken) { d.asm_.encode.Handle_ADD_ETC(0x80, 0xC6, 0x0009); });
  on({tADC}, [](D& d, TToken) { d.asm_.encode.Handle_ADD_ETC(0x88, 0xCE, 0x4AED); });
  on({tSBC}, [](D& d, TToken) { d.asm_.encode.Handle_ADD_ETC(0x98, 0xDE, 0x42ED); });
  on({tSUB}, [](D& d, TToken) { d.asm_.encode.Handle_AND_ETC(0x90, 0xD6); });
  on({tAND}, [](D& d, TToken) { d.asm_.encode.Handle_AND_ETC(0xA0, 0xE6); });
  on({tXOR, tEOR}, [](D& d, TToken) { d.asm_.encode.Handle_AND_ETC(0xA8, 0xEE); });
  on({tOR}, [](D& d, TToken) { d.asm_.encode.Handle_AND_ETC(0xB0, 0xF6); });
  on({tCP}, [](D& d, TToken) { d.asm_.encode.Handle_AND_ETC(0xB8, 0xFE); });
  on({tINC}, [](D& d, TToken) { d.asm_.encode.Handle_DEC(0x04, 0x03, 0x34); });
  on({tDEC}, [](D& d, TToken) { d.asm_.encode.Handle_DEC(0x05, 0x0B, 0x35); });
  on({tRLC}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x00); });
  on({tRRC}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x08); });
  on({tRL}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x10); });
  on({tRR}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x18); });
  on({tSLA}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x20); });
  on({tSRA}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x28); });

  // Undocumented: under strict mode nothing is planted and the operand
  // then fails as a statement of its own.
  on({tSLI, tSLL, tSL1}, [](D& d, TToken) {
    if (*d.asm_.options.qoStrict == 0) d.asm_.encode.Handle_ROT(0x30);
  });
  on({tSRL}, [](D& d, TToken) { d.asm_.encode.Handle_ROT(0x38); });
  on({tBIT}, [](D& d, TToken) { d.asm_.encode.Handle_BIT(0x40); });
  on({tRES}, [](D& d, TToken) { d.asm_.encode.Handle_BIT(0x80); });
  on({tSET}, [](D& d, TToken) { d.asm_.encode.Handle_BIT(0xC0); });
  on({tJP}, [](D& d, TToken) { d.asm_.encode.Handle_JP(); });
  on({tJR}, [](D& d, TToken) { d.asm_.encode.Handle_JR(); });
  on({tDJNZ}, [](D& d, TToken) { d.asm_.encode.Handle_JR_OPCODE(0x10); });
  on({tCALL}, [](D& d, TToken) { d.asm_.encode.Handle_CALL(); });
  on({tRET}, [](D& d, TToken) { d.asm_.encode.Handle_RET(); });
  on({tRST}, [](D& d, TToken) { d.asm_.encode.Handle_RST(); });
  on({tIM}, [](D& d, TToken) { d.asm_.encode.Handle_IM(); });
  on({tIN}, [](D& d, TToken) { d.asm_.encode.Handle_IN(); });
  on({tOUT}, [](D& d, TToken) { d.asm_.encode.Handle_OUT(); });
  on({tEX}, [](D& d, TToken) { d.asm_.encode.Handle_EX(); });
  on({tPUSH}, [](D& d, TToken) { d.asm_.encode.Handle_PUSH_POP(0xC5); });
  on({tPOP}, [](D& d, TToken) { d.asm_.encode.Handle_PUSH_POP(0xC1); });

  // Data.
  on({tDB, tDEFB, tDEFM}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(0, false); });
  on({tDBTB}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(0, true); });
  on({tDW, tDEFW}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(1); });
  on({tDL}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(2); });
  on({tDF}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(3); });
  on({tDEFWBE}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(6); });
  on({tDEFLBE}, [](D& d, TToken) { d.asm_.emit.Handle_DBWL(7); });
  on({tDBL}, [](D& d, TToken) { d.asm_.emit.Directive_DBL(); });
  on({tDBLW}, [](D& d, TToken) { d.asm_.emit.Directive_DBLW(); });
  on({tDBLL}, [](D& d, TToken) { d.asm_.emit.Directive_DBLL(); });
  on({tDH}, [](D& d, TToken) { d.asm_.emit.Directive_DH(); });
  on({tDBX}, [](D& d, TToken) { d.asm_.emit.Directive_DBX(0, false); });
  on({tDBXTB}, [](D& d, TToken) { d.asm_.emit.Directive_DBX(0, true); });
  on({tDBXO}, [](D& d, TToken) { d.asm_.emit.Directive_DBXO(); });
  on({tDS, tDEFS}, [](D& d, TToken) { d.asm_.emit.Handle_DS(false); });
  on({tDEFV}, [](D& d, TToken) { d.asm_.emit.Handle_DS(true); });
  on({tDG}, [](D& d, TToken) { d.asm_.emit.Directive_DefineGraphic(); });
  on({tTARNDATAFOLLOWS}, [](D& d, TToken) { d.asm_.emit.Directive_DataFollows(); });

  // Placement.
  on({tDISP}, [](D& d, TToken) { d.asm_.placement.Directive_DISP(); });
  on({tDISPTO}, [](D& d, TToken) { d.asm_.placement.Directive_DISPTO(); });
  on({tSEGMENT}, [](D& d, TToken) { d.asm_.placement.Directive_SEGMENT(); });
  on({tALIGN}, [](D& d, TToken) { d.asm_.placement.Directive_ALIGN(); });
  on({tMALIGN}, [](D& d, TToken) { d.asm_.placement.Directive_MALIGN(); });
  on({tMALIGNED}, [](D& d, TToken) { d.asm_.placement.Directive_MALIGNED(); });
  on({tINCLUDE}, [](D& d, TToken) { d.asm_.placement.Directive_INCLUDE(); });
  on({tMEM_CODE, tMEM_VOID, tMEM_RO, tMEM_ROM, tMEM_WO, tMEM_VAR, tMEM_SMC, tTARNMARKUSED,
      tTARNMARKUNUSED},
     [](D& d, TToken t) { d.asm_.placement.Directive_MemMark(t); });
  on({tEMULATE_SPECTRUM}, [](D& d, TToken) { d.asm_.placement.Directive_EMULATE_SPECTRUM(); });
  on({tSETRADIX}, [](D& d, TToken) { d.asm_.placement.Directive_SETRADIX(); });
  on({tZXNEXTMAP}, [](D& d, TToken) { d.asm_.placement.Directive_ZXNEXTMAP(); });

  // Macros, procedures, structures and named scopes.
  // Inside a REPT iteration ENDM ends the iteration, not a macro.
  on({tMEND}, [](D& d, TToken) {
    if (!d.asm_.cond.EndReptIteration()) d.asm_.macros.Directive_ENDM();
  });
  on({tRETP}, [](D& d, TToken) { d.asm_.macros.Directive_RETP(); });
  on({tLOCAL}, [](D& d, TToken) { d.asm_.macros.Directive_LOCAL(); });
  on({tSTRUCT}, [](D& d, TToken) { d.asm_.macros.Directive_STRUCT(); });
  on({tSEND}, [](D& d, TToken) { d.asm_.macros.Directive_SEND(); });
  on({tLABEL}, [](D& d, TToken) { d.asm_.macros.Directive_LabelOrVariable(false, false); });
  on({tVARIABLE}, [](D& d, TToken) { d.asm_.macros.Directive_LabelOrVariable(true, false); });
  on({tSETPREFIX}, [](D& d, TToken) { d.asm_.macros.Directive_SETPREFIX(); });

  // Conditional assembly, loops and SWITCH.
  on({tIF}, [](D& d, TToken) { d.asm_.cond.Handle_IF(); });
  on({tELSE}, [](D& d, TToken) { d.asm_.cond.Handle_ELSE(); });
  on({tELSEIF, tELIF}, [](D& d, TToken) { d.asm_.cond.Handle_ELSEIF(); });
  on({tENDIF}, [](D& d, TToken) { d.asm_.cond.Handle_ENDIF(); });
  on({tREPEAT}, [](D& d, TToken) { d.asm_.cond.Handle_REPEAT(); });
  on({tUNTIL}, [](D& d, TToken) { d.asm_.cond.Handle_UNTIL(); });
  on({tWHILE}, [](D& d, TToken) { d.asm_.cond.Handle_WHILE(); });
  on({tWEND}, [](D& d, TToken) { d.asm_.cond.Handle_WEND(); });
  on({tLOOP}, [](D& d, TToken) { d.asm_.cond.Handle_LOOP(false); });
  on({tREPT}, [](D& d, TToken) { d.asm_.cond.Handle_LOOP(true); });
  on({tLEND}, [](D& d, TToken) { d.asm_.cond.Handle_LEND(false); });
  on({tFOR}, [](D& d, TToken) { d.asm_.cond.Handle_FOR(); });
  on({tNEXT, tFEND}, [](D& d, TToken) { d.asm_.cond.Handle_NEXT(); });
  on({tSWITCH}, [](D& d, TToken) { d.asm_.cond.Handle_SWITCH(); });
  on({tCASE}, [](D& d, TToken) { d.asm_.cond.Handle_CASE(); });
  on({tDEFAULT}, [](D& d, TToken) { d.asm_.cond.Handle_DEFAULT(); });
  on({tENDCASE}, [](D& d, TToken) { d.asm_.cond.Handle_ENDCASE(); });
  on({tENDSWITCH}, [](D& d, TToken) { d.asm_.cond.Handle_ENDSWITCH(); });

  // User functions.
  on({tFUNCTION}, [](D& d, TToken) { d.asm_.funcs.Directive_FUNCTION(); });

  // Emulator, debugging and tool statements.
  on({tTARNASSERT, tPROFILE, tTARNTIMERSTART, tTARNTIMERSTOP, tTARNDATABREAKPOINT, tTARNFONT,
      tTARNSPRITES, tTARNPALETTE, tTARNRAND, tTARNSLEEP, tTARNEMUOPT, tTARNEMUCMD, tTARNOVERRIDE,
      tTARNSYNTAXHIGHLIGHT, tTARN_MEM},
     [](D& d, TToken t) { d.asm_.debugDirectives.Directive(t); });

  // Output, import, print and error statements.
  on({tOUTPUT_BIN,        tOUTPUT_C,           tOUTPUT_CPM,      tOUTPUT_DB,
      tOUTPUT_DH,         tOUTPUT_HEX,         tOUTPUT_INTEL,    tOUTPUT_SREC,
      tOUTPUT_UNIT,       tOUTPUT_LIST,        tOUTPUT_TEXT,     tOUTPUT_MAP,
      tOUTPUT_KELO,       tOUTPUT_SZX,         tOUTPUT_Z80,      tOUTPUT_SNA,
      tOUTPUT_TAP,        tOUTPUT_TZX,         tOUTPUT_TAP_AUTO, tOUTPUT_TZX_AUTO,
      tOUTPUT_TAP_BLOCK,  tOUTPUT_TZX_BLOCK,   tOUTPUT_NEX,      tOUTPUT_NEX_DATA,
      tOUTPUT_NEX_SCREEN, tOUTPUT_NEX_PALETTE, tOUTPUT_CON,      tOUTPUT_CON_DATA,
      tOUTPUT_CON_SCREEN, tOUTPUT_CON_PALETTE, tEXPORT_SYM,      tIMPORT_BIN,
      tIMPORT_COMPARISON, tIMPORT_HEX,         tIMPORT_CPM,      tTARNINVOKE,
      tTARNCOPYFILE,      tTARNMOVEFILE,       tTARNDELETEFILE,  tTARNPRINT,
      tTARNPRINTHEX,      tTARNPRINTROMAN,     tTARNERROR,       tTARNERRORHEX,
      tTARNCOMPRESS},
     [](D& d, TToken t) { d.asm_.outputDirectives.Directive(t); });
  on({tOPTIONSIZE}, [](D& d, TToken) { d.asm_.optionsMgr.Directive_OptionSize(); });

  return routes;
}

// The hot path only: the label before an ordinary keyword, fixed opcodes and
// unknown keywords are out of line, so that this stays small enough to live
// inside the statement loop.
[[gnu::always_inline]] inline void StatementDispatcher::tokenStatement() {
  static constexpr std::array<TokenRoute, kTokenCount> kRoutes = makeTokenRoutes();
  Lexer& lx = asm_.lexer;
  const TToken t = lx.ITokVal;
  const TokenRoute& route = kRoutes[t < kTokenCount ? t : tNil];
  if (asm_.symbols.PendingLabel && !route.bOwnsLabel) labelBeforeKeyword();
  lx.NextItem();
  if (route.handler)
    route.handler(*this, t);
  else
    unroutedKeyword(t);
}

void StatementDispatcher::labelBeforeKeyword() {
  defineLabelWithPC(asm_.symbols.PendingLabel);
  asm_.symbols.PendingLabel = nullptr;
}

void StatementDispatcher::unroutedKeyword(TToken t) {
  if (plantFixedOpcode(t)) return;
  // The consumed keyword is still the current item's text.
  asm_.lexer.ReportItemDetail();
  syntaxError();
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

// The instructions of one fixed opcode.
bool StatementDispatcher::plantFixedOpcode(TToken t) {
  Emitter& em = asm_.emit;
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

// Every entry of every stack goes back to its start value, but an entry
// already there is not written (DropLexPos; a value already the default),
// and entries not built yet are left unbuilt (LazyArray): every entry is
// written by its push before anything reads it, so a pass that opened few
// blocks costs few writes.
void StatementDispatcher::ClearBlockStacks() {
  BlockStacks& b = blocks;
  for (std::size_t k = 1; k < b.Repeat.builtCount(); ++k) DropLexPos(b.Repeat[k].Pos);
  for (std::size_t k = 1; k < b.While.builtCount(); ++k) DropLexPos(b.While[k].Pos);
  for (std::size_t k = 1; k < b.Loop.builtCount(); ++k) {
    DropLexPos(b.Loop[k].Pos);
    if (b.Loop[k].pLoopVar) b.Loop[k].pLoopVar = nullptr;
  }
  for (std::size_t k = 1; k < b.For.builtCount(); ++k) {
    DropLexPos(b.For[k].Pos);
    if (b.For[k].pForVar) b.For[k].pForVar = nullptr;
  }
  b.RepeatDepth = b.WhileDepth = b.LoopDepth = b.ForDepth = 0;
  b.IfDepth = 0;
  b.IfElseSeen.fill(false);
  for (std::size_t k = 0; k < b.Switch.builtCount(); ++k) {
    TExpRes& v = b.Switch[k];
    if (v.Sort != erError || v.Int != 0 || v.Float != 0 || !v.Str.empty()) v = TExpRes{};
  }
  b.SwitchDepth = 0;
  b.MAlignDepth = 0;

  Lexer& lx = asm_.lexer;
  for (std::size_t i = 1; i < lx.MacroStack.builtCount(); ++i)
    lx.FreeMacroFrame(static_cast<int32_t>(i));
  lx.MacroStackDepth = 0;
  lx.pActiveMacro = 0;
  for (std::size_t i = 1; i < lx.AliasStack.builtCount(); ++i)
    DropLexPos(lx.AliasStack[i].ReturnPos);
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
  // Data statements run this in every pass; only the reporting pass shows
  // it, so the others leave before anything is made.
  if (*asm_.options.qoWarnFlow == 0 || !asm_.report.reporting()) return;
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
