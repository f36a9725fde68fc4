#pragma once
// The documented-flags instruction exerciser on a machine whose ports are
// its own: the two console calls it makes stop on an unconditional
// breakpoint, the test prints for them and lets the call return; a jump to 0
// ends the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

struct ZexdocResult {
  bool finished = false;
  std::string console;
};

// run(budget, skip) is one run call of the machine.
inline ZexdocResult RunZexdocOnBreakpoints(MemoryImage& memory, Z80Registers& regs,
                                           const std::function<void(int32_t, int32_t)>& run) {
  ZexdocResult result;
  const std::string path = sharedTestData("zex/zexdoc.com");
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), {}};
  if (program.size() < 1000) return result;
  TMemCell* cells = memory.MemCells.get();
  for (size_t i = 0; i < program.size(); ++i) cells[0x100 + i].Value = program[i];
  const uint8_t entry[] = {0xC3, 0x00, 0xFF};  // 5: JP FF00h; (6) tells where memory ends
  for (size_t i = 0; i < 3; ++i) cells[5 + i].Value = entry[i];
  cells[0xFF00].Value = 0xC9;  // RET
  cells[0xFF00].BreakpointByte = 0x0F;
  cells[0x0000].BreakpointByte = 0x0F;
  regs.PC = 0x100;
  regs.Z80_SetRunning();
  // About 46 billion T-states; a fault that loops is stopped well after.
  const uint64_t limit = 80'000'000'000ull;
  int32_t skip = 0;
  while (regs.TotalTStates < limit) {
    run(50'000'000, skip);
    skip = 0;
    if (regs.Running) continue;
    if (regs.PC == 0xFF00) {
      if (regs.C == 2) result.console += static_cast<char>(regs.DE & 0xFF);
      if (regs.C == 9)
        for (uint16_t a = regs.DE; cells[a].Value != '$'; ++a)
          result.console += static_cast<char>(cells[a].Value);
      skip = 1;
      regs.Z80_SetRunning();
      continue;
    }
    result.finished = regs.PC == 0;
    if (!result.finished) {
      char at[32];
      std::snprintf(at, sizeof at, "\n[stopped at %04X]", regs.PC);
      result.console += at;
    }
    break;
  }
  return result;
}

inline int CountOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

inline void ExpectZexdocPassed(const ZexdocResult& r) {
  EXPECT_TRUE(r.finished) << r.console;
  EXPECT_EQ(CountOf(r.console, "ERROR"), 0) << r.console;
  EXPECT_EQ(CountOf(r.console, "OK"), 67) << r.console;
  EXPECT_NE(r.console.find("Tests complete"), std::string::npos) << r.console;
}

}  // namespace tarn
