#pragma once
// The memory image: one cell per byte that any emulated machine can address,
// with the source position that planted it and the debugger's marks, plus the
// paging state through which assembler addresses and live Z80 addresses reach
// cells. Every emulated access goes through here, so the cell record is kept
// compact with the per-access fields first.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace tarn {

struct WindowModel;
class WindowServices;
class EmulatorDriver;
class ErrorSink;

inline constexpr uint32_t kMemCellCount = 0x23D000;  // 2,347,008 cells
// Every unmapped address lands here; planting into it is harmless.
inline constexpr uint32_t DiscardCell = 0x239000;

inline constexpr uint32_t kRomCellBase = 0x1E0000;       // ROM n at + n * 0x4000
inline constexpr uint32_t kMorvoBootRomCell = 0x1F4000;  // 16 KB
inline constexpr uint32_t kNextRamCellBase = 0x40000;    // 8 KB page n at + n * 0x2000 ...
inline constexpr int32_t kNextLastPage = 223;
// ... up to the ROM cells: the pages from here on lie above every ROM image
// instead, from kNextHighPageCell, so that no page shares a cell with a ROM.
inline constexpr int32_t kNextFirstHighPage = (kRomCellBase - kNextRamCellBase) / 0x2000;  // 208
inline constexpr uint32_t kNextHighPageCell = 0x200000;
// The one place that decides where a Next RAM page's cells lie.
constexpr uint32_t NextPageCell(uint32_t page) {
  return page < static_cast<uint32_t>(kNextFirstHighPage)
             ? kNextRamCellBase + page * 0x2000
             : kNextHighPageCell + (page - kNextFirstHighPage) * 0x2000;
}
static_assert(NextPageCell(kNextLastPage) + 0x2000 <= 0x238000);
// Labels of the byte column, by 8 KB of cells (the Next's high pages too).
inline constexpr uint32_t kPageLabelCount = 0x120;

inline constexpr uint32_t kNoAccessor = 0x80000000;  // LastReader / LastWriter: none

// A blank cell is all zero bytes, so that the image's 130 MB come from the
// system already blank and cost nothing until a cell is touched: creating the
// image and blanking it for the output pass hand pages back instead of
// writing them. The few fields whose blank value is not zero are stored
// transformed and read back as their plain type.
struct CellOneByDefault {  // a byte whose blank value is 1, stored XOR 1
  uint8_t Stored = 0;
  constexpr CellOneByDefault() = default;
  constexpr CellOneByDefault(uint8_t v) : Stored(static_cast<uint8_t>(v ^ 1)) {}   // NOLINT
  constexpr operator uint8_t() const { return static_cast<uint8_t>(Stored ^ 1); }  // NOLINT
};
struct CellMinusOneByDefault {  // a number whose blank value is -1, stored complemented
  int32_t Stored = 0;
  constexpr CellMinusOneByDefault() = default;
  constexpr CellMinusOneByDefault(int32_t v) : Stored(~v) {}  // NOLINT
  constexpr operator int32_t() const { return ~Stored; }      // NOLINT
};

// 48 bytes: the four yes/no marks share one byte as single bits, and the
// assembler's and disassemblers' bytes fill the hole before the 64-bit
// times, so that a cell planted costs 48 bytes of pages rather than 56 (an
// assembly's first touch of each 4 KB of cells is a kernel fault). The
// marks read and assign as before (0 or 1; a constant other than those is a
// compile-time warning); only their address cannot be taken.
struct TMemCell {
  // Touched by every emulated access.
  uint8_t Value = 0;
  CellOneByDefault Executable;  // 1 when blank
  CellOneByDefault Readable;    // 1 when blank
  CellOneByDefault Writable;    // 1 when blank
  uint8_t BreakpointByte = 0;
  uint8_t Contended = 0;
  uint8_t Profile = 0;
  uint8_t ROM : 1 = 0;
  uint8_t WrittenSinceReset : 1 = 0;
  uint8_t ReadSinceReset : 1 = 0;
  // Read by the assembler, the views and the disassemblers only.
  uint8_t Used : 1 = 0;
  uint32_t LastReader = 0;
  uint32_t LastWriter = 0;
  uint32_t LastFetchFrameT = 0;
  uint8_t Value2 = 0;
  uint8_t DisasmSymbol = 0;
  uint8_t DisasmMark = 0;
  uint8_t DisasmReferenced = 0;
  uint64_t LastWriteTime = 0;
  uint64_t ProfileTStates = 0;
  CellMinusOneByDefault SourceFile;  // -1 when blank
  uint32_t SourceLine = 0;
};
static_assert(sizeof(TMemCell) == 48);
static_assert(std::is_trivially_copyable_v<TMemCell>);

inline constexpr TMemCell kBlankMemCell{};

// A statement's place in the sources: index into the source table (-1 none)
// and line.
struct SourcePos {
  int32_t SourceFile = -1;
  uint32_t SourceLine = 0;
};

// Where a planted byte is attributed: a byte produced inside a macro body
// belongs to the line that invoked the outermost macro; inside an alias
// expansion (no macro active) to the line that invoked the outermost alias;
// otherwise to the statement itself. Null frames are absent.
inline SourcePos ResolvePlantPosition(SourcePos statement,
                                      const SourcePos* outermostAliasInvocation,
                                      const SourcePos* outermostMacroInvocation) {
  if (outermostMacroInvocation) return *outermostMacroInvocation;
  if (outermostAliasInvocation) return *outermostAliasInvocation;
  return statement;
}

class MemoryImage {
 public:
  MemoryImage();
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  // The cell of an assembler address under MachineKind. Reads BankBase and
  // NextMapSlots only, never the live PageTable, so assembled addresses do not
  // depend on how the machine happens to be paged.
  uint32_t MapAddressToCell(uint32_t address) const { return clampCell(mapAddress(address)); }
  // True when assembler addresses past FFFFh wrap round onto the 64 KB of the
  // Z80 (the 48K machines); the other mappings give them cells of their own.
  bool AddressesWrapAt64K() const;

  // The cell of a 16-bit Z80 address through the live paging.
  uint32_t Z80AddressToCell(uint32_t address) const {
    address &= 0xFFFF;
    uint32_t r;
    if (!Paging4K)
      r = PageTable[address >> 13] + address;
    else if (MorvoBootMode)
      r = kMorvoBootRomCell + (address & 0x3FFF);
    else
      r = PageTable4K[address >> 12] + (address & 0xFFF);
    return clampCell(r);
  }

  // Plants one byte. Addresses of kMemCellCount or more are ignored and come
  // back unchanged; otherwise gives the cell written. The block last mapped
  // is remembered (see blockMapping_), so that a run of single bytes into
  // one 8 KB block maps it once.
  uint32_t WriteMemoryCell(uint32_t address, uint8_t value, bool executable, uint8_t writable,
                           uint8_t profile, SourcePos pos) {
    const BlockMapping& m = blockMapping_;
    if ((address >> 13) == m.block && stillMapped(m)) [[likely]] {
      const uint32_t c = clampCell(m.first + (address & 0x1FFF));
      PlantCell(MemCells[c], value, executable, writable, profile, pos);
      return c;
    }
    return writeMemoryCellMapped(address, value, executable, writable, profile, pos);
  }
  // The same as WriteMemoryCell(address + i, values[i], ...) for i from 0 to
  // count - 1, mapping each 8 KB block of addresses once (and remembering
  // it, as WriteMemoryCell does): every mapping
  // takes an aligned 8 KB block to consecutive cells (or to the discard
  // cell, which the clamp gives for the whole block alike).
  void WriteMemoryCells(uint32_t address, const uint8_t* values, uint32_t count, bool executable,
                        uint8_t writable, uint8_t profile, SourcePos pos);
  // The assembler's common case of WriteMemoryCells, for its inline paths:
  // the cells of a run of count addresses wholly inside the block last
  // mapped, when that mapping still holds and no address of the block is
  // clamped onto the discard cell, are consecutive from the one returned;
  // anything else gives null, and the caller takes WriteMemoryCells, which
  // maps the block afresh and remembers it.
  TMemCell* RememberedCells(uint32_t address, uint32_t count) const {
    const BlockMapping& m = blockMapping_;
    const uint32_t offset = address & 0x1FFF;
    if ((address >> 13) != m.block || offset + count > 0x2000 || m.cells == nullptr ||
        !stillMapped(m))
      return nullptr;
    return m.cells + offset;
  }
  // What WriteMemoryCell writes into the cell it maps to.
  static void PlantCell(TMemCell& cell, uint8_t value, bool executable, uint8_t writable,
                        uint8_t profile, SourcePos pos) {
    cell.Used = 1;
    cell.Value = value;
    cell.Profile = profile;
    cell.Executable = executable ? 1 : 0;
    cell.Readable = 1;
    cell.Writable = writable;
    cell.SourceFile = pos.SourceFile;
    cell.SourceLine = pos.SourceLine;
  }

  // Output pass only: blanks every cell, then powers the machine on.
  void ResetMemoryCells(bool bOutputPass, EmulatorDriver* driver);
  // Asks the system to back the cells with large pages from now on (see
  // MemoryImage.cpp); once is enough.
  void AdviseLargePages();

  // The default layout of the machine selected in model.combMachineType, with
  // the byte column's page labels and the code-window view size.
  void ResetMemoryMap(WindowModel& model, WindowServices* window);
  // True when the layout in force is the one ResetMemoryMap gives for the
  // machine of model.combMachineType and MachineKind: a machine chosen by the
  // source needs its layout whether or not its emulation powers it on.
  bool layoutMatches(const WindowModel& model) const;

  // The first cell of Next RAM page `page`; reports 230 on any other machine
  // but still gives the cell.
  uint32_t NextPageToCell(int32_t page, ErrorSink* errors) const;

  // Sum (wrapping) and XOR of the bytes at assembler addresses start ..
  // start + length - 1; 0 when length < 1.
  uint32_t MemSum(uint32_t start, int64_t length) const;
  uint8_t MemXor(uint32_t start, int64_t length) const;

  // The address that the editors' byte column prints for a cell.
  std::string byteColumnAddress(uint32_t cell) const;

  // Pages of their own, mapped blank, so that blanking them again is
  // handing them back.
  struct CellPagesRelease {
    void operator()(TMemCell* cells) const;
  };
  std::unique_ptr<TMemCell[], CellPagesRelease> MemCells;

  uint8_t MachineKind = 0;

  // Live paging: cell = PageTable[a >> 13] + a for each 8 KB slot.
  std::array<uint32_t, 8> PageTable{};
  uint32_t ScreenBankOffset = 0;  // 0: screen in bank 5; 0x10000: bank 7
  uint8_t PagingEnabled = 0;
  uint8_t SpecialPagingMode = 0;
  uint32_t SpecialPagingConfig = 0;  // 0..3
  uint32_t RomSelect = 0;            // 0..3
  uint32_t TopRamBank = 0;           // 0..7

  // Cell bases of 8 KB pages for the assembler's mapping.
  std::array<uint32_t, 256> BankBase{};
  // Assembler address of 16 KB bank n.
  std::array<uint32_t, 8> BankBase16K{};

  uint8_t Paging4K = 0;
  std::array<uint32_t, 16> PageTable4K{};  // absolute cell bases
  uint8_t MorvoBootMode = 0;               // boot ROM overlays everything

  uint8_t NextMapActive = 0;
  std::array<uint32_t, 8> NextMapSlots{};

  // Per 8 KB page of the image (cell >> 13): the byte column's label and the
  // address it prints for the page's first byte.
  std::array<std::string, kPageLabelCount> PageLabels{};
  std::array<uint32_t, kPageLabelCount> PageLabelOffsets{};

 private:
  bool largePagesAdvised_ = false;
  static constexpr uint32_t clampCell(uint32_t r) { return r > DiscardCell ? DiscardCell : r; }
  uint32_t mapAddress(uint32_t address) const;
  // mapAddress with the one table entry the result depends on (kNoEntry for
  // the mappings that read none).
  uint32_t mapAddressFrom(uint32_t address, const uint32_t*& entry) const;
  // WriteMemoryCell for an address outside the remembered block: maps it
  // afresh and remembers its block.
  [[gnu::noinline]] uint32_t writeMemoryCellMapped(uint32_t address, uint8_t value, bool executable,
                                                   uint8_t writable, uint8_t profile,
                                                   SourcePos pos);
  // The unclamped cell of the first address of address's 8 KB block,
  // mapped afresh; the block is remembered unless it is the image's last,
  // which its end cuts short.
  uint32_t mapBlock(uint32_t address);

  // The last 8 KB block of assembler addresses WriteMemoryCell mapped. Every
  // mapping takes an aligned block to consecutive cells (up to the clamp) and
  // reads, besides the address, MachineKind, NextMapActive and at most one
  // entry of BankBase or NextMapSlots. Those, with the entry's value, are
  // kept alongside the block's first cell and compared on every use, so a
  // change of machine, of a bank's cells or of a Next MMU slot, by whichever
  // code makes it, is seen at the next byte without anyone announcing it.
  // A block none of whose addresses the clamp moves also keeps its first
  // cell's place, so that a run into it is planted without any clamping.
  static constexpr uint32_t kNoEntry = 0;
  static constexpr uint32_t kNoBlock = 0xFFFFFFFF;
  struct BlockMapping {
    uint32_t block = kNoBlock;  // address >> 13; never a block past the image's end
    uint32_t first = 0;         // unclamped cell of the block's first address
    const uint32_t* entry = &kNoEntry;
    uint32_t entryValue = 0;
    uint8_t kind = 0;
    uint8_t nextMapActive = 0;
    TMemCell* cells = nullptr;  // MemCells + first; null when the clamp moves some address
  };
  BlockMapping blockMapping_;
  bool stillMapped(const BlockMapping& m) const {
    return *m.entry == m.entryValue && MachineKind == m.kind && NextMapActive == m.nextMapActive;
  }
  // Each sets entry to the table entry it reads, if any.
  uint32_t map48K(uint32_t address, const uint32_t*& entry) const;
  uint32_t map128K(uint32_t address, const uint32_t*& entry) const;
  uint32_t mapNext(uint32_t address, const uint32_t*& entry) const;

  void commonLayoutStart();
  void pageDefaultView();
  void layout128K();
  void labels128K();
  void layoutFlat();
  void labelsFlat();
  void layout48K();
  void layout4K();
  void layoutNext();

  // What the layout in force was made for (none at first).
  int layoutItem_ = -2;
  int layoutKind_ = -1;
};

}  // namespace tarn
