#pragma once
// A bare machine for the core's tests and benchmark: flat 64K over the memory
// image (the default page table maps Z80 address a to cell a), a console on
// port 0 and an end-of-run port 1 when the console is on, and port input that
// a test can script. Its breakpoint engine answers as the test says.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulation/core/Core.h"
#include "emulation/core/DataBreakpoints.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {

// One recorded evaluation of a breakpoint program.
struct Evaluation {
  int Program;
  DataBPContext Context;
};

class ScriptedBreakpoints {
 public:
  DataBPContext Context;
  bool readActive = false;
  bool writeActive = false;
  // Answers an evaluation; none means false.
  std::function<bool(int, const DataBPContext&)> answer;
  std::vector<Evaluation> evaluations;

  bool DataBP_ReadActive() const { return readActive; }
  bool DataBP_WriteActive() const { return writeActive; }
  bool DataBP_Evaluate(int Program) {
    evaluations.push_back({Program, Context});
    return answer ? answer(Program, Context) : false;
  }
};

class TestMachine : public Core<TestMachine> {
 public:
  struct Traits : ReferenceCoreTraits {};

  TestMachine(Z80Registers& registers, MemoryImage& memory, RecordingWindow& window,
              EmulatorCounters& counters)
      : Core(registers, memory, window, counters) {}

  ScriptedBreakpoints& dataBreakpoints() { return breakpoints; }

  uint8_t portIn(uint16_t port) {
    portsRead.push_back(port);
    return portInput ? portInput(port) : static_cast<uint8_t>(port >> 8);
  }
  void portOut(uint16_t port, uint8_t value) {
    portsWritten.push_back({port, value});
    if (!consolePorts) return;
    if ((port & 0xFF) == 0) console += static_cast<char>(value);
    if ((port & 0xFF) == 1) {
      finished = true;
      regs_.Z80_ClearRunning();
    }
  }

  ScriptedBreakpoints breakpoints;
  std::function<uint8_t(uint16_t)> portInput;  // default: the port's high byte
  std::vector<uint16_t> portsRead;
  std::vector<std::pair<uint16_t, uint8_t>> portsWritten;
  bool consolePorts = false;
  std::string console;
  bool finished = false;
};

// A fresh machine over a flat image. The image is large, so tests of one
// program share it and blank the low 64K between cases.
struct TestRig {
  explicit TestRig(MemoryImage& image) : memory(image), machine(regs, memory, window, counters) {
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    regs.Z80_ResetRegisters();
    blank();
  }

  void blank() {
    for (uint32_t i = 0; i < 0x10000; ++i) memory.MemCells[i] = kBlankMemCell;
  }
  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory.MemCells[address++].Value = b;
  }
  TMemCell& cell(uint16_t address) { return memory.MemCells[address]; }
  uint8_t peek(uint16_t address) const { return memory.MemCells[address].Value; }
  void run(int32_t budget, int32_t skip = 0) {
    machine.Core_Execute(budget, skip, window.model().cbEmulateTrapping);
  }
  // The emulator messages, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> m;
    for (const auto& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }

  Z80Registers regs;
  MemoryImage& memory;
  RecordingWindow window;
  EmulatorCounters counters;
  TestMachine machine;
};

}  // namespace tarn
