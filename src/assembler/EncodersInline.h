#pragma once
// The encoders' recognisers of register and condition words and their
// planting of opcode bytes, defined inline for both encoder files: every
// operand is looked at through them, often several times, and the item they
// look at has nearly always been read already, so the whole test is a few
// instructions once the call is gone; a planted opcode or operand byte goes
// straight to the Emitter.
#include "assembler/Assembly.h"
#include "assembler/Encoders.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

// Expressions. Both encoder files call evalValue and evalInRange, whose
// bodies these are; LD r,n takes them into its own body, sparing the calls
// between the files, and every other caller calls them.
[[gnu::always_inline]] inline bool InstructionEncoder::readValue(Value& out) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item != I_Integer && lx.Item != I_Ident && !operandMayStart()) return false;
  out.v = asm_.eval.EvalInteger();
  // Nearly every value has no data label: skip the copy of one empty text
  // onto another (out of line, so that its registers are not saved for
  // every operand).
  if (!asm_.eval.DataLabelName.empty() || !out.label.empty()) takeDataLabel(out);
  return true;
}

[[gnu::always_inline]] inline bool InstructionEncoder::readValueInRange(Value& out, int32_t lo,
                                                                        int32_t hi) {
  if (!readValue(out)) return false;
  if (out.v < lo || out.v > hi) {
    if (pendingError_ == 0) pendingError_ = Range_Error;
    out.v = 0;
  }
  return true;
}

// Every statement starts and nearly every one ends with these.
inline void InstructionEncoder::begin() {
  pendingError_ = 0;
  lineHadError_ = asm_.pass.LastErrorLine == asm_.lexer.StatementLine &&
                  asm_.pass.LastErrorSource == asm_.lexer.cSourceListPos;
}

inline void InstructionEncoder::finishInstruction() {
  if (pendingError_ != 0) reportPendingError();
}

inline InstructionEncoder::TReg InstructionEncoder::regOfToken(TToken t, bool allowIR) const {
  switch (t) {
    case tA:
      return rA;
    case tB:
      return rB;
    case tC:
      return rC;
    case tD:
      return rD;
    case tE:
      return rE;
    case tH:
      return rH;
    case tL:
      return rL;
    case tF:
      return rF;
    case tAF:
      return rAF;
    case tBC:
      return rBC;
    case tDE:
      return rDE;
    case tHL:
      return rHL;
    case tSP:
      return rSP;
    case tIX:
      return rIX;
    case tIY:
      return rIY;
    case tIXH:
      return strict() ? rNull : rIXH;
    case tIXL:
      return strict() ? rNull : rIXL;
    case tIYH:
      return strict() ? rNull : rIYH;
    case tIYL:
      return strict() ? rNull : rIYL;
    case tI:
      return allowIR ? rI : rNull;
    case tR:
      return allowIR ? rR : rNull;
    default:
      return rNull;
  }
}

inline InstructionEncoder::TReg InstructionEncoder::peekReg(bool allowIR) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item != I_TokenN) return rNull;
  return regOfToken(lx.ITokVal, allowIR);
}

// The first test of every bracketed form, on the caller's way: most operands
// are no bracket at all.
inline InstructionEncoder::Try InstructionEncoder::tryIndirect(Indirect& out, bool allowC) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!lx.AtChar("(")) return Try::NoMatch;
  return tryIndirectAtParen(out, allowC);
}

inline InstructionEncoder::Try InstructionEncoder::tryMemory(Value& out, bool destination) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (!lx.AtChar("(")) return Try::NoMatch;
  return tryMemoryAtParen(out, destination);
}

// Lexer::AcceptComma, whose test of a current item (mostly the one the
// evaluator stopped at) is made here without the call.
inline bool InstructionEncoder::acceptComma() {
  Lexer& lx = asm_.lexer;
  if (!lx.SValid) return lx.AcceptComma();
  lx.PeekItem();
  if (!lx.AtChar(",")) return false;
  lx.NextItem();
  return true;
}

inline InstructionEncoder::TCond InstructionEncoder::peekCond() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item != I_TokenN) return cNone;
  switch (lx.ITokVal) {
    case tNZ:
      return cNZ;
    case tZ:
      return cZ;
    case tNC:
      return cNC;
    case tC:
      return cC;
    case tPO:
      return cPO;
    case tPE:
      return cPE;
    case tP:
      return cP;
    case tM:
      return cM;
    case tNV:
      return strict() ? cNone : cPO;
    case tV:
      return strict() ? cNone : cPE;
    default:
      return cNone;
  }
}

inline uint8_t InstructionEncoder::prefixOf(TReg r) {
  switch (r) {
    case rIX:
    case rIXH:
    case rIXL:
      return 0xDD;
    case rIY:
    case rIYH:
    case rIYL:
      return 0xFD;
    default:
      return 0;
  }
}

inline void InstructionEncoder::code(uint8_t b) const {
  asm_.emit.EmitCodeByte(b);
}

inline void InstructionEncoder::codeEnd(uint8_t b) const {
  asm_.emit.EmitCodeByteFlowEnd(b);
}

inline void InstructionEncoder::prefix(TReg r) const {
  const uint8_t p = prefixOf(r);
  if (p != 0) code(p);
}

// A byte that self-modifying code may rewrite (it carries a data label) is
// planted writable, so the emulator does not trap the write.
inline void InstructionEncoder::operandByte(const Value& value, bool flowEnd) {
  uint8_t writable = 0;
  if (!value.label.empty()) {
    defineLabelHere(value.label);
    writable = 1;
  }
  asm_.emit.EmitByte(static_cast<uint8_t>(value.v), true, !flowEnd, writable);
}

inline void InstructionEncoder::operandWord(const Value& value, bool flowEnd) {
  uint8_t writable = 0;
  if (!value.label.empty()) {
    defineLabelHere(value.label);
    writable = 1;
  }
  asm_.emit.EmitBytes(static_cast<uint16_t>(value.v), 2, true, !flowEnd, writable);
}

inline void InstructionEncoder::codeByte(uint8_t op, const Value& value, bool flowEnd) {
  if (!value.label.empty()) {
    code(op);
    operandByte(value, flowEnd);
    return;
  }
  const uint32_t v = static_cast<uint8_t>(value.v);
  asm_.emit.EmitBytes(op | v << 8, 2, true, !flowEnd, 0);
}

inline void InstructionEncoder::codeWord(uint8_t op, const Value& value, bool flowEnd) {
  if (!value.label.empty()) {
    code(op);
    operandWord(value, flowEnd);
    return;
  }
  const uint32_t v = static_cast<uint16_t>(value.v);
  asm_.emit.EmitBytes(op | v << 8, 3, true, !flowEnd, 0);
}

inline void InstructionEncoder::indexedCode(TReg r, uint8_t op, const Value& disp) {
  const uint32_t p = prefixOf(r);
  if (p == 0) {
    code(op);
  } else if (!isIndex(r) || !disp.label.empty()) {
    code(static_cast<uint8_t>(p));
    if (isIndex(r))
      codeByte(op, disp);
    else
      code(op);
  } else {
    const uint32_t d = static_cast<uint8_t>(disp.v);
    asm_.emit.EmitBytes(p | static_cast<uint32_t>(op) << 8 | d << 16, 3, true, true, 0);
  }
}

}  // namespace tarn
