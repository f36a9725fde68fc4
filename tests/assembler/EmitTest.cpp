#include <cmath>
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
