#pragma once
// The link's view of the emulation session: the emulated memory and PC that
// a faked interface answers from, the assembled image that sending code
// reads, the Next's UART at both ends, and the assembler's symbol and block
// lists. Kept apart from the window's widgets, whose headers clash with the
// assembler's.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarn {

class EmulationSession;
class MemoryImage;
class TorvexLink;

class LinkWindowMachine {
 public:
  // Hooks Link into the session: the assembler refills its symbols and
  // blocks after each successful assembly, and what the Next's UART sends
  // with "Emulate Torvex" reaches its receiver.
  LinkWindowMachine(EmulationSession& Session, TorvexLink& Link);
  ~LinkWindowMachine();
  LinkWindowMachine(const LinkWindowMachine&) = delete;
  LinkWindowMachine& operator=(const LinkWindowMachine&) = delete;

  // The emulated machine as the running Z80 sees it, through its paging;
  // writes go straight into the cells.
  uint8_t read(uint16_t Address) const;
  void write(uint16_t Address, uint8_t Value);
  void setPC(uint16_t Address);
  const MemoryImage& image() const;
  // Bytes for the emulated Next's UART receive ring.
  void Next_UartReceive(const uint8_t* Bytes, std::size_t Count);

  // Runs after every byte the Next's UART hands the link (from inside a run
  // slice), so the window can keep the link's time running.
  std::function<void()> AfterUartByte;
  // The Next's UART transmits a byte with "(No Tvx) Drive Hardware".
  std::function<void(uint8_t)> ToSerialPort;

 private:
  EmulationSession& session_;
  TorvexLink& link_;
};

}  // namespace tarn
