#pragma once
// The assembler driver: passes over the whole source until the symbol
// values settle, then the final (output) pass and the steps after it.
#include <array>
#include <cstdint>
#include <string>

namespace tarn {

class Assembly;

struct TRegisterPreset {
  bool set = false;
  uint32_t value = 0;
};
inline constexpr int kRegisterPresetCount = 37;

class AssemblerDriver {
 public:
  explicit AssemblerDriver(Assembly& assembly) : asm_(assembly) {}

  bool AssembleSource(int32_t SourceIndex);
  void Pass(int32_t SourceIndex);
  void ListUndefinedLabels();
  bool SymbolIsTrue(const std::string& Name);
  void PresetRegisterFromSymbol(uint8_t Index, const std::string& RegName);
  void ExportSymbolsToLinkEvaluator();

  int32_t PrevStatementCount = 0;
  int32_t StallCount = 0;
  bool bProgress = true;
  bool bAssembling = false;
  bool bCompressRequested = false;
  uint32_t AssemblySeed = 0;
  std::string TimeString;
  std::array<TRegisterPreset, kRegisterPresetCount> RegisterPresets{};
  // Paging-port presets, -1 when not set.
  int32_t P1FFD = -1, P7FFD = -1, PDFFD = -1;
  bool bOnlyUse128KSNAVector = false;

 private:
  Assembly& asm_;
};

}  // namespace tarn
