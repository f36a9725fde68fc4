/*
 * Connects the assembler's OutputServices interface to the free functions that do the work,
 * passing arguments and results through unchanged and keeping no state of its own.
 */
#include "output/OutputImporters.h"

#include "output/Compress.h"
#include "output/ImportServices.h"
#include "output/SymbolExport.h"

namespace tarn {

bool OutputImporters::ImportFile(Assembly& assembly, const std::string& FileName, uint32_t Start,
                                 uint32_t Offset, uint32_t Length, TFileKind Kind, bool Executable,
                                 uint8_t Profile) {
  // The tarn:: prefix is needed here and in the methods below: without it the name would find the
  // member itself, and the call would recurse without end.
  return tarn::ImportFile(assembly, FileName, Start, Offset, Length, Kind, Executable, Profile);
}

bool OutputImporters::CpmReadFile(Assembly& assembly, const std::string& Name,
                                  std::vector<uint8_t>& Data) {
  return tarn::CpmReadFile(assembly, Name, Data);
}

bool OutputImporters::CompressBlock(MemoryImage& memory, uint32_t Start, uint32_t End,
                                    uint32_t Exec, uint32_t Dest, uint8_t Flags, uint32_t& EndOut,
                                    std::string& Error, uint32_t ProtectFrom) {
  return tarn::CompressBlock(memory, Start, End, Exec, Dest, Flags, EndOut, Error, ProtectFrom);
}

void OutputImporters::ExportSymbols(Assembly& assembly, Memo& Lines, uint32_t Options) {
  tarn::ExportSymbols(assembly, Lines, Options);
}

}  // namespace tarn
