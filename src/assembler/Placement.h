#pragma once
// Placement: the address counter and its segments, includes, memory access
// marks, the emulated machine, the Next slot mapping while assembling and
// the radix of constants with a leading zero.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class Assembly;

struct TMAlignLevel {
  uint32_t StartPC = 0;
  bool bAligned = false;
  uint32_t N = 0;
  int32_t StatementNumber = 0;
};
inline constexpr int kMAlignStackSize = 255;
inline constexpr int kMAlignStatementMax = 65535;

class Placement {
 public:
  explicit Placement(Assembly& assembly) : asm_(assembly) {}

  void Directive_ORG();
  void Directive_DISP();
  void Directive_DISPTO();
  void Directive_SEGMENT();
  void Directive_ALIGN();
  void Directive_MALIGN();
  void Directive_MALIGNED();
  void Directive_INCLUDE();
  // MEM_CODE .. MEM_SMC, TARNMARKUSED, TARNMARKUNUSED: the keyword's token
  // selects the marks.
  void Directive_MemMark(int token);
  void Directive_EMULATE_SPECTRUM();
  void Directive_ZXNEXTMAP();
  void Directive_SETRADIX();

  // Assembly start: segment count, MALIGN decisions, ED 71 value, RawStart.
  void StartAssembly();
  // Pass start: segment 0 over the whole image, include stack, MALIGN stack
  // and count, Next mapping off.
  void StartPass();
  // The Next slot mapping off, each slot at its default cell; also called by
  // the driver after every assembly.
  void ClearNextMap();

  // Named segments so far in this assembly (indexes 1..255).
  int32_t SegmentCount = 0;
  std::array<TMAlignLevel, kMAlignStackSize + 1> MAlignStack{};
  int32_t MAlignCount = 0;
  std::vector<uint8_t> MAlignDecision;  // by MALIGN statement number, across passes
  bool bMAlignChanged = false;
  bool RawStart = false;
  bool bNoROM = false;
  // The value the undocumented ED 71 outputs: 0 NMOS, 255 CMOS.
  uint8_t ED71Value = 0;

 private:
  void checkInsideSegment();
  void warnFlowAndClear();
  void defineSegment(int32_t index);
  bool separatorComma();
  bool applyMachineKeyword(const std::string& keyword);

  Assembly& asm_;
  // Source views that an INCLUDE of this assembly has filled.
  std::array<bool, 256> viewTaken_{};
};

}  // namespace tarn
