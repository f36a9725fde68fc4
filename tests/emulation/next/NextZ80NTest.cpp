// The Z80N instructions on the Next's copy of the core, each assembled by
// GNU as for the Z80N (an encoder independent of ours) and run from RAM
// that no contention touches: results, flags, T-states and what the line
// disassembler names for the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disasm/LineDisassembler.h"
#include "emulation/next/NextCoreFixture.h"

namespace tarn {
namespace {

constexpr uint16_t kOrigin = 0x8000;

bool gnuAsPresent() {
  return std::system("command -v z80-unknown-coff-as > /dev/null 2>&1") == 0 &&
         std::system("command -v z80-unknown-coff-objcopy > /dev/null 2>&1") == 0;
}

// The bytes GNU as makes of one source line; empty when it refuses it.
std::vector<uint8_t> gnuAssemble(const std::string& line) {
  // ctest runs the tests of this file side by side: each its own files.
  const std::string base = testing::TempDir() + "/z80n_" + std::to_string(getpid()) + "_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
  {
    std::ofstream src(base + ".s");
    src << " " << line << "\n";
  }
  const std::string cmd = "z80-unknown-coff-as -march=z80n -o " + base + ".o " + base +
                          ".s > /dev/null 2>&1 && z80-unknown-coff-objcopy -O binary " + base +
                          ".o " + base + ".bin";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream bin(base + ".bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>()};
}

// The line disassembler's text for the bytes at kOrigin, which it must
// decode whole.
std::string disassembled(const std::vector<uint8_t>& code) {
  std::string text;
  int length = 0;
  DisassembleOne(kOrigin, length, code.data(), code.size(), text, {});
  EXPECT_EQ(static_cast<size_t>(length), code.size()) << text;
  return text;
}

struct Regs {
  uint8_t A = 0;
  uint8_t F = 0;
  uint16_t BC = 0;
  uint16_t DE = 0;
  uint16_t HL = 0;
};

struct Case {
  const char* source;  // GNU as's spelling
  const char* named;   // what the disassembly starts with
  Regs in;
  Regs out;
  uint32_t tstates;
  int32_t pcAfter = -1;  // -1: the byte after the instruction
};

struct NextZ80NTest : ::testing::Test {
  void SetUp() override {
    if (!gnuAsPresent()) GTEST_SKIP() << "z80-unknown-coff-as (binutils-z80) is not installed";
  }
  MemoryImage image;
};

// Loads the bytes at kOrigin, sets the registers and runs one instruction.
uint32_t runOne(NextCoreRig& rig, const std::vector<uint8_t>& code, const Regs& in) {
  uint16_t at = kOrigin;
  for (uint8_t b : code) rig.poke(at++, {b});
  rig.regs.PC = kOrigin;
  rig.regs.A = in.A;
  rig.regs.F = in.F;
  rig.regs.setBC(in.BC);
  rig.regs.DE = in.DE;
  rig.regs.HL = in.HL;
  rig.regs.SP = 0x9000;
  rig.counters.FrameTStates = 1000;
  // One step of a repeating instruction per run call.
  rig.window.model().cbStepLDIREtc = false;
  const uint64_t before = rig.regs.TotalTStates;
  rig.run(1);
  return static_cast<uint32_t>(rig.regs.TotalTStates - before);
}

TEST_F(NextZ80NTest, EveryRegisterOpcodeOfTheTable) {
  // clang-format off
  const Case cases[] = {
      {"swapnib", "SWAPNIB", {0x12, 0xFF}, {0x21, 0xFF}, 8},
      {"mirror", "MIRROR A", {0x01}, {0x80}, 8},
      {"mirror", "MIRROR A", {0xA5, 0x01}, {0xA5, 0x01}, 8},
      // A AND n = 0: Z, P/V and H set; S, N and C cleared; A kept.
      {"test 0x55", "TEST", {0xAA, 0xFF}, {0xAA, 0x54}, 11},
      {"test 0xF0", "TEST", {0x88, 0x03}, {0x88, 0x90}, 11},
      {"test 0xFF", "TEST", {0x28, 0x00}, {0x28, 0x3C}, 11},
      {"bsla de,b", "BSLA DE,B", {0, 0x42, 0x1000, 0x1234}, {0, 0x42, 0x1000, 0x0000}, 12},
      {"bsla de,b", "BSLA DE,B", {0, 0, 0x2000, 0x1234}, {0, 0, 0x2000, 0x1234}, 12},
      {"bsla de,b", "BSLA DE,B", {0, 0, 0x0400, 0x1234}, {0, 0, 0x0400, 0x2340}, 12},
      {"bsra de,b", "BSRA DE,B", {0, 0, 0x1400, 0x8000}, {0, 0, 0x1400, 0xFFFF}, 12},
      {"bsra de,b", "BSRA DE,B", {0, 0, 0x1000, 0x7FFF}, {0, 0, 0x1000, 0x0000}, 12},
      {"bsra de,b", "BSRA DE,B", {0, 0, 0x0100, 0x8001}, {0, 0, 0x0100, 0xC000}, 12},
      {"bsrl de,b", "BSRL DE,B", {0, 0, 0x0100, 0x8001}, {0, 0, 0x0100, 0x4000}, 12},
      {"bsrl de,b", "BSRL DE,B", {0, 0, 0x1000, 0xFFFF}, {0, 0, 0x1000, 0x0000}, 12},
      {"bsrf de,b", "BSRF DE,B", {0, 0, 0x0000, 0x1234}, {0, 0, 0x0000, 0x1234}, 12},
      {"bsrf de,b", "BSRF DE,B", {0, 0, 0x1000, 0x0000}, {0, 0, 0x1000, 0xFFFF}, 12},
      {"bsrf de,b", "BSRF DE,B", {0, 0, 0x0100, 0x0002}, {0, 0, 0x0100, 0x8001}, 12},
      {"brlc de,b", "BRLC DE,B", {0, 0, 0x1000, 0x1234}, {0, 0, 0x1000, 0x1234}, 12},
      {"brlc de,b", "BRLC DE,B", {0, 0, 0x0400, 0x1234}, {0, 0, 0x0400, 0x2341}, 12},
      {"brlc de,b", "BRLC DE,B", {0, 0, 0x0100, 0x8001}, {0, 0, 0x0100, 0x0003}, 12},
      {"mul d,e", "MUL D,E", {0, 0, 0, 0xFFFF}, {0, 0, 0, 0xFE01}, 8},
      {"mul d,e", "MUL D,E", {0, 0, 0, 0x0C0A}, {0, 0, 0, 0x0078}, 8},
      // The carry stays as it was.
      {"add hl,a", "ADD HL,A", {0x80, 0x01, 0, 0, 0xFFFF}, {0x80, 0x01, 0, 0, 0x007F}, 8},
      {"add de,a", "ADD DE,A", {0xFF, 0x00, 0, 0x0001}, {0xFF, 0x00, 0, 0x0100}, 8},
      {"add bc,a", "ADD BC,A", {0x10, 0x00, 0xFFF8}, {0x10, 0x00, 0x0008}, 8},
      {"add hl,0x1234", "ADD HL,", {0, 0xC5, 0, 0, 0xF000}, {0, 0xC5, 0, 0, 0x0234}, 16},
      {"add de,0x1234", "ADD DE,", {0, 0, 0, 0x0001}, {0, 0, 0, 0x1235}, 16},
      {"add bc,0x1234", "ADD BC,", {0, 0, 0xEDCC}, {0, 0, 0x0000}, 16},
      {"pixeldn", "PIXELDN", {0, 0, 0, 0, 0x4000}, {0, 0, 0, 0, 0x4100}, 8},
      {"pixeldn", "PIXELDN", {0, 0, 0, 0, 0x4700}, {0, 0, 0, 0, 0x4020}, 8},
      {"pixeldn", "PIXELDN", {0, 0, 0, 0, 0x47E0}, {0, 0, 0, 0, 0x4800}, 8},
      {"pixelad", "PIXELAD", {0, 0, 0, 0x0000, 0x1111}, {0, 0, 0, 0x0000, 0x4000}, 8},
      {"pixelad", "PIXELAD", {0, 0, 0, 0xBFFF}, {0, 0, 0, 0xBFFF, 0x57FF}, 8},
      {"pixelad", "PIXELAD", {0, 0, 0, 0xC000, 0x1111}, {0, 0, 0, 0xC000, 0x0000}, 8},
      {"setae", "SETAE", {0, 0, 0, 0x0007}, {0x01, 0, 0, 0x0007}, 8},
      {"setae", "SETAE", {0, 0, 0, 0x0008}, {0x80, 0, 0, 0x0008}, 8},
      // Input 0xFF from port 0xFF3B (the high byte answers): 0x8000 + 0x3FC0.
      {"jp (c)", "JP (C)", {0, 0, 0xFF3B}, {0, 0, 0xFF3B}, 17, 0xBFC0},
      // ED B5 lies between two instructions and does nothing.
      {".db 0xED,0xB5", "", {0x12, 0x34, 0x5678}, {0x12, 0x34, 0x5678}, 8},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    NextCoreRig rig(image);
    rig.core.probe.highByteReads = true;
    const std::vector<uint8_t> code = gnuAssemble(c.source);
    ASSERT_FALSE(code.empty());
    const uint32_t t = runOne(rig, code, c.in);
    EXPECT_EQ(t, c.tstates);
    EXPECT_EQ(rig.regs.A, c.out.A);
    EXPECT_EQ(rig.regs.F, c.out.F);
    EXPECT_EQ(rig.regs.BC(), c.out.BC);
    EXPECT_EQ(rig.regs.DE, c.out.DE);
    EXPECT_EQ(rig.regs.HL, c.out.HL);
    EXPECT_EQ(rig.regs.PC, c.pcAfter >= 0 ? c.pcAfter : kOrigin + code.size());
    if (*c.named) {
      EXPECT_NE(disassembled(code).find(c.named), std::string::npos);
    }
  }
}

TEST_F(NextZ80NTest, PushTakesItsOperandHighByteFirst) {
  NextCoreRig rig(image);
  const std::vector<uint8_t> code = gnuAssemble("push 0x1234");
  ASSERT_EQ(code, (std::vector<uint8_t>{0xED, 0x8A, 0x12, 0x34}));
  EXPECT_NE(disassembled(code).find("PUSH $1234"), std::string::npos) << disassembled(code);
  EXPECT_EQ(runOne(rig, code, {}), 23u);
  EXPECT_EQ(rig.regs.SP, 0x8FFE);
  EXPECT_EQ(image.MemCells[rig.core.Core_MapAddress(0x8FFF)].Value, 0x12);
  EXPECT_EQ(image.MemCells[rig.core.Core_MapAddress(0x8FFE)].Value, 0x34);
}

TEST_F(NextZ80NTest, OutinbSendsTheByteAtHlWithoutCountingB) {
  NextCoreRig rig(image);
  rig.poke(0x9000, {0x5A});
  const std::vector<uint8_t> code = gnuAssemble("outinb");
  EXPECT_NE(disassembled(code).find("OUTINB"), std::string::npos);
  EXPECT_EQ(runOne(rig, code, {0, 0x00, 0x80FF, 0, 0x9000}), 15u);
  ASSERT_EQ(rig.core.probe.written.size(), 1u);
  EXPECT_EQ(rig.core.probe.written[0], (std::pair<uint16_t, uint8_t>{0x80FF, 0x5A}));
  EXPECT_EQ(rig.regs.HL, 0x9001);
  EXPECT_EQ(rig.regs.BC(), 0x80FF);
  EXPECT_EQ(rig.regs.F, 0x00);
}

TEST_F(NextZ80NTest, NextregWritesStraightToTheRegisterAndKeepsTheSelection) {
  NextCoreRig rig(image);
  const std::vector<uint8_t> code = gnuAssemble("nextreg 0x52,0x20");
  EXPECT_NE(disassembled(code).find("NEXTREG"), std::string::npos);
  EXPECT_EQ(runOne(rig, code, {}), 18u);
  EXPECT_EQ(rig.ports.NextSlotPage[2], 0x20);
  EXPECT_EQ(rig.ports.NextRegSelected, 0x52);
  EXPECT_EQ(rig.ports.Next_NextRegRead(), 0x20);
  // No port cycle: nothing reached the port decode.
  EXPECT_TRUE(rig.core.probe.written.empty());

  EXPECT_EQ(runOne(rig, gnuAssemble("nextreg 0x14,a"), {0x99}), 12u);
  EXPECT_EQ(rig.ports.NextRegSelected, 0x14);
  EXPECT_EQ(rig.ports.Next_NextRegRead(), 0x99);
}

struct BlockCase {
  const char* source;
  const char* named;
  Regs in;
  Regs out;
  uint8_t sourceByte;
  uint8_t destinationAfter;  // the byte at the DE it started with
  uint32_t tstates;
  bool repeats;
};

TEST_F(NextZ80NTest, BlockStepsCopyUnlessTheByteEqualsA) {
  // Source 0x9000 (or the pattern byte E picks), destination 0xA000 holding 0x77.
  // clang-format off
  const BlockCase cases[] = {
      {"ldix", "LDIX", {0x11, 0xFF, 0x0002, 0xA000, 0x9000},
       {0x11, 0xE5, 0x0001, 0xA001, 0x9001}, 0x22, 0x22, 16, false},
      // The byte equals A: no write, 14 T-states, everything else steps.
      {"ldix", "LDIX", {0x22, 0x00, 0x0001, 0xA000, 0x9000},
       {0x22, 0x00, 0x0000, 0xA001, 0x9001}, 0x22, 0x77, 14, false},
      {"lddx", "LDDX", {0x00, 0x00, 0x0005, 0xA000, 0x9000},
       {0x00, 0x04, 0x0004, 0xA001, 0x8FFF}, 0x01, 0x01, 16, false},
      {"ldirx", "LDIRX", {0x00, 0x00, 0x0001, 0xA000, 0x9000},
       {0x00, 0x08, 0x0000, 0xA001, 0x9001}, 0x08, 0x08, 16, false},
      {"ldirx", "LDIRX", {0x00, 0x00, 0x0002, 0xA000, 0x9000},
       {0x00, 0x2C, 0x0001, 0xA001, 0x9001}, 0x2A, 0x2A, 21, true},
      {"lddrx", "LDDRX", {0x00, 0x00, 0x0002, 0xA000, 0x9000},
       {0x00, 0x04, 0x0001, 0xA001, 0x8FFF}, 0x01, 0x01, 21, true},
      // The pattern byte at (HL AND 0xFFF8) OR (E AND 7); HL stays.
      {"ldpirx", "LDPIRX", {0x00, 0x00, 0x0002, 0xA003, 0x9005},
       {0x00, 0x24, 0x0001, 0xA004, 0x9005}, 0x03, 0x03, 21, true},
  };
  // clang-format on
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.source);
    NextCoreRig rig(image);
    for (uint16_t a = 0x8FF8; a < 0x9010; ++a)
      rig.poke(a, {static_cast<uint8_t>(a == 0x9000 ? c.sourceByte : a & 0xFF)});
    rig.poke(c.in.DE, {0x77});
    const std::vector<uint8_t> code = gnuAssemble(c.source);
    ASSERT_EQ(code.size(), 2u);
    EXPECT_EQ(runOne(rig, code, c.in), c.tstates);
    EXPECT_EQ(image.MemCells[rig.core.Core_MapAddress(c.in.DE)].Value, c.destinationAfter);
    EXPECT_EQ(rig.regs.A, c.out.A);
    EXPECT_EQ(rig.regs.F, c.out.F);
    EXPECT_EQ(rig.regs.BC(), c.out.BC);
    EXPECT_EQ(rig.regs.DE, c.out.DE);
    EXPECT_EQ(rig.regs.HL, c.out.HL);
    EXPECT_EQ(rig.regs.PC, c.repeats ? kOrigin : kOrigin + 2);
    if (c.repeats) {
      EXPECT_EQ(rig.regs.MEMPTR, kOrigin + 1);
    }
    EXPECT_NE(disassembled(code).find(c.named), std::string::npos);
  }
}

TEST_F(NextZ80NTest, LdirxWithBcZeroCopiesAWholeRound) {
  NextCoreRig rig(image);
  rig.poke(0x9000, {0x5A});
  runOne(rig, gnuAssemble("ldirx"), {0x00, 0x00, 0x0000, 0xA000, 0x9000});
  // One step done, 65,535 to go: the instruction runs again.
  EXPECT_EQ(rig.regs.BC(), 0xFFFF);
  EXPECT_EQ(rig.regs.PC, kOrigin);
  rig.regs.setBC(1);
  rig.run(1);
  EXPECT_EQ(rig.regs.PC, kOrigin + 2);
  EXPECT_EQ(rig.regs.BC(), 0);
}

TEST_F(NextZ80NTest, LdirscaleStepsHlByBcPrimeAsFixedPoint) {
  NextCoreRig rig(image);
  for (uint8_t i = 0; i < 8; ++i) rig.poke(static_cast<uint16_t>(0x9000 + i), {uint8_t(0x10 + i)});
  const std::vector<uint8_t> code = gnuAssemble(".db 0xED,0xB6");
  EXPECT_NE(disassembled(code).find("LDIRSCALE"), std::string::npos);
  rig.regs.BCPrime = 0x0080;  // half a byte per step
  rig.regs.DEPrime = 0x0001;
  runOne(rig, code, {0x00, 0x00, 0x0004, 0xA000, 0x9000});
  for (int step = 0; step < 3; ++step) rig.run(1);
  EXPECT_EQ(rig.regs.BC(), 0);
  EXPECT_EQ(rig.regs.PC, kOrigin + 2);
  EXPECT_EQ(rig.regs.HL, 0x9002);
  EXPECT_EQ(rig.regs.A, 0x00);
  EXPECT_EQ(rig.regs.DE, 0xA004);
  const uint8_t expected[] = {0x10, 0x10, 0x11, 0x11};
  for (uint16_t i = 0; i < 4; ++i)
    EXPECT_EQ(image.MemCells[rig.core.Core_MapAddress(0xA000 + i)].Value, expected[i]) << i;
}

TEST_F(NextZ80NTest, LdwsStepsLAndDWithTheFlagsOfIncD) {
  struct LdwsCase {
    Regs in;
    Regs out;
  } cases[] = {
      // L wraps without touching H; INC D of 0x7F sets S, H and P/V.
      {{0x00, 0x01, 0, 0x7F00, 0x90FF}, {0x00, 0x95, 0, 0x8000, 0x9000}},
      {{0x00, 0x00, 0, 0xA034, 0x9010}, {0x00, 0xA0, 0, 0xA134, 0x9011}},
  };
  for (const LdwsCase& c : cases) {
    NextCoreRig rig(image);
    rig.poke(c.in.HL, {0x6B});
    const std::vector<uint8_t> code = gnuAssemble("ldws");
    EXPECT_NE(disassembled(code).find("LDWS"), std::string::npos);
    EXPECT_EQ(runOne(rig, code, c.in), 14u);
    EXPECT_EQ(image.MemCells[rig.core.Core_MapAddress(c.in.DE)].Value, 0x6B);
    EXPECT_EQ(rig.regs.F, c.out.F);
    EXPECT_EQ(rig.regs.DE, c.out.DE);
    EXPECT_EQ(rig.regs.HL, c.out.HL);
    EXPECT_TRUE(rig.regs.Q);
  }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The copying steps wait for the ULA at DE in contended RAM: the write, the
// internal cycles after it (each looked up anew) and LDWS's two waits.
TEST_F(NextZ80NTest, CopyingStepsWaitAtAContendedDestination) {
  struct Case {
    const char* source;
    uint8_t a;  // equal to the source byte: no write
    uint32_t tstates;
  } cases[] = {
      {"ldix", 0x00, 16 + 6 + 5},
      {"ldix", 0x5A, 14 + 5},
      {"ldws", 0x00, 14 + 6 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    NextCoreRig rig(image);
    markNextContention(image);
    rig.poke(0x9000, {0x5A});
    const std::vector<uint8_t> code = gnuAssemble(c.source);
    uint16_t at = kOrigin;
    for (uint8_t b : code) rig.poke(at++, {b});
    rig.regs.PC = kOrigin;
    rig.regs.A = c.a;
    rig.regs.setBC(1);
    rig.regs.DE = 0x4000;
    rig.regs.HL = 0x9000;
    // The write (or the cycle in its place) starts on the first contended
    // T-state of screen line 0.
    rig.counters.FrameTStates = 14335 - 11;
    const uint64_t before = rig.regs.TotalTStates;
    rig.run(1);
    EXPECT_EQ(rig.regs.TotalTStates - before, c.tstates);
  }
}

}  // namespace
}  // namespace tarn
