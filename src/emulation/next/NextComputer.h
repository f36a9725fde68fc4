#pragma once
// The ZX Spectrum Next as the emulator driver runs it: power-on, reset into
// a 48K machine that has just started BASIC (or a raw start), the
// after-assembly start with the paging presets, and the run calls of the
// Next's copy of the core. The driver reaches it through NextMachine.
#include <cstdint>
#include <functional>
#include <string_view>

#include "emulation/core/DataBPEngine.h"
#include "emulation/core/NextServices.h"
#include "emulation/next/NextCore.h"
#include "emulation/next/NextPorts.h"
#include "emulation/spectrum/SpectrumModel.h"
#include "emulation/spectrum/TapeSupport.h"

namespace tarn {

// The assembler's paging presets (negative: not given); a reset drops them.
struct NextPagingPresets {
  int32_t* P1FFD = nullptr;
  int32_t* P7FFD = nullptr;
  int32_t* PDFFD = nullptr;
};

class NextComputer : public NextMachine {
 public:
  NextComputer(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
               EmulatorCounters& counters, DataBPEngine& breakpoints);
  NextComputer(const NextComputer&) = delete;
  NextComputer& operator=(const NextComputer&) = delete;

  void Next_ColdReset() override;
  void Next_Reset() override;
  void Next_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override {
    Core.Next_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  }
  void Next_AfterAssembly() override;
  // Sprites, patterns, palette and the NextREG values back to power-on;
  // the window calls it at creation, at every assembly and when the machine
  // choice changes, not at a reset.
  void Next_ResetVideo();
  // A byte for the UART's receive ring (from the link host or the serial
  // port, between run slices).
  void Next_UartReceive(uint8_t b) { Ports.Uart.Next_UartReceive(b); }

  // Writes the bytes of one start-state line ("ADDR  BB BB ...") through
  // the live mapping, straight into the cells.
  void Next_LoadHexLine(std::string_view line);

  void setTape(TapeSupport* tape);
  // The assembler's stored Tarn_Cycle; none means 32.
  void setStartCycle(const int32_t* TarnCycle) { startCycle_ = TarnCycle; }
  // The assembler's paging presets; none means none given.
  void setPagingPresets(NextPagingPresets presets) { presets_ = presets; }

  // The window's hardware selection (ROM, contention marks).
  std::function<void()> SelectHardware;

  SpectrumModel Model;
  NextPorts Ports;
  NextCore Core;

 private:
  void Next_BasicStartState();
  void writeLatches();

  MemoryImage& memory_;
  Z80Registers& regs_;
  WindowServices& window_;
  EmulatorCounters& counters_;
  TapeSupport* tape_ = nullptr;
  const int32_t* startCycle_ = nullptr;
  NextPagingPresets presets_;
};

}  // namespace tarn
