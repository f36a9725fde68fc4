#pragma once
// The output subsystem's side of the assembler's import and compression
// statements and of its symbols tab.
#include "assembler/OutputServices.h"

namespace tarn {

class OutputImporters final : public OutputServices {
 public:
  bool ImportFile(Assembly& assembly, const std::string& FileName, uint32_t Start, uint32_t Offset,
                  uint32_t Length, TFileKind Kind, bool Executable, uint8_t Profile) override;
  bool CpmReadFile(Assembly& assembly, const std::string& Name,
                   std::vector<uint8_t>& Data) override;
  bool CompressBlock(MemoryImage& memory, uint32_t Start, uint32_t End, uint32_t Exec,
                     uint32_t Dest, uint8_t Flags, uint32_t& EndOut, std::string& Error,
                     uint32_t ProtectFrom) override;
  void ExportSymbols(Assembly& assembly, Memo& Lines, uint32_t Options) override;
};

}  // namespace tarn
