#pragma once
// The assembler driver: passes over the whole source until the symbol
// values settle, then the final (output) pass and the steps after it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Timing.h"

namespace tarn {

class Assembly;
class EmulatorDriver;
class LinkHost;
class OutputServices;
class TapePlayer;
struct Z80Registers;

struct TRegisterPreset {
  bool set = false;
  uint32_t value = 0;
};
inline constexpr int kRegisterPresetCount = 37;
// Compression passes run until the labels after TARNCOMPRESS settle.
inline constexpr int kCompressionRounds = 4;

// The CP/M disk geometry that a successful assembly leaves for the disk
// image code.
struct TCpmGeometry {
  int32_t SecPerTrack = 128;
  int32_t SecPerBlock = 32;
  int32_t BlocksPerDisk = 2048;
  int32_t DirCount = 512;
  int32_t ResTracks0 = 1;
  int32_t ResTracksX = 0;
  int32_t DiskCount = 8;
};

class AssemblerDriver {
 public:
  explicit AssemblerDriver(Assembly& assembly);

  bool AssembleSource(int32_t SourceIndex);
  void Pass(int32_t SourceIndex);
  void ListUndefinedLabels();
  bool SymbolIsTrue(const std::string& Name);
  void PresetRegisterFromSymbol(uint8_t Index, const std::string& RegName);
  void ExportSymbolsToLinkEvaluator();
  // The predefined constants and variables and the sixteen source options,
  // at every pass start. The option references point into the new records.
  void DefinePredefinedSymbols();

  // Writes every set preset into Regs in the fixed order (pairs first, so
  // later byte presets overwrite their halves).
  void ApplyRegisterPresets(Z80Registers& Regs) const;
  // END with an expression: the PC register of the attached register file,
  // and the value kept in EndPC for a register file attached later.
  void SetPCRegister(uint32_t Value);

  int32_t PrevStatementCount = 0;
  int32_t StallCount = 0;
  bool bProgress = true;
  bool bAssembling = false;
  bool bCompressRequested = false;
  uint32_t AssemblySeed = 0;
  std::string TimeString;
  // The program's folder, looked up once an assembly (every pass defines
  // the symbols that hold it).
  std::string ExeDir;
  std::array<TRegisterPreset, kRegisterPresetCount> RegisterPresets{};
  // Paging-port presets, -1 when not set.
  int32_t P1FFD = -1, P7FFD = -1, PDFFD = -1;
  bool bOnlyUse128KSNAVector = false;

  // What the final pass leaves for the machines and the window.
  int32_t TarnCycle = 32;    // frame T-state of the after-assembly start
  std::string WavFileName;   // the WAV save dialog's file name
  TCpmGeometry CpmGeometry;  // after a successful assembly
  bool bEndPCSet = false;    // END gave a start address
  uint32_t EndPC = 0;

  // Services the program connects; each may stay null (tests, tools), and
  // what would go to it is then skipped.
  EmulatorDriver* emulator = nullptr;
  Z80Registers* registers = nullptr;
  LinkHost* link = nullptr;
  // The importers and the compressor; null in the build-time assembler.
  OutputServices* output = nullptr;
  TapePlayer* tape = nullptr;

  AssemblyTiming timing;

 private:
  void specialSymbolsAfterFinalPass();
  void registerPresetsAfterFinalPass();
  void symbolsAfterSuccess();
  bool symbolString(const char* Name, std::string& Out);
  void reportCounts();
  // The symbol tab's listing (defined in SymbolExport.cpp).
  void exportSymbolsToMemo();
  // TARNCOMPRESS after the output pass, and bAgain after the compression
  // pass; only the second call reports a block that cannot be planted.
  void compressBlock(bool bAgain);

  Assembly& asm_;
  std::shared_ptr<const std::vector<std::string>> mainLines_;
};

}  // namespace tarn
