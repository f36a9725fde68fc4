#pragma once
// The output-file queue: one record per thing to produce after a successful
// assembly (a file, a block for the development link, a command, a file
// operation). The output directives fill the records during the output pass;
// the writers read them afterwards. Entries are numbered from 1; entry k is
// slot k - 1, and the last slot is never handed out.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "assembler/Evaluator.h"

namespace tarn {

enum TFileKind : uint8_t {
  ftNull = 0,
  ftBinary = 1,
  ftBinaryInsert = 2,
  ftHex = 3,
  ftSrecHex = 4,
  ftIntelHex = 5,
  ftRaw = 6,
  ftSZX = 7,
  ftSYM = 8,
  ftHexDB = 9,
  ftHexDH = 10,
  ftHexNAS = 11,
  ftDelphiUnit = 12,
  ftCrayonArray = 13,
  ftKelo = 14,
  ftTZX = 15,
  ftZ80 = 16,
  ftSNA = 17,
  ftTAP = 18,
  ftRawHex = 19,
  ftInvoke = 20,
  ftTextFile = 21,
  ftCPM = 22,
  ftList = 23,
  ftNex = 24,
  ftFileCopy = 25,
  ftFileMove = 26,
  ftFileDelete = 27,
  ftNextMAP = 28,
};
inline constexpr int kFileKindCount = 29;

enum TNEX_SCREEN_FILE : uint8_t {
  nsftVoid = 0,
  nsftULA = 1,
  nsftULA_64 = 2,
  nsftTIMEX_HC = 3,
  nsftTIMEX_HC_64 = 4,
  nsftTIMEX_HR = 5,
  nsftTIMEX_HR_64 = 6,
  nsftImage = 7,
  nsftUNKNOWN = 8,
};

struct TBLOCK_DEFN {
  uint32_t Base = 0;
  uint32_t Length = 0;
};
inline constexpr int kBlockListSize = 512;
using TBLOCK_LIST = std::array<TBLOCK_DEFN, kBlockListSize>;

// One queued output. Which fields mean what depends on Sort; see the
// directives that fill them.
struct TFILE_Def {
  TFileKind Sort = ftNull;
  std::string FileName;
  std::string Directory;
  std::string UnitName;
  std::string UnitVarName;
  std::string Comment;
  uint32_t Start = 0;
  uint32_t Length = 0;
  uint32_t Options = 0;
  int32_t PC = 0;
  int32_t SP = 0;
  uint32_t Param1 = 0;
  uint32_t Param2 = 0;
  uint32_t Param3 = 0;
  uint32_t Param4 = 0;
  uint32_t Param5 = 0;
  uint32_t Param6 = 0;
  uint32_t Param7 = 0;
  uint32_t Param8 = 0;
  uint32_t Param9 = 0;
  int32_t BlockCnt = 0;
  TBLOCK_LIST BlockList{};
  bool bAuto = false;
  std::string sNEX_CORE_REQUIRED;
  uint8_t NEX_ENTRY_BANK = 0;
  uint8_t NEX_BORDER_COLOUR = 0;
  uint8_t NEX_LOADING_BANK_DELAY = 0;
  uint8_t NEX_LOADED_DELAY = 0;
  bool bNEX_DONT_RESET_REGS = false;
  bool bNEXLOADING_BAR = false;
  int32_t NEXLOADING_COLOUR = 0;
  int32_t NEXHI_RES_COLOUR = -1;
  bool bNEXHadScreen = false;
  std::string NEXScreenFile;
  TNEX_SCREEN_FILE NEXScreenType = nsftVoid;
  bool bNEXHadScreenFile = false;
  uint32_t NEXScreenMemStart = 0;
  uint32_t NEXScreenMemLen = 0;
  bool bNEXHadPalette = false;
  std::string NEXPaletteFile;
  bool bNEXHadPaletteFile = false;
  uint32_t NEXPaletteMemStart = 0;
  uint32_t NEXPaletteMemLen = 0;
  int32_t NEXpu8FileHandle = -1;
  int32_t NEXu16CmdLineLength = -1;
  int32_t NEXpu8CmdLineBase = -1;
  std::vector<uint8_t> ExtraData;  // bytes of OUTPUT_NEX_DATA, in order
  uint32_t ExtraCount = 0;

  // Empties the record as the queue's clearing does: the block list, the
  // automatic flag, the border colour and the screen kind keep their
  // contents, because the directives that use them always set them.
  void Clear();
};

// The NEX screen type that a loading screen's byte count names.
TNEX_SCREEN_FILE NexScreenType(uint32_t Size);

class OutputFileQueue : public OutputFileQuery {
 public:
  static constexpr int kSlotCount = 512;

  OutputFileQueue() = default;
  OutputFileQueue(const OutputFileQueue&) = delete;
  OutputFileQueue& operator=(const OutputFileQueue&) = delete;

  void ClearOutputFiles();
  // The number of the next entry, or -1 when all 511 are handed out.
  int NewOutputFile();
  // bNew: always a new entry. Otherwise the first entry that is free or is
  // named Name (exact, case-sensitive) with the same Kind, else a new one; so
  // a second directive for one file takes over the first one's entry only
  // when both describe the same kind of file. -1 when the table is full.
  int FindOrAddOutputFile(const std::string& Name, bool bNew, TFileKind Kind);
  // The first queued entry named Name, whatever its kind; -1 when none.
  int FindOutputFile(const std::string& Name) override;
  // The first queued entry named Name of kind Kind; -1 when none.
  int FindOutputFileOfKind(const std::string& Name, TFileKind Kind) const;
  int32_t OutputFileExtraCount(int Index) override;

  // Entry k (1-based); k must be an entry number handed out.
  TFILE_Def& entry(int k) { return OutputFiles[static_cast<std::size_t>(k - 1)]; }
  const TFILE_Def& entry(int k) const { return OutputFiles[static_cast<std::size_t>(k - 1)]; }
  bool isEntry(int k) const { return k >= 1 && k < OutputFileCount; }

  // The slots handed out so far, made as they are first handed out and then
  // kept (a slot keeps its block list through a clearing): an entry is 4.5
  // KB, and an assembly queues a few files, not 511. A deque, so that an
  // entry stays where it is as others are added.
  std::deque<TFILE_Def> OutputFiles;
  int32_t OutputFileCount = 1;
};

}  // namespace tarn
