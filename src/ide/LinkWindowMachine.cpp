/*
 * Ties the link to the emulation session for as long as the object lives: the constructor plants
 * callbacks in the assembler's driver and the Next's UART, and the destructor takes them out
 * again. Bytes the UART sends go to the link or out through ToSerialPort, while the accessors
 * reach the session's memory and PC and feed the UART's receiver.
 */
#include "ide/LinkWindowMachine.h"

#include "assembler/Assembly.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/next/NextComputer.h"
#include "ide/EmulationSession.h"
#include "link/TorvexLink.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

LinkWindowMachine::LinkWindowMachine(EmulationSession& Session, TorvexLink& Link)
    : session_(Session), link_(Link) {
  session_.assembly().driver.link = &link_;
  if (NextComputer* next = session_.machines().next.get()) {
    // The link takes the byte before AfterUartByte runs, so the hook finds the link with that byte
    // already handled.
    next->Ports.Uart.ToLinkHost = [this](uint8_t b) {
      link_.Torvex_ReceiveByte(b);
      if (AfterUartByte) AfterUartByte();
    };
    next->Ports.Uart.ToSerialPort = [this](uint8_t b) {
      if (ToSerialPort) ToSerialPort(b);
    };
  }
}

LinkWindowMachine::~LinkWindowMachine() {
  // Cleared only while it still names this link, so a link hooked in later keeps its place.
  if (session_.assembly().driver.link == &link_) session_.assembly().driver.link = nullptr;
  if (NextComputer* next = session_.machines().next.get()) {
    next->Ports.Uart.ToLinkHost = nullptr;
    next->Ports.Uart.ToSerialPort = nullptr;
  }
}

uint8_t LinkWindowMachine::read(uint16_t Address) const {
  const MemoryImage& m = session_.memory();
  return m.MemCells[m.Z80AddressToCell(Address)].Value;
}

void LinkWindowMachine::write(uint16_t Address, uint8_t Value) {
  MemoryImage& m = session_.memory();
  m.MemCells[m.Z80AddressToCell(Address)].Value = Value;
}

void LinkWindowMachine::setPC(uint16_t Address) {
  session_.registers().PC = Address;
}

const MemoryImage& LinkWindowMachine::image() const {
  return session_.memory();
}

void LinkWindowMachine::Next_UartReceive(const uint8_t* Bytes, std::size_t Count) {
  NextComputer* next = session_.machines().next.get();
  if (!next) return;
  for (std::size_t i = 0; i < Count; ++i) next->Next_UartReceive(Bytes[i]);
}

}  // namespace tarn
