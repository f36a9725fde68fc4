// The dispatcher of the output-file queue, the helpers every writer shares,
// and the running of queued commands.
#include <string>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/LinkServices.h"
#include "memory/Machine.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

OutputContext::OutputContext(Assembly& a)
    : assembly(a), memory(a.memory), window(a.window), link(a.driver.link) {}

void OutputLog(OutputContext& ctx, const std::string& Text) {
  ctx.window.model().mDebugMemo.add(Text);
}

void ReportOutputFailure(OutputContext& ctx, const std::string& FileName,
                         const std::string& Reason) {
  OutputLog(ctx, "Output file \"" + FileName + "\" not written: " + Reason);
}

namespace {

bool prepareFolder(OutputContext& ctx, const std::string& FileName) {
  if (FileName.empty()) {
    ReportOutputFailure(ctx, FileName, "the file name is empty");
    return false;
  }
  ForceFileDir(FileName);
  return true;
}

}  // namespace

bool SaveOutputFile(OutputContext& ctx, const std::string& FileName,
                    std::span<const uint8_t> Data) {
  if (!prepareFolder(ctx, FileName)) return false;
  if (platform::writeWholeFile(FileName, Data)) return true;
  ReportOutputFailure(ctx, FileName, "the file cannot be created or written");
  return false;
}

bool SaveOutputFile(OutputContext& ctx, const std::string& FileName, std::string_view Text) {
  if (!prepareFolder(ctx, FileName)) return false;
  if (platform::writeWholeFile(FileName, Text)) return true;
  ReportOutputFailure(ctx, FileName, "the file cannot be created or written");
  return false;
}

bool InvokeCommand(OutputContext& ctx, const std::string& Command, const std::string& Folder,
                   bool bWait) {
  if (platform::runShellCommand(Command, Folder, bWait)) return true;
  ctx.window.ShowMessage("Unable to invoke [" + Command + "]");
  return false;
}

namespace {

bool writeSnapshotSNA(OutputContext& ctx, const TFILE_Def& e) {
  const WindowModel& m = ctx.window.model();
  if (IsModelCPC(m)) return WriteCPCSnapshot(ctx, e.FileName, e.SP, e.PC);
  if (IsModel48K(m)) return WriteSNASnapshot(ctx, e.FileName, e.SP, e.PC, false);
  if (IsModel128K(m) || IsModelPlus2(m) || IsModelPlus3(m) || IsModelNext(m))
    return WriteSNASnapshot(ctx, e.FileName, e.SP, e.PC, true);
  OutputLog(ctx, "Sorry, Tarn can't generate SNA files for this machine model");
  return false;
}

// First phase: one file entry. Commands wait for the second phase.
bool writeEntry(OutputContext& ctx, const TFILE_Def& e) {
  switch (e.Sort) {
    case ftBinary:
    case ftBinaryInsert:
    case ftSrecHex:
    case ftIntelHex:
    case ftHexDB:
    case ftHexDH:
    case ftDelphiUnit:
    case ftCrayonArray:
    case ftRawHex:
    case ftCPM:
      return WriteOutputFile(ctx, e);
    case ftKelo:
      // The link receives its blocks in table order.
      if (ctx.link) ctx.link->Torvex_AddBlock(e.Start, e.Length, static_cast<uint32_t>(e.PC));
      return true;
    case ftSZX:
      return WriteSZXSnapshot(ctx, e.FileName, e.SP, e.PC);
    case ftZ80:
      return WriteZ80Snapshot(ctx, e.FileName, e.SP, e.PC);
    case ftSNA:
      return writeSnapshotSNA(ctx, e);
    case ftTAP:
      return WriteTAPFile(ctx, e);
    case ftTZX:
      return WriteTZXFile(ctx, e);
    case ftNex:
      return WriteNexFile(ctx, e);
    case ftSYM:
    case ftNextMAP:
      return WriteSymbolFile(ctx, e);
    case ftTextFile:
      return WriteTextFile(ctx, e);
    case ftList:
      return WriteListingFile(ctx, e);
    case ftFileCopy:
      return CopyOutputFile(ctx, e);
    case ftFileMove:
      return MoveOutputFile(ctx, e);
    case ftFileDelete:
      return DeleteOutputFile(ctx, e);
    default:
      return true;  // free slots, import-only kinds and commands
  }
}

}  // namespace

bool WriteAllOutputFiles(OutputContext& ctx) {
  OutputFileQueue& q = ctx.assembly.outputs;
  AssemblyTiming& timing = ctx.assembly.driver.timing;
  bool ok = true;

  if (ctx.link) ctx.link->Torvex_ClearBlocks();
  for (int k = 1; k < q.OutputFileCount && k < OutputFileQueue::kSlotCount; ++k)
    if (!writeEntry(ctx, q.entry(k))) ok = false;

  timing.InitInvokeTimes();
  for (int k = 1; k < q.OutputFileCount && k < OutputFileQueue::kSlotCount; ++k) {
    const TFILE_Def& e = q.entry(k);
    if (e.Sort != ftInvoke) continue;
    timing.StartInvokeTime();
    if (!InvokeCommand(ctx, e.FileName, e.Directory, e.Start != 0)) ok = false;
    timing.StopInvokeTime(e.FileName);
  }
  timing.EndInvokeTimes();

  if (ctx.link) ctx.link->Torvex_WriteEmptyLine();
  q.ClearOutputFiles();
  return ok;
}

}  // namespace tarn
