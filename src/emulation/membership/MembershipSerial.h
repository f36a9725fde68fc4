#pragma once
// The Membership Card's bit-banged serial line as the emulator sees it: a
// decoder that samples bit 7 of the card's output latch once per tick and
// assembles characters for the console, and a generator that plays the
// console input ring out on the receive line as timed frames. One tick is
// 100 T-states; one bit cell is four ticks; a frame is one start bit, eight
// data bits least significant first, then mark.
#include <cstdint>

#include "emulation/core/EmulatorDriverState.h"

namespace tarn {

struct MembershipSerial {
  uint32_t SerialTicks = 0;  // T-states charged since the last tick
  uint8_t TxState = 0;       // 0 idle, 1 start check, 2 wait, 3 sample, 4 stop
  uint8_t TxNextState = 0;
  int32_t TxTicks = 0;
  int32_t TxBitsLeft = 0;
  uint32_t TxShift = 0;
  uint8_t RxLine = 0x80;  // port bit 7: 0x80 mark, 0 space
  uint32_t RxShift = 0;
  int32_t RxTicks = 0;
  int32_t RxBitsLeft = 0;  // bit cells still to send; 0 idle

  // The ring is left alone: what was typed before a reset is sent after it.
  void Membership_SerialReset() {
    SerialTicks = 0;
    RxTicks = 0;
    RxBitsLeft = 0;
    RxLine = 0x80;
    TxState = 0;
  }

  // One tick with the transmit line at txHigh; gives the character the
  // decoder completed, or -1.
  int Membership_SerialTick(bool txHigh, InputRing& ring) {
    const int ch = transmitStep(txHigh);
    receiveStep(ring);
    return ch;
  }

 private:
  int transmitStep(bool high) {
    switch (TxState) {
      case 0:
        if (!high) TxState = 1;
        return -1;
      case 1:
        // A low level seen on one tick only is not a start bit.
        if (high) {
          TxState = 0;
        } else {
          TxShift = 0;
          TxTicks = 3;
          TxBitsLeft = 8;
          TxNextState = 3;
          TxState = 2;
        }
        return -1;
      case 2:
        if (--TxTicks <= 0) TxState = TxNextState;
        return -1;
      case 3:
        TxShift = (TxShift >> 1) | (high ? 0x80u : 0u);
        TxTicks = 3;
        TxNextState = 3;
        TxState = 2;
        if (--TxBitsLeft <= 0) TxNextState = 4;
        return -1;
      default:
        // A frame whose stop bit reads low is dropped.
        TxState = 0;
        return high ? static_cast<int>(TxShift & 0xFF) : -1;
    }
  }

  void receiveStep(InputRing& ring) {
    if (RxBitsLeft > 0) {
      if (++RxTicks < 4) return;
      RxTicks = 0;
      if (--RxBitsLeft <= 0) {
        RxLine = 0x80;
        return;
      }
      RxShift >>= 1;
      RxLine = (RxShift & 1) ? 0x80 : 0;
      return;
    }
    const int c = ring.read();
    if (c < 0) return;
    // Start bit 0, the eight data bits, then ones: stop bits and idle.
    RxShift = (static_cast<uint32_t>(c) << 1) | 0xFFFFFE00u;
    RxLine = 0;
    RxTicks = 0;
    RxBitsLeft = 11;
  }
};

}  // namespace tarn
