#pragma once
// The Z80 and Z80N instruction encoders. The statement dispatch hands each
// mnemonic to its encoder with the opcode bases of its family; the encoder
// reads the operands and plants the bytes through the Emitter.
#include <cstdint>

namespace tarn {

class Assembly;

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
  Assembly& asm_;
};

}  // namespace tarn
