#pragma once
// The published per-instruction Z80 test tables: each case's registers,
// memory and T-states before and after, and the bus events of the expected
// run (contention checks MC and PC among them).
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memory/Z80Registers.h"

namespace tarn {
namespace fuse {

struct BusEvent {
  uint64_t T = 0;
  std::string Kind;  // MC, MR, MW, PC, PR, PW
  uint16_t Address = 0;
};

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
  std::vector<BusEvent> Events;  // expected results only
};

// Reads "addr b1 b2 ... -1" lines up to a lone "-1" (input) or a blank line
// (expected results).
inline bool readMemoryLines(std::istream& in, std::vector<MemoryBlock>& blocks) {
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

inline bool readRegisterLines(const std::string& first, std::istream& in, CpuCase& c) {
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

// withEvents: the expected results, whose bus events are indented lines
// ahead of the register line.
inline std::vector<CpuCase> readCases(const std::string& path, bool withEvents) {
  std::vector<CpuCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    CpuCase c;
    c.Name = line;
    std::string regs;
    bool got = false;
    while ((got = static_cast<bool>(std::getline(in, regs))) && withEvents && !regs.empty() &&
           regs[0] == ' ') {
      std::istringstream ev(regs);
      BusEvent e;
      std::string address;
      ev >> e.T >> e.Kind >> address;
      e.Address = static_cast<uint16_t>(std::stoul(address, nullptr, 16));
      c.Events.push_back(e);
    }
    if (!got || !readRegisterLines(regs, in, c)) break;
    readMemoryLines(in, c.Memory);
    cases.push_back(std::move(c));
  }
  return cases;
}

inline std::vector<CpuCase> readInputs(const std::string& path) {
  return readCases(path, false);
}
inline std::vector<CpuCase> readExpected(const std::string& path) {
  return readCases(path, true);
}

inline std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

// The case's starting registers.
inline void setRegisters(Z80Registers& r, const CpuCase& in) {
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
}

// The registers that differ from the case's expected ones, as text. Bit n
// of skipWords: word n of CpuCase::Words is not compared; wantAF >= 0: AF
// is compared with it instead, marked "(own)"; wantT: the T-state count.
inline std::string registerDiff(const Z80Registers& r, const CpuCase& want, uint16_t skipWords,
                                int wantAF, uint64_t wantT) {
  const std::array<uint16_t, 13> got{r.AF(),    r.BC(), r.DE, r.HL, r.AFPrime, r.BCPrime, r.DEPrime,
                                     r.HLPrime, r.IX,   r.IY, r.SP, r.PC,      r.MEMPTR};
  static const char* const kNames[13] = {"AF",  "BC", "DE", "HL", "AF'", "BC'",   "DE'",
                                         "HL'", "IX", "IY", "SP", "PC",  "MEMPTR"};
  std::string diff;
  for (size_t i = 0; i < got.size(); ++i)
    if (i == 0 && wantAF >= 0) {
      if (got[0] != wantAF) diff += " AF " + hex(got[0]) + "/" + hex(wantAF) + " (own)";
    } else if (!(skipWords & (1u << i)) && got[i] != want.Words[i]) {
      diff += std::string(" ") + kNames[i] + " " + hex(got[i]) + "/" + hex(want.Words[i]);
    }
  if (r.I != want.I) diff += " I";
  if (r.R != want.R) diff += " R " + hex(r.R) + "/" + hex(want.R);
  if (r.IFF1 != static_cast<bool>(want.IFF1) || r.IFF2 != static_cast<bool>(want.IFF2))
    diff += " IFF";
  if (r.IM != want.IM) diff += " IM";
  if (r.TotalTStates != wantT)
    diff += " T " + std::to_string(r.TotalTStates) + "/" + std::to_string(wantT);
  return diff;
}

inline std::string registerDiff(const Z80Registers& r, const CpuCase& want) {
  return registerDiff(r, want, 0, -1, want.TStates);
}

}  // namespace fuse
}  // namespace tarn
