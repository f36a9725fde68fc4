#pragma once
// Files inside the CP/M disks of the CP/M drive file: the CP/M 2.2 directory
// and block allocation, shared by the assembler's CP/M import, the CP/M output
// writer and the window's "Select Files to Write" button. The drive file is
// plain host file I/O here, never the emulated machine, so a disk can be
// written while no CP/M machine runs. Also the plain block transfers between a
// host file and the memory image that the Morvo disk controller uses.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Driver.h"

namespace tarn {

class MemoryImage;
class SymbolTable;

// The import statement's buffer, and the most of a host file that one write
// button press puts on a disk: a larger file is an error, never cut short.
inline constexpr uint32_t kCpmImportBufferSize = 0x80000;
inline constexpr uint32_t kCpmHostFileLimit = 0x80000;
// One block transfer of CpmReadBlock / CpmWriteBlock moves at most this much.
inline constexpr uint32_t kCpmBlockTransferLimit = 65536;
// Entries of the allocation map: block numbers are at most 16 bits wide.
inline constexpr int32_t kCpmAllocationMapSize = 65536;
inline constexpr uint32_t kCpmDirEntrySize = 32;

// The eight geometry settings of the Tarn_cpm_ symbols.
struct CpmSettings {
  int32_t SPT = 128;     // 128-byte sectors per track
  int32_t SPB = 32;      // 128-byte sectors per allocation block
  int32_t BPD = 2048;    // blocks per disk, the reserved tracks included
  int32_t DIRCNT = 512;  // directory entries per disk
  int32_t RT0 = 1;       // reserved tracks of disk A
  int32_t RTX = 0;       // reserved tracks of every other disk
  int32_t DISKCNT = 8;   // disks in the drive file
  int32_t USER = 0;      // user number 0..15
};

CpmSettings CpmSettingsFromGeometry(const TCpmGeometry& Geometry, int32_t User);
// Every setting from its symbol, with the defaults where a symbol is missing.
CpmSettings CpmSettingsFromSymbols(SymbolTable& Symbols);
TCpmGeometry CpmGeometryOf(const CpmSettings& Settings);

// Where disk d lies in the drive file and how its directory is laid out.
// Offsets are 64-bit: eight default disks already span 64 MB, and larger
// geometries go past 4 GB.
struct CpmDiskLayout {
  int64_t DiskStart = 0;
  int64_t DirStart = 0;    // block 0
  int32_t BlockSize = 0;   // bytes
  int32_t DirBlocks = 0;   // blocks 0 .. DirBlocks - 1 hold the directory
  int32_t Blocks = 0;      // usable blocks N, the directory's included
  bool bWide = false;      // 16-bit block numbers
  int32_t EntryBytes = 0;  // file bytes one directory entry maps
  int64_t BlockOffset(int32_t Block) const {
    return DirStart + static_cast<int64_t>(Block) * BlockSize;
  }
};

CpmDiskLayout CpmLayoutOf(const CpmSettings& Settings, int32_t Disk);

// Checks the settings. A failure gives its lines for the log in Lines: a line
// naming the setting that cannot work, where there is one to name.
bool CpmSettingsValid(const CpmSettings& Settings, std::vector<std::string>& Lines);

// A name of the form D:NAME.EXT: the disk, and name and extension padded with
// spaces and upper-cased, as the directory holds them.
struct CpmFileName {
  int32_t Disk = 0;
  std::array<uint8_t, 11> NameExt{};
};
enum class CpmNameResult { Ok, BadName, BadDrive };
CpmNameResult ParseCpmFileName(std::string_view Name, int32_t DiskCount, CpmFileName& Out);

using CpmLogSink = std::function<void(const std::string&)>;

// Writes Data as the file Name of Settings.USER, replacing an old copy; an
// empty Data only deletes the old copy. Every failure is a line through Log
// and false; nothing on the disk changes unless the whole write succeeded.
bool CpmWriteDiskFile(const std::string& DrivePath, const CpmSettings& Settings,
                      const std::string& Name, std::span<const uint8_t> Data,
                      const CpmLogSink& Log);

enum class CpmReadResult { Read, Absent, Failed, TooLarge };
// Reads the file Name of Settings.USER into Data, which then holds exactly the
// file. Absent: no such file, or an empty one. Failed: the reason is in the
// log already. TooLarge: the file holds more than Limit bytes (its length is
// in FileLength) and Data is left empty.
CpmReadResult CpmReadDiskFile(const std::string& DrivePath, const CpmSettings& Settings,
                              const std::string& Name, std::vector<uint8_t>& Data, uint32_t Limit,
                              uint64_t& FileLength, const CpmLogSink& Log);

// The import statement's read, CpmReadFile, is declared in ImportServices.h.

// Count (at most kCpmBlockTransferLimit) bytes at Offset of the host file Path
// into / out of the Value bytes of the cells from FirstCell on. The read
// changes memory only when all Count bytes were there; the write extends the
// file when Offset lies past its end. False when the file is missing, the
// count or the cell range is too large, or the transfer failed.
bool CpmReadBlock(MemoryImage& Memory, const std::string& Path, uint64_t Offset, uint32_t Count,
                  uint32_t FirstCell);
bool CpmWriteBlock(MemoryImage& Memory, const std::string& Path, uint64_t Offset, uint32_t Count,
                   uint32_t FirstCell);

}  // namespace tarn
