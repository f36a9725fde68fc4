// TARNCOMPRESS: the packed stream, the planted forms and their marks, the
// refusals, and the statement through the pass driver. Running the planted
// expanders on a Z80 is ExpanderRunTest's (tests/emulation/core).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "assembler/AsmFixture.h"
#include "memory/Z80Registers.h"
#include "output/Compress.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// The packing rules written out the slow way: every earlier position tried
// in turn for each copy. PackBlock must give the same stream.
Bytes referencePack(const Bytes& v, uint32_t start) {
  Bytes out;
  auto flush = [&](uint8_t r, uint32_t c) {
    while (c > 0) {
      if (c < 4 && r != 0xAA && r != 0xAB) {
        out.insert(out.end(), c, r);
        return;
      }
      const uint32_t n = std::min<uint32_t>(c, 256);
      out.insert(out.end(), {0xAA, r, static_cast<uint8_t>(n)});
      c -= n;
    }
  };
  const uint32_t n = static_cast<uint32_t>(v.size());
  uint32_t p = 0, c = 0;
  uint8_t r = 0;
  while (p < n) {
    if (c == 0) {
      r = v[p++];
      c = 1;
    } else if (v[p] == r) {
      ++c;
      ++p;
    } else {
      flush(r, c);
      c = 0;
      uint32_t best = 0, from = 0;
      for (uint32_t q = 0; q < p; ++q) {
        if (start + q == 0) continue;
        uint32_t len = 0;
        while (p + len < n && len < 256 && v[q + len] == v[p + len]) ++len;
        if (len > best) best = len, from = q;
      }
      if (best > 4) {
        const uint32_t a = start + from;
        out.insert(out.end(), {0xAB, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                               static_cast<uint8_t>(best)});
        p += best;
      } else {
        r = v[p++];
        c = 1;
      }
    }
  }
  if (c) flush(r, c);
  out.insert(out.end(), {0xAB, 0, 0});
  return out;
}

class CompressTest : public AsmFixture {
 protected:
  TMemCell* cells() { return sharedImage().MemCells.get(); }
  void poke(uint32_t address, const Bytes& data) {
    for (uint8_t b : data) cells()[address++].Value = b;
  }
  Bytes peek(uint32_t address, uint32_t n) {
    Bytes out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(cells()[address + i].Value);
    return out;
  }
  Bytes pack(uint32_t start, const Bytes& data) {
    poke(start, data);
    Bytes packed;
    PackBlock(sharedImage(), start, start + static_cast<uint32_t>(data.size()), packed);
    return packed;
  }
};

TEST_F(CompressTest, ExpanderTablesAreTheAssembledSource) {
  std::ifstream in(std::filesystem::path(TARN_SOURCE_DIR) / "src/output/expander.asm");
  ASSERT_TRUE(in) << "expander.asm not found";
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_TRUE(assemble(lines));
  Bytes both(ExpandUnit.begin(), ExpandUnit.end());
  both.insert(both.end(), ExpandBorderUnit.begin(), ExpandBorderUnit.end());
  EXPECT_EQ(bytes(0, static_cast<int>(both.size())), both);
  EXPECT_EQ(GetSymbolInt(assembly->symbols, "ExpandBorderUnit", -1),
            static_cast<int32_t>(kExpandUnitSize));
  EXPECT_EQ(GetSymbolInt(assembly->symbols, "ExpanderEnd", -1),
            static_cast<int32_t>(kExpandUnitSize + kExpandBorderUnitSize));
  // The execute operand follows the JP Z opcode in both.
  for (uint8_t flags : {0, 1}) {
    const TExpander e = ExpanderFor(flags);
    EXPECT_EQ(e.Bytes[e.ExecOperand - 1], 0xCA);
    EXPECT_EQ(e.Bytes[0], 0x21);
    EXPECT_EQ(e.Bytes[3], 0x11);
  }
}

TEST_F(CompressTest, PacksRunsLiteralsCopiesAndTheEndMark) {
  struct Case {
    const char* what;
    uint32_t start;
    Bytes data;
    Bytes packed;
  };
  const Case cases[] = {
      {"repeat of six bytes",
       0x8000,
       {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 6, 0xAB, 0x00, 0x80, 6, 0xAB, 0, 0}},
      {"three equal bytes stay literal", 0x8000, {7, 7, 7}, {7, 7, 7, 0xAB, 0, 0}},
      {"four equal bytes make a run", 0x8000, {7, 7, 7, 7}, {0xAA, 7, 4, 0xAB, 0, 0}},
      {"escape byte AB", 0x8000, {0xAB}, {0xAA, 0xAB, 1, 0xAB, 0, 0}},
      {"escape byte AA", 0x8000, {0xAA}, {0xAA, 0xAA, 1, 0xAB, 0, 0}},
      {"a copy of exactly four bytes does not pay",
       0x8000,
       {1, 2, 3, 4, 9, 1, 2, 3, 4},
       {1, 2, 3, 4, 9, 1, 2, 3, 4, 0xAB, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pack(c.start, c.data), c.packed);
  }

  // An empty block still packs the byte at its start.
  Bytes packed;
  poke(0x8000, {0x42});
  PackBlock(sharedImage(), 0x8000, 0x8000, packed);
  EXPECT_EQ(packed, (Bytes{0x42, 0xAB, 0, 0}));

  // 1000 zeros: three full runs and one of 232.
  EXPECT_EQ(pack(0x8000, Bytes(1000, 0)),
            (Bytes{0xAA, 0, 0, 0xAA, 0, 0, 0xAA, 0, 0, 0xAA, 0, 0xE8, 0xAB, 0, 0}));

  // A period longer than a run: one long copy is cut to 256 (written 0).
  Bytes periodic;
  for (int i = 0; i < 300; ++i) periodic.push_back(static_cast<uint8_t>(i % 10));
  const Bytes p = pack(0x9000, periodic);
  const Bytes head = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB, 0x00, 0x90, 0x00};
  ASSERT_GE(p.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), p.begin()));
}

TEST_F(CompressTest, CopiesStopAtTheBlockEnd) {
  // The bytes after the block continue the pattern; the copy must not
  // follow them.
  poke(0x8000, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3});
  Bytes packed;
  PackBlock(sharedImage(), 0x8000, 0x800C, packed);
  EXPECT_EQ(packed, (Bytes{1, 2, 3, 4, 5, 6, 0xAB, 0x00, 0x80, 6, 0xAB, 0, 0}));
}

TEST_F(CompressTest, BlockAtAddressZeroNeverCopiesFromZero) {
  // A copy from address 0 would read as the end mark.
  const Bytes data = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 1};
  const Bytes packed = pack(0, data);
  EXPECT_EQ(packed, referencePack(data, 0));
  for (std::size_t i = 0; i + 2 < packed.size() - 3; ++i)
    if (packed[i] == 0xAB) {
      EXPECT_FALSE(packed[i + 1] == 0 && packed[i + 2] == 0) << i;
    }
}

TEST_F(CompressTest, ChainedSearchEqualsTryingEveryPosition) {
  std::mt19937 rng(12345);
  auto random = [&](std::size_t n, int alphabet) {
    Bytes v(n);
    for (auto& b : v) b = static_cast<uint8_t>(0xA8 + rng() % static_cast<unsigned>(alphabet));
    return v;
  };
  Bytes text;
  const std::string words[] = {"the ", "block ", "is ", "packed ", "and ", "planted ", "\r\n"};
  while (text.size() < 3000) {
    const std::string& w = words[rng() % 7];
    text.insert(text.end(), w.begin(), w.end());
  }
  Bytes mutated;
  for (int i = 0; i < 3000; ++i) mutated.push_back(static_cast<uint8_t>((i % 37) * 7));
  for (int k = 0; k < 40; ++k) mutated[rng() % mutated.size()] ^= 0x55;
  Bytes runs;
  while (runs.size() < 3000) runs.insert(runs.end(), 1 + rng() % 300, uint8_t(rng() % 4 + 0xA9));
  const std::pair<const char*, Bytes> shapes[] = {
      {"random over few values", random(3000, 6)},
      {"random bytes", random(2000, 256)},
      {"text", text},
      {"period with mutations", mutated},
      {"runs of escape bytes", runs},
  };
  for (const auto& [what, data] : shapes) {
    SCOPED_TRACE(what);
    for (uint32_t start : {0u, 0x8000u}) {
      sharedImage().ResetMemoryCells(true, nullptr);
      EXPECT_EQ(pack(start, data), referencePack(data, start));
    }
  }
}

TEST_F(CompressTest, PlantsTheInPlaceFormBelowTheBlock) {
  Bytes data(0x1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i >> 5);
  poke(0x8000, data);
  for (uint32_t a = 0x8000; a < 0x9000; ++a) cells()[a].Writable = 0;
  Bytes packed;
  PackBlock(sharedImage(), 0x8000, 0x9000, packed);
  const uint32_t P = static_cast<uint32_t>(packed.size());

  uint32_t endOut = 0;
  std::string error;
  ASSERT_TRUE(CompressBlock(sharedImage(), 0x8000, 0x9000, 0x8123, 0x5B00, 0, endOut, error))
      << error;
  EXPECT_EQ(endOut, 0x5B00 + 4 + P + kExpandUnitSize);
  const uint32_t expander = 0x5B04 + P;
  EXPECT_EQ(peek(0x5B00, 4), (Bytes{0xF3, 0xC3, uint8_t(expander), uint8_t(expander >> 8)}));
  EXPECT_EQ(peek(0x5B04, P), packed);
  Bytes unit(ExpandUnit.begin(), ExpandUnit.end());
  unit[1] = 0x04, unit[2] = 0x5B;    // the data
  unit[4] = 0x00, unit[5] = 0x80;    // the block
  unit[36] = 0x23, unit[37] = 0x81;  // the program
  EXPECT_EQ(peek(expander, kExpandUnitSize), unit);
  EXPECT_EQ(peek(0x8000, 0x1000), Bytes(0x1000, 0));

  // Marks: readable form, executable header and expander, writable block.
  for (uint32_t a = 0x5B00; a < endOut; ++a) EXPECT_EQ(cells()[a].Readable, 1);
  EXPECT_EQ(cells()[0x5B0F].Executable, 1);
  EXPECT_EQ(cells()[expander - 1].Executable, 1);
  EXPECT_EQ(cells()[endOut - 1].Executable, 1);
  for (uint32_t a = 0x8000; a < 0x9000; ++a) ASSERT_EQ(cells()[a].Writable, 1);
  EXPECT_EQ(cells()[endOut].Value, 0);  // nothing behind the form
}

TEST_F(CompressTest, PlantsTheMovingFormOverTheBlock) {
  // The form sits inside the block: it must move to the top first.
  Bytes data(0x2000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 50);
  poke(0x6000, data);
  Bytes packed;
  PackBlock(sharedImage(), 0x6000, 0x8000, packed);
  const uint32_t P = static_cast<uint32_t>(packed.size());
  const uint32_t L = kExpandBorderUnitSize;

  uint32_t endOut = 0;
  std::string error;
  ASSERT_TRUE(CompressBlock(sharedImage(), 0x6000, 0x8000, 0x6000, 0x6100, 1, endOut, error))
      << error;
  EXPECT_EQ(endOut, 0x6100 + 15 + P + L);
  const uint32_t last = endOut - 1, count = P + L, top = 0x10000 - L;
  EXPECT_EQ(peek(0x6100, 15), (Bytes{0xF3, 0x21, uint8_t(last), uint8_t(last >> 8), 0x11, 0xFF,
                                     0xFF, 0x01, uint8_t(count), uint8_t(count >> 8), 0xED, 0xB8,
                                     0xC3, uint8_t(top), uint8_t(top >> 8)}));
  EXPECT_EQ(peek(0x610F, P), packed);
  const uint32_t expander = 0x610F + P;
  const uint32_t data0 = 0x10000 - L - P;
  EXPECT_EQ(peek(expander, 6),
            (Bytes{0x21, uint8_t(data0), uint8_t(data0 >> 8), 0x11, 0x00, 0x60}));
  EXPECT_EQ(peek(expander + 40, 2), (Bytes{0x00, 0x60}));
  // Only the form's bytes are left in the block.
  EXPECT_EQ(peek(0x6000, 0x100), Bytes(0x100, 0));
  EXPECT_EQ(peek(endOut, 0x8000 - endOut), Bytes(0x8000 - endOut, 0));
}

TEST_F(CompressTest, RefusesFormsThatCannotWork) {
  Bytes random(0x10000);
  std::mt19937 rng(7);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  struct Case {
    const char* what;
    uint32_t start, end, dest;
    std::string error;
  };
  const Case cases[] = {
      // No room above the block for the moving form; the expander sits in it.
      {"in place, the block reaches the expander", 0xF000, 0x10000, 0xE800, "its expander"},
      {"in place, the block covers the expander", 0xE000, 0xFFD0, 0xE100, "its expander"},
      // The runs of the lower half are rebuilt faster than their data is
      // read, and reach the data still to be read at the top.
      {"moving, the top copy is overwritten", 0x8100, 0xFFB0, 0x8000, "unread packed data"},
      {"block beyond 64 KB", 0xF000, 0x10001, 0x5B00, "0000..FFFF"},
      {"form beyond 64 KB", 0x8000, 0x8100, 0xFFF0, "does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sharedImage().ResetMemoryCells(true, nullptr);
    // Zeros in the lower half of the block, random bytes above.
    for (uint32_t a = (c.start + c.end) / 2; a < std::min<uint32_t>(c.end, 0x10000); ++a)
      cells()[a].Value = random[a];
    const Bytes before = peek(0, 0x10000);
    uint32_t endOut = 0x1234;
    std::string error;
    EXPECT_FALSE(CompressBlock(sharedImage(), c.start, c.end, c.start, c.dest, 0, endOut, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.rfind("TARNCOMPRESS: ", 0), 0u) << error;
    EXPECT_EQ(endOut, 0x1234u);
    EXPECT_TRUE(peek(0, 0x10000) == before);
  }

  // Code assembled behind an earlier, smaller planting is kept.
  sharedImage().ResetMemoryCells(true, nullptr);
  uint32_t endOut = 0;
  std::string error;
  ASSERT_TRUE(CompressBlock(sharedImage(), 0x8000, 0x8100, 0x8000, 0x5B00, 0, endOut, error));
  poke(0x8000, Bytes(random.begin(), random.begin() + 0x100));
  cells()[endOut + 5].SourceFile = 0;
  uint32_t again = 0;
  EXPECT_FALSE(
      CompressBlock(sharedImage(), 0x8000, 0x8100, 0x8000, 0x5B00, 0, again, error, endOut));
  EXPECT_NE(error.find("grew"), std::string::npos) << error;
  EXPECT_TRUE(
      CompressBlock(sharedImage(), 0x8000, 0x8100, 0x8000, 0x5B00, 0, again, error, endOut + 6))
      << error;
}

TEST_F(CompressTest, StatementPacksAfterTheOutputPass) {
  Z80Registers regs;
  assembly->driver.registers = &regs;
  std::vector<std::string> source = {
      " org 08000h",
      "start: ld hl,message",
      " ret",
      "message: ds 300,'*'",
      " db \"hello hello hello hello\"",
      "blockend:",
      " TARNCOMPRESS start, blockend, start, 06000h",
      " db 055h",
  };
  ASSERT_TRUE(assemble(source)) << (log().empty() ? "" : log().back());
  // The code after the statement continues behind the planted form.
  const uint32_t after = assembly->outputDirectives.CompressOutputAddress;
  EXPECT_EQ(bytes(after, 1), Bytes{0x55});
  EXPECT_EQ(bytes(0x6000, 2), (Bytes{0xF3, 0xC3}));
  EXPECT_EQ(bytes(0x8000, 4), Bytes(4, 0));
  EXPECT_EQ(regs.PC, 0x6000);
  // The data and the expander end right where the code after it starts.
  const uint32_t jp = bytes(0x6002, 1)[0] + 256u * bytes(0x6003, 1)[0];
  EXPECT_EQ(jp + kExpandUnitSize, after);
  EXPECT_EQ(bytes(after - kExpandUnitSize + 36, 2), (Bytes{0x00, 0x80}));

  // A block that cannot expand fails the assembly with a line in the log.
  assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
  assembly->driver.output = &importers;
  assembly->symbols.InitSymbolTable();
  EXPECT_FALSE(assemble({" org 0F000h", "start: ds 0FF0h,1", " db 1,2,3,4,5,6,7,8,9",
                         " TARNCOMPRESS start, $, start, 0F100h"}));
  EXPECT_TRUE(logHas("TARNCOMPRESS: ")) << (log().empty() ? "" : log().back());
}

}  // namespace
}  // namespace tarn
