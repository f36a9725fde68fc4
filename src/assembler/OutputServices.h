#pragma once
// What the assembler uses of the output subsystem: the hex and CP/M
// importers, the block compressor and the symbol listing of the symbols tab. The output library
// implements it (output/OutputImporters.h) and the program hands it to the driver; the build-time
// assembler of our ROM stand-ins and loaders runs without one, and then an import or TARNCOMPRESS
// statement reports that it is not available.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/OutputQueue.h"

namespace tarn {

class Assembly;
class Memo;
class MemoryImage;

class OutputServices {
 public:
  virtual ~OutputServices() = default;
  // Plants the records of a hex file (Intel HEX or S-records).
  virtual bool ImportFile(Assembly& assembly, const std::string& FileName, uint32_t Start,
                          uint32_t Offset, uint32_t Length, TFileKind Kind, bool Executable,
                          uint8_t Profile) = 0;
  // Reads a file out of the virtual CP/M drive.
  virtual bool CpmReadFile(Assembly& assembly, const std::string& Name,
                           std::vector<uint8_t>& Data) = 0;
  // Packs Start..End into Dest with an expander that runs Exec.
  virtual bool CompressBlock(MemoryImage& memory, uint32_t Start, uint32_t End, uint32_t Exec,
                             uint32_t Dest, uint8_t Flags, uint32_t& EndOut, std::string& Error,
                             uint32_t ProtectFrom) = 0;
  // Fills the memo with the symbol listing the options select.
  virtual void ExportSymbols(Assembly& assembly, Memo& Lines, uint32_t Options) = 0;
};

}  // namespace tarn
