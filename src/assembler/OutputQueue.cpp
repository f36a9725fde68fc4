/*
 * Keeps a numbered list of output-file records that statements find or add by name and kind, and
 * tells NEX screen formats apart by data size. Entry numbers start at 1 and OutputFileCount is the
 * next number to hand out, so the searches stop before it. A record whose Sort is ftNull counts as
 * free.
 */
#include "assembler/OutputQueue.h"

namespace tarn {

void TFILE_Def::Clear() {
  Sort = ftNull;
  FileName.clear();
  Directory.clear();
  UnitName.clear();
  UnitVarName.clear();
  Comment.clear();
  Start = Length = Options = 0;
  PC = SP = 0;
  Param1 = Param2 = Param3 = Param4 = Param5 = Param6 = Param7 = Param8 = Param9 = 0;
  BlockCnt = 0;
  sNEX_CORE_REQUIRED.clear();
  NEXScreenFile.clear();
  NEXPaletteFile.clear();
  NEX_ENTRY_BANK = NEX_LOADING_BANK_DELAY = NEX_LOADED_DELAY = 0;
  bNEX_DONT_RESET_REGS = bNEXLOADING_BAR = false;
  bNEXHadScreen = bNEXHadScreenFile = bNEXHadPalette = bNEXHadPaletteFile = false;
  NEXLOADING_COLOUR = 0;
  NEXScreenMemStart = NEXScreenMemLen = 0;
  NEXPaletteMemStart = NEXPaletteMemLen = 0;
  NEXHI_RES_COLOUR = NEXpu8FileHandle = NEXu16CmdLineLength = NEXpu8CmdLineBase = -1;
  // clear() alone keeps the capacity, and the record itself lives on in the queue, so the release
  // is requested separately.
  ExtraData.clear();
  ExtraData.shrink_to_fit();
  ExtraCount = 0;
}

void OutputFileQueue::ClearOutputFiles() {
  // The records stay in the container and are handed out again without another reset, so each must
  // be emptied here.
  for (TFILE_Def& e : OutputFiles) e.Clear();
  OutputFileCount = 1;
}

int OutputFileQueue::NewOutputFile() {
  // The highest number given out is kSlotCount - 1; beyond that the caller gets -1.
  if (OutputFileCount < 1 || OutputFileCount >= kSlotCount) return -1;
  while (OutputFiles.size() < static_cast<std::size_t>(OutputFileCount)) OutputFiles.emplace_back();
  return OutputFileCount++;
}

int OutputFileQueue::FindOrAddOutputFile(const std::string& Name, bool bNew, TFileKind Kind) {
  if (!bNew) {
    for (int k = 1; k < OutputFileCount && k < kSlotCount; ++k) {
      const TFILE_Def& e = entry(k);
      // The first free or matching record wins, so the caller may receive one already filled in.
      if (e.Sort == ftNull || (e.Sort == Kind && e.FileName == Name)) return k;
    }
  }
  return NewOutputFile();
}

int OutputFileQueue::FindOutputFile(const std::string& Name) {
  for (int k = 1; k < OutputFileCount && k < kSlotCount; ++k) {
    const TFILE_Def& e = entry(k);
    if (e.Sort != ftNull && e.FileName == Name) return k;
  }
  return -1;
}

int OutputFileQueue::FindOutputFileOfKind(const std::string& Name, TFileKind Kind) const {
  for (int k = 1; k < OutputFileCount && k < kSlotCount; ++k) {
    const TFILE_Def& e = entry(k);
    if (e.Sort == Kind && e.FileName == Name) return k;
  }
  return -1;
}

int32_t OutputFileQueue::OutputFileExtraCount(int Index) {
  if (!isEntry(Index)) return 0;
  return static_cast<int32_t>(entry(Index).ExtraCount);
}

TNEX_SCREEN_FILE NexScreenType(uint32_t Size) {
  // Only exact sizes match: 6976 is nsftULA_64, but 6913 is nsftUNKNOWN.
  switch (Size) {
    case 0:
      return nsftVoid;
    case 6912:
      return nsftULA;
    case 6912 + 64:
      return nsftULA_64;
    case 12288:
      return nsftTIMEX_HC;
    case 12288 + 1:
      return nsftTIMEX_HR;
    case 12288 + 64:
      return nsftTIMEX_HC_64;
    case 12288 + 1 + 64:
      return nsftTIMEX_HR_64;
    default:
      return nsftUNKNOWN;
  }
}

}  // namespace tarn
