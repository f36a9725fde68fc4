// Operand recognisers, planting helpers and the encoders of every mnemonic
// except LD and LM (EncodersLoad.cpp).
//
// Looking ahead. Several operand forms are told apart only by the item after
// the current one: "(" starts (HL), (IX+d), (nn) or a bracketed expression;
// "A" of ADD and AND may or may not be followed by a comma. Reading that item
// and stepping back means saving the whole lexer position (its scope texts
// too, copied whenever a macro or procedure has changed them since the last
// save) and restoring it. In every pass after the first, the item is nearly
// always kept in the item stream and handed over as it was kept; the lexer
// then tells what it is without moving (Lexer::PeekKept), and the look-ahead
// takes no saved position where it can prove it needs none:
//  - the item is not the one that decides the form: the form is not taken,
//    nothing is read. Stepping back over a handed-over item restores every
//    field the hand over set (Item, ITxt, LPos, INumVal, ITokVal, ILine and
//    the Last* fields; holdLineEnd_ is clear while the current item is no
//    line end) but two: the item cursor, which the next reading then takes
//    the long way to the same item, and LastTerm* of a terminator ("," or
//    ")"), which is why a terminator counts as Unknown here. A line end
//    after the item (nothing but blanks left, see Lexer::LineEndsAfterItem)
//    is no comma either, and stepping back over its reading restores all
//    it set (the next line loaded, the line end made current) but the
//    cursor;
//  - the items up to the end of the form are known, and none of the ways
//    back can be taken: the form is read exactly as before, only without the
//    save that nothing would restore ("(" register ")" for the registers
//    without a displacement, "A" ","). The items looked at are then made
//    current by Lexer::NextKept, the hand over the reading would make,
//    without the reading's tests of each item, which PeekKept has made
//    (Lexer::TakeKeptChar where the item is consumed at once).
// An index register's displacement is read by the evaluator, which may stop
// anywhere; only where it is a sign and one number followed by ")" (or is
// absent), all kept, is the end known and the save left out.
// Anything else (the first pass, a line not its source's own, a macro
// parameter, an alias or a macro argument's end that could stand at the
// item, a displacement that is more than one number) takes the saved
// position as before.
#include "assembler/Encoders.h"

#include <algorithm>

#include "assembler/Assembly.h"
#include "assembler/EncodersInline.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

namespace {

constexpr int kIllegalSmcLabel = 229;
constexpr int kInternalError = 217;
constexpr int kMissingComma = 208;

}  // namespace

// ---------------------------------------------------------------------------
// Options and errors

bool InstructionEncoder::strict() const {
  return *asm_.options.qoStrict != 0;
}

bool InstructionEncoder::strictSyntax() const {
  return *asm_.options.qoStrictSyntax != 0;
}

bool InstructionEncoder::nextForms() const {
  return *asm_.options.qoSupportNext != 0 && !strict();
}

bool InstructionEncoder::errorOnLine() const {
  return !lineHadError_ && asm_.pass.LastErrorLine == asm_.lexer.StatementLine &&
         asm_.pass.LastErrorSource == asm_.lexer.cSourceListPos;
}

bool InstructionEncoder::syntaxError() const {
  asm_.report.ReportError(Syntax_Error);
  return false;
}

// A value that becomes part of an opcode (a bit number, a restart address,
// an interrupt mode) or is not planted at all has no byte of its own that a
// data label could name.
bool InstructionEncoder::noDataLabel(const Value& value) const {
  if (value.label.empty()) return true;
  asm_.report.ReportError(kIllegalSmcLabel);
  return false;
}

void InstructionEncoder::reportPendingError() {
  const int code = pendingError_;
  pendingError_ = 0;
  asm_.report.ReportError(code);
}

// ---------------------------------------------------------------------------
// Registers and conditions

uint8_t InstructionEncoder::code3(TReg r) {
  switch (r) {
    case rB:
    case rC:
    case rD:
    case rE:
    case rH:
    case rL:
    case rA:
      return static_cast<uint8_t>(r);
    case rIXH:
    case rIYH:
      return 4;
    case rIXL:
    case rIYL:
      return 5;
    default:
      if (pendingError_ == 0) pendingError_ = kInternalError;
      return 0;
  }
}

uint8_t InstructionEncoder::pair2(TReg r) {
  switch (r) {
    case rBC:
      return 0;
    case rDE:
      return 1;
    case rHL:
    case rIX:
    case rIY:
      return 2;
    case rSP:
    case rAF:
      return 3;
    default:
      if (pendingError_ == 0) pendingError_ = kInternalError;
      return 0;
  }
}

TToken InstructionEncoder::keptToken(const StreamItem& kept) const {
  return kept.flags & StreamItem::kSetsToken ? static_cast<TToken>(asm_.lexer.KeptValue(kept))
                                             : asm_.lexer.ITokVal;
}

InstructionEncoder::Ahead InstructionEncoder::commaAhead(const StreamItem*& comma) const {
  const Lexer& lx = asm_.lexer;
  const StreamItem* next = lx.PeekKept();
  if (!next) return lx.LineEndsAfterItem() ? Ahead::No : Ahead::Unknown;
  if (lx.IsKeptChar(*next, ',')) {
    comma = next;
    return Ahead::Yes;
  }
  return next->flags & StreamItem::kTerminator ? Ahead::Unknown : Ahead::No;
}

bool InstructionEncoder::acceptReg(TReg r) {
  if (peekReg(true) != r) return false;
  asm_.lexer.NextItem();
  return true;
}

// Register and condition words can never start an expression; catching them
// here gives a plain syntax error instead of whatever the evaluator makes of
// a keyword it does not expect.
bool InstructionEncoder::atNonExpressionToken() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  return lx.Item == I_TokenN && isNonExpressionToken(lx.ITokVal);
}

bool InstructionEncoder::isNonExpressionToken(TToken t) {
  switch (t) {
    case tA:
    case tB:
    case tC:
    case tD:
    case tE:
    case tH:
    case tL:
    case tF:
    case tAF:
    case tAFPRIME:
    case tBC:
    case tDE:
    case tHL:
    case tSP:
    case tIX:
    case tIY:
    case tIXH:
    case tIXL:
    case tIYH:
    case tIYL:
    case tI:
    case tR:
    case tNZ:
    case tZ:
    case tNC:
    case tPO:
    case tPE:
    case tP:
    case tM:
    case tNV:
    case tV:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Stepping back

// Outside alias texts (nearly always) the mark is two numbers; the levels
// are copied only inside one.
[[gnu::noinline]] static void copyAliasLevels(const TAliasStackEntry* First, int32_t Depth,
                                              std::vector<TAliasStackEntry>& To) {
  To.assign(First, First + std::min<int32_t>(Depth, kAliasStackSize));
}

inline void InstructionEncoder::saveLookAhead(TLexPos& P, AliasMark& M) {
  Lexer& lx = asm_.lexer;
  lx.SaveLexPos(P);
  M.depth = lx.AliasDepth;
  M.statementLine = lx.StatementLine;
  if (M.depth > 0) copyAliasLevels(&lx.AliasStack[1], M.depth, M.levels);
}

inline void InstructionEncoder::stepBack(const TLexPos& P, const AliasMark& M) {
  Lexer& lx = asm_.lexer;
  lx.RestoreLexPos(P, true);
  if (M.depth > 0)
    for (std::size_t i = 0; i < M.levels.size(); ++i) lx.AliasStack[i + 1] = M.levels[i];
  lx.AliasDepth = M.depth;
  lx.StatementLine = M.statementLine;
}

// ---------------------------------------------------------------------------
// Expressions

// Nearly every operand starts with a number or a name, which pass every test
// of what may not start one: those two go straight to the evaluator, and the
// tests, with the look inside a bracket, are out of line, so that the way
// of a plain operand saves no registers for them.
bool InstructionEncoder::evalValue(Value& out) {
  return readValue(out);
}

[[gnu::noinline]] void InstructionEncoder::takeDataLabel(Value& out) const {
  out.label = asm_.eval.DataLabelName;
}

// The statement end, a comma or a register word: once peeked, the item
// stays as it is for every test.
[[gnu::noinline]] bool InstructionEncoder::operandMayStart() {
  Lexer& lx = asm_.lexer;
  if (lx.Item == I_EOL || lx.Item == I_Null || lx.AtChar(":") || lx.AtChar(",") ||
      (lx.Item == I_TokenN && isNonExpressionToken(lx.ITokVal)))
    return syntaxError();
  if (lx.AtChar("(")) {
    // A bracketed register where only a value fits, as in CALL (HL).
    bool registerInside = false;
    const StreamItem* next = lx.PeekKept();
    if (next && !(next->flags & StreamItem::kTerminator)) {
      registerInside = next->kind == I_TokenN && isNonExpressionToken(keptToken(*next));
    } else {
      saveLookAhead(peekPos_, peekAlias_);
      lx.NextItem();
      registerInside = atNonExpressionToken();
      stepBack(peekPos_, peekAlias_);
    }
    if (registerInside) return syntaxError();
  }
  return true;
}

bool InstructionEncoder::evalInRange(Value& out, int32_t lo, int32_t hi) {
  return readValueInRange(out, lo, hi);
}

// After "(IX" or "(IY": an optional signed displacement. The limits after
// "-" are one wider at the bottom because the value is negated afterwards.
bool InstructionEncoder::evalDisplacement(Value& out) {
  Lexer& lx = asm_.lexer;
  // A fresh value, without building one to move in.
  out.v = 0;
  out.label.clear();
  lx.PeekItem();
  const bool plus = lx.AtChar("+");
  const bool minus = lx.AtChar("-");
  if (!plus && !minus) return true;
  if (*asm_.options.qoSimpleDisplacementCalc != 0) return evalInRange(out, -128, 127);
  lx.NextItem();
  if (plus) return evalInRange(out, -128, 127);
  if (!evalInRange(out, -127, 128)) return false;
  out.v = -out.v;
  return true;
}

// ---------------------------------------------------------------------------
// Bracketed operands

// After the kept index register Reg of "(" Reg: whether the items up to
// the ")" are kept and are none but a sign and a number (which the plain
// displacement reading takes as they are).
bool InstructionEncoder::indexFormKept(const StreamItem& Reg, KeptIndexForm& form) const {
  const Lexer& lx = asm_.lexer;
  const StreamItem* sign = lx.PeekKept(&Reg);
  if (!sign || sign->kind != I_Char) return false;
  const std::string_view signText = lx.KeptText(*sign);
  if (signText == ")") return true;
  if ((signText != "+" && signText != "-") || *asm_.options.qoSimpleDisplacementCalc != 0)
    return false;
  const StreamItem* number = lx.PeekKept(sign);
  if (!number || number->kind != I_Integer) return false;
  const StreamItem* close = lx.PeekKept(number);
  if (!close || !lx.IsKeptChar(*close, ')')) return false;
  form.minus = signText == "-";
  form.number = number;
  form.close = close;
  return true;
}

// The displacement of a kept "(" IX sign number ")", as evalDisplacement
// reads it: the evaluator takes a lone number before ")" as the number the
// item reads as, reporting nothing, and leaves no data label.
void InstructionEncoder::keptDisplacement(const KeptIndexForm& form, Value& out) {
  asm_.eval.DataLabelName.clear();
  out.label.clear();
  int32_t v = static_cast<int32_t>(asm_.lexer.KeptValue(*form.number));
  // The limits after "-" are one wider at the bottom: the value is negated.
  const int32_t lo = form.minus ? -127 : -128;
  const int32_t hi = form.minus ? 128 : 127;
  if (v < lo || v > hi) {
    if (pendingError_ == 0) pendingError_ = Range_Error;
    v = 0;
  }
  out.v = form.minus ? -v : v;
}

// The index forms of tryIndirectAtParen whose items are all kept, out of
// the way of the "(" register ")" forms (its commonest); NoMatch, with
// nothing moved, when they are not.
[[gnu::noinline]] InstructionEncoder::Try InstructionEncoder::indexAtParenKept(
    const StreamItem& reg, TReg r, Indirect& out) {
  Lexer& lx = asm_.lexer;
  KeptIndexForm form;
  if (!indexFormKept(reg, form)) return Try::NoMatch;
  if (form.close && (form.number->flags & StreamItem::kSetsNumber) && !errorOnLine()) {
    // "(" IX sign number ")": all five handed over at once, and the number
    // taken as the evaluator would read it. Reading it reports nothing, so
    // an error counted on the line here is one from before (a load of the
    // same statement), which the way below tests for.
    lx.NextItem();
    lx.TakeKeptThrough(*form.close);
    out.reg = r;
    keptDisplacement(form, out.disp);
    return Try::Match;
  }
  // "(" IX ")" or "(" IX sign number ")", all kept: the reading of
  // tryIndirectAtParen without the saved position, which nothing would
  // restore. The displacement is one number, which the evaluator reads and
  // then stops at the ")" (an error in it leaves the form as Failed), so the
  // close is always there.
  lx.NextKept(reg);
  lx.NextItem();
  out.reg = r;
  out.disp.v = 0;
  out.disp.label.clear();
  if (!evalDisplacement(out.disp) || errorOnLine()) return Try::Failed;
  lx.AcceptCloseParen();
  return Try::Match;
}

InstructionEncoder::Try InstructionEncoder::tryIndirectAtParen(Indirect& out, bool allowC) {
  Lexer& lx = asm_.lexer;
  auto candidateReg = [allowC](TReg r) {
    return r == rBC || r == rDE || r == rHL || r == rSP || isIndex(r) || (allowC && r == rC);
  };
  // Whether a way back below can be taken (see the top of the file).
  if (const StreamItem* next = lx.PeekKept()) {
    const TReg r = next->kind == I_TokenN ? regOfToken(keptToken(*next), false) : rNull;
    if (!candidateReg(r)) {
      if (!(next->flags & StreamItem::kTerminator)) return Try::NoMatch;
    } else if (!isIndex(r)) {
      const StreamItem* close = lx.PeekKept(next);
      if (close && lx.IsKeptChar(*close, ')')) {
        // "(" register ")", all three kept: the reading below, item by
        // item, without its tests of what the items are.
        lx.NextKept(*next);
        out.reg = r;
        out.disp.v = 0;
        out.disp.label.clear();
        // (The test reads nothing the ")" sets.)
        if (errorOnLine()) {
          lx.NextKept(*close);
          return Try::Failed;
        }
        lx.TakeKeptChar(*close, ')');
        return Try::Match;
      }
    } else if (const Try t = indexAtParenKept(*next, r, out); t != Try::NoMatch) {
      return t;
    }
  }
  TLexPos& saved = savedPos_;
  saveLookAhead(saved, savedAlias_);
  const int savedError = pendingError_;
  lx.NextItem();
  const TReg r = peekReg();
  if (!candidateReg(r)) {
    stepBack(saved, savedAlias_);
    return Try::NoMatch;
  }
  lx.NextItem();
  out.reg = r;
  out.disp.v = 0;
  out.disp.label.clear();
  lx.PeekItem();
  if (isIndex(r)) {
    if (!evalDisplacement(out.disp)) return Try::Failed;
  } else if ((r == rHL || r == rBC || r == rDE) && (lx.AtChar("+") || lx.AtChar("-")) &&
             !strict() && !strictSyntax()) {
    // (HL+0) and friends: a sign is tolerated as long as it adds nothing.
    lx.NextItem();
    Value offset;
    if (!evalValue(offset)) return Try::Failed;
    if (offset.v != 0 && pendingError_ == 0) pendingError_ = Range_Error;
  }
  if (errorOnLine()) return Try::Failed;
  if (!lx.AcceptCloseParen()) {
    stepBack(saved, savedAlias_);
    pendingError_ = savedError;
    return Try::NoMatch;
  }
  return Try::Match;
}

InstructionEncoder::Try InstructionEncoder::tryMemoryAtParen(Value& out, bool destination) {
  Lexer& lx = asm_.lexer;
  TLexPos& saved = savedPos_;
  saveLookAhead(saved, savedAlias_);
  lx.NextItem();
  if (atNonExpressionToken()) {
    syntaxError();
    return Try::Failed;
  }
  Value v;
  if (!evalValue(v)) return Try::Failed;
  if (errorOnLine()) return Try::Failed;
  if (lx.AcceptCloseParen()) {
    lx.PeekItem();
    const bool follows = destination ? lx.AtComma() : (lx.AtStatementEnd() || lx.AtComma());
    if (follows) {
      if (v.v < -32768 || v.v > 65535) {
        if (pendingError_ == 0) pendingError_ = Range_Error;
        v.v = 0;
      }
      out = std::move(v);
      return Try::Match;
    }
  }
  // Something like (4*5)+1: an ordinary expression after all.
  stepBack(saved, savedAlias_);
  return Try::NoMatch;
}

bool InstructionEncoder::rejectBracketForms() {
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return false;
  if (t == Try::Match) return syntaxError();
  Value nn;
  const Try m = tryMemory(nn, false);
  if (m == Try::Failed) return false;
  if (m == Try::Match) return syntaxError();
  return true;
}

// ---------------------------------------------------------------------------
// Planting

void InstructionEncoder::defineLabelHere(const std::string& name) {
  SymbolTable& symbols = asm_.symbols;
  // Declaring goes through the pending-label slot; keep whatever is there.
  TRec* pending = symbols.PendingLabel;
  symbols.DeclareLabel(name);
  TRec* rec = symbols.PendingLabel;
  symbols.PendingLabel = pending;
  symbols.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
}

// ---------------------------------------------------------------------------
// Arithmetic and logic

bool InstructionEncoder::aluSource(uint8_t registerBase, uint8_t immediateOpcode) {
  Lexer& lx = asm_.lexer;
  const TReg r = peekReg();
  if (isPlain8(r)) {
    lx.NextItem();
    code(static_cast<uint8_t>(registerBase + r));
    return true;
  }
  if (isHalf(r)) {
    lx.NextItem();
    prefix(r);
    code(static_cast<uint8_t>(registerBase + code3(r)));
    return true;
  }
  if (r != rNull) return syntaxError();
  lx.PeekItem();
  if (lx.AtChar("(")) {
    const Try t = aluIndirect(registerBase);
    if (t != Try::NoMatch) return t == Try::Match;
  }
  Value n;
  if (!evalByteValue(n)) return false;
  codeByte(immediateOpcode, n);
  return true;
}

// (HL), (IX+d) and (IY+d) of aluSource, out of its way.
[[gnu::noinline]] InstructionEncoder::Try InstructionEncoder::aluIndirect(uint8_t registerBase) {
  Indirect ind;
  const Try t = tryIndirectAtParen(ind, false);
  if (t != Try::Match) return t;
  if (ind.reg == rHL) {
    code(static_cast<uint8_t>(registerBase + 6));
  } else if (isIndex(ind.reg)) {
    indexedCode(ind.reg, static_cast<uint8_t>(registerBase + 6), ind.disp);
  } else {
    syntaxError();
    return Try::Failed;
  }
  return Try::Match;
}

void InstructionEncoder::Handle_AND_ETC(uint8_t registerBase, uint8_t immediateOpcode) {
  begin();
  Lexer& lx = asm_.lexer;
  if (!strict() && peekReg() == rA) {
    // AND A,B is AND B; AND A alone stays the register A.
    const StreamItem* keptComma = nullptr;
    const Ahead comma = commaAhead(keptComma);
    TLexPos& saved = savedPos_;
    if (comma == Ahead::Yes) {
      lx.TakeKeptChar(*keptComma, ',');
    } else if (comma == Ahead::Unknown) {
      saveLookAhead(saved, savedAlias_);
      lx.NextItem();
      if (!lx.AcceptComma()) stepBack(saved, savedAlias_);
    }
  }
  if (aluSource(registerBase, immediateOpcode)) finishInstruction();
}

void InstructionEncoder::Handle_ADD_ETC(uint8_t registerBase, uint8_t immediateOpcode,
                                        uint16_t hlPairOpcode) {
  begin();
  Lexer& lx = asm_.lexer;
  const bool isAdd = registerBase == 0x80;
  const TReg r = peekReg();
  if (r == rA) {
    const StreamItem* keptComma = nullptr;
    const Ahead comma = commaAhead(keptComma);
    TLexPos& saved = savedPos_;
    if (comma == Ahead::Yes) {
      lx.TakeKeptChar(*keptComma, ',');
      if (aluSource(registerBase, immediateOpcode)) finishInstruction();
      return;
    }
    if (comma == Ahead::Unknown) {
      saveLookAhead(saved, savedAlias_);
      lx.NextItem();
      if (lx.AcceptComma()) {
        if (aluSource(registerBase, immediateOpcode)) finishInstruction();
        return;
      }
      stepBack(saved, savedAlias_);
    }
    if (strict()) {
      syntaxError();
      return;
    }
  } else if (r == rHL) {
    lx.NextItem();
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    const TReg s = peekReg();
    if (s == rBC || s == rDE || s == rHL || s == rSP) {
      lx.NextItem();
      const uint8_t step = static_cast<uint8_t>(pair2(s) * 16);
      if ((hlPairOpcode & 0xFF) == 0xED) {
        code(0xED);
        code(static_cast<uint8_t>((hlPairOpcode >> 8) + step));
      } else {
        code(static_cast<uint8_t>(hlPairOpcode + step));
      }
    } else if (isAdd && nextForms() && s == rA) {
      lx.NextItem();
      code(0xED);
      code(0x31);
    } else if (isAdd && nextForms() && s == rNull) {
      Value nn;
      if (!evalWordValue(nn)) return;
      code(0xED);
      code(0x34);
      operandWord(nn);
    } else {
      syntaxError();
      return;
    }
    finishInstruction();
    return;
  } else if ((r == rDE || r == rBC) && isAdd && nextForms()) {
    lx.NextItem();
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    const bool de = r == rDE;
    if (acceptReg(rA)) {
      code(0xED);
      code(de ? 0x32 : 0x33);
    } else {
      Value nn;
      if (!evalWordValue(nn)) return;
      code(0xED);
      code(de ? 0x35 : 0x36);
      operandWord(nn);
    }
    finishInstruction();
    return;
  } else if (isIndex(r) && isAdd) {
    lx.NextItem();
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    const TReg s = peekReg();
    if (s != rBC && s != rDE && s != rSP && s != r) {
      syntaxError();
      return;
    }
    lx.NextItem();
    prefix(r);
    code(static_cast<uint8_t>(0x09 + pair2(s) * 16));
    finishInstruction();
    return;
  } else if (strict()) {
    syntaxError();
    return;
  }
  // The short forms without "A,".
  if (aluSource(registerBase, immediateOpcode)) finishInstruction();
}

void InstructionEncoder::Handle_DEC(uint8_t base8, uint8_t basePair, uint8_t memoryOpcode) {
  begin();
  Lexer& lx = asm_.lexer;
  const TReg r = peekReg();
  if (isPlain8(r)) {
    lx.NextItem();
    code(static_cast<uint8_t>(base8 + r * 8));
  } else if (isHalf(r)) {
    lx.NextItem();
    prefix(r);
    code(static_cast<uint8_t>(base8 + code3(r) * 8));
  } else if (r == rBC || r == rDE || r == rHL || r == rSP || isIndex(r)) {
    lx.NextItem();
    prefix(r);
    code(static_cast<uint8_t>(basePair + pair2(r) * 16));
  } else if (r != rNull) {
    syntaxError();
    return;
  } else {
    Indirect ind;
    const Try t = tryIndirect(ind, false);
    if (t == Try::Failed) return;
    if (t == Try::NoMatch || !(ind.reg == rHL || isIndex(ind.reg))) {
      syntaxError();
      return;
    }
    indexedCode(ind.reg, memoryOpcode, ind.disp);
  }
  finishInstruction();
}

// ---------------------------------------------------------------------------
// Rotates, shifts and bits

bool InstructionEncoder::rotOperand(uint8_t op, bool allowCopy) {
  Lexer& lx = asm_.lexer;
  const TReg r = peekReg();
  if (isPlain8(r)) {
    lx.NextItem();
    code(0xCB);
    code(static_cast<uint8_t>(op + r));
    return true;
  }
  if (r != rNull) return syntaxError();
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return false;
  if (t == Try::NoMatch) return syntaxError();
  if (ind.reg == rHL) {
    code(0xCB);
    code(static_cast<uint8_t>(op + 6));
    return true;
  }
  if (!isIndex(ind.reg)) return syntaxError();
  uint8_t low = 6;
  lx.PeekItem();
  if (lx.AtComma()) {
    // The undocumented forms that also copy the result into a register.
    if (!allowCopy || strict()) return syntaxError();
    lx.NextItem();
    const TReg copy = peekReg();
    if (!isPlain8(copy)) return syntaxError();
    lx.NextItem();
    low = static_cast<uint8_t>(copy);
  }
  prefix(ind.reg);
  code(0xCB);
  operandByte(ind.disp);
  code(static_cast<uint8_t>(op + low));
  return true;
}

void InstructionEncoder::Handle_ROT(uint8_t cbBase) {
  begin();
  // SLL and its spellings are undocumented.
  if (cbBase == 0x30 && strict()) {
    syntaxError();
    return;
  }
  if (rotOperand(cbBase, true)) finishInstruction();
}

void InstructionEncoder::Handle_BIT(uint8_t cbBase) {
  begin();
  Value bit;
  if (!evalValue(bit) || !noDataLabel(bit)) return;
  if (bit.v < 0 || bit.v > 7) {
    pendingError_ = Range_Error;
    bit.v = 0;
  }
  if (!acceptComma()) {
    syntaxError();
    return;
  }
  const bool isBit = cbBase == 0x40;
  if (rotOperand(static_cast<uint8_t>(cbBase + bit.v * 8), !isBit)) finishInstruction();
}

// ---------------------------------------------------------------------------
// Jumps, calls and returns

// As the dispatcher's ExpectComma, but the missing comma under
// qoStrictSyntax is reported after the instruction is planted, so the
// operand is still read and the instruction keeps its length.
void InstructionEncoder::expectCommaAfterCondition() {
  Lexer& lx = asm_.lexer;
  if (lx.AcceptComma()) return;
  if (strictSyntax() && pendingError_ == 0) pendingError_ = kMissingComma;
}

bool InstructionEncoder::jumpTarget(uint8_t opcode, bool flowEnd, bool callFlow) {
  Value nn;
  if (!evalWordValue(nn)) return false;
  const bool end =
      flowEnd || (callFlow && asm_.emit.IsDataFollowsTarget(static_cast<uint32_t>(nn.v)));
  codeWord(opcode, nn, end);
  return true;
}

void InstructionEncoder::Handle_JP() {
  begin();
  Lexer& lx = asm_.lexer;
  const TCond c = peekCond();
  if (c != cNone) {
    lx.NextItem();
    expectCommaAfterCondition();
    if (jumpTarget(static_cast<uint8_t>(0xC2 + c * 8), false, false)) finishInstruction();
    return;
  }
  Indirect ind;
  const Try t = tryIndirect(ind, nextForms());
  if (t == Try::Failed) return;
  if (t == Try::Match) {
    if (ind.reg == rHL || (isIndex(ind.reg) && ind.disp.v == 0 && ind.disp.label.empty())) {
      prefix(ind.reg);
      codeEnd(0xE9);
    } else if (ind.reg == rC) {
      code(0xED);
      codeEnd(0x98);
    } else {
      syntaxError();
      return;
    }
    finishInstruction();
    return;
  }
  const TReg r = peekReg();
  if (!strict() && (r == rHL || isIndex(r))) {
    lx.NextItem();
    prefix(r);
    codeEnd(0xE9);
    finishInstruction();
    return;
  }
  if (jumpTarget(0xC3, true, false)) finishInstruction();
}

void InstructionEncoder::relativeJump(uint8_t opcode) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.AtChar(",") && !strictSyntax()) {
    lx.NextItem();
    asm_.report.ReportWarning(lx.StatementLine,
                              "I smell Orvanne... we don't need no stinkeen' comma ;)");
  }
  Value target;
  if (!evalValue(target)) return;
  // In the first pass most targets are still unknown; only the length counts.
  int64_t offset = 2;
  if (asm_.pass.PassNumber > 1) {
    offset = static_cast<int64_t>(target.v) -
             (static_cast<int64_t>(asm_.currentSegment().StmtStart) + 2);
    if ((offset < -128 || offset > 127) && pendingError_ == 0) pendingError_ = Range_Error;
  }
  // The offset byte takes the target's place, with its data label.
  target.v = static_cast<int32_t>(offset & 0xFF);
  codeByte(opcode, target, opcode == 0x18);
  finishInstruction();
}

void InstructionEncoder::Handle_JR() {
  begin();
  const TCond c = peekCond();
  uint8_t opcode = 0x18;
  if (c != cNone) {
    if (c > cC) {
      syntaxError();
      return;
    }
    asm_.lexer.NextItem();
    expectCommaAfterCondition();
    opcode = static_cast<uint8_t>(0x20 + c * 8);
  }
  relativeJump(opcode);
}

void InstructionEncoder::Handle_JR_OPCODE(uint8_t opcode) {
  begin();
  relativeJump(opcode);
}

void InstructionEncoder::Handle_CALL() {
  begin();
  const TCond c = peekCond();
  uint8_t opcode = 0xCD;
  if (c != cNone) {
    asm_.lexer.NextItem();
    expectCommaAfterCondition();
    opcode = static_cast<uint8_t>(0xC4 + c * 8);
  }
  if (jumpTarget(opcode, false, true)) finishInstruction();
}

void InstructionEncoder::Handle_RET() {
  begin();
  Lexer& lx = asm_.lexer;
  // Lexer::AtStatementEnd without the call.
  lx.PeekItem();
  if (lx.Item == I_EOL || lx.Item == I_Null || lx.AtChar(":")) {
    codeEnd(0xC9);
    return;
  }
  const TCond c = peekCond();
  if (c == cNone) {
    syntaxError();
    return;
  }
  lx.NextItem();
  code(static_cast<uint8_t>(0xC0 + c * 8));
}

void InstructionEncoder::Handle_RST() {
  begin();
  Value v;
  if (!evalValue(v) || !noDataLabel(v)) return;
  const auto target = static_cast<uint8_t>(v.v & 0x38);
  if (v.v < 0 || v.v > 0x38 || (v.v & 7) != 0) pendingError_ = Address_Error;
  const auto op = static_cast<uint8_t>(0xC7 + target);
  if (asm_.emit.IsDataFollowsTarget(target))
    codeEnd(op);
  else
    code(op);
  finishInstruction();
}

// ---------------------------------------------------------------------------
// Interrupt mode, ports, exchanges and the stack

void InstructionEncoder::Handle_IM() {
  begin();
  Value v;
  if (!evalValue(v) || !noDataLabel(v)) return;
  static constexpr uint8_t kModes[] = {0x46, 0x56, 0x5E};
  if (v.v < 0 || v.v > 2) {
    syntaxError();
    return;
  }
  code(0xED);
  code(kModes[v.v]);
}

InstructionEncoder::Try InstructionEncoder::portC() {
  Indirect ind;
  const Try t = tryIndirect(ind, true);
  if (t != Try::Match) return t;
  if (ind.reg == rC || (ind.reg == rBC && !strict())) return Try::Match;
  syntaxError();
  return Try::Failed;
}

void InstructionEncoder::Handle_IN() {
  begin();
  Lexer& lx = asm_.lexer;
  const TReg r = peekReg();
  if (r == rNull) {
    // IN (C): the undocumented input that only sets the flags.
    if (!strict()) {
      const Try t = portC();
      if (t == Try::Failed) return;
      if (t == Try::Match) {
        code(0xED);
        code(0x70);
        finishInstruction();
        return;
      }
    }
    syntaxError();
    return;
  }
  if (!isPlain8(r) && r != rF) {
    syntaxError();
    return;
  }
  lx.NextItem();
  if (!lx.AcceptComma()) {
    syntaxError();
    return;
  }
  const Try t = portC();
  if (t == Try::Failed) return;
  if (t == Try::Match) {
    code(0xED);
    code(r == rF ? 0x70 : static_cast<uint8_t>(0x40 + r * 8));
    finishInstruction();
    return;
  }
  if (r != rA || !lx.AcceptOpenParen()) {
    syntaxError();
    return;
  }
  Value port;
  if (!evalInRange(port, 0, 255)) return;
  if (!lx.AcceptCloseParen()) {
    syntaxError();
    return;
  }
  codeByte(0xDB, port);
  finishInstruction();
}

void InstructionEncoder::Handle_OUT() {
  begin();
  Lexer& lx = asm_.lexer;
  const Try t = portC();
  if (t == Try::Failed) return;
  if (t == Try::Match) {
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    const TReg s = peekReg();
    if (isPlain8(s)) {
      lx.NextItem();
      code(0xED);
      code(static_cast<uint8_t>(0x41 + s * 8));
    } else if (s == rF) {
      lx.NextItem();
      code(0xED);
      code(0x71);
    } else if (s == rNull && !strict()) {
      // ED 71 drives the value of the selected CPU type onto the port, so
      // only that value can be written.
      Value v;
      if (!evalValue(v) || !noDataLabel(v)) return;
      if (v.v != asm_.placement.ED71Value) {
        syntaxError();
        return;
      }
      code(0xED);
      code(0x71);
    } else {
      syntaxError();
      return;
    }
    finishInstruction();
    return;
  }
  if (!lx.AcceptOpenParen()) {
    syntaxError();
    return;
  }
  Value port;
  if (!evalInRange(port, 0, 255)) return;
  if (!lx.AcceptCloseParen() || !lx.AcceptComma() || !acceptReg(rA)) {
    syntaxError();
    return;
  }
  codeByte(0xD3, port);
  finishInstruction();
}

void InstructionEncoder::Handle_EX() {
  begin();
  Lexer& lx = asm_.lexer;
  const TReg r = peekReg();
  if (r == rAF) {
    lx.NextItem();
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    lx.PeekItem();
    if (!lx.AtToken(tAFPRIME)) {
      syntaxError();
      return;
    }
    lx.NextItem();
    code(0x08);
    return;
  }
  if (r == rDE) {
    lx.NextItem();
    if (!lx.AcceptComma() || !acceptReg(rHL)) {
      syntaxError();
      return;
    }
    code(0xEB);
    return;
  }
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return;
  if (t == Try::NoMatch || ind.reg != rSP || !lx.AcceptComma()) {
    syntaxError();
    return;
  }
  const TReg s = peekReg();
  if (s != rHL && !isIndex(s)) {
    syntaxError();
    return;
  }
  lx.NextItem();
  prefix(s);
  code(0xE3);
}

void InstructionEncoder::Handle_PUSH_POP(uint8_t base) {
  begin();
  Lexer& lx = asm_.lexer;
  const bool isPush = base == 0xC5;
  for (;;) {
    const TReg r = peekReg();
    if (r == rAF || r == rBC || r == rDE || r == rHL || isIndex(r)) {
      lx.NextItem();
      prefix(r);
      code(static_cast<uint8_t>(base + pair2(r) * 16));
    } else if (r == rNull && isPush && nextForms()) {
      Value nn;
      if (!evalWordValue(nn)) return;
      code(0xED);
      code(0x8A);
      uint8_t writable = 0;
      if (!nn.label.empty()) {
        asm_.report.ReportWarning(
            lx.StatementLine,
            "Note that the Next ridiculously uses big endian data for this instruction!");
        defineLabelHere(nn.label);
        writable = 1;
      }
      const auto v = static_cast<uint32_t>(nn.v);
      asm_.emit.EmitByte(static_cast<uint8_t>(v >> 8), true, true, writable);
      asm_.emit.EmitByte(static_cast<uint8_t>(v), true, true, writable);
    } else {
      syntaxError();
      return;
    }
    finishInstruction();
    if (!acceptComma()) return;
    // Several registers in one statement are our own extension.
    if (strict()) {
      syntaxError();
      return;
    }
  }
}

}  // namespace tarn
