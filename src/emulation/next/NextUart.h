#pragma once
// The Next's UART: bytes received wait in a 4,096-byte ring (the oldest lost
// once it is full), the program reads them with their status at 0x133B and
// 0x143B; what it transmits goes where the window's routing says.
#include <cstdint>
#include <functional>

#include "emulation/core/EmulatorDriverState.h"

namespace tarn {

// The items of the routing choice.
enum class UartRouting : int32_t {
  EmulateTorvex = 0,
  ExternalTorvex = 1,
  DriveHardware = 2,
};

class NextUart {
 public:
  using Ring = ByteRing<4096>;

  Ring UartRxRing;
  // Taken from the window at the start of every run slice.
  int32_t UARTRouting = 0;
  // The link host's receiver, for "Emulate Torvex".
  std::function<void(uint8_t)> ToLinkHost;
  // One write of one byte to the link serial port, for "(No Tvx) Drive
  // Hardware".
  std::function<void(uint8_t)> ToSerialPort;

  void Next_UartReceive(uint8_t b) { UartRxRing.putDroppingOldest(b); }
  void Next_UartTransmit(uint8_t b);
  // Bit 0: a byte waits; bit 2: the ring is full.
  uint8_t Next_UartStatus() const;
  uint8_t Next_UartData();
  // The reset empties the ring; the bytes stay in the array.
  void reset() { UartRxRing.ReadIndex = UartRxRing.WriteIndex = 0; }
};

}  // namespace tarn
