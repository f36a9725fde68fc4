#pragma once
// The published per-instruction Z80 test tables (registers, flags, MEMPTR,
// memory and the final T-state count after running each case's T-states),
// read once, set up on a register file and memory, and compared after a run.
// Every copy of the core runs them; a copy that times or decodes an
// instruction differently lists the case with what it does instead.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

struct FuseMemoryBlock {
  uint16_t Address = 0;
  std::vector<uint8_t> Bytes;
};

struct FuseCase {
  std::string Name;
  // AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR
  std::array<uint16_t, 13> Words{};
  unsigned I = 0, R = 0, IFF1 = 0, IFF2 = 0, IM = 0, Halted = 0;
  uint64_t TStates = 0;
  std::vector<FuseMemoryBlock> Memory;
};

// Where a copy differs from the tables for one case: T-states more (or
// fewer) than the tables give, and what the case cannot compare because the
// copy's ports read other values than the tables' (the port's high byte).
struct FuseException {
  int TStateDelta = 0;
  // Bit n: word n of FuseCase::Words is not compared.
  uint16_t SkipWords = 0;
  bool SkipMemory = false;
  // The copy's own AF after the case, when it computes flags differently.
  int WantAF = -1;
  // The delta is per step of a block instruction that runs to its end (B
  // steps).
  bool PerStep = false;
};
inline constexpr uint16_t kFuseAF = 1 << 0;
inline constexpr uint16_t kFuseBC = 1 << 1;
inline constexpr uint16_t kFuseDE = 1 << 2;
inline constexpr uint16_t kFuseHL = 1 << 3;

namespace fuse_detail {

// Reads "addr b1 b2 ... -1" lines up to a lone "-1" (input) or a blank line
// (expected results).
inline void readMemoryLines(std::istream& in, std::vector<FuseMemoryBlock>& blocks) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == "-1") return;
    std::istringstream ls(line);
    FuseMemoryBlock block;
    std::string word;
    ls >> word;
    block.Address = static_cast<uint16_t>(std::stoul(word, nullptr, 16));
    while (ls >> word && word != "-1")
      block.Bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    blocks.push_back(std::move(block));
  }
}

inline bool readRegisterLines(const std::string& first, std::istream& in, FuseCase& c) {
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

// expected: bus events are indented lines ahead of the register line.
inline std::vector<FuseCase> readCases(const std::string& path, bool expected) {
  std::vector<FuseCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    FuseCase c;
    c.Name = line;
    std::string regs;
    bool got = false;
    while ((got = static_cast<bool>(std::getline(in, regs))) && expected && !regs.empty() &&
           regs[0] == ' ') {
    }
    if (!got || !readRegisterLines(regs, in, c)) break;
    readMemoryLines(in, c.Memory);
    cases.push_back(std::move(c));
  }
  return cases;
}

inline std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

}  // namespace fuse_detail

// What a copy's run of the tables needs: its register file, its memory by
// Z80 address, and one run call of the given budget on a fresh machine state.
struct FuseRunner {
  std::function<Z80Registers&()> begin;  // a fresh machine; gives its registers
  std::function<TMemCell&(uint16_t)> cell;
  std::function<void(int32_t)> run;
};

// Runs every case; one failure per differing case (at most 40).
inline void RunFuseTables(const FuseRunner& rig,
                          const std::map<std::string, FuseException>& exceptions = {}) {
  using namespace fuse_detail;
  const std::string inPath = sharedTestData("fuse-z80/tests.in");
  const std::string expectedPath = sharedTestData("fuse-z80/tests.expected");
  TARN_REQUIRE_TEST_DATA(inPath);
  TARN_REQUIRE_TEST_DATA(expectedPath);
  const auto inputs = readCases(inPath, false);
  const auto expected = readCases(expectedPath, true);
  ASSERT_GT(inputs.size(), 1000u);
  ASSERT_EQ(inputs.size(), expected.size());

  int failures = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const FuseCase& in = inputs[n];
    const FuseCase& want = expected[n];
    ASSERT_EQ(in.Name, want.Name);
    FuseException ex;
    if (const auto it = exceptions.find(in.Name); it != exceptions.end()) ex = it->second;
    Z80Registers& r = rig.begin();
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
    const int delta = ex.TStateDelta * (ex.PerStep ? in.Words[1] >> 8 : 1);
    const uint64_t wantT = static_cast<uint64_t>(static_cast<int64_t>(want.TStates) + delta);
    r.Z80_SetRunning();
    rig.run(static_cast<int32_t>(in.TStates) + delta);

    const std::array<uint16_t, 13> got{r.AF(),    r.BC(),    r.DE,      r.HL, r.AFPrime,
                                       r.BCPrime, r.DEPrime, r.HLPrime, r.IX, r.IY,
                                       r.SP,      r.PC,      r.MEMPTR};
    static const char* const kNames[13] = {"AF",  "BC", "DE", "HL", "AF'", "BC'",   "DE'",
                                           "HL'", "IX", "IY", "SP", "PC",  "MEMPTR"};
    std::string diff;
    for (size_t i = 0; i < got.size(); ++i)
      if (i == 0 && ex.WantAF >= 0) {
        if (got[0] != ex.WantAF) diff += " AF " + hex(got[0]) + "/" + hex(ex.WantAF) + " (own)";
      } else if (!(ex.SkipWords & (1u << i)) && got[i] != want.Words[i]) {
        diff += std::string(" ") + kNames[i] + " " + hex(got[i]) + "/" + hex(want.Words[i]);
      }
    if (r.I != want.I) diff += " I";
    if (r.R != want.R) diff += " R " + hex(r.R) + "/" + hex(want.R);
    if (r.IFF1 != static_cast<bool>(want.IFF1) || r.IFF2 != static_cast<bool>(want.IFF2))
      diff += " IFF";
    if (r.IM != want.IM) diff += " IM";
    if (r.TotalTStates != wantT)
      diff += " T " + std::to_string(r.TotalTStates) + "/" + std::to_string(wantT);
    if (!ex.SkipMemory)
      for (const auto& block : want.Memory)
        for (size_t i = 0; i < block.Bytes.size(); ++i) {
          const auto a = static_cast<uint16_t>(block.Address + i);
          if (rig.cell(a).Value != block.Bytes[i]) diff += " mem " + hex(a);
        }
    if (!diff.empty()) {
      ADD_FAILURE() << in.Name << ":" << diff;
      if (++failures > 40) break;
    }
  }
}

}  // namespace tarn

namespace tarn {

// The cases whose port reads give the tables' values (the port's high byte)
// on the reference copy only: what the instruction loads is not compared on
// a machine whose ports read its own devices. The T-state deltas are the
// copy's: IN A,(n), OUT (n),A, and the ED page's port instructions (IN r,(C),
// OUT (C),r and the block forms).
inline std::map<std::string, FuseException> FusePortCases(int inA, int outA, int edPort) {
  std::map<std::string, FuseException> m;
  for (const char* n : {"db", "db_1", "db_2", "db_3"}) m[n] = {inA, kFuseAF, false};
  for (const char* n : {"d3", "d3_1", "d3_2", "d3_3", "d3_4"}) m[n] = {outA, 0, false};
  const std::pair<const char*, uint16_t> inRC[] = {
      {"ed40", kFuseBC}, {"ed48", kFuseBC}, {"ed50", kFuseDE}, {"ed58", kFuseDE},
      {"ed60", kFuseHL}, {"ed68", kFuseHL}, {"ed70", 0},       {"ed78", 0}};
  for (const auto& [n, w] : inRC) m[n] = {edPort, static_cast<uint16_t>(kFuseAF | w), false};
  for (const char* n : {"ed41", "ed49", "ed51", "ed59", "ed61", "ed69", "ed71", "ed79"})
    m[n] = {edPort, 0, false};
  for (const char* n : {"eda2", "eda2_01", "eda2_02", "eda2_03", "edaa", "edaa_01", "edaa_02",
                        "edaa_03", "edb2", "edb2_1", "edba", "edba_1"})
    m[n] = {edPort, kFuseAF, true};
  for (const char* n : {"eda3", "eda3_01", "eda3_02", "eda3_03", "eda3_04", "eda3_05", "eda3_06",
                        "eda3_07", "eda3_08", "eda3_09", "eda3_10", "eda3_11", "edab", "edab_01",
                        "edab_02", "edb3", "edb3_1", "edbb", "edbb_1"})
    m[n] = {edPort, 0, false};
  for (const char* n : {"edb2", "edb3", "edba", "edbb"}) m[n].PerStep = true;
  return m;
}

}  // namespace tarn
