#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "assembler/ErrorCodes.h"
#include "assembler/SpectrumFloat.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

// Planting straight through the Emitter, on a flat machine so that an
// address is its own cell.
class EmitTest : public AsmFixture {
 protected:
  EmitTest() {
    savedKind_ = sharedImage().MachineKind;
    sharedImage().MachineKind = kMachineCPM;
    setSource({"  nop"});
    segment() = TSegment{};
    segment().Base = 0x8000;
    segment().Size = 4;
    segment().PC = 0x8000;
  }
  ~EmitTest() override { sharedImage().MachineKind = savedKind_; }

  TSegment& segment() { return assembly->currentSegment(); }
  const TMemCell& cell(uint32_t a) { return sharedImage().MemCells[a]; }
  void outputPass(bool on) { assembly->pass.bOutputPass = on; }
  bool logHas(const std::string& text) {
    for (const auto& l : log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  uint8_t savedKind_ = 0;
};

TEST_F(EmitTest, OnlyTheOutputPassWritesButEveryPassCounts) {
  outputPass(false);
  assembly->emit.EmitCodeByte(0x3E);
  EXPECT_EQ(segment().PC, 0x8001u);
  EXPECT_EQ(cell(0x8000).Used, 0);

  segment().PC = 0x8000;
  outputPass(true);
  assembly->emit.EmitByte(0x77, false, false, 1);
  const TMemCell& c = cell(0x8000);
  EXPECT_EQ(c.Value, 0x77);
  EXPECT_EQ(c.Used, 1);
  EXPECT_EQ(c.Executable, 0);
  EXPECT_EQ(c.Writable, 1);
  EXPECT_EQ(c.Readable, 1);
  EXPECT_EQ(c.SourceFile, 0);
  EXPECT_EQ(c.SourceLine, static_cast<uint32_t>(assembly->lexer.StatementLine));
  EXPECT_EQ(assembly->pass.nErrors, 0);
}

TEST_F(EmitTest, FlowFlagFollowsTheLastByte) {
  assembly->emit.EmitCodeByte(0);
  EXPECT_EQ(segment().bFlow, 1);
  assembly->emit.EmitCodeByteFlowEnd(0xC9);
  EXPECT_EQ(segment().bFlow, 0);
  assembly->emit.EmitPrefixedOpcode(0xB0ED, 0);
  EXPECT_EQ(segment().bFlow, 1);
  assembly->emit.EmitPrefixedOpcodeFlowEnd(0x4DED, 0);
  EXPECT_EQ(segment().bFlow, 0);
}

TEST_F(EmitTest, PrefixedOpcodePlantsLowByteFirst) {
  outputPass(true);
  assembly->emit.EmitPrefixedOpcode(0xB0ED, 0);
  EXPECT_EQ(cell(0x8000).Value, 0xED);
  EXPECT_EQ(cell(0x8001).Value, 0xB0);
  EXPECT_EQ(cell(0x8001).Executable, 1);
  EXPECT_EQ(cell(0x8001).Writable, 0);
}

// The last address of the segment takes a byte; the next is an address
// error in every pass, is not written, and still moves the counter.
TEST_F(EmitTest, SegmentEndIsAnAddressErrorInEveryPass) {
  for (bool output : {false, true}) {
    SCOPED_TRACE(output ? "output pass" : "early pass");
    setSource({"  nop"});
    outputPass(output);
    segment().PC = 0x8003;
    assembly->emit.EmitPlainByte(0x11);
    EXPECT_EQ(assembly->pass.nErrors, 0);
    assembly->emit.EmitPlainByte(0x22);
    EXPECT_EQ(assembly->pass.nErrors, 1);
    EXPECT_EQ(segment().PC, 0x8005u);
    EXPECT_EQ(cell(0x8004).Used, 0);
  }
  EXPECT_EQ(cell(0x8003).Value, 0x11);
  EXPECT_TRUE(logHas(ErrorCodeText(Address_Error)));
}

// Bytes land at PC + Disp: the segment check is on that address, and a
// displacement below zero is outside rather than wrapping round.
TEST_F(EmitTest, DisplacementMovesThePlantingAddress) {
  outputPass(true);
  segment().PC = 0xC000;
  segment().Disp = 0x8001 - 0xC000;
  assembly->emit.EmitPlainByte(0x5A);
  EXPECT_EQ(cell(0x8001).Value, 0x5A);
  EXPECT_EQ(segment().PC, 0xC001u);
  EXPECT_EQ(assembly->pass.nErrors, 0);

  segment() = TSegment{};
  segment().Size = 0x10000;
  segment().PC = 2;
  segment().Disp = -3;
  assembly->emit.EmitPlainByte(1);
  EXPECT_EQ(assembly->pass.nErrors, 1);
  EXPECT_EQ(cell(0xFFFF).Used, 0);
}

// An instruction planted as one run must leave exactly what its bytes
// planted one at a time leave: counter, flow, errors, messages and cells,
// also where the run crosses the end of its segment, starts outside it,
// runs off the end of the image, or wraps past FFFFh on a 48K machine.
TEST_F(EmitTest, MultiByteRunEqualsItsBytesOneAtATime) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint32_t base, size, pc;
    int32_t disp;
    uint32_t count;
    bool inStruct;
  };
  const Case cases[] = {
      {"fits the segment's end", kMachineCPM, 0x8000, 4, 0x8001, 0, 3, false},
      {"one past the segment's end", kMachineCPM, 0x8000, 4, 0x8002, 0, 3, false},
      {"wholly past the segment", kMachineCPM, 0x8000, 4, 0x8004, 0, 4, false},
      {"starts below the base", kMachineCPM, 0x8000, 4, 0x7FFF, 0, 2, false},
      {"displaced across the end", kMachineCPM, 0x8000, 4, 0x4002, 0x4000, 3, false},
      {"off the image's end", kMachineCPM, kMemCellCount - 2, 0x100, kMemCellCount - 2, 0, 3,
       false},
      {"wraps past FFFFh", kMachine48K, 0xFF00, 0x200, 0xFFFE, 0, 4, false},
      {"inside a structure", kMachineCPM, 0x8000, 4, 0x8000, 0, 2, true},
  };
  struct Outcome {
    uint32_t pc = 0;
    uint8_t flow = 0;
    int errors = 0;
    uint64_t met = 0;
    std::vector<std::string> messages;
    std::vector<std::array<uint32_t, 5>> cells;
  };
  const uint32_t packed = 0x44332211;
  auto run = [&](const Case& c, bool output, bool asRun) {
    setSource({"  nop"});
    sharedImage().MachineKind = c.kind;
    Emitter& e = assembly->emit;
    e.StartPass();
    e.bInStruct = c.inStruct;
    outputPass(output);
    const uint32_t first = c.pc + static_cast<uint32_t>(c.disp);
    for (uint32_t i = 0; i < c.count; ++i)
      sharedImage().MemCells[sharedImage().MapAddressToCell(first + i)] = kBlankMemCell;
    segment() = TSegment{};
    segment().Base = c.base;
    segment().Size = c.size;
    segment().PC = c.pc;
    segment().Disp = c.disp;
    const std::size_t logBefore = log().size();
    const uint64_t metBefore = assembly->pass.ErrorsMet;
    if (asRun) {
      e.EmitBytes(packed, c.count, true, false, 1);
    } else {
      for (uint32_t i = 0; i < c.count; ++i)
        e.EmitByte(static_cast<uint8_t>(packed >> (8 * i)), true, i + 1 < c.count, 1);
    }
    Outcome o;
    o.pc = segment().PC;
    o.flow = segment().bFlow;
    o.errors = assembly->pass.nErrors;
    o.met = assembly->pass.ErrorsMet - metBefore;
    o.messages.assign(log().begin() + static_cast<std::ptrdiff_t>(logBefore), log().end());
    for (uint32_t i = 0; i < c.count; ++i) {
      const TMemCell& m = sharedImage().MemCells[sharedImage().MapAddressToCell(first + i)];
      o.cells.push_back({m.Value, m.Used, m.Executable, m.Writable, m.SourceLine});
    }
    return o;
  };
  for (const Case& c : cases) {
    for (bool output : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (output ? ", output pass" : ", early pass"));
      const Outcome single = run(c, output, false);
      const Outcome whole = run(c, output, true);
      EXPECT_EQ(whole.pc, single.pc);
      EXPECT_EQ(whole.flow, single.flow);
      EXPECT_EQ(whole.errors, single.errors);
      EXPECT_EQ(whole.met, single.met);
      EXPECT_EQ(whole.messages, single.messages);
      EXPECT_EQ(whole.cells, single.cells);
    }
  }
  // The reference itself: one refused byte past the end, one wrap warning.
  const Outcome past = run(cases[1], true, true);
  EXPECT_EQ(past.met, 1u);
  EXPECT_EQ(past.cells[1][1], 1u);
  EXPECT_EQ(past.pc, 0x8005u);
  const Outcome wrap = run(cases[6], true, true);
  EXPECT_EQ(wrap.met, 0u);
  ASSERT_EQ(wrap.messages.size(), 1u);
  EXPECT_NE(wrap.messages[0].find("wrap round to 0000h"), std::string::npos);
}

// The output pass plants a run straight into the block of cells the image
// mapped last. A change of a bank's cells, of the machine or of a Next MMU
// slot made between two instructions of one block, a run that leaves its
// block, and the profile mark of the moment must all reach the cells
// exactly as the mapping of the moment gives them, and the cells the old
// mapping gave must stay untouched.
TEST_F(EmitTest, StraightPlantingFollowsTheMappingOfTheMoment) {
  MemoryImage& m = sharedImage();
  Emitter& e = assembly->emit;
  struct Step {
    const char* name;
    std::function<void()> change;
    uint32_t pc, count;
  };
  const Step steps[] = {
      {"a block's first run", [] {}, 0x8000, 3},
      {"the same block", [] {}, 0x8003, 2},
      {"a single byte in it", [] {}, 0x8005, 1},
      {"its bank's cells moved", [&m] { m.BankBase[4] = 0x30000; }, 0x8006, 3},
      {"its bank unmapped", [&m] { m.BankBase[4] = DiscardCell; }, 0x8009, 2},
      {"a single byte unmapped", [] {}, 0x800B, 1},
      {"a run into the next block, mapped elsewhere",
       [&m] {
         m.BankBase[4] = 0x8000;
         m.BankBase[5] = 0x32000;
       },
       0x9FFF, 3},
      {"profile marking on", [&e] { e.profileMarking = true; }, 0xA002, 2},
      {"another machine",
       [&m, &e] {
         e.profileMarking = false;
         m.MachineKind = kMachineCPM;
       },
       0xA004, 2},
      {"the first machine again", [&m] { m.MachineKind = kMachine48K; }, 0xA006, 1},
      {"a Next MMU slot switched on",
       [&m] {
         m.MachineKind = kMachineNext;
         m.NextMapSlots[5] = NextPageCell(30);
         m.NextMapActive = 1;
       },
       0xA007, 2},
      {"the slot moved", [&m] { m.NextMapSlots[5] = NextPageCell(31); }, 0xA009, 2},
      {"the MMU switched off", [&m] { m.NextMapActive = 0; }, 0xA00B, 2},
  };
  const auto savedBanks = m.BankBase;
  const auto savedSlots = m.NextMapSlots;
  m.MachineKind = kMachine48K;
  for (uint32_t n = 0; n < 16; ++n) m.BankBase[n] = n * 0x2000;
  m.NextMapActive = 0;
  outputPass(true);
  segment().Size = 0x10000;
  segment().Base = 0;
  uint32_t value = 0x10;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    std::vector<uint32_t> before;
    for (uint32_t k = 0; k < s.count; ++k) before.push_back(m.MapAddressToCell(s.pc + k));
    s.change();
    std::vector<uint32_t> after;
    for (uint32_t k = 0; k < s.count; ++k) after.push_back(m.MapAddressToCell(s.pc + k));
    for (uint32_t cell : before) m.MemCells[cell] = kBlankMemCell;
    for (uint32_t cell : after) m.MemCells[cell] = kBlankMemCell;
    segment().PC = s.pc;
    const uint32_t packed = value * 0x01010101u + 0x03020100u;
    if (s.count == 1)
      e.EmitByte(static_cast<uint8_t>(packed), true, true, 0);
    else
      e.EmitBytes(packed, s.count, true, true, 0);
    EXPECT_EQ(segment().PC, s.pc + s.count);
    for (uint32_t k = 0; k < s.count; ++k) {
      const TMemCell& c = m.MemCells[after[k]];
      // A cell that a later byte reaches too (the discard cell) keeps that one.
      if (std::find(after.begin() + k + 1, after.end(), after[k]) == after.end()) {
        EXPECT_EQ(c.Value, static_cast<uint8_t>(packed >> (8 * k))) << "byte " << k;
      }
      EXPECT_EQ(c.Used, 1);
      EXPECT_EQ(c.Profile, e.profileMarking ? 1 : 0);
      EXPECT_EQ(c.SourceLine, static_cast<uint32_t>(assembly->lexer.StatementLine));
      if (std::find(after.begin(), after.end(), before[k]) == after.end()) {
        EXPECT_EQ(m.MemCells[before[k]].Used, 0) << "old cell of byte " << k;
      }
    }
    value += 0x10;
  }
  EXPECT_EQ(assembly->pass.nErrors, 0);
  m.BankBase = savedBanks;
  m.NextMapSlots = savedSlots;
}

TEST_F(EmitTest, InsideAStructureNothingIsPlantedAndThePCStays) {
  outputPass(true);
  assembly->emit.bInStruct = true;
  assembly->emit.EmitCodeByte(0);
  EXPECT_EQ(segment().PC, 0x8000u);
  EXPECT_EQ(cell(0x8000).Used, 0);
  EXPECT_TRUE(logHas(ErrorCodeText(210)));
}

TEST_F(EmitTest, ProfileMarkingReachesTheCell) {
  outputPass(true);
  assembly->emit.profileMarking = true;
  assembly->emit.EmitCodeByte(0);
  assembly->emit.profileMarking = false;
  assembly->emit.EmitCodeByte(0);
  EXPECT_EQ(cell(0x8000).Profile, 1);
  EXPECT_EQ(cell(0x8001).Profile, 0);
}

TEST_F(EmitTest, DataFollowsListComesIntoForceAtTheNextPass) {
  Emitter& e = assembly->emit;
  e.StartAssembly();
  setSource({"  tarndatafollows $1234, $1234, $4000"});
  assembly->lexer.NextItem();  // the keyword
  e.Directive_DataFollows();
  EXPECT_FALSE(e.IsDataFollowsTarget(0x1234));
  e.StartPass();
  EXPECT_TRUE(e.IsDataFollowsTarget(0x1234));
  EXPECT_TRUE(e.IsDataFollowsTarget(0x4000));
  EXPECT_FALSE(e.IsDataFollowsTarget(0x4001));
  // Nothing collected in that pass: the one after it has an empty list.
  e.StartPass();
  EXPECT_FALSE(e.IsDataFollowsTarget(0x1234));
}

TEST_F(EmitTest, DataFollowsListHoldsAtMost255Addresses) {
  Emitter& e = assembly->emit;
  e.StartAssembly();
  std::string line = "  tarndatafollows 0";
  for (int i = 1; i < 256; ++i) line += "," + std::to_string(i);
  setSource({line});
  assembly->lexer.NextItem();
  e.Directive_DataFollows();
  EXPECT_TRUE(logHas(ErrorCodeText(212)));
  e.StartPass();
  EXPECT_TRUE(e.IsDataFollowsTarget(254));
  EXPECT_FALSE(e.IsDataFollowsTarget(255));
}

// The Spectrum's five-byte form, built here from its definition rather than
// from the bits of a double: x = m * 2^e with 0.5 <= m < 1; the exponent
// byte is e + 128 and the mantissa m * 2^32, truncated, with its top bit
// (always 1) replaced by the sign.
bool referenceSpectrumFloat(double x, SpectrumFloat& out) {
  out = {};
  if (x == 0) return true;
  int e = 0;
  const double m = std::frexp(std::fabs(x), &e);
  if (e + 128 < 0 || e + 128 > 255) return false;
  auto mantissa = static_cast<uint32_t>(std::floor(std::ldexp(m, 32)));
  mantissa = (mantissa & 0x7FFFFFFFu) | (x < 0 ? 0x80000000u : 0);
  out = {static_cast<uint8_t>(e + 128), static_cast<uint8_t>(mantissa >> 24),
         static_cast<uint8_t>(mantissa >> 16), static_cast<uint8_t>(mantissa >> 8),
         static_cast<uint8_t>(mantissa)};
  return true;
}

TEST(SpectrumFloat, MatchesTheFormatForASpreadOfValues) {
  const double values[] = {1.0,     0.5,     -1.0,   0.1,   -0.1,        3.141592653589793,
                           2.0 / 3, 1e-10,   -1e-20, 1e30,  -123456.789, 65536.0,
                           65535.5, 1e38,    1.5e38, 3e-39, 4e-39,       -2.9e-39,
                           1.7e38,  -1.7e38, 1e-300, 1e300, 1e-39,       0.999999999};
  for (double v : values) {
    SCOPED_TRACE(v);
    SpectrumFloat expected, actual;
    const bool ok = referenceSpectrumFloat(v, expected);
    EXPECT_EQ(spectrumFloatBytes(v, actual), ok);
    EXPECT_EQ(actual, ok ? expected : SpectrumFloat{});
  }
  SpectrumFloat z;
  EXPECT_TRUE(spectrumFloatBytes(0.0, z));
  EXPECT_EQ(z, SpectrumFloat{});
  EXPECT_FALSE(spectrumFloatBytes(INFINITY, z));
  EXPECT_FALSE(spectrumFloatBytes(NAN, z));
}

TEST(SpectrumFloat, SmallIntegerForm) {
  EXPECT_EQ(spectrumSmallInteger(1), (SpectrumFloat{0, 0, 1, 0, 0}));
  EXPECT_EQ(spectrumSmallInteger(-1), (SpectrumFloat{0, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(spectrumSmallInteger(65535), (SpectrumFloat{0, 0, 0xFF, 0xFF, 0}));
  EXPECT_EQ(spectrumSmallInteger(-65535), (SpectrumFloat{0, 0xFF, 0x01, 0x00, 0}));
  EXPECT_EQ(spectrumSmallInteger(0x1234), (SpectrumFloat{0, 0, 0x34, 0x12, 0}));
}

TEST(SpectrumFloat, IeeeSingleLowByteFirst) {
  EXPECT_EQ(ieeeSingleBytes(1.0L), (std::array<uint8_t, 4>{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(ieeeSingleBytes(-2.5L), (std::array<uint8_t, 4>{0x00, 0x00, 0x20, 0xC0}));
  EXPECT_EQ(ieeeSingleBytes(1e300L), (std::array<uint8_t, 4>{0x00, 0x00, 0x80, 0x7F}));
}

}  // namespace
}  // namespace tarn
