// Writers whose formats are not built yet. Each one says so in the output log,
// naming the file it was asked for, and fails, so that a source asking for
// such a file learns that nothing was written. A writer leaves this file for
// one of its own when its format is built.
#include "output/Writers.h"

namespace tarn {

namespace {

bool notAvailableYet(OutputContext& ctx, const char* format, const std::string& FileName) {
  ReportOutputFailure(ctx, FileName, std::string(format) + " files are not available yet");
  return false;
}

}  // namespace

bool CpmWriteFile(OutputContext& ctx, const std::string& Name, int32_t, uint32_t, const uint8_t*) {
  return notAvailableYet(ctx, "CP/M disk", Name);
}

bool WriteSZXSnapshot(OutputContext& ctx, const std::string& FileName, int32_t, int32_t) {
  return notAvailableYet(ctx, "SZX snapshot", FileName);
}

bool WriteZ80Snapshot(OutputContext& ctx, const std::string& FileName, int32_t, int32_t) {
  return notAvailableYet(ctx, "Z80 snapshot", FileName);
}

bool WriteSNASnapshot(OutputContext& ctx, const std::string& FileName, int32_t, int32_t, bool) {
  return notAvailableYet(ctx, "SNA snapshot", FileName);
}

bool WriteCPCSnapshot(OutputContext& ctx, const std::string& FileName, int32_t, int32_t) {
  return notAvailableYet(ctx, "CPC snapshot", FileName);
}

bool WriteTAPFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "TAP", Entry.FileName);
}

bool WriteTZXFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "TZX", Entry.FileName);
}

bool WriteNexFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "NEX", Entry.FileName);
}

}  // namespace tarn
