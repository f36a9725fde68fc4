#pragma once
// Byte planting and the data directives. Every byte the assembler produces
// goes through EmitByte: it advances the current segment's counter in every
// pass and writes the memory image only in the output pass.
#include <array>
#include <cstdint>

namespace tarn {

class Assembly;

class Emitter {
 public:
  explicit Emitter(Assembly& assembly) : asm_(assembly) {}

  // writable: 0 for a byte that the emulator may not write, non-zero for one
  // written by self-modifying code (data labels on operands).
  void EmitByte(uint8_t value, bool executable, bool flowContinues, uint8_t writable);
  void EmitCodeByte(uint8_t value) { EmitByte(value, true, true, 0); }
  void EmitCodeByteFlowEnd(uint8_t value) { EmitByte(value, true, false, 0); }
  void EmitPlainByte(uint8_t value) { EmitByte(value, false, false, 0); }
  // Low byte, then high byte (0xnnED plants ED nn).
  void EmitPrefixedOpcode(uint16_t word, uint8_t writable);
  void EmitPrefixedOpcodeFlowEnd(uint16_t word, uint8_t writable);

  // Directive handlers; the keyword has been consumed.
  void Handle_DBWL(int kind, bool topBit = false);
  void Directive_DBL();
  void Directive_DBLW();
  void Directive_DBLL();
  void Directive_DH();
  void Directive_DBX(int kind, bool topBit);
  void Directive_DBXO();
  void Handle_DS(bool bVoid);
  void Directive_DefineGraphic();
  void Directive_DataFollows();

  bool IsDataFollowsTarget(uint32_t address) const;

  // Assembly start: the XOR state and both address lists start empty.
  void StartAssembly();
  // Pass start: the list collected in the previous pass comes into force.
  void StartPass();

 private:
  Assembly& asm_;

  uint8_t dbxValue_ = 0;
  uint8_t dbxIncrement_ = 0;
  static constexpr int kDataFollowsMax = 255;
  std::array<uint32_t, kDataFollowsMax> collecting_{};
  int collectingCount_ = 0;
  std::array<uint32_t, kDataFollowsMax> inForce_{};
  int inForceCount_ = 0;
};

}  // namespace tarn
