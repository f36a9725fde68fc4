// Kavra's source, assembled again, gives back the bytes it came from: for
// every opcode of every page and for real programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "disasm/Kavra.h"

namespace tarn {
namespace {

// The tests only supply bytes and a base address; roundTrip does the work. It plants the bytes in
// the shared image, lets Kavra list them, gives the listing to the fixture's assembler and
// compares what comes back byte by byte.
class RoundTripTest : public AsmFixture {
 protected:
  // Plants bytes at base, disassembles them with "i" over their length and
  // assembles the output; expects the same bytes back.
  void roundTrip(uint32_t base, const std::vector<uint8_t>& program) {
    // The map is set before planting, because the cell for each address is looked up through it.
    sharedImage().ResetMemoryMap(window.model(), &window);
    for (std::size_t i = 0; i < program.size(); ++i)
      sharedImage()
          .MemCells[sharedImage().MapAddressToCell(base + static_cast<uint32_t>(i))]
          .Value = program[i];
    Kavra k(sharedImage());
    char def[32];
    // Kavra reads numbers as hex unless told otherwise, so both lines are printed in hex: 14240
    // bytes give "i37A0".
    std::snprintf(def, sizeof def, "i%zX", program.size());
    char org[32];
    std::snprintf(org, sizeof org, "o%X", base);
    // The o line has to come first, as i starts at the current position.
    k.mDefn.setLines({org, def});
    k.KavraDisassemble();
    ASSERT_EQ(k.KavraError, 0);
    // Goes ahead of the listing so that the Next's extra instructions in it are accepted.
    std::vector<std::string> source{"qoSupportNext = 1"};
    for (const std::string& l : k.mOutput.lines()) source.push_back(l);
    if (!assemble(source)) {
      std::string report;
      // Warnings are left out, so the failure shows only the other lines of the log.
      for (const std::string& l : log())
        if (l.find("Warning") == std::string::npos) report += l + "\n";
      FAIL() << report;
    }
    const std::vector<uint8_t> back = bytes(base, static_cast<int>(program.size()));
    int wrong = 0;
    // Stops after 20 wrong bytes, since one instruction of the wrong length shifts all that
    // follow.
    for (std::size_t i = 0; i < program.size() && wrong < 20; ++i) {
      if (back[i] != program[i]) {
        ++wrong;
        ADD_FAILURE() << "byte " << std::hex << base + i << " came back as " << int(back[i])
                      << ", was " << int(program[i]);
      }
    }
  }

  // A file that can't be opened gives an empty vector, so the tests check that it exists first.
  static std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
};

TEST_F(RoundTripTest, EveryOpcodeOfEveryPage) {
  std::vector<uint8_t> program;
  const auto prefix = [](int op) { return op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD; };
  const auto add = [&](std::vector<uint8_t> seq) {
    // Pads with NOPs to eight bytes, so a sequence can't take its operands from the next one.
    seq.resize(8, 0x00);
    program.insert(program.end(), seq.begin(), seq.end());
  };
  for (int op = 0; op < 256; ++op) {
    const auto b = static_cast<uint8_t>(op);
    if (!prefix(op)) add({b, 0x05, 0x12, 0x34});
    add({0xCB, b});
    add({0xED, b, 0x05, 0x12});
    for (const uint8_t ix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
      // The displacement 85 is negative, -123, so its sign has to survive both directions.
      if (!prefix(op)) add({ix, b, 0x85, 0x12, 0x34});
      add({ix, 0xCB, 0x85, b});
    }
  }
  roundTrip(0x8000, program);
}

TEST_F(RoundTripTest, SpectrumRom) {
  const std::string path = std::string(TARN_SHARED_DIR) + "/roms/48.rom";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  // The whole file goes through "i", so its tables and texts are decoded as instructions too and
  // must still assemble to the same bytes.
  roundTrip(0x0000, readFile(path));
}

TEST_F(RoundTripTest, Zexdoc) {
  const std::string path = std::string(TARN_SHARED_DIR) + "/testdata/zex/zexdoc.com";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  // CP/M loads .com programs at 0100, hence the base.
  roundTrip(0x0100, readFile(path));
}

}  // namespace
}  // namespace tarn
