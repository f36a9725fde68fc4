#pragma once
// The writers of the queued outputs and the dispatcher that calls them after a
// successful assembly. Every writer gets the context below and reports its own
// failure: a line naming the file and the reason in the output log, and false.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/OutputQueue.h"

namespace tarn {

class Assembly;
class MemoryImage;
class WindowServices;
class LinkHost;
class OutputBuffers;
struct Z80Registers;
struct SpectrumSharedState;

struct OutputContext {
  Assembly& assembly;
  MemoryImage& memory;
  WindowServices& window;
  // The development link's block list; null when no link is connected, and
  // the link blocks then go nowhere.
  LinkHost* link = nullptr;

  // The snapshot writers' register file; null: the assembler driver's.
  Z80Registers* registers = nullptr;
  // The Spectrum machine's live state (border, last paging-port values);
  // null: the values of a machine just switched on.
  const SpectrumSharedState* spectrum = nullptr;
  // The snapshot, screen and tape writers' buffers (OutBytes.h); null: made
  // on first use and kept in ownBuffers for the context's life.
  OutputBuffers* buffers = nullptr;
  std::shared_ptr<OutputBuffers> ownBuffers;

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
bool WriteDataTextFile(OutputContext& ctx, const TFILE_Def& Entry, std::span<const uint8_t> Bytes);
bool WriteUnitFile(OutputContext& ctx, const std::string& FileName, const std::string& UnitName,
                   const std::string& VarName, const std::string& Comment, int32_t Start,
                   int32_t Count);
bool WriteCHeaderFile(OutputContext& ctx, const std::string& FileName, const std::string& GuardName,
                      const std::string& ArrayName, const std::string& Comment, int32_t Start,
                      int32_t Count, int32_t Width);
// Name: drive letter, colon, name, point, extension; User: the CP/M user
// number 0..15 (the entry's Param1). The geometry is the assembler driver's
// CpmGeometry, the drive file the window's eCPM_Path.
bool CpmWriteFile(OutputContext& ctx, const std::string& Name, int32_t User, uint32_t Length,
                  const uint8_t* Data);
// The window's "Select Files to Write": the geometry from the Tarn_cpm_
// symbols, then the host file Path as Drive (one letter) ":" and its file name
// (upper-cased when cbForceCPMNamesToUpperCase), user 0. A missing file or a
// drive that is not one letter writes nothing; a file larger than
// kCpmHostFileLimit is an error line. True when the file was written.
bool WriteHostFileToCpmImage(OutputContext& ctx, const std::string& Path, const std::string& Drive);
// Each of Paths in turn; how many were written.
int WriteHostFilesToCpmImage(OutputContext& ctx, const std::vector<std::string>& Paths,
                             const std::string& Drive);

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
