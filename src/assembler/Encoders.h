#pragma once
// The Z80 and Z80N instruction encoders. The statement dispatch hands each
// mnemonic to its encoder with the opcode bases of its family; the encoder
// reads the operands and plants the bytes through the Emitter.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/LexerTypes.h"

namespace tarn {

class Assembly;
struct StreamItem;

class InstructionEncoder {
 public:
  explicit InstructionEncoder(Assembly& assembly) : asm_(assembly) {}

  void Handle_LD();
  void Encode_LM();
  void Handle_ADD_ETC(uint8_t registerBase, uint8_t immediateOpcode, uint16_t hlPairOpcode);
  void Handle_AND_ETC(uint8_t registerBase, uint8_t immediateOpcode);
  void Handle_DEC(uint8_t base8, uint8_t basePair, uint8_t memoryOpcode);
  void Handle_ROT(uint8_t cbBase);
  void Handle_BIT(uint8_t cbBase);
  void Handle_JP();
  void Handle_JR();
  void Handle_JR_OPCODE(uint8_t opcode);
  void Handle_CALL();
  void Handle_RET();
  void Handle_RST();
  void Handle_IM();
  void Handle_IN();
  void Handle_OUT();
  void Handle_EX();
  void Handle_PUSH_POP(uint8_t base);
  // The Z80N operand forms that have an encoder of their own (PUSH nn, ...)
  // are reached through the handlers above.

 private:
  // Operand registers; the values of B..A are their 3-bit codes.
  enum TReg : uint8_t {
    rB = 0,
    rC = 1,
    rD = 2,
    rE = 3,
    rH = 4,
    rL = 5,
    rA = 7,
    rF = 8,
    rAF,
    rBC,
    rDE,
    rHL,
    rSP,
    rIX,
    rIY,
    rIXH,
    rIXL,
    rIYH,
    rIYL,
    rI,
    rR,
    rNull,
  };
  enum TCond : uint8_t { cNZ, cZ, cNC, cC, cPO, cPE, cP, cM, cNone };

  // The outcome of trying one operand form: Failed means an error has been
  // reported on the line (its items are gone), so no other form may be tried.
  enum class Try : uint8_t { NoMatch, Match, Failed };
  // A form taken: Match when it was planted, Failed after its error.
  static Try outcome(bool planted) { return planted ? Try::Match : Try::Failed; }

  // An operand value with the data label its expression declared.
  struct Value {
    int32_t v = 0;
    std::string label;
  };
  // An indirect operand: (BC), (DE), (HL), (SP), (C), (IX+d), (IY+d).
  struct Indirect {
    TReg reg = rNull;
    Value disp;  // IX and IY only
  };

  // Recognisers: they look at the current item and consume nothing.
  TReg peekReg(bool allowIR = false);
  TReg regOfToken(TToken t, bool allowIR) const;
  TCond peekCond();
  bool atNonExpressionToken();
  static bool isNonExpressionToken(TToken t);
  // Consume on a match.
  bool acceptReg(TReg r);
  bool acceptComma();
  Try tryIndirect(Indirect& out, bool allowC);
  // "(" word ")" followed by the statement end or a comma (source), or by
  // a comma (destination).
  Try tryMemory(Value& out, bool destination);
  // Their work once the current item is "(".
  Try tryIndirectAtParen(Indirect& out, bool allowC);
  Try tryMemoryAtParen(Value& out, bool destination);
  // A kept "(" IX sign number ")": the sign and the number's and the
  // close's items; none for "(" IX ")".
  struct KeptIndexForm {
    bool minus = false;
    const StreamItem* number = nullptr;
    const StreamItem* close = nullptr;
  };
  bool indexFormKept(const StreamItem& Reg, KeptIndexForm& form) const;
  void keptDisplacement(const KeptIndexForm& form, Value& out);
  Try indexAtParenKept(const StreamItem& reg, TReg r, Indirect& out);

  // Look-ahead by the kept items (see Encoders.cpp): what the item after
  // the current one is, when the lexer can tell without moving.
  enum class Ahead : uint8_t {
    Unknown,  // only reading it tells: look ahead by a saved position
    Yes,      // it is the item asked for
    No,       // it is not, and stepping back over it would leave nothing read
  };
  // Comma, when the answer is Yes, is the kept comma, which Lexer::NextKept
  // then makes current without reading it again.
  Ahead commaAhead(const StreamItem*& comma) const;
  // The token a kept item reads as: ITokVal once it is handed over.
  TToken keptToken(const StreamItem& kept) const;

  // Expressions. evalValue reports 201 and gives false when no expression
  // starts here; an out-of-range value is remembered (range error after the
  // instruction is planted) and becomes 0.
  bool evalValue(Value& out);
  // The tests of evalValue for an item that is no number or name: false
  // after its 201.
  bool operandMayStart();
  void takeDataLabel(Value& out) const;
  bool evalInRange(Value& out, int32_t lo, int32_t hi);
  // The bodies of evalValue and evalInRange (EncodersInline.h), for the one
  // caller that takes them into its own: LD r,n, the commonest operand.
  bool readValue(Value& out);
  bool readValueInRange(Value& out, int32_t lo, int32_t hi);
  bool evalByteValue(Value& out) { return evalInRange(out, -128, 255); }
  bool evalWordValue(Value& out) { return evalInRange(out, -32768, 65535); }
  bool evalDisplacement(Value& out);

  // Planting.
  void code(uint8_t b) const;
  void codeEnd(uint8_t b) const;
  void prefix(TReg r) const;  // DD or FD for IX/IY and their halves
  void operandByte(const Value& value, bool flowEnd = false);
  void operandWord(const Value& value, bool flowEnd = false);
  // An opcode and its operand as code() then operandByte() / operandWord()
  // plant them, in one run when the operand carries no data label (which is
  // defined between the two).
  void codeByte(uint8_t op, const Value& value, bool flowEnd = false);
  void codeWord(uint8_t op, const Value& value, bool flowEnd = false);
  // prefix(r), code(op), and for IX/IY the displacement as operandByte().
  void indexedCode(TReg r, uint8_t op, const Value& disp);
  void defineLabelHere(const std::string& name);
  // Reports the error remembered for the instruction just planted.
  void finishInstruction();
  void reportPendingError();
  bool syntaxError() const;                    // reports 201; always false
  bool noDataLabel(const Value& value) const;  // reports 229 when it has one
  bool errorOnLine() const;

  bool strict() const;
  bool strictSyntax() const;
  bool nextForms() const;  // Z80N forms allowed

  static bool isIndex(TReg r) { return r == rIX || r == rIY; }
  static bool isHalf(TReg r) { return r >= rIXH && r <= rIYL; }
  static bool isPlain8(TReg r) { return r <= rA && r != 6; }
  static uint8_t prefixOf(TReg r);
  // Register fields; a register without one is an internal error (217).
  uint8_t code3(TReg r);
  uint8_t pair2(TReg r);
  void begin();

  // LD and its parts.
  bool loadOne();
  bool loadToBracketed();
  // The bracketed source forms of the loads below, out of the way of the
  // register and immediate ones; NoMatch when the operand is an expression.
  Try loadBracketToA();
  Try loadBracketTo8(TReg dst);
  Try loadBracketTo16(TReg dst);
  bool loadToA();
  bool loadTo8(TReg dst);
  bool loadToHalf(TReg dst);
  bool loadTo16(TReg dst);
  bool loadToIR(TReg dst);
  bool loadToIndirect(const Indirect& dst);
  bool loadToMemory(const Value& nn);
  bool loadImmediate8(TReg dst);
  void plantLoad8(TReg dst, TReg src);
  bool pseudoIndexLoad(TReg pairReg, const Indirect& ind, bool toMemory);
  // Where only a register or an immediate value may follow: a bracketed
  // register or address form is consumed and reported as error 201.
  bool rejectBracketForms();

  // The ALU source operand of ADD A,.. / AND ..
  bool aluSource(uint8_t registerBase, uint8_t immediateOpcode);
  Try aluIndirect(uint8_t registerBase);
  // The operand of the rotates, shifts and BIT/RES/SET after any bit number.
  bool rotOperand(uint8_t op, bool allowCopy);
  void expectCommaAfterCondition();
  bool jumpTarget(uint8_t opcode, bool flowEnd, bool callFlow);
  void relativeJump(uint8_t opcode);
  Try portC();  // (C), and (BC) outside qoStrict

  Assembly& asm_;

  // One saved lexer position for the forms that look ahead and may step
  // back; no two of them are open at once. Kept here so that its strings
  // keep their storage from statement to statement.
  TLexPos savedPos_;
  // The look past "(" of evalValue, which runs while savedPos_ is held.
  TLexPos peekPos_;
  // What reading ahead may change besides the saved position: an alias
  // text read to its end is returned from (one alias level less, the
  // statement's line the invoking one's), an alias name read enters one.
  // Stepping back puts the levels back as they were, so that the text is
  // read again as it was read the first time (and not the lines after the
  // alias's definition).
  struct AliasMark {
    int32_t depth = 0;
    int32_t statementLine = 0;
    std::vector<TAliasStackEntry> levels;  // copied only inside an alias text
  };
  AliasMark savedAlias_;
  AliasMark peekAlias_;
  void saveLookAhead(TLexPos& P, AliasMark& M);
  void stepBack(const TLexPos& P, const AliasMark& M);
  int pendingError_ = 0;       // the error to report after planting
  bool lineHadError_ = false;  // an error was counted on the line before this statement
  // Multiple loads: the last immediate byte load into a register half
  // (mergeReg_), and the one before the current pair (candReg_).
  TReg mergeReg_ = rNull;
  TReg candReg_ = rNull;
  int32_t mergeValue_ = 0;
  int32_t candValue_ = 0;
  uint32_t mergeEndPC_ = 0;
  uint32_t candEndPC_ = 0;
  int32_t mergeSegment_ = 0;
  int32_t candSegment_ = 0;
};

}  // namespace tarn
