// Every per-instruction case of the published Z80 test tables: registers,
// flags, MEMPTR, memory and the final T-state count after running the case's
// T-states on the reference core.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "emulation/core/TestMachine.h"

namespace tarn {
namespace {

struct MemoryBlock {
  uint16_t Address = 0;
  std::vector<uint8_t> Bytes;
};

struct CpuCase {
  std::string Name;
  // AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR
  std::array<uint16_t, 13> Words{};
  unsigned I = 0, R = 0, IFF1 = 0, IFF2 = 0, IM = 0, Halted = 0;
  uint64_t TStates = 0;
  std::vector<MemoryBlock> Memory;
};

// Reads "addr b1 b2 ... -1" lines up to a lone "-1" (input) or a blank line
// (expected results).
bool readMemoryLines(std::istream& in, std::vector<MemoryBlock>& blocks) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == "-1") return true;
    std::istringstream ls(line);
    MemoryBlock block;
    std::string word;
    ls >> word;
    block.Address = static_cast<uint16_t>(std::stoul(word, nullptr, 16));
    while (ls >> word && word != "-1")
      block.Bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    blocks.push_back(std::move(block));
  }
  return true;
}

bool readRegisterLines(const std::string& first, std::istream& in, CpuCase& c) {
  std::istringstream words(first);
  for (auto& w : c.Words) {
    std::string s;
    if (!(words >> s)) return false;
    w = static_cast<uint16_t>(std::stoul(s, nullptr, 16));
  }
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream state(line);
  std::string i, r;
  state >> i >> r >> c.IFF1 >> c.IFF2 >> c.IM >> c.Halted >> c.TStates;
  c.I = static_cast<unsigned>(std::stoul(i, nullptr, 16));
  c.R = static_cast<unsigned>(std::stoul(r, nullptr, 16));
  return true;
}

std::vector<CpuCase> readInputs(const std::string& path) {
  std::vector<CpuCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    CpuCase c;
    c.Name = line;
    std::string regs;
    if (!std::getline(in, regs) || !readRegisterLines(regs, in, c)) break;
    readMemoryLines(in, c.Memory);
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<CpuCase> readExpected(const std::string& path) {
  std::vector<CpuCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    CpuCase c;
    c.Name = line;
    // Bus events are indented; the register line is not.
    std::string regs;
    while (std::getline(in, regs) && !regs.empty() && regs[0] == ' ') {
    }
    if (!readRegisterLines(regs, in, c)) break;
    readMemoryLines(in, c.Memory);
    cases.push_back(std::move(c));
  }
  return cases;
}

std::string hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

TEST(FuseTables, EveryInstructionCase) {
  const std::string inPath = sharedTestData("fuse-z80/tests.in");
  const std::string expectedPath = sharedTestData("fuse-z80/tests.expected");
  TARN_REQUIRE_TEST_DATA(inPath);
  TARN_REQUIRE_TEST_DATA(expectedPath);
  const auto inputs = readInputs(inPath);
  const auto expected = readExpected(expectedPath);
  ASSERT_GT(inputs.size(), 1000u);
  ASSERT_EQ(inputs.size(), expected.size());

  MemoryImage image;
  int failures = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const CpuCase& in = inputs[n];
    const CpuCase& want = expected[n];
    ASSERT_EQ(in.Name, want.Name);
    TestRig rig(image);
    // The tables time one step of a repeating block instruction.
    rig.window.model().cbStepLDIREtc = false;
    Z80Registers& r = rig.regs;
    r.setAF(in.Words[0]);
    r.setBC(in.Words[1]);
    r.DE = in.Words[2];
    r.HL = in.Words[3];
    r.AFPrime = in.Words[4];
    r.BCPrime = in.Words[5];
    r.DEPrime = in.Words[6];
    r.HLPrime = in.Words[7];
    r.IX = in.Words[8];
    r.IY = in.Words[9];
    r.SP = in.Words[10];
    r.PC = in.Words[11];
    r.MEMPTR = in.Words[12];
    r.I = static_cast<uint8_t>(in.I);
    r.R = static_cast<uint8_t>(in.R);
    r.IFF1 = in.IFF1;
    r.IFF2 = in.IFF2;
    r.IM = static_cast<uint8_t>(in.IM);
    for (const auto& block : in.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i)
        rig.cell(static_cast<uint16_t>(block.Address + i)).Value = block.Bytes[i];
    r.Z80_SetRunning();
    rig.run(static_cast<int32_t>(in.TStates));

    const std::array<uint16_t, 13> got{r.AF(),    r.BC(),    r.DE,      r.HL, r.AFPrime,
                                       r.BCPrime, r.DEPrime, r.HLPrime, r.IX, r.IY,
                                       r.SP,      r.PC,      r.MEMPTR};
    static const char* const kNames[13] = {"AF",  "BC", "DE", "HL", "AF'", "BC'",   "DE'",
                                           "HL'", "IX", "IY", "SP", "PC",  "MEMPTR"};
    std::string diff;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want.Words[i])
        diff += std::string(" ") + kNames[i] + " " + hex(got[i]) + "/" + hex(want.Words[i]);
    if (r.I != want.I) diff += " I";
    if (r.R != want.R) diff += " R " + hex(r.R) + "/" + hex(want.R);
    if (r.IFF1 != static_cast<bool>(want.IFF1) || r.IFF2 != static_cast<bool>(want.IFF2))
      diff += " IFF";
    if (r.IM != want.IM) diff += " IM";
    if (r.TotalTStates != want.TStates)
      diff += " T " + std::to_string(r.TotalTStates) + "/" + std::to_string(want.TStates);
    for (const auto& block : want.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i) {
        const auto a = static_cast<uint16_t>(block.Address + i);
        if (rig.peek(a) != block.Bytes[i]) diff += " mem " + hex(a);
      }
    if (!diff.empty()) {
      ADD_FAILURE() << in.Name << ":" << diff;
      if (++failures > 40) break;
    }
  }
}

}  // namespace
}  // namespace tarn
