// CP/M 2.2 files inside the disks of the CP/M drive file.
//
// A write never touches a block or directory entry that belongs to another
// file: the new data goes into free blocks first (the old copy's blocks are
// taken only when the free ones do not suffice), and the directory, with the
// old copy removed and the new one entered, is written once at the end. So a
// write that fails half-way leaves the disk as it was, the old copy included.
#include "output/CpmDisk.h"

#include <algorithm>
#include <fstream>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/SymbolTable.h"
#include "memory/MemoryImage.h"
#include "output/ImportServices.h"
#include "platform/Files.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kErrorResources = 212;
constexpr uint8_t kFreeEntry = 0xE5;
constexpr int64_t kLogicalExtent = 16384;
// Eleven bits of extent number (bytes 12 and 14) of 16 KB each.
constexpr int64_t kMaxFileBytes = 2048 * kLogicalExtent;

const char* const kNoDriveFile = "Can't write a CP/M file without a virtual CP/M drive file";
const char* const kSettingsUnsupported =
    "These CP/M settings are incorrect or not supported, sorry";
const char* const kSettingsInvalid = "The CP/M settings seem to be invalid";

// The drive file through plain stream I/O with 64-bit offsets. Bytes past the
// end of the file read as 0xFF, as an erased card does.
class DriveFile {
 public:
  DriveFile(const std::string& Path, bool bWrite)
      : f_(Path, bWrite ? std::ios::in | std::ios::out | std::ios::binary
                        : std::ios::in | std::ios::binary) {}
  bool isOpen() const { return f_.is_open(); }

  bool read(int64_t Offset, uint8_t* Out, std::size_t Count) {
    std::fill(Out, Out + Count, 0xFF);
    f_.clear();
    f_.seekg(static_cast<std::streamoff>(Offset));
    if (!f_) {
      f_.clear();
      return true;  // past the end: all 0xFF
    }
    f_.read(reinterpret_cast<char*>(Out), static_cast<std::streamsize>(Count));
    const bool bad = f_.bad();
    f_.clear();
    return !bad;
  }

  bool write(int64_t Offset, const uint8_t* Data, std::size_t Count) {
    f_.clear();
    f_.seekp(static_cast<std::streamoff>(Offset));
    f_.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Count));
    return static_cast<bool>(f_);
  }

  bool flush() {
    f_.flush();
    return static_cast<bool>(f_);
  }

 private:
  std::fstream f_;
};

// CP/M keeps names in upper case: its command line upper-cases what is typed,
// so an entry with lower-case letters could never be named there.
uint8_t upperNameChar(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool validNameChar(uint8_t c) {
  // Bit 7 of a directory character is an attribute (read-only, system), so a
  // character with it set would come back as another name with attributes.
  if (c <= ' ' || c >= 0x7F) return false;
  switch (c) {
    case '*':
    case ',':
    case '.':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case ']':
      return false;
    default:
      return true;
  }
}

uint8_t* entryAt(std::vector<uint8_t>& Dir, int32_t k) {
  return Dir.data() + k * kCpmDirEntrySize;
}

bool entryMatches(const uint8_t* e, const CpmFileName& n, int32_t User) {
  const uint8_t u = e[0];
  const bool userOk = u == User || (u >= 16 && u != ' ' && u != kFreeEntry);
  if (!userOk) return false;
  for (int i = 0; i < 11; ++i)
    if ((e[1 + i] & 0x7F) != n.NameExt[i]) return false;
  return true;
}

int32_t allocSlots(const CpmDiskLayout& L) {
  return L.bWide ? 8 : 16;
}

int32_t allocPointer(const uint8_t* e, const CpmDiskLayout& L, int32_t i) {
  if (L.bWide) return e[16 + 2 * i] | (e[17 + 2 * i] << 8);
  return e[16 + i];
}

int64_t extentNumber(const uint8_t* e) {
  return (e[12] & 0x1F) | ((e[14] & 0x3F) << 5);
}

// Common start of a read and a write: the drive file, the settings, the name
// and the directory of its disk.
struct DiskAccess {
  CpmFileName name;
  CpmDiskLayout layout;
  std::vector<uint8_t> dir;
};

bool openDisk(const std::string& DrivePath, const CpmSettings& S, const std::string& Name,
              bool bWriting, const CpmLogSink& Log, DiskAccess& A) {
  if (!platform::fileExists(DrivePath)) {
    Log(kNoDriveFile);
    return false;
  }
  // A pipe would block in its opening, a device never end.
  if (!platform::regularFile(DrivePath)) {
    Log("The CP/M drive file " + quoted(DrivePath) + " is not a regular file");
    return false;
  }
  std::vector<std::string> reasons;
  if (!CpmSettingsValid(S, reasons)) {
    for (const auto& r : reasons) Log(r);
    if (bWriting) Log(kSettingsUnsupported);
    Log(kSettingsInvalid);
    return false;
  }
  switch (ParseCpmFileName(Name, S.DISKCNT, A.name)) {
    case CpmNameResult::Ok:
      break;
    case CpmNameResult::BadDrive:
      Log("Illegal CP/M disk");
      [[fallthrough]];
    case CpmNameResult::BadName:
      Log("Error in CP/M filename: " + quoted(Name));
      return false;
  }
  A.layout = CpmLayoutOf(S, A.name.Disk);
  A.dir.assign(static_cast<std::size_t>(S.DIRCNT) * kCpmDirEntrySize, 0);
  DriveFile f(DrivePath, false);
  if (!f.isOpen() || !f.read(A.layout.DirStart, A.dir.data(), A.dir.size())) {
    Log("Cannot read the CP/M directory from " + quoted(DrivePath));
    return false;
  }
  return true;
}

void freeEntry(uint8_t* e) {
  e[0] = kFreeEntry;
  std::fill(e + 1, e + 12, ' ');
  std::fill(e + 12, e + 32, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings and layout

CpmSettings CpmSettingsFromGeometry(const TCpmGeometry& G, int32_t User) {
  CpmSettings s;
  s.SPT = G.SecPerTrack;
  s.SPB = G.SecPerBlock;
  s.BPD = G.BlocksPerDisk;
  s.DIRCNT = G.DirCount;
  s.RT0 = G.ResTracks0;
  s.RTX = G.ResTracksX;
  s.DISKCNT = G.DiskCount;
  s.USER = User;
  return s;
}

CpmSettings CpmSettingsFromSymbols(SymbolTable& Sym) {
  CpmSettings s;
  s.SPT = GetSymbolValue(Sym, "Tarn_cpm_sec_per_track", 128);
  s.SPB = GetSymbolValue(Sym, "Tarn_cpm_sec_per_block", 32);
  s.BPD = GetSymbolValue(Sym, "Tarn_cpm_blocks_per_disk", 2048);
  s.DIRCNT = GetSymbolValue(Sym, "Tarn_cpm_dir_cnt", 512);
  s.RT0 = GetSymbolValue(Sym, "Tarn_cpm_res_tracks_0", 1);
  s.RTX = GetSymbolValue(Sym, "Tarn_cpm_res_tracks_x", 0);
  s.DISKCNT = GetSymbolValue(Sym, "Tarn_cpm_disk_cnt", 8);
  s.USER = GetSymbolValue(Sym, "Tarn_cpm_user", 0);
  return s;
}

TCpmGeometry CpmGeometryOf(const CpmSettings& S) {
  TCpmGeometry g;
  g.SecPerTrack = S.SPT;
  g.SecPerBlock = S.SPB;
  g.BlocksPerDisk = S.BPD;
  g.DirCount = S.DIRCNT;
  g.ResTracks0 = S.RT0;
  g.ResTracksX = S.RTX;
  g.DiskCount = S.DISKCNT;
  return g;
}

CpmDiskLayout CpmLayoutOf(const CpmSettings& S, int32_t Disk) {
  CpmDiskLayout L;
  L.BlockSize = S.SPB * 128;
  const int64_t diskBytes = static_cast<int64_t>(S.BPD) * L.BlockSize;
  // Sectors first: two 32-bit factors cannot overflow 64 bits, a third could.
  // A reserved area past the disk's end is held at one sector past it, which
  // leaves the disk without blocks for the check to refuse.
  const int64_t diskSectors = static_cast<int64_t>(S.BPD) * S.SPB;
  const int64_t reservedSectors =
      std::min<int64_t>(static_cast<int64_t>(Disk == 0 ? S.RT0 : S.RTX) * S.SPT, diskSectors + 1);
  const int64_t reserved = reservedSectors * 128;
  L.DiskStart = static_cast<int64_t>(Disk) * diskBytes;
  L.DirStart = L.DiskStart + reserved;
  // Whole blocks only: a reserved area that is not a multiple of the block
  // size must not push the last block into the next disk.
  const int64_t blocks = L.BlockSize > 0 ? (diskBytes - reserved) / L.BlockSize : 0;
  L.Blocks = static_cast<int32_t>(std::clamp<int64_t>(blocks, -1, INT32_MAX));
  // A directory that ends inside a block owns that block too, so no file
  // block can lie under directory entries.
  const int64_t dirBytes = static_cast<int64_t>(S.DIRCNT) * kCpmDirEntrySize;
  L.DirBlocks =
      L.BlockSize > 0 ? static_cast<int32_t>((dirBytes + L.BlockSize - 1) / L.BlockSize) : 0;
  L.bWide = L.Blocks >= 256;
  L.EntryBytes = L.BlockSize * (L.bWide ? 8 : 16);
  return L;
}

bool CpmSettingsValid(const CpmSettings& S, std::vector<std::string>& Lines) {
  const bool spbOk = S.SPB == 8 || S.SPB == 16 || S.SPB == 32 || S.SPB == 64 || S.SPB == 128;
  if (!spbOk || S.DIRCNT < 1 || S.DIRCNT > 2047 || S.BPD < 1 || S.SPT < 1 || S.USER < 0 ||
      S.USER > 15)
    return false;
  const int32_t blockSize = S.SPB * 128;
  if (static_cast<int64_t>(S.DIRCNT) * kCpmDirEntrySize < blockSize) {
    Lines.push_back("A CP/M directory of " + std::to_string(S.DIRCNT) +
                    " entries is smaller than one block of " + std::to_string(blockSize) +
                    " bytes");
    return false;
  }
  if (S.RT0 < 0 || S.RTX < 0) {
    Lines.push_back("CP/M reserved tracks cannot be negative");
    return false;
  }
  // Disk A and the other disks differ only in their reserved tracks.
  for (int32_t d = 0; d < std::min<int32_t>(std::max(S.DISKCNT, 1), 2); ++d) {
    const std::string disk(1, static_cast<char>('A' + d));
    const int32_t tracks = d == 0 ? S.RT0 : S.RTX;
    if (static_cast<int64_t>(tracks) * S.SPT > static_cast<int64_t>(S.BPD) * S.SPB) {
      Lines.push_back("CP/M disk " + disk + " has " + std::to_string(tracks) +
                      " reserved tracks of " + std::to_string(S.SPT) +
                      " sectors, more than the whole disk");
      return false;
    }
    const CpmDiskLayout L = CpmLayoutOf(S, d);
    if (L.Blocks <= L.DirBlocks) {
      Lines.push_back("CP/M disk " + disk + " has no room for files behind its directory");
      return false;
    }
    if (L.Blocks > kCpmAllocationMapSize) {
      Lines.push_back("CP/M disk " + disk + " has " + std::to_string(L.Blocks) +
                      " blocks, more than the 65536 that block numbers can address");
      return false;
    }
    // With 1 KB blocks a directory entry of 16-bit block numbers maps half a
    // logical extent, which CP/M 2.2 cannot number.
    if (L.bWide && blockSize == 1024) {
      Lines.push_back("CP/M blocks of 1024 bytes cannot serve a disk of 256 blocks or more");
      return false;
    }
  }
  return true;
}

CpmNameResult ParseCpmFileName(std::string_view Name, int32_t DiskCount, CpmFileName& Out) {
  if (Name.size() < 3 || Name.size() > 14 || Name[1] != ':') return CpmNameResult::BadName;
  const char drive = Name[0];
  int32_t disk = -1;
  if (drive >= 'A' && drive <= 'Z') disk = drive - 'A';
  if (drive >= 'a' && drive <= 'z') disk = drive - 'a';
  if (disk < 0) return CpmNameResult::BadName;
  Out.NameExt.fill(' ');
  std::size_t i = 2;
  int n = 0;
  for (; i < Name.size() && Name[i] != '.'; ++i, ++n) {
    const uint8_t c = static_cast<uint8_t>(Name[i]);
    if (n == 8 || !validNameChar(c)) return CpmNameResult::BadName;
    Out.NameExt[n] = upperNameChar(c);
  }
  if (n == 0) return CpmNameResult::BadName;
  if (i < Name.size()) {
    ++i;  // the point
    for (int x = 0; i < Name.size(); ++i, ++x) {
      const uint8_t c = static_cast<uint8_t>(Name[i]);
      if (x == 3 || !validNameChar(c)) return CpmNameResult::BadName;
      Out.NameExt[8 + x] = upperNameChar(c);
    }
  }
  if (disk >= DiskCount) return CpmNameResult::BadDrive;
  Out.Disk = disk;
  return CpmNameResult::Ok;
}

// ---------------------------------------------------------------------------
// Writing a file

bool CpmWriteDiskFile(const std::string& DrivePath, const CpmSettings& S, const std::string& Name,
                      std::span<const uint8_t> Data, const CpmLogSink& Log) {
  DiskAccess A;
  if (!openDisk(DrivePath, S, Name, true, Log, A)) return false;
  const CpmDiskLayout& L = A.layout;
  const auto failed = [&](const std::string& why) {
    Log(why);
    Log("CP/M write file: " + quoted(Name) + " - failed");
    return false;
  };
  if (static_cast<int64_t>(Data.size()) > kMaxFileBytes)
    return failed("A CP/M file holds at most " + std::to_string(kMaxFileBytes) + " bytes");

  // The allocation map: 1 free, 0 used, 2 held only by the old copy.
  std::vector<uint8_t> map(static_cast<std::size_t>(L.Blocks), 1);
  std::fill(map.begin(), map.begin() + L.DirBlocks, 0);
  std::vector<int32_t> freeEntries, oldEntries;
  const int32_t slots = allocSlots(L);
  for (int32_t k = 0; k < S.DIRCNT; ++k) {
    const uint8_t* e = entryAt(A.dir, k);
    if (entryMatches(e, A.name, S.USER)) {
      oldEntries.push_back(k);
      continue;
    }
    if (e[0] == kFreeEntry) freeEntries.push_back(k);
    if (e[0] >= 32) continue;
    for (int32_t i = 0; i < slots; ++i) {
      const int32_t b = allocPointer(e, L, i);
      if (b < L.Blocks) map[b] = 0;
    }
  }
  for (int32_t k : oldEntries) {
    const uint8_t* e = entryAt(A.dir, k);
    if (e[0] >= 32) continue;
    for (int32_t i = 0; i < slots; ++i) {
      const int32_t b = allocPointer(e, L, i);
      if (b < L.Blocks && map[b] == 1) map[b] = 2;
    }
  }

  const int64_t length = static_cast<int64_t>(Data.size());
  const int64_t piecesNeeded = (length + L.EntryBytes - 1) / L.EntryBytes;
  const int64_t blocksNeeded = (length + L.BlockSize - 1) / L.BlockSize;
  const int64_t blocksThere =
      std::count(map.begin(), map.end(), 1) + std::count(map.begin(), map.end(), 2);
  if (piecesNeeded > static_cast<int64_t>(freeEntries.size() + oldEntries.size()))
    return failed("The CP/M directory of disk " + std::string(1, 'A' + A.name.Disk) + " is full");
  if (blocksNeeded > blocksThere)
    return failed("CP/M disk " + std::string(1, 'A' + A.name.Disk) + " is full");

  // Entries: the free ones first, then those of the old copy.
  std::vector<int32_t> entryOrder = freeEntries;
  entryOrder.insert(entryOrder.end(), oldEntries.begin(), oldEntries.end());
  int32_t nextFree = 0, nextOld = 0;
  const auto takeBlock = [&]() -> int32_t {
    while (nextFree < L.Blocks && map[nextFree] != 1) ++nextFree;
    if (nextFree < L.Blocks) {
      map[nextFree] = 0;
      return nextFree;
    }
    while (nextOld < L.Blocks && map[nextOld] != 2) ++nextOld;
    if (nextOld < L.Blocks) {
      map[nextOld] = 0;
      return nextOld;
    }
    return -1;
  };

  DriveFile f(DrivePath, true);
  if (!f.isOpen()) return failed("Cannot open " + quoted(DrivePath) + " for writing");
  std::vector<uint8_t> block(static_cast<std::size_t>(L.BlockSize));
  std::vector<uint8_t> dir = A.dir;
  std::size_t used = 0;
  int64_t done = 0, counter = 0;
  while (done < length) {
    const int64_t piece = std::min<int64_t>(L.EntryBytes, length - done);
    uint8_t* e = entryAt(dir, entryOrder[used++]);
    std::fill(e + 16, e + 32, 0);
    int32_t slot = 0;
    for (int64_t at = 0; at < piece; at += L.BlockSize, ++slot) {
      const int32_t b = takeBlock();
      if (b < 0) return failed("CP/M disk " + std::string(1, 'A' + A.name.Disk) + " is full");
      const int64_t n = std::min<int64_t>(L.BlockSize, piece - at);
      std::fill(block.begin(), block.end(), 0xFF);
      std::copy_n(Data.data() + done + at, n, block.begin());
      if (!f.write(L.BlockOffset(b), block.data(), block.size()))
        return failed("Cannot write a block into " + quoted(DrivePath));
      if (L.bWide) {
        e[16 + 2 * slot] = static_cast<uint8_t>(b);
        e[17 + 2 * slot] = static_cast<uint8_t>(b >> 8);
      } else {
        e[16 + slot] = static_cast<uint8_t>(b);
      }
    }
    e[0] = static_cast<uint8_t>(S.USER);
    std::copy(A.name.NameExt.begin(), A.name.NameExt.end(), e + 1);
    const int64_t extent = counter + (piece - 1) / kLogicalExtent;
    e[12] = static_cast<uint8_t>(extent & 0x1F);
    e[14] = static_cast<uint8_t>((extent >> 5) & 0x3F);
    counter += piece / kLogicalExtent;
    e[13] = static_cast<uint8_t>(piece % 128);
    int64_t records = (piece + 127) / 128;
    while (records > 128) records -= 128;
    e[15] = static_cast<uint8_t>(records);
    done += piece;
  }
  // What is left of the old copy goes.
  bool bChanged = used > 0;
  for (std::size_t k = std::max(used, freeEntries.size()); k < entryOrder.size(); ++k) {
    freeEntry(entryAt(dir, entryOrder[k]));
    bChanged = true;
  }
  if (!bChanged) return true;
  if (!f.flush() || !f.write(L.DirStart, dir.data(), dir.size()) || !f.flush())
    return failed("Cannot write the CP/M directory into " + quoted(DrivePath));
  return true;
}

// ---------------------------------------------------------------------------
// Reading a file

CpmReadResult CpmReadDiskFile(const std::string& DrivePath, const CpmSettings& S,
                              const std::string& Name, std::vector<uint8_t>& Data, uint32_t Limit,
                              uint64_t& FileLength, const CpmLogSink& Log) {
  Data.clear();
  FileLength = 0;
  DiskAccess A;
  if (!openDisk(DrivePath, S, Name, false, Log, A)) return CpmReadResult::Failed;
  const CpmDiskLayout& L = A.layout;
  const int32_t slots = allocSlots(L);

  // The entries of the file in extent order, wherever the directory holds
  // them (a disk written by another system need not keep them in order).
  std::vector<int32_t> entries;
  for (int32_t k = 0; k < S.DIRCNT; ++k)
    if (entryMatches(entryAt(A.dir, k), A.name, S.USER)) entries.push_back(k);
  std::stable_sort(entries.begin(), entries.end(), [&](int32_t a, int32_t b) {
    return extentNumber(entryAt(A.dir, a)) < extentNumber(entryAt(A.dir, b));
  });

  // Where each entry's blocks go and how long the file is, before any read.
  std::vector<int64_t> starts;
  int64_t length = 0, reach = 0;
  for (int32_t k : entries) {
    const uint8_t* e = entryAt(A.dir, k);
    starts.push_back(length);
    for (int32_t i = 0; i < slots; ++i)
      if (allocPointer(e, L, i) != 0) length += L.BlockSize;
    reach = std::max(reach, length);
    if (length > 0) length = ((length - 1) & ~int64_t{0x3FFF}) + int64_t{e[15]} * 128;
    if (length > 0) length = ((length - 1) & ~int64_t{0x7F}) + (e[13] ? e[13] : 128);
  }
  if (length <= 0) return CpmReadResult::Absent;
  FileLength = static_cast<uint64_t>(length);
  if (length > Limit || reach > static_cast<int64_t>(Limit) + L.EntryBytes)
    return CpmReadResult::TooLarge;

  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::max(reach, length)), 0);
  DriveFile f(DrivePath, false);
  if (!f.isOpen()) {
    Log("Cannot read " + quoted(DrivePath));
    return CpmReadResult::Failed;
  }
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const uint8_t* e = entryAt(A.dir, entries[j]);
    int64_t at = starts[j];
    for (int32_t i = 0; i < slots; ++i) {
      const int32_t b = allocPointer(e, L, i);
      if (b == 0) continue;
      if (!f.read(L.BlockOffset(b), buffer.data() + at, static_cast<std::size_t>(L.BlockSize))) {
        Log("Cannot read a block of " + quoted(Name) + " from " + quoted(DrivePath));
        return CpmReadResult::Failed;
      }
      at += L.BlockSize;
    }
  }
  buffer.resize(static_cast<std::size_t>(length));
  Data = std::move(buffer);
  return CpmReadResult::Read;
}

bool CpmReadFile(Assembly& assembly, const std::string& Name, std::vector<uint8_t>& Data) {
  Assembly& a = assembly;
  const TRec* drives = a.symbols.FindSymbol("Tarn_cpm_drives", false);
  if (drives && (drives->Mode == T_FixedVal || drives->Mode == T_VarVal) &&
      drives->Val.Sort() == erString) {
    const std::string path = ResolveSourcePath(a.window.sources(), drives->Val.Str());
    if (platform::fileExists(path)) a.model.eCPM_Path = path;
  }
  const CpmSettings s = CpmSettingsFromSymbols(a.symbols);
  uint64_t fileLength = 0;
  const CpmReadResult r =
      CpmReadDiskFile(a.model.eCPM_Path, s, Name, Data, kCpmImportBufferSize, fileLength,
                      [&](const std::string& line) { a.report.ReportLine(line); });
  if (r == CpmReadResult::TooLarge) {
    a.report.ReportErrorText(kErrorResources,
                             ": the CP/M file " + quoted(Name) + " holds " +
                                 std::to_string(fileLength) + " bytes, more than the " +
                                 std::to_string(kCpmImportBufferSize) + " of the import buffer",
                             false);
  }
  return r == CpmReadResult::Read;
}

// ---------------------------------------------------------------------------
// Block transfers of the Morvo disk controller

bool CpmReadBlock(MemoryImage& Memory, const std::string& Path, uint64_t Offset, uint32_t Count,
                  uint32_t FirstCell) {
  if (Count > kCpmBlockTransferLimit || FirstCell > kMemCellCount ||
      Count > kMemCellCount - FirstCell || !platform::regularFile(Path))
    return false;
  std::ifstream f(Path, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> buffer(Count);
  f.seekg(static_cast<std::streamoff>(Offset));
  if (!f) return false;
  f.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(Count));
  if (static_cast<uint32_t>(f.gcount()) != Count) return false;
  for (uint32_t i = 0; i < Count; ++i) Memory.MemCells[FirstCell + i].Value = buffer[i];
  return true;
}

bool CpmWriteBlock(MemoryImage& Memory, const std::string& Path, uint64_t Offset, uint32_t Count,
                   uint32_t FirstCell) {
  if (Count > kCpmBlockTransferLimit || FirstCell > kMemCellCount ||
      Count > kMemCellCount - FirstCell || !platform::regularFile(Path))
    return false;
  std::vector<uint8_t> buffer(Count);
  for (uint32_t i = 0; i < Count; ++i) buffer[i] = Memory.MemCells[FirstCell + i].Value;
  DriveFile f(Path, true);
  return f.isOpen() && f.write(static_cast<int64_t>(Offset), buffer.data(), Count) && f.flush();
}

}  // namespace tarn
