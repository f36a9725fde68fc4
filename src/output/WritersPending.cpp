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

bool WriteOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  const char* format = "binary";
  switch (Entry.Sort) {
    case ftBinaryInsert:
      format = "binary insert";
      break;
    case ftSrecHex:
      format = "S-record";
      break;
    case ftIntelHex:
      format = "Intel HEX";
      break;
    case ftHexDB:
      format = "db source";
      break;
    case ftHexDH:
      format = "dh source";
      break;
    case ftDelphiUnit:
      return WriteUnitFile(ctx, Entry.FileName, Entry.UnitName, Entry.UnitVarName, Entry.Comment,
                           static_cast<int32_t>(Entry.Start), static_cast<int32_t>(Entry.Length));
    case ftCrayonArray:
      return WriteCHeaderFile(ctx, Entry.FileName, Entry.UnitName, Entry.UnitVarName, Entry.Comment,
                              static_cast<int32_t>(Entry.Start), static_cast<int32_t>(Entry.Length),
                              static_cast<int32_t>(Entry.Param2));
    case ftRawHex:
      format = "hex text";
      break;
    case ftCPM:
      format = "CP/M";
      break;
    default:
      break;
  }
  return notAvailableYet(ctx, format, Entry.FileName);
}

bool WriteUnitFile(OutputContext& ctx, const std::string& FileName, const std::string&,
                   const std::string&, const std::string&, int32_t, int32_t) {
  return notAvailableYet(ctx, "Pascal unit", FileName);
}

bool WriteCHeaderFile(OutputContext& ctx, const std::string& FileName, const std::string&,
                      const std::string&, const std::string&, int32_t, int32_t, int32_t) {
  return notAvailableYet(ctx, "C header", FileName);
}

bool CpmWriteFile(OutputContext& ctx, const std::string& Name, int32_t, uint32_t, const uint8_t*) {
  return notAvailableYet(ctx, "CP/M disk", Name);
}

bool WriteSymbolFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, Entry.Sort == ftNextMAP ? "Map" : "Symbol", Entry.FileName);
}

bool WriteTextFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "Text", Entry.FileName);
}

bool WriteListingFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "Listing", Entry.FileName);
}

bool CopyOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "File copies", Entry.FileName);
}

bool MoveOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "File moves", Entry.FileName);
}

bool DeleteOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  return notAvailableYet(ctx, "File deletions", Entry.FileName);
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
