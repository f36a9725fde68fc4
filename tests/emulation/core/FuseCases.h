#pragma once
// The published per-instruction Z80 test tables (registers, flags, MEMPTR,
// memory and the final T-state count after running each case's T-states),
// read once, set up on a register file and memory, and compared after a run.
// Every copy of the core runs them; a copy that times or decodes an
// instruction differently lists the case with what it does instead.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "emulation/core/FuseTables.h"
#include "emulation/core/TestData.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

// Where a copy differs from the tables for one case: T-states more (or
// fewer) than the tables give, and what the case cannot compare because the
// copy's ports read other values than the tables' (the port's high byte).
struct FuseException {
  int TStateDelta = 0;
  // Bit n: word n of fuse::CpuCase::Words is not compared.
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
  using namespace fuse;
  const std::string inPath = sharedTestData("fuse-z80/tests.in");
  const std::string expectedPath = sharedTestData("fuse-z80/tests.expected");
  TARN_REQUIRE_TEST_DATA(inPath);
  TARN_REQUIRE_TEST_DATA(expectedPath);
  const auto inputs = readInputs(inPath);
  const auto expected = readExpected(expectedPath);
  ASSERT_GT(inputs.size(), 1000u);
  ASSERT_EQ(inputs.size(), expected.size());

  int failures = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const CpuCase& in = inputs[n];
    const CpuCase& want = expected[n];
    ASSERT_EQ(in.Name, want.Name);
    FuseException ex;
    if (const auto it = exceptions.find(in.Name); it != exceptions.end()) ex = it->second;
    Z80Registers& r = rig.begin();
    setRegisters(r, in);
    for (const auto& block : in.Memory)
      for (size_t i = 0; i < block.Bytes.size(); ++i)
        rig.cell(static_cast<uint16_t>(block.Address + i)).Value = block.Bytes[i];
    const int delta = ex.TStateDelta * (ex.PerStep ? in.Words[1] >> 8 : 1);
    const uint64_t wantT = static_cast<uint64_t>(static_cast<int64_t>(want.TStates) + delta);
    r.Z80_SetRunning();
    rig.run(static_cast<int32_t>(in.TStates) + delta);

    std::string diff = registerDiff(r, want, ex.SkipWords, ex.WantAF, wantT);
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
