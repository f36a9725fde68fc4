#pragma once
// What the documented-flags exerciser needs of a homebrew machine: the
// program at 100h, a console stand-in for its two system calls at 5 that
// writes each character to one port, and a HALT at 0 where it returns.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "memory/MemoryImage.h"

namespace tarn {

inline std::vector<uint8_t> readZexdoc() {
  std::ifstream file(sharedTestData("zex/zexdoc.com"), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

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
  poke(0xFF00, {
                   0x79,               // LD A,C
                   0xFE, 0x02,         // CP 2
                   0x28, 0x06,         // JR Z,char
                   0xFE, 0x09,         // CP 9
                   0x28, 0x06,         // JR Z,string
                   0xC9,               // RET
                   0x00,               //
                   0x7B,               // char: LD A,E
                   0xD3, consolePort,  // OUT (port),A
                   0xC9,               // RET
                   0x1A,               // string: LD A,(DE)
                   0xFE, 0x24,         // CP '$'
                   0xC8,               // RET Z
                   0xD3, consolePort,  // OUT (port),A
                   0x13,               // INC DE
                   0x18, 0xF7,         // JR string
               });
}

inline int countOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

inline void expectZexdocPassed(const std::string& console) {
  EXPECT_EQ(countOf(console, "ERROR"), 0) << console;
  EXPECT_EQ(countOf(console, "OK"), 67) << console;
  EXPECT_NE(console.find("Tests complete"), std::string::npos) << console;
}

}  // namespace tarn
