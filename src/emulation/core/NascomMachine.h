#pragma once
// The NASCOM 2's devices: a scanned keyboard matrix on port 0, a UART on
// ports 1 and 2 that reads the driver's serial input ring, and its ROM set.
// The machine runs on the CP/M machine's core copy, which calls these port
// handlers while the NASCOM 2 is the selected kind and refreshes the screen
// at the end of every run slice.
#include <cstdint>

#include "emulation/core/EmulatorDriverState.h"

namespace tarn {

class MemoryImage;
struct WindowModel;
struct Z80Registers;

class NascomMachine {
 public:
  NascomMachine(EmulatorDriverState& state, MemoryImage& memory, Z80Registers& registers,
                const WindowModel& model)
      : state_(state), memory_(memory), regs_(registers), model_(model) {}

  uint8_t Nascom_PortIn(uint16_t port);
  void Nascom_PortOut(uint16_t port, uint8_t value);

  // All eight page-table slots flat; the four images planted when Cold or
  // when RawStart is clear.
  void Nascom_LoadRoms(bool Cold);

 private:
  EmulatorDriverState& state_;
  MemoryImage& memory_;
  Z80Registers& regs_;
  const WindowModel& model_;
};

}  // namespace tarn
