// The tape loader images, their patching and relocation, the placement of
// the record loader and the two loading-screen streams. The loaders
// themselves run in tests/emulation/core/TapeLoadTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "memory/Machine.h"
#include "output/LoaderImages.h"
#include "output/TapeLoaders.h"
#include "output/Writers.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the tape loaders from two sides: the built-in images against their assembled sources, and
// the streams that feed them by reading those back piece by piece. The image tests assemble on a
// flat machine, install with chosen options and compare code and patched operands. The stream
// tests plant values in the shared image, build a stream and decode it with readChunks or
// RecordStreamReader, which also verify the check bytes. The machine must be selected before
// memory is filled, and the fixture returns to the 48K map at the end.
constexpr uint32_t lineAddress(uint32_t y) {
  return 0x4000 + (y & 7) * 256 + (y & 0x38) * 4 + (y & 0xC0) * 32;
}

// A loader's source with the body it includes put in place, so that a case
// can edit any line of it before assembling.
std::vector<std::string> loaderSource(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(TARN_SOURCE_DIR) / "src/output/loaders";
  std::vector<std::string> lines;
  // A lambda cannot name itself, so it receives itself as an argument to follow nested includes. A
  // file that cannot be opened adds no lines, and assembleLoader() then reports the empty source.
  const auto read = [&](const std::filesystem::path& file, auto& self) -> void {
    std::ifstream in(file);
    const std::string include = "        include \"";
    for (std::string l; std::getline(in, l);) {
      // Matches only at the start of the line. The length taken by substr leaves out the closing
      // quote, which must therefore be the line's last character.
      if (l.rfind(include, 0) == 0) {
        self(folder / l.substr(include.size(), l.size() - include.size() - 1), self);
      } else {
        lines.push_back(l);
      }
    }
  };
  read(folder / (name + ".asm"), read);
  return lines;
}

struct Record {
  // The address is the one the processor sees, so a bank number has to go with it.
  uint16_t address;
  uint8_t bank;
  Bytes data;
};

// Reads a record stream back; every check byte must be right and the end
// piece last.
struct RecordStreamReader {
  std::vector<Record> records;
  uint16_t exec = 0;
  uint8_t execBank = 0;
  bool ended = false;

  explicit RecordStreamReader(const Bytes& s) {
    std::size_t i = 0;
    // Four bytes are the least a piece can have: address, low byte first, bank, and then a length
    // or, in the end piece, the check byte.
    while (i + 4 <= s.size()) {
      const uint16_t address = static_cast<uint16_t>(s[i] | s[i + 1] << 8);
      const uint8_t bank = s[i + 2];
      // Bit 7 of the bank byte marks the end piece; the other seven bits are the bank to start in.
      if (bank & 0x80) {
        EXPECT_EQ(s[i] ^ s[i + 1] ^ s[i + 2], s[i + 3]) << "end check byte";
        exec = address;
        execBank = bank & 0x7F;
        ended = true;
        EXPECT_EQ(i + 4, s.size()) << "bytes after the end piece";
        return;
      }
      // A length byte of 0 stands for 256, which does not fit in a byte.
      const uint32_t n = s[i + 3] == 0 ? 256 : s[i + 3];
      // A record cut short leaves the loop and ends in the failure below, without reading past the
      // stream.
      if (i + 5 + n > s.size()) break;
      uint8_t x = 0;
      // The check byte is the exclusive or of the four header bytes and the data. A record of 16
      // bytes therefore takes 21 in the stream.
      for (std::size_t k = i; k < i + 4 + n; ++k) x ^= s[k];
      EXPECT_EQ(x, s[i + 4 + n]) << "record check byte at " << i;
      records.push_back({address, bank, Bytes(s.begin() + i + 4, s.begin() + i + 4 + n)});
      i += 5 + n;
    }
    ADD_FAILURE() << "the stream has no end piece";
  }
};

class Loaders : public AsmFixture {
 protected:
  // The list index and the machine kind must name the same machine. The index goes in before the
  // reset, which builds the map from the model.
  void selectMachine(int listIndex, uint8_t kind) {
    window.model().combMachineType = listIndex;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kind;
  }
  // Every case starts on the 48K map, also when it runs alone.
  Loaders() { selectMachine(0, kMachine48K); }
  // The memory image is shared, so a 128K or flat map must not stay behind for later tests.
  ~Loaders() override { selectMachine(0, kMachine48K); }

  TMemCell& cell(uint32_t address) {
    return sharedImage().MemCells[sharedImage().MapAddressToCell(address)];
  }
  // Changes the values alone and leaves the cells' flags as they are.
  void fill(uint32_t address, uint32_t n, uint8_t v) {
    for (uint32_t i = 0; i < n; ++i) cell(address + i).Value = v;
  }
  // The high address byte makes neighbouring pages differ, and the low bit keeps every value from
  // being zero. At 0x8000 the product's low byte is 0, plus 0x80, with the low bit set: 0x81.
  void pattern(uint32_t address, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      cell(address + i).Value =
          static_cast<uint8_t>(((address + i) * 7 + ((address + i) >> 8)) | 1);
  }

  // Assembles a loader source (with its page moved when page is given) on
  // a flat machine: its code length and image.
  void assembleLoader(const std::string& name, Bytes& image, uint32_t& code, int page = -1) {
    std::vector<std::string> lines = loaderSource(name);
    ASSERT_FALSE(lines.empty()) << name << ".asm not found";
    // A page of -1 keeps the one that the source defines. The line is found by its first word,
    // which must start in the first column.
    if (page >= 0)
      for (auto& l : lines)
        if (l.rfind("LoaderPage ", 0) == 0) l = "LoaderPage equ " + std::to_string(page);
    selectMachine(5, kMachineCPM);
    ASSERT_TRUE(assemble(lines)) << name;
    // The assembled source carries two words at 0x5CC0, low byte first: the code length and the
    // length of the whole image, which starts at 0x5CD0.
    const Bytes head = bytes(0x5CC0, 4);
    code = head[0] | head[1] << 8;
    image = bytes(0x5CD0, head[2] | head[3] << 8);
  }

  std::unique_ptr<OutputContext> context() { return std::make_unique<OutputContext>(*assembly); }
};

TEST_F(Loaders, ImagesAreWhatTheirSourcesAssembleTo) {
  const std::pair<TapeLoaderUnit, const char*> units[] = {
      {TapeLoaderUnit::LoaderUnitDI, "loader48di"},
      {TapeLoaderUnit::LoaderUnitEI, "loader48ei"},
      {TapeLoaderUnit::LoaderUnit2DI, "loader128di"},
      {TapeLoaderUnit::LoaderUnit2EI, "loader128ei"}};
  for (const auto& [unit, name] : units) {
    SCOPED_TRACE(name);
    Bytes image;
    uint32_t code = 0;
    assembleLoader(name, image, code);
    // A failed ASSERT inside assembleLoader() leaves just that helper, so the caller has to stop
    // by itself.
    if (HasFatalFailure()) return;
    const TapeLoaderImage built = LoaderImage(unit);
    EXPECT_EQ(built.CodeLength, code);
    EXPECT_EQ(Bytes(built.Image.begin(), built.Image.end()), image);
  }
}

// Options 0, N 1, start 0 and no code bytes to store give the operands that
// the sources carry, so an installed image is the source assembled for its
// page.
TEST_F(Loaders, InstalledImagesAreTheirSourcesAssembledForThePage) {
  for (bool ei : {false, true}) {
    SCOPED_TRACE(ei ? "48K EI" : "48K DI");
    Bytes image, installed;
    uint32_t code = 0;
    assembleLoader(ei ? "loader48ei" : "loader48di", image, code);
    if (HasFatalFailure()) return;
    ASSERT_EQ(
        ei ? InstallLoader48EI(1, 0, 0, installed, 0) : InstallLoader48DI(1, 0, 0, installed, 0),
        code);
    EXPECT_EQ(Bytes(installed.begin(), installed.begin() + code),
              Bytes(image.begin(), image.begin() + code));
  }
  for (bool ei : {false, true})
    for (int page : {0x8000, 0xBE00, 0xBF00, 0xFD00, 0xFE00}) {
      SCOPED_TRACE(std::string(ei ? "record EI " : "record DI ") + std::to_string(page));
      Bytes image, installed;
      uint32_t code = 0;
      assembleLoader(ei ? "loader128ei" : "loader128di", image, code, page);
      if (HasFatalFailure()) return;
      ASSERT_EQ(InstallLoader128(ei, 0, static_cast<uint16_t>(page), installed), code);
      EXPECT_EQ(Bytes(installed.begin(), installed.begin() + code),
                Bytes(image.begin(), image.begin() + code));
      // The first relocated operand is the bootstrap's stack: the resident
      // start in the page.
      const uint32_t at = installed[code + kLoader128PatchCount];
      EXPECT_EQ(installed[at] | installed[at + 1] << 8,
                page + (ei ? kLoader2EIResidentOffset : kLoader2DIResidentOffset));
    }
}

TEST_F(Loaders, PatchesCarryTheOptions) {
  const uint32_t options = 0x00123456;
  // These follow the option digits from the lowest up: 6, 4, 2 and 1 arrive unchanged, 5 arrives
  // as 0xFB, its negative, and 3 as 0xFF.
  const uint8_t want[6] = {6, 0xFB, 4, 0xFF, 2, 1};
  for (bool ei : {false, true}) {
    SCOPED_TRACE(ei ? "EI" : "DI");
    Bytes l;
    const uint32_t code = ei ? InstallLoader48EI(85, 0x8000, options, l, 0x2000)
                             : InstallLoader48DI(85, 0x8000, options, l, 0x2000);
    // The 48K loaders keep two-byte offsets behind their code, low byte first; entry i tells where
    // operand i lies in the image.
    auto at = [&](int i) {
      return static_cast<uint32_t>(l[code + 2 * i] | l[code + 2 * i + 1] << 8);
    };
    EXPECT_EQ(l[at(0)], 85);
    EXPECT_EQ(l[at(1)] | l[at(1) + 1] << 8, 0x8000);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(l[at(2 + i)], want[i]) << "patch " << 2 + i;
    EXPECT_EQ(l[at(8)] | l[at(8) + 1] << 8, 0x2000) << "code bytes to store";

    // Without the length the loader still stops short of its stack.
    Bytes m;
    ei ? InstallLoader48EI(1, 0xF000, options, m) : InstallLoader48DI(1, 0xF000, options, m);
    // For the DI loader this is 0xFF0D - 8 - 0xF000 = 0xF05, the longest block from 0xF000 that
    // TapeLoadingScreen accepts for it in the refusal test below.
    EXPECT_EQ(m[at(8)] | m[at(8) + 1] << 8, (ei ? 0xFBF7 : 0xFF0D) - 8 - 0xF000);

    Bytes r;
    const uint32_t code2 = InstallLoader128(ei, options, 0xBF00, r);
    // The record loader's offsets are single bytes, and its table starts with the option patches,
    // with no entries for N and the start before them.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r[r[code2 + i]], want[i]) << "record patch " << i;
  }
}

// The chunk stream: address, 32 x (N code bytes, screen byte), check.
struct Chunk {
  uint16_t address;
  Bytes code, screen;
};
// The stream does not carry the number of code bytes per column, so the caller passes the n that
// TapeLoadingScreen returned. With n = 85 a chunk takes 2 + 32 * 86 + 1 = 2755 bytes.
std::vector<Chunk> readChunks(const Bytes& s, uint32_t n, uint16_t& exec) {
  std::vector<Chunk> chunks;
  std::size_t i = 0;
  while (i + 2 <= s.size()) {
    // A zero high address byte marks the end piece. Its start address comes high byte first,
    // unlike the address of a chunk.
    if (s[i + 1] == 0) {
      EXPECT_EQ(i + 5, s.size());
      EXPECT_EQ(s[i] ^ s[i + 1] ^ s[i + 2] ^ s[i + 3], s[i + 4]);
      exec = static_cast<uint16_t>(s[i + 2] << 8 | s[i + 3]);
      return chunks;
    }
    Chunk c{static_cast<uint16_t>(s[i] | s[i + 1] << 8), {}, {}};
    uint8_t x = s[i] ^ s[i + 1];
    std::size_t k = i + 2;
    for (int col = 0; col < 32; ++col) {
      // The comma keeps both actions in the loop body, so each code byte enters the check before k
      // moves on.
      for (uint32_t j = 0; j < n; ++j, ++k) c.code.push_back(s[k]), x ^= s[k];
      c.screen.push_back(s[k]);
      x ^= s[k++];
    }
    EXPECT_EQ(x, s[k]) << "chunk check byte";
    chunks.push_back(c);
    i = k + 1;
  }
  ADD_FAILURE() << "no end piece";
  return chunks;
}

TEST_F(Loaders, ChunkStreamSpreadsTheCodeOverTheInkLines) {
  // The pattern runs beyond the block's end at 0xA000, so the bytes that the last chunk takes from
  // there are known too.
  pattern(0x8000, 0x3000);
  fill(0x4000, 32, 0x81);
  fill(0x4100, 32, 0x42);
  fill(0x5800, 32, 0x38);
  auto ctx = context();
  Bytes s;
  uint8_t n = 0;
  ASSERT_TRUE(TapeLoadingScreen(*ctx, 0x8000, 0x2000, 0x8123, s, n));
  // One attribute row and two lines give 96 columns, and 0x2000 / 96 is 85 with a rest. They carry
  // 8160 bytes, which leaves 32 for a fourth chunk.
  EXPECT_EQ(n, 85);
  uint16_t exec = 0;
  const auto chunks = readChunks(s, n, exec);
  EXPECT_EQ(exec, 0x8123);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].address, 0x5800);
  EXPECT_EQ(chunks[1].address, 0x4000);
  EXPECT_EQ(chunks[2].address, 0x4100);
  // The flush chunk uses its screen bytes for the last 32 bytes of the block: 0xA000 - 32 =
  // 0x9FE0.
  EXPECT_EQ(chunks[3].address, 0x9FE0);
  EXPECT_EQ(chunks[1].screen, Bytes(32, 0x81));
  // The code bytes are the block from its start, and past its end the
  // image's: the last chunk's run from 0x9FE0 to 0xAA7F.
  Bytes code;
  for (const auto& c : chunks) code.insert(code.end(), c.code.begin(), c.code.end());
  ASSERT_EQ(code.size(), 4u * 32 * 85);
  for (uint32_t i = 0; i < code.size(); ++i) ASSERT_EQ(code[i], cell(0x8000 + i).Value) << i;
  EXPECT_EQ(0x8000 + code.size() - 1, 0xAA7Fu);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(chunks[3].screen[i], cell(0x9FE0 + i).Value);
}

TEST_F(Loaders, ChunkStreamOfAShortBlockTakesOneByteAColumn) {
  fill(0x4000, 0x1B00, 0x55);
  pattern(0x9000, 0x2000);
  auto ctx = context();
  Bytes s;
  uint8_t n = 0;
  ASSERT_TRUE(TapeLoadingScreen(*ctx, 0x9000, 20, 0x9000, s, n));
  // Twenty bytes are far fewer than the columns available, but a column never carries less than
  // one code byte.
  EXPECT_EQ(n, 1);
  uint16_t exec = 0;
  const auto chunks = readChunks(s, n, exec);
  // The full screen gives 192 lines and 24 attribute rows.
  EXPECT_EQ(chunks.size(), 216u) << "every line and row, and no flush chunk";
}

// A block that starts with the attributes brings them as code; only a row
// that the code has not reached when its first line comes goes as a chunk.
TEST_F(Loaders, ChunkStreamOfABlockFromTheAttributes) {
  fill(lineAddress(0), 32, 0x0F);
  fill(lineAddress(191), 32, 0xF0);
  fill(0x5800, 32, 0x38);
  fill(0x5800 + 23 * 32, 32, 0x07);
  auto ctx = context();
  Bytes s;
  uint8_t n = 0;
  ASSERT_TRUE(TapeLoadingScreen(*ctx, 0x5800, 100, 0x5800, s, n));
  EXPECT_EQ(n, 1);
  uint16_t exec = 0;
  const auto chunks = readChunks(s, n, exec);
  std::vector<uint16_t> addresses;
  for (const auto& c : chunks) addresses.push_back(c.address);
  // Row 0 arrives as code with the first chunk. Row 23 at 0x5AE0 lies outside the 100 bytes and
  // needs its own chunk. Three chunks carry 96 bytes, so a last one ends with the block: 0x5864 -
  // 32 = 0x5844.
  EXPECT_EQ(addresses, (std::vector<uint16_t>{0x4000, 0x5AE0,
                                              static_cast<uint16_t>(lineAddress(191)), 0x5844}));
}

TEST_F(Loaders, ChunkStreamRefusesABlockOverTheLoader) {
  // The limits are on the end of the block: 0xF000 + 0xF05 = 0xFF05 still fits below the DI
  // loader, and 0x8000 + 0x7BEF = 0xFBEF below the EI loader. One byte more is refused.
  struct Case {
    uint32_t start, length;
    std::optional<bool> ei;
    bool refused;
  } cases[] = {
      {0xF000, 0xF05, false, false},  // ends below the DI loader's stack
      {0xF000, 0xF06, false, true},   // reaches it
      {0xFF80, 0x10, std::nullopt, true},
      {0x8000, 0x7BF0, true, true},  // into the EI loader's stack
      {0x8000, 0x7BEF, std::nullopt, false},
      {0x8000, 0x7BF0, false, false},  // the DI loader is elsewhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + c.length);
    // The log is kept between cases, so an earlier refusal would otherwise satisfy the check for a
    // later one.
    window.model().mDebugMemo.clear();
    auto ctx = context();
    Bytes s;
    uint8_t n = 0;
    EXPECT_EQ(TapeLoadingScreen(*ctx, c.start, c.length, 0x8000, s, n, c.ei), !c.refused);
    EXPECT_EQ(logHas("would overwrite the loader"), c.refused);
  }
}

TEST_F(Loaders, LineOrders) {
  std::array<uint32_t, 192> o{};
  // The order is chosen by the option bits from 24 up. Kind 2 works from the middle outwards, kind
  // 3 from both ends inwards, and kind 1 starts at the bottom.
  TapeScreenLineOrder(2u << 24, o);
  EXPECT_EQ((std::vector<uint32_t>{o[0], o[1], o[2], o[3]}),
            (std::vector<uint32_t>{95, 96, 94, 97}));
  TapeScreenLineOrder(3u << 24, o);
  EXPECT_EQ((std::vector<uint32_t>{o[0], o[1], o[2], o[3]}),
            (std::vector<uint32_t>{0, 191, 1, 190}));
  TapeScreenLineOrder(1u << 24, o);
  EXPECT_EQ(o[0], 191u);
  for (uint32_t kind = 0; kind < 8; ++kind) {
    TapeScreenLineOrder(kind << 24, o);
    // A set of 192 values from 192 entries proves that no line comes twice.
    EXPECT_EQ(std::set<uint32_t>(o.begin(), o.end()).size(), 192u) << "order " << kind;
  }
  TapeScreenLineOrder(4u << 24, o);
  for (uint32_t i = 0; i < 192; ++i) EXPECT_LE(o[i], i + 2) << "lines move at most two on";
}

class RecordStreams : public Loaders {
 protected:
  // The base constructor has already chosen the 48K; this body runs after it and so decides the
  // map.
  RecordStreams() { selectMachine(2, kMachine128K); }
  // The blocks are copied to the front of a zeroed list and their number is passed separately.
  // Stream and page come back through s and page.
  bool place(std::vector<TBLOCK_DEFN> list, uint32_t exec, Bytes& s, uint16_t& page,
             bool on48K = false, bool ei = false) {
    TBLOCK_LIST blocks{};
    std::copy(list.begin(), list.end(), blocks.begin());
    auto ctx = context();
    return PlaceTapeLoader(*ctx, ei, 0x10001, on48K, blocks, static_cast<int32_t>(list.size()),
                           exec, s, page);
  }
};

TEST_F(RecordStreams, ScreenRecordsAreTrimmedAndDataComesWithThem) {
  cell(0x4000 + 10).Value = 0x99;  // line 0, column 10
  pattern(0x8000, 0x10);
  Bytes s;
  uint16_t page = 0;
  ASSERT_TRUE(place({{0x8000, 0x10}}, 0x8000, s, page));
  EXPECT_EQ(page, 0xBF00);
  RecordStreamReader r(s);
  ASSERT_EQ(r.records.size(), 2u);
  // The screen is sent although no block names it. Blank columns on both sides are cut, so the
  // record starts at 0x4000 + 10 and holds one byte.
  EXPECT_EQ(r.records[0].address, 0x400A);
  EXPECT_EQ(r.records[0].data, Bytes{0x99});
  EXPECT_EQ(r.records[1].address, 0x8000);
  EXPECT_EQ(r.records[1].data.size(), 0x10u);
  EXPECT_EQ(r.exec, 0x8000);
}

TEST_F(RecordStreams, WithoutDataOnlyTheScreenAndTheEnd) {
  fill(lineAddress(5), 32, 0x11);
  fill(0x5800, 32, 0x07);
  Bytes s;
  uint16_t page = 0;
  ASSERT_TRUE(place({{0x4000, 0x1B00}}, 0x4000, s, page));
  RecordStreamReader r(s);
  // The block is the screen itself and is not sent a second time as data. Blank lines and rows
  // give no record, and the attributes come before the line.
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].address, 0x5800);
  EXPECT_EQ(r.records[1].address, lineAddress(5));
  EXPECT_TRUE(r.ended);
}

TEST_F(RecordStreams, RecordsStopAtBankEnds) {
  pattern(0x1BFF0, 0x20);
  Bytes s;
  uint16_t page = 0;
  ASSERT_TRUE(place({{0x1BFF0, 0x20}}, 0x8000, s, page));
  RecordStreamReader r(s);
  ASSERT_EQ(r.records.size(), 2u);
  // The block crosses 0x1C000, where the next 16 KB bank begins, so its 32 bytes split into 16 and
  // 16. The part at 0xBFF0 goes out with bank 0, the part from 0xC000 with its own bank 3.
  EXPECT_EQ(r.records[0].address, 0xBFF0);
  EXPECT_EQ(r.records[0].bank, 0);
  EXPECT_EQ(r.records[0].data.size(), 16u);
  EXPECT_EQ(r.records[1].address, 0xC000);
  EXPECT_EQ(r.records[1].bank, 3);
  EXPECT_EQ(r.records[1].data.size(), 16u);
  EXPECT_EQ(page, 0xBE00) << "0xBF00 holds data";
}

TEST_F(RecordStreams, BytesWithoutABankAreLeftOut) {
  pattern(0x3FF0, 0x20);
  Bytes s;
  uint16_t page = 0;
  ASSERT_TRUE(place({{0x3FF0, 0x20}}, 0x8000, s, page));
  RecordStreamReader r(s);
  ASSERT_EQ(r.records.size(), 1u);
  // The sixteen bytes below 0x4000 are dropped, and the stream starts with the first one that can
  // be loaded.
  EXPECT_EQ(r.records[0].address, 0x4000);
  EXPECT_EQ(r.records[0].data.size(), 16u);
}

TEST_F(RecordStreams, LoaderPageIsTheHighestFreeOne) {
  Bytes s;
  uint16_t page = 0;
  // Nothing is planted in these blocks: being in the list is enough to keep a page from the
  // loader.
  ASSERT_TRUE(place({{0xBF00, 0x100}, {0x8000, 0x100}}, 0x8000, s, page));
  EXPECT_EQ(page, 0xBE00);

  selectMachine(0, kMachine48K);
  // The two blocks leave a single page free between them, 0xFE00 to 0xFEFF.
  ASSERT_TRUE(place({{0x8000, 0x7E00}, {0xFF00, 0x100}}, 0x8000, s, page, true));
  EXPECT_EQ(page, 0xFE00);
  // With the top of memory free the EI loader still goes no higher than 0xFD00.
  ASSERT_TRUE(place({{0x8000, 0x100}}, 0x8000, s, page, true, true));
  EXPECT_EQ(page, 0xFD00);
  // The block ends at 0xFEFF. The page at 0xFF00 remains free, but the loader does not accept it.
  EXPECT_FALSE(place({{0x8000, 0x7F00}}, 0x8000, s, page, true));
  EXPECT_TRUE(
      logHas("Error - this TZX cannot be generated! There's not enough free room for the loader."));
}

TEST_F(RecordStreams, OverlayFreesTheLoaderPage) {
  // Banks 0, 1 and 2 full; bank 3 full but for 270 bytes at 0x1000.
  pattern(0x10000, 0xC000);
  pattern(0x1C000, 0x1000);
  pattern(0x1D10E, 0x4000 - 0x110E);
  Bytes s;
  uint16_t page = 0;
  // The first block ends at 0x1CFFF and the second starts at 0x1D10E, which leaves 0x10E = 270
  // bytes between them.
  ASSERT_TRUE(place({{0x10000, 0xD000}, {0x1D10E, 0x4000 - 0x110E}}, 0x8123, s, page));
  EXPECT_EQ(page, 0xBF00);
  RecordStreamReader r(s);
  // The start address is that of the stub, which follows the 256 bytes of the page at 0xD000, and
  // not the 0x8123 that was asked for.
  EXPECT_EQ(r.exec, 0xC000 + 0x1000 + 0x100);
  EXPECT_EQ(r.execBank, 3);
  // The page's bytes and the stub at the run in bank 3; nothing for 0xBF00.
  Bytes moved;
  for (const auto& rec : r.records) {
    EXPECT_FALSE(rec.bank == 0 && rec.address >= 0xBF00 && rec.address < 0xC000);
    // The gap may share a record with the data around it, so each byte is picked by its address.
    // This relies on the records of bank 3 coming in rising order.
    if (rec.bank == 3)
      for (uint32_t i = 0; i < rec.data.size(); ++i)
        if (rec.address + i >= 0xD000 && rec.address + i < 0xD10E) moved.push_back(rec.data[i]);
  }
  // 256 bytes of the displaced page and 14 of the stub.
  ASSERT_EQ(moved.size(), 270u);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(moved[i], cell(0xBF00 + i).Value) << i;
  EXPECT_EQ(
      Bytes(moved.begin() + 256, moved.end()),
      (Bytes{0x21, 0x00, 0xD0, 0x11, 0x00, 0xBF, 0x01, 0x00, 0x01, 0xED, 0xB0, 0xC3, 0x23, 0x81}));

  // No run of 270 free bytes anywhere.
  pattern(0x1D000, 0x10E);
  pattern(0x24000, 0x10000);
  window.model().mDebugMemo.clear();
  // The single block spans all eight banks of 16 KB, so neither a page nor an overlay run is left.
  EXPECT_FALSE(place({{0x10000, 0x20000}}, 0x8000, s, page));
  EXPECT_TRUE(logHas("There's not enough free room for the loader or even an overlay"));
}

}  // namespace
}  // namespace tarn
