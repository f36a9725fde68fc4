// The tape loaders run on our own core with nothing but the tape: no ROM,
// the stream's pulses played into the EAR bit from the T-state counter. Each
// loader must load every byte, paint the screen in its line order and reach
// the execution address with the memory equal to the source's, and write
// nothing anywhere else but its own page, its stack and (for an overlay)
// the overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "emulation/core/Core.h"
#include "memory/Machine.h"
#include "output/TapeLoaders.h"
#include "output/Writers.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// The pulses of a tape: each entry the length of one level, in T-states.
class PulsePlayer {
 public:
  // A tape that runs slower (above 1) or faster than it should.
  double scale = 1.0;
  void silence(uint32_t t) { pulses_.push_back(t); }
  // A block at the ROM's speed: pilot, two sync pulses, the bits MSB first.
  void standardBlock(const Bytes& data, uint32_t pilotPulses) {
    for (uint32_t i = 0; i < pilotPulses; ++i)
      pulses_.push_back(static_cast<uint32_t>(2168 * scale));
    pulses_.push_back(static_cast<uint32_t>(667 * scale));
    pulses_.push_back(static_cast<uint32_t>(735 * scale));
    for (uint8_t b : data)
      for (int bit = 7; bit >= 0; --bit) {
        const uint32_t p = static_cast<uint32_t>(((b >> bit) & 1 ? 1710 : 855) * scale);
        pulses_.push_back(p);
        pulses_.push_back(p);
      }
    pulses_.push_back(3500);
  }
  uint64_t length() const {
    uint64_t t = 0;
    for (uint32_t p : pulses_) t += p;
    return t;
  }
  // The level at time t; t never goes back.
  bool level(uint64_t t) {
    while (next_ < pulses_.size() && t >= edge_ + pulses_[next_]) {
      edge_ += pulses_[next_++];
      level_ = !level_;
    }
    return level_;
  }

 private:
  std::vector<uint32_t> pulses_;
  std::size_t next_ = 0;
  uint64_t edge_ = 0;
  bool level_ = false;
};

// A Spectrum without ROM or ULA: RAM in the cells the assembler's mapping
// gives for the machine kind, the 128K paging port, the EAR bit from the
// tape and the border.
class TapeMachine : public Core<TapeMachine> {
 public:
  struct Traits : ReferenceCoreTraits {
    static constexpr bool kConditionBreakpoints = false;
    static constexpr bool kDataBreakpoints = false;
    static constexpr bool kStopwatches = false;
  };

  TapeMachine(Z80Registers& registers, MemoryImage& memory, RecordingWindow& window,
              EmulatorCounters& counters, bool paged)
      : Core(registers, memory, window, counters), paged_(paged) {
    for (uint32_t b = 0; b < 8; ++b) bankCell_[b] = memory.MapAddressToCell(0x10000 + b * 0x4000);
    for (uint32_t s = 1; s < 4; ++s) flatCell_[s] = memory.MapAddressToCell(s * 0x4000);
  }

  uint32_t Core_MapAddress(uint16_t address) const {
    const uint32_t slot = address >> 14, o = address & 0x3FFF;
    if (slot == 0) return DiscardCell;
    if (!paged_) return flatCell_[slot] + o;
    if (slot == 1) return bankCell_[5] + o;
    if (slot == 2) return bankCell_[2] + o;
    return bankCell_[page_] + o;
  }
  uint8_t portIn(uint16_t port) {
    if (port & 1) return 0xFF;
    return static_cast<uint8_t>(0xBF | (tape.level(regs_.TotalTStates) ? 0x40 : 0));
  }
  void portOut(uint16_t port, uint8_t value) {
    if ((port & 1) == 0) borderChanges++;
    if (paged_ && (port & 0x8002) == 0) {
      page_ = value & 7;
      pagingWrites.push_back(value);
    }
  }

  PulsePlayer tape;
  uint32_t borderChanges = 0;
  std::vector<uint8_t> pagingWrites;
  uint32_t page() const { return page_; }

 private:
  bool paged_;
  uint32_t page_ = 0;
  std::array<uint32_t, 8> bankCell_{};
  std::array<uint32_t, 4> flatCell_{};
};

constexpr uint32_t lineAddress(uint32_t y) {
  return 0x4000 + (y & 7) * 256 + (y & 0x38) * 4 + (y & 0xC0) * 32;
}

constexpr uint8_t kCanary = 0xE5;

bool inRange(uint32_t a, uint32_t from, uint32_t to) {
  return a >= from && a < to;
}

// The 128K's assembler address of a Z80 address under its default paging
// (bank 5, bank 2, bank 0); addresses of banks pass unchanged.
uint32_t bankAddress(uint32_t z) {
  if (z >= 0x10000) return z;
  if (z < 0x8000) return 0x10000 + 5 * 0x4000 + z - 0x4000;
  if (z < 0xC000) return 0x10000 + 2 * 0x4000 + z - 0x8000;
  return 0x10000 + z - 0xC000;
}

class TapeLoad : public AsmFixture {
 protected:
  void selectMachine(int listIndex, uint8_t kind) {
    window.model().combMachineType = listIndex;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kind;
  }
  ~TapeLoad() override {
    window.model().combMachineType = 0;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kMachine48K;
  }

  TMemCell& cell(uint32_t address) {
    return sharedImage().MemCells[sharedImage().MapAddressToCell(address)];
  }
  void plant(uint32_t address, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) cell(address + i).Value = bytes[i];
  }
  void plantPattern(uint32_t address, uint32_t n, uint32_t seed) {
    for (uint32_t i = 0; i < n; ++i)
      cell(address + i).Value =
          static_cast<uint8_t>((address + i) * 13 + seed + ((address + i) >> 7));
  }
  // A screen with ink in a few scattered lines (some bytes of them zero) and
  // a few attribute rows.
  void plantScreen() {
    for (uint32_t y : {0u, 1u, 9u, 40u, 41u, 95u, 96u, 130u, 150u, 191u})
      for (uint32_t x = 3; x < 29; ++x)
        cell(lineAddress(y) + x).Value = static_cast<uint8_t>(y * 5 + x * 3 + 1);
    for (uint32_t r : {0u, 5u, 11u, 23u})
      for (uint32_t x = 0; x < 32; ++x)
        cell(0x5800 + 32 * r + x).Value = static_cast<uint8_t>(0x38 + x);
  }

  // Every cell the machine can reach, as the assembler addresses them.
  std::vector<uint32_t> machineAddresses(bool paged) const {
    std::vector<uint32_t> v;
    if (paged) {
      for (uint32_t b = 0; b < 8; ++b)
        for (uint32_t o = 0; o < 0x4000; ++o) v.push_back(0x10000 + b * 0x4000 + o);
    } else {
      for (uint32_t a = 0x4000; a < 0x10000; ++a) v.push_back(a);
    }
    return v;
  }

  struct Expect {
    uint32_t address;
    uint8_t value;
  };

  // Runs the loader on the tape; the image the source planted is replaced
  // by canary bytes first. Allowed(address) says where the loader may leave
  // other bytes.
  // The tape's speed, and a byte of the stream to spoil in a first copy
  // that comes before the good one (-1: none, -2: the end piece's).
  double tapeScale = 1.0;
  int32_t spoilInFirstCopy = -1;
  // The overlay's stub copies with BC, DE and HL after the loader has put
  // them back.
  bool stubCopies = false;
  // Every value the loader wrote to the paging port, in order.
  std::vector<uint8_t> pagingWrites;

  template <class Allowed>
  void runAndCheck(bool paged, const Bytes& code, const Bytes& stream, bool flagless, uint16_t exec,
                   const std::vector<uint32_t>& checked, Allowed allowed, bool ei,
                   uint32_t* pageOut = nullptr) {
    std::vector<Expect> expected;
    for (uint32_t a : checked) expected.push_back({a, cell(a).Value});
    std::vector<uint8_t> screen(0x1B00);
    for (uint32_t i = 0; i < 0x1B00; ++i) screen[i] = cell(0x4000 + i).Value;

    for (uint32_t a : machineAddresses(paged)) cell(a) = kBlankMemCell, cell(a).Value = kCanary;
    plant(23760, code);

    Z80Registers regs;
    RecordingWindow w;
    EmulatorCounters counters;
    regs.Z80_ResetRegisters();
    TapeMachine m(regs, sharedImage(), w, counters, paged);
    // The paging register as the run left it, read while the machine lives.
    struct ReportPage {
      TapeMachine& m;
      uint32_t* out;
      ~ReportPage() {
        if (out) *out = static_cast<uint32_t>(m.page());
      }
    } reportPage{m, pageOut};
    regs.PC = 23760;
    regs.SP = 0x5BF0;
    regs.setBC(23760);
    regs.DE = 0x1357;
    regs.HL = 0x2468;
    regs.IX = 0x1111;
    regs.IY = 0x5C3A;
    regs.BCPrime = 0x4321;
    regs.HLPrime = 0x2758;
    regs.DEPrime = 0x9ABC;
    regs.IFF1 = regs.IFF2 = true;

    m.tape.scale = tapeScale;
    m.tape.silence(400000);
    Bytes block = stream;
    uint8_t x = 0;
    for (uint8_t b : stream) x ^= b;
    block.push_back(x);
    const uint32_t pilot = flagless && !block.empty() && block[0] < 0x80 ? 8063 : 3223;
    const int32_t spoil =
        spoilInFirstCopy == -2 ? static_cast<int32_t>(stream.size()) - 3 : spoilInFirstCopy;
    if (spoil >= 0) {
      Bytes bad = block;
      bad[static_cast<std::size_t>(spoil)] ^= 0x10;
      m.tape.standardBlock(bad, pilot);
      m.tape.silence(1000000);
    }
    m.tape.standardBlock(block, pilot);
    const uint64_t end = m.tape.length() + 2000000;

    regs.Z80_SetRunning();
    while (regs.TotalTStates < end) {
      m.Core_Execute(20000, 0, false);
      if (regs.TotalTStates > m.tape.length() && regs.PC == exec) break;
      regs.Z80_SetRunning();
    }
    pagingWrites = m.pagingWrites;
    ASSERT_EQ(regs.PC, exec) << "the loader did not reach the program";
    EXPECT_GT(m.borderChanges, 1000u) << "the border did not flash";
    if (ei) {
      EXPECT_TRUE(regs.IFF1);
      EXPECT_EQ(regs.SP, 0x5BF0) << "the program runs as if called";
      if (!stubCopies) {
        EXPECT_EQ(regs.BC(), 23760);
        EXPECT_EQ(regs.DE, 0x1357);
        EXPECT_EQ(regs.HL, 0x2468);
      }
      EXPECT_EQ(regs.IX, 0x1111);
      EXPECT_EQ(regs.IY, 0x5C3A);
      EXPECT_EQ(regs.BCPrime, 0x4321);
      EXPECT_EQ(regs.HLPrime, 0x2758);
      EXPECT_EQ(regs.DEPrime, 0x9ABC);
    } else {
      EXPECT_FALSE(regs.IFF1);
    }

    std::vector<bool> isChecked(0x40000, false);
    for (const Expect& e : expected) {
      isChecked[e.address & 0x3FFFF] = true;
      ASSERT_EQ(cell(e.address).Value, e.value) << "at " << std::hex << e.address;
    }
    for (uint32_t i = 0; i < 0x1B00; ++i)
      ASSERT_EQ(cell(0x4000 + i).Value, screen[i]) << "screen byte " << std::hex << 0x4000 + i;
    const uint32_t screenFrom = paged ? 0x10000 + 5 * 0x4000 : 0x4000;
    for (uint32_t a : machineAddresses(paged)) {
      if (isChecked[a & 0x3FFFF] || inRange(a, screenFrom, screenFrom + 0x1B00) || allowed(a))
        continue;
      ASSERT_EQ(cell(a).Value, kCanary) << "wrote beyond its blocks at " << std::hex << a;
    }
  }

  // Lines with ink, by the time the loader last wrote one of their ink
  // bytes.
  std::vector<uint32_t> paintOrder() {
    std::vector<std::pair<uint64_t, uint32_t>> t;
    for (uint32_t y = 0; y < 192; ++y) {
      uint64_t last = 0;
      bool ink = false;
      for (uint32_t x = 0; x < 32; ++x)
        if (cell(lineAddress(y) + x).Value != 0) {
          ink = true;
          last = std::max(last, cell(lineAddress(y) + x).LastWriteTime);
        }
      if (ink) t.push_back({last, y});
    }
    std::sort(t.begin(), t.end());
    std::vector<uint32_t> order;
    for (auto& p : t) order.push_back(p.second);
    return order;
  }
};

struct ChunkCase {
  const char* name;
  bool ei;
  double scale;
  int32_t spoil;
};

class ChunkLoad : public TapeLoad, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkLoad, LoadsTheBlockAndPaintsTheScreenTopDown) {
  {
    const bool ei = GetParam().ei;
    tapeScale = GetParam().scale;
    spoilInFirstCopy = GetParam().spoil;
    sharedImage().ResetMemoryCells(true, nullptr);
    selectMachine(0, kMachine48K);
    plantScreen();
    const uint32_t start = 0x6000, length = 0x1234;
    const uint16_t exec = 0x6100;
    plantPattern(start, length, 3);
    plant(exec, {0x18, 0xFE});  // JR $
    // Bytes just above the block, which the last chunk carries too.
    plantPattern(start + length, 0x2000, 9);

    OutputContext ctx(*assembly);
    Bytes stream, loader;
    uint8_t n = 0;
    ASSERT_TRUE(TapeLoadingScreen(ctx, start, length, exec, stream, n, ei));
    const uint32_t options = 0x00123456;
    const uint32_t codeLength = ei ? InstallLoader48EI(n, start, options, loader, length)
                                   : InstallLoader48DI(n, start, options, loader, length);
    ASSERT_GT(codeLength, 0u);
    loader.resize(codeLength);

    std::vector<uint32_t> checked;
    for (uint32_t a = start; a < start + length; ++a) checked.push_back(a);
    const uint32_t resident = ei ? 0xFBF7 : 0xFF0D, residentEnd = ei ? 0xFD00 : 0x10000;
    runAndCheck(
        false, loader, stream, true, exec, checked,
        [&](uint32_t a) {
          return inRange(a, 23760, 23760 + codeLength) || inRange(a, resident - 8, residentEnd) ||
                 inRange(a, 0x5BF0 - 8, 0x5BF0);
        },
        ei);
    if (HasFatalFailure()) return;
    const std::vector<uint32_t> order = paintOrder();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "lines out of order";
    EXPECT_EQ(order.size(), 10u);
  }
}

// A tape a tenth too slow or too fast still loads, and a spoiled byte in
// the first copy makes the loader start again and take the second.
INSTANTIATE_TEST_SUITE_P(
    Loaders, ChunkLoad,
    ::testing::Values(ChunkCase{"DI", false, 1.0, -1}, ChunkCase{"EI", true, 1.0, -1},
                      ChunkCase{"DI_Slow", false, 1.1, -1}, ChunkCase{"EI_Fast", true, 0.9, -1},
                      ChunkCase{"DI_SpoiledChunk", false, 1.0, 3000},
                      ChunkCase{"EI_SpoiledEnd", true, 1.0, -2}),
    [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.name); });

struct RecordCase {
  const char* name;
  bool ei;
  bool on48K;
  uint32_t order;  // bits 24-26 of the options
};

class RecordLoad : public TapeLoad, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordLoad, LoadsEveryBlockInTheLineOrder) {
  const RecordCase& c = GetParam();
  if (c.on48K)
    selectMachine(0, kMachine48K);
  else
    selectMachine(2, kMachine128K);
  plantScreen();
  TBLOCK_LIST blocks{};
  int32_t count = 0;
  auto add = [&](uint32_t base, uint32_t length, uint32_t seed) {
    plantPattern(base, length, seed);
    blocks[static_cast<std::size_t>(count++)] = {base, length};
  };
  const uint16_t exec = 0x8010;
  add(0x8000, 0x900, 1);
  add(0x6000, 0x300, 2);
  if (c.on48K) {
    add(0xC000, 0x400, 3);
  } else {
    add(0x10000 + 3 * 0x4000 + 0x100, 0x500, 4);  // bank 3
    add(0x10000 + 6 * 0x4000 + 0x3F80, 0x80, 5);  // the end of bank 6
    add(0x10000 + 0 * 0x4000, 0x200, 6);          // bank 0, paged in at the end
  }
  plant(exec, {0x18, 0xFE});

  OutputContext ctx(*assembly);
  Bytes stream, loader;
  uint16_t page = 0;
  const uint32_t options = 0x00213546 | (c.order << 24);
  ASSERT_TRUE(PlaceTapeLoader(ctx, c.ei, options, c.on48K, blocks, count, exec, stream, page));
  const uint32_t codeLength = InstallLoader128(c.ei, options, page, loader);
  ASSERT_GT(codeLength, 0u);
  loader.resize(codeLength);

  std::vector<uint32_t> checked;
  for (int32_t i = 0; i < count; ++i)
    for (uint32_t k = 0; k < blocks[i].Length; ++k) {
      const uint32_t a = blocks[i].Base + k;
      checked.push_back(c.on48K ? a : bankAddress(a));
    }
  auto at = [&](uint32_t z) { return c.on48K ? z : bankAddress(z); };
  runAndCheck(
      !c.on48K, loader, stream, false, exec, checked,
      [&](uint32_t a) {
        return inRange(a, at(23760), at(23760) + codeLength) ||
               inRange(a, at(page), at(page) + 0x100u) || inRange(a, at(0x5BF0 - 8), at(0x5BF0));
      },
      c.ei);
  if (HasFatalFailure()) return;

  std::array<uint32_t, 192> order{};
  TapeScreenLineOrder(options, order);
  std::vector<uint32_t> inkOrder;
  const std::vector<uint32_t> painted = paintOrder();
  for (uint32_t y : order)
    if (std::find(painted.begin(), painted.end(), y) != painted.end()) inkOrder.push_back(y);
  EXPECT_EQ(painted, inkOrder) << "lines painted out of order";
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, RecordLoad,
    ::testing::Values(
        RecordCase{"DI_TopDown", false, false, 0}, RecordCase{"EI_BottomUp", true, false, 1},
        RecordCase{"DI_Middle", false, false, 2}, RecordCase{"EI_Edges", true, false, 3},
        RecordCase{"DI_Near", false, false, 4}, RecordCase{"EI_Shuffled16", true, false, 5},
        RecordCase{"DI_Any", false, false, 6}, RecordCase{"DI_Seven", false, false, 7},
        RecordCase{"DI_48K", false, true, 0}, RecordCase{"EI_48K", true, true, 2}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// With 0x8000-0xBFFF full the loader page is freed by an overlay: its bytes
// travel to the first free run (the start of bank 0 here) and a stub there
// puts them back once the loader is done, then starts the program.
TEST_F(TapeLoad, OverlayRestoresTheLoaderPageAndStartsTheProgram) {
  for (bool ei : {false, true}) {
    SCOPED_TRACE(ei ? "EI" : "DI");
    sharedImage().ResetMemoryCells(true, nullptr);
    selectMachine(2, kMachine128K);
    plantScreen();
    TBLOCK_LIST blocks{};
    plantPattern(0x8000, 0x4000, 7);
    blocks[0] = {0x8000, 0x4000};
    plantPattern(0x10000 + 4 * 0x4000, 0x100, 8);
    blocks[1] = {0x10000 + 4 * 0x4000, 0x100};
    const uint16_t exec = 0xBF40;  // inside the loader page
    stubCopies = true;
    plant(exec, {0x18, 0xFE});

    OutputContext ctx(*assembly);
    Bytes stream, loader;
    uint16_t page = 0;
    ASSERT_TRUE(PlaceTapeLoader(ctx, ei, 0x10001, false, blocks, 2, exec, stream, page));
    EXPECT_EQ(page, 0xBF00);
    const uint32_t codeLength = InstallLoader128(ei, 0x10001, page, loader);
    loader.resize(codeLength);

    std::vector<uint32_t> checked;
    for (uint32_t o = 0; o < 0x4000; ++o) checked.push_back(0x10000 + 2 * 0x4000 + o);
    for (uint32_t o = 0; o < 0x100; ++o) checked.push_back(0x10000 + 4 * 0x4000 + o);
    uint32_t pageAfter = 0xFFFFFFFFu;
    runAndCheck(
        true, loader, stream, false, exec, checked,
        [&](uint32_t a) {
          return inRange(a, 0x10000, 0x10000 + 270) ||  // the overlay and its stub
                 inRange(a, bankAddress(23760), bankAddress(23760) + codeLength) ||
                 inRange(a, bankAddress(0x5BF0 - 8), bankAddress(0x5BF0));
        },
        ei, &pageAfter);
    if (HasFatalFailure()) return;
    EXPECT_EQ(pageAfter, 0u);
  }
}

// A 128K program started by the record loader (modes 3 and 4) finds the
// 48K BASIC ROM selected, as after BASIC's USR, and the bank of its entry
// at 0xC000: a program that calls the ROM or returns to BASIC works.
TEST_F(TapeLoad, Mode3And4ProgramsStartWithThe48KRomAndTheirBank) {
  for (bool ei : {false, true}) {
    SCOPED_TRACE(ei ? "EI" : "DI");
    sharedImage().ResetMemoryCells(true, nullptr);
    selectMachine(2, kMachine128K);
    TBLOCK_LIST blocks{};
    const uint32_t bank3 = 0x10000 + 3 * 0x4000;
    plantPattern(bank3 + 0x20, 0x200, 9);
    blocks[0] = {bank3 + 0x20, 0x200};
    plantPattern(0x8000, 0x100, 10);
    blocks[1] = {0x8000, 0x100};
    plant(bank3 + 0x10, {0x18, 0xFE});
    blocks[2] = {bank3 + 0x10, 2};

    OutputContext ctx(*assembly);
    Bytes stream, loader;
    uint16_t page = 0;
    ASSERT_TRUE(PlaceTapeLoader(ctx, ei, 0x10001, false, blocks, 3, bank3 + 0x10, stream, page));
    const uint32_t codeLength = InstallLoader128(ei, 0x10001, page, loader);
    loader.resize(codeLength);
    std::vector<uint32_t> checked;
    for (const TBLOCK_DEFN& b : {blocks[0], blocks[1], blocks[2]})
      for (uint32_t k = 0; k < b.Length; ++k) checked.push_back(bankAddress(b.Base + k));
    runAndCheck(
        true, loader, stream, false, 0xC010, checked,
        [&](uint32_t a) {
          return inRange(a, bankAddress(23760), bankAddress(23760) + codeLength) ||
                 inRange(a, bankAddress(page), bankAddress(page) + 0x100u) ||
                 inRange(a, bankAddress(0x5BF0 - 8), bankAddress(0x5BF0));
        },
        ei);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(pagingWrites.empty());
    EXPECT_EQ(pagingWrites.back(), 0x13) << "bank 3 with the 48K BASIC ROM";
    for (uint8_t v : pagingWrites) EXPECT_EQ(v & 0x18, 0x10) << "the 48K ROM and the normal screen";
  }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The blocks of a TZX file that the loaders read: the REM line's code from
// the BASIC program, and the stream block that follows it (without its
// last byte, the XOR).
struct TzxTape {
  Bytes code, stream;
  bool turbo = false;
};

bool readTzx(const Bytes& f, TzxTape& t) {
  if (f.size() < 10 || std::string(f.begin(), f.begin() + 7) != "ZXTape!") return false;
  std::vector<std::pair<bool, Bytes>> blocks;
  for (std::size_t i = 10; i < f.size();) {
    const uint8_t id = f[i];
    if (id == 0x30) {
      i += 2 + f[i + 1];
    } else if (id == 0x10 && i + 5 <= f.size()) {
      const std::size_t n = f[i + 3] | f[i + 4] << 8;
      blocks.push_back({false, Bytes(f.begin() + i + 5, f.begin() + i + 5 + n)});
      i += 5 + n;
    } else if (id == 0x11 && i + 19 <= f.size()) {
      const std::size_t n = f[i + 16] | f[i + 17] << 8 | f[i + 18] << 16;
      blocks.push_back({true, Bytes(f.begin() + i + 19, f.begin() + i + 19 + n)});
      i += 19 + n;
    } else {
      return false;
    }
  }
  // Program header, program data, stream.
  if (blocks.size() != 3) return false;
  const Bytes& program = blocks[1].second;
  const std::size_t n = (program[3] | program[4] << 8) - 2;
  t.code.assign(program.begin() + 6, program.begin() + 6 + n);
  t.turbo = blocks[2].first;
  t.stream.assign(blocks[2].second.begin(), blocks[2].second.end() - 1);
  return true;
}

// The whole way: a source queues the tape, the writer writes it, and the
// machine loads what the file holds.
class TzxLoad : public TapeLoad {
 protected:
  std::string tzxPath() const {
    return (std::filesystem::temp_directory_path() /
            ("tarn-tapeload-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".tzx"))
        .string();
  }
  bool writeAndRead(std::vector<std::string> source, TzxTape& t) {
    if (!assemble(std::move(source))) return false;
    OutputContext ctx(*assembly);
    WriteAllOutputFiles(ctx);
    std::ifstream in(tzxPath(), std::ios::binary);
    const Bytes f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(tzxPath());
    return readTzx(f, t);
  }
};

TEST_F(TzxLoad, Mode1TapeLoadsFromTheFile) {
  selectMachine(0, kMachine48K);
  // Lines 0 and 1 and attribute row 0 with ink, and a block of 3 x 32 x 8
  // bytes, so every code byte travels with a screen line. The block is
  // BASIC-safe, so the tape carries the EI loader.
  TzxTape t;
  ASSERT_TRUE(writeAndRead({" org 4000h", " ds 32,81h", " org 4100h", " ds 32,42h", " org 5800h",
                            " ds 32,38h", " org 8000h", "start: jr start", " ds 300h-2,0A5h",
                            " output_tzx \"" + tzxPath() + "\",\"\",\"loader\",8000h,300h,1,8000h"},
                           t));
  std::vector<uint32_t> checked;
  for (uint32_t a = 0x8000; a < 0x8300; ++a) checked.push_back(a);
  runAndCheck(
      false, t.code, t.stream, true, 0x8000, checked,
      [&](uint32_t a) {
        return inRange(a, 23760, 23760 + static_cast<uint32_t>(t.code.size())) ||
               inRange(a, 0xFBF7 - 8, 0xFD00) || inRange(a, 0x5BF0 - 8, 0x5BF0);
      },
      true);
}

TEST_F(TzxLoad, Mode3TapeLoadsFromTheFile) {
  selectMachine(2, kMachine128K);
  TzxTape t;
  ASSERT_TRUE(writeAndRead({" org 4000h", " ds 32,0Fh", " org 5A00h", " ds 32,47h", " org 8000h",
                            "start: jr start", " ds 0FEh,12h", " org 1C100h", " ds 400h,34h",
                            " output_tzx \"" + tzxPath() +
                                "\",\"\",\"loader\",8000h,100h,3,8000h,00010001h,1C100h,400h"},
                           t));
  EXPECT_TRUE(t.turbo);
  std::vector<uint32_t> checked;
  for (uint32_t o = 0; o < 0x100; ++o) checked.push_back(0x10000 + 2 * 0x4000 + o);
  for (uint32_t o = 0; o < 0x400; ++o) checked.push_back(0x1C100 + o);
  runAndCheck(
      true, t.code, t.stream, false, 0x8000, checked,
      [&](uint32_t a) {
        return inRange(a, bankAddress(23760),
                       bankAddress(23760) + static_cast<uint32_t>(t.code.size())) ||
               inRange(a, bankAddress(0x5BF0 - 8), bankAddress(0x5BF0)) ||
               inRange(a, bankAddress(0xBF00), bankAddress(0xBF00) + 0x100);
      },
      false);
}

}  // namespace
}  // namespace tarn
