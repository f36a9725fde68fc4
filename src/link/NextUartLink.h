#pragma once
// The link host over the emulated Next's UART ("Emulate Torvex"): what the
// Next transmits reaches the host's receiver, and the host's frames and boot
// streams go into the UART's receive ring.
#include <cstddef>
#include <cstdint>

#include "emulation/next/NextUart.h"
#include "link/TorvexLink.h"

namespace tarn {

class NextUartLink {
 public:
  NextUartLink(NextUart& uart, TorvexLink& link) : uart_(uart) {
    uart_.ToLinkHost = [&link](uint8_t b) { link.Torvex_ReceiveByte(b); };
  }
  ~NextUartLink() { uart_.ToLinkHost = nullptr; }
  NextUartLink(const NextUartLink&) = delete;
  NextUartLink& operator=(const NextUartLink&) = delete;

  // For LinkEnvironment::toEmulatedUart: the ring keeps its newest 4096 bytes.
  void send(const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) uart_.Next_UartReceive(bytes[i]);
  }

 private:
  NextUart& uart_;
};

}  // namespace tarn
