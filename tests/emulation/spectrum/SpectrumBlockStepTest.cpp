// The machine's copy takes the repeats of LDIR and LDDR in one go where
// nothing can come between two steps; a copy with a probe takes every step
// as a pass of the run loop. Both must end every run call in the same state:
// registers, T-states, frame, cell marks, the screen capture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "emulation/spectrum/SpectrumCoreFixture.h"

namespace tarn {
namespace {

// Runs the same block copy on two machines, one built with NoCoreProbe and one with
// RecordingProbe, and compares them. A BlockCase holds the start state, and BlockRun turns it into
// memory, registers and a frame position, the same for both. The test then gives both the same
// budget call by call, with stateDiff after every call and memoryDiff once the copy is over. Each
// run owns its memory image, so neither can disturb the other.
struct BlockCase {
  const char* Name;
  int Item;  // 0 the 48K, 2 the 128K
  uint16_t Code, HL, DE, BC;
  bool Down;
  uint32_t FrameT;
  // T-states given to each run call: 69888 is a whole 48K frame, 100 is about five uncontended
  // steps of 21, and 4 is less than one step.
  int32_t Budget;
  bool StepSkips;
  bool Running;
  bool Interrupts;  // IM 2 to EI; RET
  uint8_t I;
  uint16_t ProfiledAt;  // 0: nothing profiled
};

template <class Probe>
struct BlockRun {
  explicit BlockRun(const BlockCase& c)
      : image(std::make_unique<MemoryImage>()), rig(*image, c.Item) {
    rig.window.model().cbStepLDIREtc = c.StepSkips;
    rig.window.model().cbUseTStates = true;
    for (uint32_t a = 0x4000; a < 0x8000; ++a) cell(static_cast<uint16_t>(a)).Contended = 1;
    // Something to copy, and a screen the capture can tell apart.
    for (uint32_t a = 0x4000; a < 0x10000; ++a)
      cell(static_cast<uint16_t>(a)).Value = static_cast<uint8_t>(a * 7 + (a >> 8));
    // Zeros are NOPs, so the bytes around the instruction do nothing when PC moves past it. This
    // must come after the pattern fill and before the opcode is written.
    for (uint32_t a = 0; a < 0x80; ++a) cell(static_cast<uint16_t>(c.Code - 0x20 + a)).Value = 0;
    cell(c.Code).Value = 0xED;
    cell(static_cast<uint16_t>(c.Code + 1)).Value = c.Down ? 0xB8 : 0xB0;
    if (c.ProfiledAt) cell(c.ProfiledAt).Profile = 1;
    Z80Registers& r = rig.regs;
    r.PC = c.Code;
    r.HL = c.HL;
    r.DE = c.DE;
    r.setBC(c.BC);
    // Block copies form the undocumented flag bits 3 and 5 with the help of A, and leave S, Z and
    // C alone. 0xC1 sets those three, so a lost flag shows up in AF.
    r.A = 0x35;
    r.F = 0xC1;
    r.SP = 0xF000;
    r.I = c.I;
    rig.model.Capture.setSnowFromI(c.I);
    if (c.Interrupts) {
      r.IM = 2;
      r.IFF1 = r.IFF2 = true;
      // The vector is read from I * 256 + 0xFF, low byte first: with I = 0x80, cells 0x80FF and
      // 0x8100 give 0xF200, where the handler stands.
      cell(static_cast<uint16_t>(c.I << 8 | 0xFF)).Value = 0x00;
      cell(static_cast<uint16_t>((c.I << 8 | 0xFF) + 1)).Value = 0xF2;
      cell(0xF200).Value = 0xFB;
      cell(0xF201).Value = 0xC9;
    }
    rig.counters.FrameTStates = c.FrameT;
    // The assignment is discarded at compile time for NoCoreProbe, which therefore needs no
    // recordChecks member.
    if constexpr (!std::is_same_v<Probe, NoCoreProbe>) rig.core.probe.recordChecks = false;
  }
  TMemCell& cell(uint16_t a) { return image->MemCells[rig.core.Core_MapAddress(a)]; }

  // Must stay declared before rig: members are initialised in declaration order, and rig's
  // constructor dereferences this pointer.
  std::unique_ptr<MemoryImage> image;
  SpectrumCoreRigT<Probe> rig;
};

// Lists each differing value as name, a's value, b's value, such as " PC 32768/32770"; an empty
// string means the states agree.
template <class A, class B>
std::string stateDiff(A& a, B& b) {
  const Z80Registers& x = a.rig.regs;
  const Z80Registers& y = b.rig.regs;
  std::string d;
  auto same = [&d](const char* what, uint64_t u, uint64_t v) {
    if (u != v) d += std::string(" ") + what + " " + std::to_string(u) + "/" + std::to_string(v);
  };
  same("PC", x.PC, y.PC);
  same("PCStart", x.PCStart, y.PCStart);
  same("HL", x.HL, y.HL);
  same("DE", x.DE, y.DE);
  same("BC", x.BC(), y.BC());
  same("AF", x.AF(), y.AF());
  same("SP", x.SP, y.SP);
  same("R", x.R, y.R);
  same("MEMPTR", x.MEMPTR, y.MEMPTR);
  same("Q", x.Q, y.Q);
  same("QPrevious", x.QPrevious, y.QPrevious);
  same("IFF1", x.IFF1, y.IFF1);
  same("InterruptState", x.InterruptState, y.InterruptState);
  same("T", x.TotalTStates, y.TotalTStates);
  same("FrameT", a.rig.counters.FrameTStates, b.rig.counters.FrameTStates);
  same("Frames", a.rig.counters.FrameCount, b.rig.counters.FrameCount);
  same("ProfileTotal", a.rig.counters.ProfileTotal, b.rig.counters.ProfileTotal);
  same("BlockRepeat", a.rig.core.State.BlockRepeat, b.rig.core.State.BlockRepeat);
  same("FetchIndex", a.rig.model.Capture.ScreenFetchIndex, b.rig.model.Capture.ScreenFetchIndex);
  return d;
}

// Compares the captured screen, then the 64K cells as each machine has them paged in, and stops at
// the first difference. The access marks and profile times count as well as the bytes, so a repeat
// that only moved the data would not pass.
template <class A, class B>
std::string memoryDiff(A& a, B& b) {
  if (a.rig.model.Capture.ScreenFetchBuffer != b.rig.model.Capture.ScreenFetchBuffer)
    return " screen capture";
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const auto address = static_cast<uint16_t>(i);
    const TMemCell& u = a.cell(address);
    const TMemCell& v = b.cell(address);
    if (u.Value != v.Value || u.LastReader != v.LastReader || u.LastWriter != v.LastWriter ||
        u.LastWriteTime != v.LastWriteTime || u.LastFetchFrameT != v.LastFetchFrameT ||
        u.ReadSinceReset != v.ReadSinceReset || u.WrittenSinceReset != v.WrittenSinceReset ||
        u.ProfileTStates != v.ProfileTStates)
      return " cell " + std::to_string(i);
  }
  return {};
}

TEST(SpectrumBlockStep, RepeatsTakenInOneGoEndEveryRunCallAsPassByPass) {
  // The starting numbers decide what interrupts the copy. In the first case 0x400 steps of 21
  // T-states from 60000 reach at least 81500, past the frame end at 69888. In the one over its own
  // opcode, the 17th byte lands on 0x8000 and puts a zero over 0xED, so the copy ends with BC at
  // 0x2F. In the one through 0xFFFF, DE wraps after 32 bytes and the other 64 writes aim at 0x0000
  // to 0x003F.
  const BlockCase cases[] = {
      {"screen to screen across the frame end, interrupted", 0, 0x8000, 0x4000, 0x4800, 0x400,
       false, 60000, 69888, false, true, true, 0x80, 0},
      {"uncontended to the screen downwards in short slices", 0, 0x8000, 0x9FFF, 0x5AFF, 0x300,
       true, 14000, 100, false, true, false, 0, 0},
      {"screen to uncontended, the code in contended memory", 0, 0x7000, 0x4000, 0xA000, 0x200,
       false, 20000, 5000, false, true, false, 0, 0},
      {"over its own opcode bytes", 0, 0x8000, 0x8010, 0x7FF0, 0x40, false, 30000, 69888, false,
       true, false, 0, 0},
      {"Step with Step skips LDIR on the 128K", 2, 0x8000, 0x4000, 0x5000, 0x800, false, 14000, 4,
       true, false, false, 0, 0},
      {"Step without it", 0, 0x8000, 0x4000, 0x5000, 0x40, false, 14300, 4, false, false, false, 0,
       0},
      {"snow while I points at the screen", 0, 0x8000, 0x4000, 0x4100, 0x1000, false, 10000, 69888,
       false, true, false, 0x50, 0},
      {"through 0xFFFF into the ROM", 0, 0x8000, 0xFFF0, 0xFFE0, 0x60, false, 40000, 69888, false,
       true, false, 0, 0},
      {"the instruction profiled", 0, 0x8000, 0x4000, 0x4800, 0x200, false, 14000, 69888, false,
       true, false, 0, 0x8001},
      {"a whole frame of the 128K's", 2, 0x8000, 0x4000, 0xC000, 0x3000, false, 100, 20000, false,
       true, true, 0x80, 0},
  };
  for (const BlockCase& c : cases) {
    BlockRun<NoCoreProbe> fast(c);
    BlockRun<RecordingProbe> passes(c);
    // Until the LDIR is over (PC left it, not for the interrupt's handler).
    for (int call = 0; call < 4000; ++call) {
      const uint16_t pc = fast.rig.regs.PC;
      // A PC of 0xF200 or above is inside the interrupt handler, which returns to the copy, so it
      // does not end the loop.
      if (pc != c.Code && pc < 0xF200) break;
      fast.rig.regs.Running = passes.rig.regs.Running = c.Running;
      fast.rig.run(c.Budget);
      passes.rig.run(c.Budget);
      const std::string d = stateDiff(fast, passes);
      // Ends the whole test at the first difference, since later calls would start from unequal
      // states.
      ASSERT_EQ(d, "") << c.Name << ", run call " << call;
    }
    EXPECT_EQ(memoryDiff(fast, passes), "") << c.Name;
  }
}

}  // namespace
}  // namespace tarn
