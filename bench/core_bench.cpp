// Emulated speed of the reference core: T-states per second of host time and
// the ratio to a real 4 MHz Z80, on the first part of the documented-flags
// exerciser and on a tight loop of loads, stores and a counter. Each runs on
// the bare test copy of the core and on the CP/M machine's own copy (ports,
// breakpoint engine and all) through the emulator driver, in the window's
// flat-out slices.
//
//   core_bench [million T-states, default 2000] [path of zexdoc.com]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulation/core/EmulatorDriver.h"
#include "emulation/core/TestMachine.h"
#include "window/LocalWindow.h"

using namespace tarn;

namespace {

constexpr double kRealClock = 4e6;

void report(const char* what, uint64_t tstates, double seconds) {
  const double rate = static_cast<double>(tstates) / seconds;
  std::printf("%-12s %14llu T-states in %7.3f s: %8.1f MT/s, %7.1f x a 4 MHz Z80\n", what,
              static_cast<unsigned long long>(tstates), seconds, rate / 1e6, rate / kRealClock);
}

double runFor(TestRig& rig, uint64_t tstates) {
  rig.regs.Z80_SetRunning();
  const auto start = std::chrono::steady_clock::now();
  // One timer tick's budget at the flat-out CP/M clock, as the window runs it.
  while (rig.regs.TotalTStates < tstates && rig.regs.Running && !rig.machine.finished)
    rig.run(50'000'000 / 30);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void plantCpmStandIn(TestRig& rig) {
  rig.poke(0x0000, {0xD3, 0x01, 0x76});
  rig.poke(0x0005, {0xC3, 0x00, 0xFF});
  rig.poke(0xFF00, {0x79, 0xFE, 0x02, 0x28, 0x06, 0xFE, 0x09, 0x28, 0x06, 0xC9, 0x00, 0x7B,
                    0xD3, 0x00, 0xC9, 0x1A, 0xFE, 0x24, 0xC8, 0xD3, 0x00, 0x13, 0x18, 0xF7});
}

// A window that shows nothing; the console's text is dropped.
class QuietWindow : public LocalWindow {
 public:
  void ShowMessage(const std::string&) override {}
  void EmulationMsg(const std::string&) override {}
  void CPM_OutputByte(uint8_t) override {}
};

// The CP/M machine after power-on, with bytes planted over its RAM.
struct CpmRig {
  explicit CpmRig(MemoryImage& image) : memory(image), emu(memory, regs, window) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    window.model().combMachineType = 5;
    emu.Emulator_ColdReset();
  }
  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory.MemCells[address++].Value = b;
  }
  double runFor(uint64_t tstates) {
    regs.Z80_SetRunning();
    const auto start = std::chrono::steady_clock::now();
    while (regs.TotalTStates < tstates && regs.Running)
      emu.Emulator_Execute(50'000'000 / 30, 0, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  MemoryImage& memory;
  Z80Registers regs;
  QuietWindow window;
  Emulator emu;
};

// The CP/M console calls of the exerciser on the CP/M machine: its console
// data port is 1.
void plantCpmConsole(CpmRig& rig) {
  rig.poke(0x0000, {0xF3, 0x76});  // DI; HALT
  rig.poke(0x0005, {0xC3, 0x00, 0xFF});
  rig.poke(0xFF00, {0x79, 0xFE, 0x02, 0x28, 0x06, 0xFE, 0x09, 0x28, 0x06, 0xC9, 0x00, 0x7B,
                    0xD3, 0x01, 0xC9, 0x1A, 0xFE, 0x24, 0xC8, 0xD3, 0x01, 0x13, 0x18, 0xF7});
}

const std::initializer_list<uint8_t> kTightLoop = {0x21, 0x00, 0x40, 0x11, 0x00, 0x80, 0x01, 0x00,
                                                   0x20, 0x7E, 0x80, 0x12, 0x23, 0x13, 0x0B, 0x78,
                                                   0xB1, 0x20, 0xF6, 0xC3, 0x00, 0x00};

}  // namespace

int main(int argc, char** argv) {
  const uint64_t millions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000;
  const std::string path =
      argc > 2 ? argv[2] : std::string(TARN_SHARED_DIR) + "/testdata/zex/zexdoc.com";
  const uint64_t budget = millions * 1'000'000ull;
  MemoryImage image;

  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), {}};
  if (!program.empty()) {
    TestRig rig(image);
    rig.machine.consolePorts = true;
    plantCpmStandIn(rig);
    for (size_t i = 0; i < program.size(); ++i)
      rig.cell(static_cast<uint16_t>(0x100 + i)).Value = program[i];
    rig.regs.PC = 0x100;
    const double seconds = runFor(rig, budget);
    report("zexdoc", rig.regs.TotalTStates, seconds);

    CpmRig cpm(image);
    plantCpmConsole(cpm);
    for (size_t i = 0; i < program.size(); ++i) cpm.memory.MemCells[0x100 + i].Value = program[i];
    cpm.regs.PC = 0x100;
    const double cpmSeconds = cpm.runFor(budget);
    report("CP/M zexdoc", cpm.regs.TotalTStates, cpmSeconds);
  } else {
    std::printf("%-12s not found at %s\n", "zexdoc", path.c_str());
  }

  {
    TestRig rig(image);
    // loop: LD A,(HL); ADD A,B; LD (DE),A; INC HL; INC DE; DEC BC; LD A,B; OR C;
    //       JR NZ,loop; JP 0
    rig.poke(0x0000, kTightLoop);
    const double seconds = runFor(rig, budget);
    report("tight loop", rig.regs.TotalTStates, seconds);
  }
  {
    CpmRig cpm(image);
    cpm.poke(0x0000, kTightLoop);
    cpm.regs.PC = 0;
    const double seconds = cpm.runFor(budget);
    report("CP/M loop", cpm.regs.TotalTStates, seconds);
  }
  return 0;
}
