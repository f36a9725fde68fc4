// The documented-flags instruction exerciser on the Next's copy of the core,
// run to its end with RAM pages in slots 0 and 1 (through the MMU
// registers), so the CP/M program loads at 0x100 as it stands. A RAM stand-in for its
// two console calls writes each character through port 0x00FF, which the
// test reads; the program's return to 0 writes port 0x01FF. The frame
// interrupts come as on the machine. Slow: a few minutes in Release.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulation/core/TestData.h"
#include "emulation/next/NextCoreFixture.h"

namespace tarn {
namespace {

constexpr uint16_t kConsolePort = 0x00FF;
constexpr uint16_t kEndPort = 0x01FF;

int countOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(ZexdocNextSlow, PassesEveryGroupOnTheNextCopy) {
  const std::string path = sharedTestData("zex/zexdoc.com");
  TARN_REQUIRE_TEST_DATA(path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(program.size(), 1000u);

  MemoryImage image;
  NextCoreRig rig(image);
  markNextContention(image);
  rig.core.probe.recordChecks = false;
  rig.ports.Next_SetSlot(0, 20);
  rig.ports.Next_SetSlot(1, 21);
  auto poke = [&](uint16_t a, std::vector<uint8_t> bytes) {
    for (uint8_t b : bytes) image.MemCells[rig.core.Core_MapAddress(a++)].Value = b;
  };
  poke(0x100, program);
  poke(0x0000, {0x01, 0xFF, 0x01, 0xED, 0x79, 0xF3, 0x76});  // LD BC,01FFh; OUT (C),A; DI; HALT
  poke(0x0005, {0xC3, 0x00, 0xFF});                          // JP 0FF00h
  // The program enables interrupts between its tests: the frame interrupt
  // (IM 0, so RST 38h) returns at once.
  poke(0x0038, {0xFB, 0xC9});  // EI; RET
  poke(0xFF00, {
                   0x79,              // LD A,C
                   0xFE, 0x02,        // CP 2
                   0x28, 0x05,        // JR Z,char
                   0xFE, 0x09,        // CP 9
                   0x28, 0x08,        // JR Z,string
                   0xC9,              // RET
                   0x7B,              // char: LD A,E
                   0x01, 0xFF, 0x00,  // LD BC,00FFh
                   0xED, 0x79,        // OUT (C),A
                   0xC9,              // RET
                   0x1A,              // string: LD A,(DE)
                   0xFE, 0x24,        // CP '$'
                   0xC8,              // RET Z
                   0x01, 0xFF, 0x00,  // LD BC,00FFh
                   0xED, 0x79,        // OUT (C),A
                   0x13,              // INC DE
                   0x18, 0xF4,        // JR string
               });
  rig.regs.PC = 0x100;
  rig.regs.Z80_SetRunning();
  std::string console;
  bool finished = false;
  // The program needs about 46 billion T-states; a fault that loops is
  // stopped well after that.
  const uint64_t limit = 80'000'000'000ull;
  while (!finished && rig.regs.Running && rig.regs.TotalTStates < limit) {
    rig.run(50'000'000);
    for (const auto& [port, value] : rig.core.probe.written) {
      if (port == kConsolePort) console += static_cast<char>(value);
      if (port == kEndPort) finished = true;
    }
    rig.core.probe.written.clear();
  }

  EXPECT_TRUE(finished) << console;
  EXPECT_EQ(countOf(console, "ERROR"), 0) << console;
  EXPECT_EQ(countOf(console, "OK"), 67) << console;
  EXPECT_NE(console.find("Tests complete"), std::string::npos) << console;
  RecordProperty("TStates", std::to_string(rig.regs.TotalTStates));
}

}  // namespace
}  // namespace tarn
