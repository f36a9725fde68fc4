#pragma once
// What the documented-flags exerciser needs of a homebrew machine: the
// program at 100h, a console stand-in for its two system calls at 5 that
// writes each character to one port, and a HALT at 0 where it returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "emulation/core/ZexdocRun.h"
#include "memory/MemoryImage.h"

namespace tarn {

// cell(a) gives the memory cell of Z80 address a.
template <class CellOf>
void plantZexdoc(const std::vector<uint8_t>& program, uint8_t consolePort, CellOf cell) {
  const auto poke = [&](uint16_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) cell(a++).Value = b;
  };
  for (size_t i = 0; i < program.size(); ++i)
    cell(static_cast<uint16_t>(0x100 + i)).Value = program[i];
  poke(0x0000, {0x76});              // HALT
  poke(0x0005, {0xC3, 0x00, 0xFF});  // JP 0xFF00
  const std::vector<uint8_t> standIn = ZexdocConsoleOutN(consolePort);
  for (size_t i = 0; i < standIn.size(); ++i)
    cell(static_cast<uint16_t>(0xFF00 + i)).Value = standIn[i];
}

inline void expectZexdocPassed(const std::string& console) {
  EXPECT_EQ(CountOf(console, "ERROR"), 0) << console;
  EXPECT_EQ(CountOf(console, "OK"), 67) << console;
  EXPECT_NE(console.find("Tests complete"), std::string::npos) << console;
}

}  // namespace tarn
