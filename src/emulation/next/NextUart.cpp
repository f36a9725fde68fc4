#include "emulation/next/NextUart.h"

namespace tarn {

void NextUart::Next_UartTransmit(uint8_t b) {
  switch (static_cast<UartRouting>(UARTRouting)) {
    case UartRouting::EmulateTorvex:
      if (ToLinkHost) ToLinkHost(b);
      break;
    case UartRouting::ExternalTorvex:
      // The link host talks to the real serial port: the byte is lost.
      break;
    case UartRouting::DriveHardware:
      if (ToSerialPort) ToSerialPort(b);
      break;
  }
}

uint8_t NextUart::Next_UartStatus() const {
  uint8_t v = 0;
  if (UartRxRing.holdsByte()) v |= 0x01;
  if (UartRxRing.full()) v |= 0x04;
  return v;
}

uint8_t NextUart::Next_UartData() {
  // An empty ring gives the byte left at the read index and stays put.
  const uint8_t v = UartRxRing.peek();
  if (UartRxRing.holdsByte()) UartRxRing.ReadIndex = (UartRxRing.ReadIndex + 1) & Ring::kMask;
  return v;
}

}  // namespace tarn
