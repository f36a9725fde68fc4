#pragma once
// The variables that the emulator driver owns and several machines share:
// the frame and profile counters, the serial input ring of the CP/M console,
// the NASCOM 2 UART and the Morvo serial device, and the NASCOM 2 keyboard.
#include <array>
#include <cstdint>
#include <memory>

#include "emulation/core/Core.h"
#include "window/WindowServices.h"

namespace tarn {

// Typed, pasted and received input waiting for the machine. It is empty when
// the two indices are equal; it holds at most kSize - 1 bytes and refuses a
// byte that would overwrite one not read yet (put), or drops the oldest one
// for it (putDroppingOldest). Size is a power of two.
template <uint32_t Size>
class ByteRing {
 public:
  static constexpr uint32_t kSize = Size;
  static constexpr uint32_t kMask = kSize - 1;
  static_assert((Size & kMask) == 0, "a ring's size is a power of two");

  ByteRing() : data_(new uint8_t[kSize]()) {}
  ByteRing(const ByteRing&) = delete;
  ByteRing& operator=(const ByteRing&) = delete;

  uint32_t WriteIndex = 0;
  uint32_t ReadIndex = 0;
  // Set when a byte was refused; cleared once a byte goes in again, so a
  // full ring is reported once per overrun rather than per refused byte.
  bool bOverrun = false;

  bool holdsByte() const { return WriteIndex != ReadIndex; }
  uint32_t pending() const { return (WriteIndex - ReadIndex) & kMask; }
  uint32_t room() const { return kMask - pending(); }

  // Appends b; false (and nothing stored) when the ring is full.
  bool put(uint8_t b) {
    if (room() == 0) return false;
    data_[WriteIndex] = b;
    WriteIndex = (WriteIndex + 1) & kMask;
    return true;
  }
  // The next byte, or -256 when the ring is empty.
  int read() {
    if (!holdsByte()) return -256;
    const uint8_t b = data_[ReadIndex];
    ReadIndex = (ReadIndex + 1) & kMask;
    return b;
  }
  // Appends b; a full ring loses its oldest byte to it.
  void putDroppingOldest(uint8_t b) {
    data_[WriteIndex] = b;
    WriteIndex = (WriteIndex + 1) & kMask;
    if (WriteIndex == ReadIndex) ReadIndex = (ReadIndex + 1) & kMask;
  }
  bool full() const { return room() == 0; }
  // The byte at the read index, taken or not.
  uint8_t peek() const { return data_[ReadIndex]; }
  // Drops unread input.
  void flush() { ReadIndex = WriteIndex; }
  void clear() { ReadIndex = WriteIndex = 0; }
  uint8_t* data() { return data_.get(); }

 private:
  std::unique_ptr<uint8_t[]> data_;
};

using InputRing = ByteRing<262144>;

inline constexpr const char* kInputRingFullText =
    "Console input is full: input refused until the machine has read what is waiting";

// Appends b for any machine that reads the ring; a refused byte is reported
// once per overrun in the emulator messages.
inline bool PutSerialInput(InputRing& ring, WindowServices& window, uint8_t b) {
  if (ring.put(b)) {
    ring.bOverrun = false;
    return true;
  }
  if (!ring.bOverrun) window.EmulationMsg(kInputRingFullText);
  ring.bOverrun = true;
  return false;
}

inline constexpr uint8_t kNascomNoKeys = 127;

struct EmulatorDriverState {
  EmulatorCounters Counters;  // FrameTStates, FrameCount, ProfileTotal
  InputRing SerialInputRing;
  std::array<uint8_t, 8> NascomKeyRows{kNascomNoKeys, kNascomNoKeys, kNascomNoKeys, kNascomNoKeys,
                                       kNascomNoKeys, kNascomNoKeys, kNascomNoKeys, kNascomNoKeys};
  uint32_t NascomRowCounter = 0;
  // The emulate directive's "NOROM": selection marks the ROM pages but
  // leaves their bytes.
  bool bNoROM = false;
};

}  // namespace tarn
