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

// The program's bytes; empty when the file is missing.
inline std::vector<uint8_t> ReadZexdoc() {
  std::ifstream file(sharedTestData("zex/zexdoc.com"), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The two console calls (C=2: the character in E; C=9: the '$'-ended
// string at DE) as code for 0xFF00 that writes each character with
// OUT (port),A.
inline std::vector<uint8_t> ZexdocConsoleOutN(uint8_t port) {
  return {
      0x79,        // LD A,C
      0xFE, 0x02,  // CP 2
      0x28, 0x06,  // JR Z,char
      0xFE, 0x09,  // CP 9
      0x28, 0x06,  // JR Z,string
      0xC9,        // RET
      0x00,        //
      0x7B,        // char: LD A,E
      0xD3, port,  // OUT (port),A
      0xC9,        // RET
      0x1A,        // string: LD A,(DE)
      0xFE, 0x24,  // CP '$'
      0xC8,        // RET Z
      0xD3, port,  // OUT (port),A
      0x13,        // INC DE
      0x18, 0xF7,  // JR string
  };
}

// The same with OUT (C),A on the full 16-bit port, for machines that decode
// the high byte.
inline std::vector<uint8_t> ZexdocConsoleOutC(uint16_t port) {
  const auto lo = static_cast<uint8_t>(port), hi = static_cast<uint8_t>(port >> 8);
  return {
      0x79,            // LD A,C
      0xFE, 0x02,      // CP 2
      0x28, 0x05,      // JR Z,char
      0xFE, 0x09,      // CP 9
      0x28, 0x08,      // JR Z,string
      0xC9,            // RET
      0x7B,            // char: LD A,E
      0x01, lo,   hi,  // LD BC,port
      0xED, 0x79,      // OUT (C),A
      0xC9,            // RET
      0x1A,            // string: LD A,(DE)
      0xFE, 0x24,      // CP '$'
      0xC8,            // RET Z
      0x01, lo,   hi,  // LD BC,port
      0xED, 0x79,      // OUT (C),A
      0x13,            // INC DE
      0x18, 0xF4,      // JR string
  };
}

// On a core whose probe records port writes (rig.core.probe.written): the
// program planted through poke(address, bytes) at 0x100, its console calls
// written through consolePort and its return to 0 through endPort, run
// with rig.run(budget) until that write.
template <typename Rig, typename Poke>
ZexdocResult RunZexdocOnPortWrites(Rig& rig, const std::vector<uint8_t>& program, Poke&& poke,
                                   uint16_t consolePort, uint16_t endPort) {
  const auto endLo = static_cast<uint8_t>(endPort), endHi = static_cast<uint8_t>(endPort >> 8);
  poke(0x100, program);
  poke(0x0000, {0x01, endLo, endHi, 0xED, 0x79, 0xF3, 0x76});  // LD BC,end; OUT (C),A; DI; HALT
  poke(0x0005, {0xC3, 0x00, 0xFF});                            // JP 0FF00h
  // The program enables interrupts between its tests: the frame interrupt
  // (IM 0, so RST 38h) returns at once.
  poke(0x0038, {0xFB, 0xC9});  // EI; RET
  poke(0xFF00, ZexdocConsoleOutC(consolePort));
  rig.regs.PC = 0x100;
  rig.regs.Z80_SetRunning();
  ZexdocResult result;
  // The program needs about 46 billion T-states; a fault that loops is
  // stopped well after that.
  const uint64_t limit = 80'000'000'000ull;
  while (!result.finished && rig.regs.Running && rig.regs.TotalTStates < limit) {
    rig.run(50'000'000);
    for (const auto& [port, value] : rig.core.probe.written) {
      if (port == consolePort) result.console += static_cast<char>(value);
      if (port == endPort) result.finished = true;
    }
    rig.core.probe.written.clear();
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
