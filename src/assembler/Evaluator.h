#pragma once
// The expression evaluator: operator levels in two priority layouts, the
// type rules, indexing, the data-label prefix, and the primaries with the
// built-in functions. It reads items from the lexer and leaves the first item
// after the expression current and unconsumed.
#include <array>
#include <cstdint>
#include <string>

#include "assembler/ExpRes.h"
#include "assembler/MT19937.h"

namespace tarn {

class Assembly;

class Evaluator {
 public:
  explicit Evaluator(Assembly& assembly);

  void EvalExpression(TExpRes& R);
  int32_t EvalInteger();
  std::string EvalString();
  long double EvalFloat();
  int32_t EvalByte();
  int32_t EvalSignedByte();
  int32_t EvalUnsignedByte();
  int32_t EvalWord();
  int32_t EvalBitNumber();
  int32_t EvalSignedByteFlag(bool& bad);
  int32_t EvalSignedBytePlusOneFlag(bool& bad);
  int32_t EvalWordFlag(bool& bad);
  bool EvalBoolean();
  void EvalWithDataLabel(TExpRes& R);
  void EvalPrimary(TExpRes& R);

  // Set when the last EvalWithDataLabel carried a data-label prefix.
  std::string DataLabelName;

  // The ZPUSH value stack.
  static constexpr int kValueStackSize = 256;
  bool PushValue(const TExpRes& V);
  bool PopValue(TExpRes& V);
  void ClearValueStack() { valueCount_ = 0; }

  // The assembler's random numbers (TARNRAND).
  MT19937 Random;

 private:
  Assembly& asm_;
  std::array<TExpRes, kValueStackSize> valueStack_;
  int valueCount_ = 0;
};

}  // namespace tarn
