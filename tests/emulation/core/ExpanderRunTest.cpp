// The planted self-expanding form run on the reference core: the block comes
// back byte for byte, the program starts, and nothing else in the 64 KB
// changes but the form itself (and, for the moving form, its copy at the
// top of memory).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "emulation/core/TestMachine.h"
#include "output/Compress.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// OUT (1),A: the test machine's end-of-run port.
const Bytes kStop = {0xD3, 0x01};

class ExpanderRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }
  ExpanderRun() : rig(*image_) { rig.machine.consolePorts = true; }

  Bytes snapshot() const {
    Bytes v(0x10000);
    for (uint32_t a = 0; a < 0x10000; ++a) v[a] = rig.peek(static_cast<uint16_t>(a));
    return v;
  }

  // Plants data at start, packs it with a form at dest, runs it to the
  // program at exec and compares the whole 64 KB with what may change.
  void roundTrip(uint32_t start, const Bytes& data, uint32_t exec, uint32_t dest, uint8_t flags) {
    for (std::size_t i = 0; i < data.size(); ++i) rig.cell(uint16_t(start + i)).Value = data[i];
    const Bytes before = snapshot();
    const uint32_t end = start + static_cast<uint32_t>(data.size());

    uint32_t endOut = 0;
    std::string error;
    ASSERT_TRUE(CompressBlock(rig.memory, start, end, exec, dest, flags, endOut, error)) << error;
    const Bytes planted = snapshot();
    for (uint32_t a = start; a < end; ++a)
      if (a < dest || a >= endOut) {
        ASSERT_EQ(planted[a], 0) << "block not blanked at " << a;
      }

    // The moving form starts with LDDR: the copy that it makes at the top.
    Bytes expected = planted;
    const bool moving =
        planted[dest + 10] == 0xED && planted[dest + 11] == 0xB8 && planted[dest + 1] == 0x21;
    if (moving) {
      const uint32_t count = endOut - dest - 15;
      std::memmove(&expected[0x10000 - count], &planted[dest + 15], count);
    }
    for (uint32_t a = start; a < end; ++a) expected[a] = before[a];

    rig.machine.finished = false;
    rig.machine.portsWritten.clear();
    rig.regs.PC = static_cast<uint16_t>(dest);
    const uint16_t sp = rig.regs.SP = 0x1234;
    rig.regs.IFF1 = rig.regs.IFF2 = true;
    rig.regs.Z80_SetRunning();
    for (int slice = 0; slice < 200 && !rig.machine.finished; ++slice) rig.run(1000000);
    ASSERT_TRUE(rig.machine.finished) << "the program never started";
    EXPECT_EQ(rig.regs.PC, uint16_t(exec + 2));
    EXPECT_EQ(rig.regs.SP, sp);  // the expander keeps off the stack
    EXPECT_FALSE(rig.regs.IFF1);
    EXPECT_TRUE(rig.messages().empty());

    const Bytes after = snapshot();
    int wrong = 0;
    for (uint32_t a = 0; a < 0x10000 && wrong < 5; ++a)
      if (after[a] != expected[a]) {
        ADD_FAILURE() << "address " << std::hex << a << ": " << int(after[a]) << " not "
                      << int(expected[a]);
        ++wrong;
      }
  }

  static MemoryImage* image_;
  TestRig rig;
};
MemoryImage* ExpanderRun::image_ = nullptr;

Bytes randomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

Bytes text(std::size_t n) {
  static const char* words[] = {"LD ", "HL,", "(IX+5)", " ; the ", "block ", "\r\n", "JP ", "Z,"};
  std::mt19937 rng(99);
  Bytes v;
  while (v.size() < n) {
    const char* w = words[rng() % 8];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

// A period of seven with mutations, runs of every length and the escape
// bytes in both.
Bytes patterns(std::size_t n) {
  std::mt19937 rng(5);
  Bytes v;
  while (v.size() < n) {
    switch (rng() % 3) {
      case 0:
        v.insert(v.end(), 1 + rng() % 600, static_cast<uint8_t>(0xA9 + rng() % 4));
        break;
      case 1:
        for (int i = 0, k = 1 + static_cast<int>(rng() % 900); i < k; ++i)
          v.push_back(static_cast<uint8_t>(0xA8 + i % 7));
        break;
      default:
        for (int i = 0, k = 1 + static_cast<int>(rng() % 20); i < k; ++i)
          v.push_back(static_cast<uint8_t>(rng()));
    }
  }
  v.resize(n);
  return v;
}

// The block's program begins with the stop.
Bytes program(Bytes v) {
  if (v.size() >= 2) std::copy(kStop.begin(), kStop.end(), v.begin());
  return v;
}

TEST_F(ExpanderRun, InPlaceFormRebuildsEveryShape) {
  struct Case {
    const char* what;
    uint32_t start;
    Bytes data;
  };
  const Case cases[] = {
      {"zeros", 0x8000, program(Bytes(0x1000, 0))},
      {"random", 0x8000, program(randomBytes(0x1000, 1))},
      {"text", 0x8000, program(text(0x2000))},
      {"patterns", 0x8000, program(patterns(0x3000))},
      // Ends at the top of the 64 KB space; too little room to move above.
      {"up to FFFF", 0xC000, program(patterns(0x4000))},
      // Copies must not come from address 0, which reads as the end mark.
      {"from 0000", 0x0000, program(patterns(0x3000))},
  };
  for (uint8_t flags : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (flags ? " with border" : ""));
      rig.blank();
      roundTrip(c.start, c.data, c.start, 0x5B00, flags);
    }
  }
}

TEST_F(ExpanderRun, MovingFormRebuildsTheBlockItSitsIn) {
  struct Case {
    const char* what;
    uint32_t start;
    Bytes data;
    uint32_t dest;
  };
  const Case cases[] = {
      {"text over the form", 0x8000, program(text(0x2000)), 0x8000},
      {"patterns around the form", 0x6000, program(patterns(0x4000)), 0x7000},
      {"form just below the block", 0x8000, program(randomBytes(0x800, 3)), 0x7F00},
      // Nearly the whole 64 KB, with the packed data just above it.
      {"0100..EFFF", 0x0100, program(text(0xEF00)), 0x0100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.blank();
    roundTrip(c.start, c.data, c.start, c.dest, 0);
  }
}

TEST_F(ExpanderRun, SingleByteBlocks) {
  for (uint8_t value : {0x00, 0x41, 0xAA, 0xAB}) {
    SCOPED_TRACE(int(value));
    rig.blank();
    rig.poke(0x4000, {0xD3, 0x01});
    roundTrip(0x9000, {value}, 0x4000, 0x5B00, 0);
  }
}

TEST_F(ExpanderRun, BorderExpanderSendsEachLiteralToPortFE) {
  const Bytes data = {0xD3, 0x01, 3, 3, 3, 3, 3, 0xFF, 0xFE, 0xAA};
  roundTrip(0x8000, data, 0x8000, 0x5B00, 1);
  std::vector<uint8_t> border;
  for (const auto& [port, value] : rig.machine.portsWritten)
    if ((port & 0xFF) == 0xFE) border.push_back(value);
  // The literals are D3 01 FF FE: the run and the escaped AA send nothing.
  EXPECT_EQ(border, (std::vector<uint8_t>{0xD3 & 2, 0x01 & 2, 0xFF & 2, 0xFE & 2}));
}

}  // namespace
}  // namespace tarn
