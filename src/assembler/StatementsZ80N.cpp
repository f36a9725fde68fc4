// The Z80N instructions that the statement dispatch plants itself: the
// extension of the ZX Spectrum Next's CPU, accepted only while Next support
// is on and strict mode is off.
#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/Statements.h"

namespace tarn {

bool StatementDispatcher::nextAllowed() const {
  return *asm_.options.qoSupportNext != 0 && *asm_.options.qoStrict == 0;
}

void StatementDispatcher::emitNextPair(uint8_t prefix, uint8_t op) {
  if (!nextAllowed()) {
    syntaxError();
    return;
  }
  asm_.emit.EmitCodeByte(prefix);
  asm_.emit.EmitCodeByte(op);
}

void StatementDispatcher::EmitNextOpcode(uint8_t op) {
  emitNextPair(0xED, op);
}

// An 8-bit operand that may carry a data label. Out of range is error 206
// and the value 0, so the instruction keeps its length.
bool StatementDispatcher::operandByte(int32_t& value, std::string& label) {
  TExpRes r;
  asm_.eval.EvalWithDataLabel(r);
  label = asm_.eval.DataLabelName;
  value = 0;
  if (r.Sort != erInteger) {
    if (r.Sort != erError) syntaxError();
    return false;
  }
  if (r.Int < -128 || r.Int > 255) {
    asm_.report.ReportError(Range_Error);
    return true;
  }
  value = r.Int & 0xFF;
  return true;
}

void StatementDispatcher::statementMUL() {
  Lexer& lx = asm_.lexer;
  if (!nextAllowed()) {
    syntaxError();
    return;
  }
  lx.PeekItem();
  if (!lx.AtStatementEnd()) {
    // D,E or E,D: the same instruction either way round.
    TToken first = tNil;
    if (lx.AtToken(tD) || lx.AtToken(tE)) first = lx.ITokVal;
    if (first == tNil) {
      syntaxError();
      return;
    }
    lx.NextItem();
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    lx.PeekItem();
    if (!lx.AtToken(first == tD ? tE : tD)) {
      syntaxError();
      return;
    }
    lx.NextItem();
  }
  EmitNextOpcode(0x30);
}

void StatementDispatcher::statementMIRROR() {
  if (!nextAllowed()) {
    syntaxError();
    return;
  }
  if (!AcceptRegA()) {
    syntaxError();
    return;
  }
  EmitNextOpcode(0x24);
}

void StatementDispatcher::statementTEST() {
  if (!nextAllowed()) {
    syntaxError();
    return;
  }
  int32_t n = 0;
  std::string label;
  if (!operandByte(n, label)) return;
  EmitNextOpcode(0x27);
  defineDataLabel(label);
  asm_.emit.EmitByte(static_cast<uint8_t>(n), true, true, label.empty() ? 0 : 1);
}

namespace {
bool isRegisterToken(TToken t) {
  switch (t) {
    case tA:
    case tB:
    case tC:
    case tD:
    case tE:
    case tH:
    case tL:
    case tF:
    case tI:
    case tR:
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
      return true;
    default:
      return false;
  }
}
}  // namespace

void StatementDispatcher::statementNEXTREG() {
  Lexer& lx = asm_.lexer;
  Emitter& em = asm_.emit;
  if (!nextAllowed()) {
    syntaxError();
    return;
  }
  int32_t reg = 0;
  std::string regLabel;
  if (!operandByte(reg, regLabel)) return;
  if (!lx.AcceptComma()) {
    syntaxError();
    return;
  }
  lx.PeekItem();
  if (lx.Item == I_TokenN && isRegisterToken(lx.ITokVal)) {
    if (!lx.AtToken(tA)) {
      syntaxError();
      return;
    }
    lx.NextItem();
    EmitNextOpcode(0x92);
    defineDataLabel(regLabel);
    em.EmitByte(static_cast<uint8_t>(reg), true, true, regLabel.empty() ? 0 : 1);
    return;
  }
  int32_t value = 0;
  std::string valueLabel;
  if (!operandByte(value, valueLabel)) return;
  EmitNextOpcode(0x91);
  defineDataLabel(regLabel);
  em.EmitByte(static_cast<uint8_t>(reg), true, true, regLabel.empty() ? 0 : 1);
  defineDataLabel(valueLabel);
  em.EmitByte(static_cast<uint8_t>(value), true, true, valueLabel.empty() ? 0 : 1);
}

void StatementDispatcher::statementBarrelShift(uint8_t op) {
  Lexer& lx = asm_.lexer;
  if (!nextAllowed()) {
    syntaxError();
    return;
  }
  lx.PeekItem();
  if (!lx.AtStatementEnd()) {
    if (!lx.AtToken(tDE)) {
      syntaxError();
      return;
    }
    lx.NextItem();
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
    lx.PeekItem();
    if (!lx.AtToken(tB)) {
      syntaxError();
      return;
    }
    lx.NextItem();
  }
  EmitNextOpcode(op);
}

// The emulator's own traps: code only while the source asks for debugging.
void StatementDispatcher::statementDebugTrap(uint8_t op) {
  if (*asm_.options.qoDebug == 0) return;
  emitNextPair(0xDD, op);
}

}  // namespace tarn
