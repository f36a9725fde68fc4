#pragma once
// The writers of the queued outputs and the dispatcher that calls them after a
// successful assembly. Every writer gets the context below and reports its own
// failure: a line naming the file and the reason in the output log, and false.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assembler/OutputQueue.h"

namespace tarn {

class Assembly;
class MemoryImage;
class WindowServices;
class LinkHost;

struct OutputContext {
  Assembly& assembly;
  MemoryImage& memory;
  WindowServices& window;
  // The development link's block list; null when no link is connected, and
  // the link blocks then go nowhere.
  LinkHost* link = nullptr;

  explicit OutputContext(Assembly& a);
  OutputContext(Assembly& a, LinkHost* l) : OutputContext(a) { link = l; }
};

// The dispatcher -----------------------------------------------------------

// Writes every queued entry in table order, runs the queued commands after
// all of them, and empties the queue. False when any entry failed (each
// failure has its own line in the output log).
bool WriteAllOutputFiles(OutputContext& ctx);

// Shared helpers for the writers ---------------------------------------------

// One line in the output log.
void OutputLog(OutputContext& ctx, const std::string& Text);
// The line for a file that could not be produced: the file and why.
void ReportOutputFailure(OutputContext& ctx, const std::string& FileName,
                         const std::string& Reason);
// Creates the missing folders of FileName, then writes Data as the whole
// file; a failure is reported as above.
bool SaveOutputFile(OutputContext& ctx, const std::string& FileName, std::span<const uint8_t> Data);
bool SaveOutputFile(OutputContext& ctx, const std::string& FileName, std::string_view Text);

// Data kinds: binary, insert, S-records, Intel HEX, "db"/"dh" text, Pascal
// unit, C header, hex text and CP/M files, by the entry's Sort. The link
// blocks (ftKelo) go to the link by the dispatcher itself, never through here.
bool WriteOutputFile(OutputContext& ctx, const TFILE_Def& Entry);
// The working buffer of the data kinds: a longer range writes nothing.
inline constexpr uint32_t kOutputWorkBufferSize = 0x238000;
// "db" (ftHexDB) or "dh" (ftHexDH) source text of Bytes, the range of Entry.
bool WriteDataTextFile(OutputContext& ctx, const TFILE_Def& Entry,
                       std::span<const uint8_t> Bytes);
bool WriteUnitFile(OutputContext& ctx, const std::string& FileName, const std::string& UnitName,
                   const std::string& VarName, const std::string& Comment, int32_t Start,
                   int32_t Count);
bool WriteCHeaderFile(OutputContext& ctx, const std::string& FileName, const std::string& GuardName,
                      const std::string& ArrayName, const std::string& Comment, int32_t Start,
                      int32_t Count, int32_t Width);
// Name: drive letter, colon, name, point, extension. Zero is always 0.
bool CpmWriteFile(OutputContext& ctx, const std::string& Name, int32_t Zero, uint32_t Length,
                  const uint8_t* Data);

// Symbol lists and map files (ftSYM, ftNextMAP).
bool WriteSymbolFile(OutputContext& ctx, const TFILE_Def& Entry);

// Text files, listings, commands and file operations.
bool WriteTextFile(OutputContext& ctx, const TFILE_Def& Entry);
bool WriteListingFile(OutputContext& ctx, const TFILE_Def& Entry);
// Runs Command through the system's command interpreter in Folder; waits for
// it to end when bWait. False when the interpreter cannot be started.
bool InvokeCommand(OutputContext& ctx, const std::string& Command, const std::string& Folder,
                   bool bWait);
bool CopyOutputFile(OutputContext& ctx, const TFILE_Def& Entry);
bool MoveOutputFile(OutputContext& ctx, const TFILE_Def& Entry);
bool DeleteOutputFile(OutputContext& ctx, const TFILE_Def& Entry);

// Snapshots; a negative SP or PC means the directive gave none.
bool WriteSZXSnapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC);
bool WriteZ80Snapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC);
bool WriteSNASnapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC,
                      bool Form128);
bool WriteCPCSnapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC);

// Tapes: file name, texts, range, mode, execute address, loader options,
// segments, delay and blocks, all from the entry.
bool WriteTAPFile(OutputContext& ctx, const TFILE_Def& Entry);
bool WriteTZXFile(OutputContext& ctx, const TFILE_Def& Entry);

// NEX files.
bool WriteNexFile(OutputContext& ctx, const TFILE_Def& Entry);

}  // namespace tarn
