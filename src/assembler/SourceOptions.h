#pragma once
// The sixteen source options. Each is an integer variable of the symbol table
// (so a source assignment changes what every reader sees); the readers hold a
// reference to that integer and test it at the moment of use. Until the pass
// start defines the variables, each reference points at a fallback holding
// the option's initial value.
#include <cstdint>

namespace tarn {

// What the check box of high-priority logical operators gives
// qoLogicOperatorsHighPri: a value no source would write, so the driver can
// tell that the option still comes from the window.
inline constexpr int32_t kLogicOperatorsHighPriFromWindow = 178956975;

struct SourceOptions {
  int32_t* qoStrict = nullptr;
  int32_t* qoStrictSyntax = nullptr;
  int32_t* qoCheckORG = nullptr;
  int32_t* qoAllowFloatingLabels = nullptr;
  int32_t* qoWarnLeadingZero = nullptr;
  int32_t* qoWarnFlow = nullptr;
  int32_t* qoStringIndexFromZero = nullptr;
  int32_t* qoLogicOperatorsHighPri = nullptr;
  int32_t* qoSupportStringEscapes = nullptr;
  int32_t* qoSupportNext = nullptr;
  int32_t* qoTorvexNotEmulate = nullptr;
  int32_t* qoSimpleDisplacementCalc = nullptr;
  int32_t* qoConstData = nullptr;
  int32_t* qoDebug = nullptr;
  int32_t* qoSpectrumFloats = nullptr;
  int32_t* qoSpinnish = nullptr;

  SourceOptions() { useFallbacks(); }
  SourceOptions(const SourceOptions&) = delete;
  SourceOptions& operator=(const SourceOptions&) = delete;

  // Points every reference back at the fallbacks, reset to their initial values.
  void useFallbacks() {
    fallback_ = Values{};
    qoStrict = &fallback_.qoStrict;
    qoStrictSyntax = &fallback_.qoStrictSyntax;
    qoCheckORG = &fallback_.qoCheckORG;
    qoAllowFloatingLabels = &fallback_.qoAllowFloatingLabels;
    qoWarnLeadingZero = &fallback_.qoWarnLeadingZero;
    qoWarnFlow = &fallback_.qoWarnFlow;
    qoStringIndexFromZero = &fallback_.qoStringIndexFromZero;
    qoLogicOperatorsHighPri = &fallback_.qoLogicOperatorsHighPri;
    qoSupportStringEscapes = &fallback_.qoSupportStringEscapes;
    qoSupportNext = &fallback_.qoSupportNext;
    qoTorvexNotEmulate = &fallback_.qoTorvexNotEmulate;
    qoSimpleDisplacementCalc = &fallback_.qoSimpleDisplacementCalc;
    qoConstData = &fallback_.qoConstData;
    qoDebug = &fallback_.qoDebug;
    qoSpectrumFloats = &fallback_.qoSpectrumFloats;
    qoSpinnish = &fallback_.qoSpinnish;
  }

 private:
  // The values each option is created with.
  struct Values {
    int32_t qoStrict = 0;
    int32_t qoStrictSyntax = 0;
    int32_t qoCheckORG = 0;
    int32_t qoAllowFloatingLabels = 0;
    int32_t qoWarnLeadingZero = 1;
    int32_t qoWarnFlow = 1;
    int32_t qoStringIndexFromZero = 0;
    int32_t qoLogicOperatorsHighPri = 1;
    int32_t qoSupportStringEscapes = 1;
    int32_t qoSupportNext = 0;
    int32_t qoTorvexNotEmulate = 0;
    int32_t qoSimpleDisplacementCalc = 0;
    int32_t qoConstData = 1;
    int32_t qoDebug = 0;
    int32_t qoSpectrumFloats = 1;
    int32_t qoSpinnish = 0;
  };
  Values fallback_;
};

}  // namespace tarn
