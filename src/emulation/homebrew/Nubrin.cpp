/*
 * Resets the Nubrin, maps its ports and wraps the core's run loop. Port 0 reaches the page
 * registers and all other ports go to the video processor. A run holds MEMPTR and Q at their
 * starting values, putting them back after each instruction and again at the end. The same hook
 * tracks prefixes, which the header's cycle charging relies on to choose its table.
 */
#include "emulation/homebrew/Nubrin.h"

#include "emulation/core/EmulatorDriver.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

constexpr uint32_t kCellsWalked = 0x238000;

}  // namespace

Nubrin::Nubrin(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
               EmulatorDriverState& state, DataBPEngine& breakpoints)
    : Core(registers, memory, window, state.Counters),
      Video(memory.MemCells.get()),
      state_(state),
      breakpoints_(breakpoints) {}

// Each side keeps hold of the other, the driver by pointer and the callback by reference, so both
// must outlive any use of the connection.
void ConnectNubrin(Nubrin& machine, Emulator& emu) {
  emu.Nubrin = &machine;
  machine.SelectHardware = [&emu] { emu.SelectHardware(); };
}

// Power-on and reset ---------------------------------------------------------

void Nubrin::Nubrin_ColdReset() {
  memory_.Paging4K = 1;
  memory_.MorvoBootMode = 0;
  for (uint32_t i = 0; i < kCellsWalked; ++i) {
    TMemCell& c = cells_[i];
    c.ProfileTStates = 0;
    c.Profile = 0;
    c.Executable = c.Readable = c.Writable = 1;
    c.ROM = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  Nubrin_Reset();
}

void Nubrin::Nubrin_Reset() {
  memory_.Paging4K = 1;
  memory_.MorvoBootMode = 0;
  window_.ClearEmulatorMessages();
  if (SelectHardware) SelectHardware();
  for (uint32_t i = 0; i < 16; ++i) memory_.PageTable4K[i] = i * 4096;
  for (uint32_t i = 0; i < kCellsWalked; ++i) {
    TMemCell& c = cells_[i];
    c.WrittenSinceReset = 0;
    c.ReadSinceReset = 0;
    c.LastWriteTime = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  Nubrin_ResetRegisters();
  window_.UpdateRegisterDisplay(false);
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  // Set again after the memory map reset, so page n starts at n * 4096 whatever that call leaves:
  // 0x5123 maps to cell 0x5123.
  memory_.Paging4K = 1;
  for (uint32_t i = 0; i < 16; ++i) memory_.PageTable4K[i] = i * 4096;
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
}

// The stopwatches keep running across a Nubrin reset.
void Nubrin::Nubrin_ResetRegisters() {
  Z80Registers& r = regs_;
  r.PC = 0;
  r.SP = 0xFFFF;
  r.A = r.F = 0xFF;
  r.B = r.C = 0;
  r.DE = r.HL = 0;
  r.AFPrime = 0xFFFF;
  r.BCPrime = r.DEPrime = r.HLPrime = 0;
  r.IX = r.IY = 0;
  r.R = r.I = 0;
  r.IFF1 = r.IFF2 = false;
  r.IM = 0;
  r.MEMPTR = 0;
  r.ActiveIndex = &r.HL;
  r.InterruptState = 0;
  r.TotalTStates = 0;
  Video.Nubrin_CreateScreen();
}

void Nubrin::Nubrin_AfterAssembly() {
  memory_.Paging4K = 1;
  memory_.MorvoBootMode = 0;
  counters_.FrameTStates = 0;
  Video.NubrinLineCycles = 0;
}

// Ports ----------------------------------------------------------------------

uint8_t Nubrin::portIn(uint16_t port) {
  const auto low = static_cast<uint8_t>(port);
  if (low == 0) return static_cast<uint8_t>(memory_.PageTable4K[port >> 12] / 4096);
  return Video.portIn(low);
}

void Nubrin::portOut(uint16_t port, uint8_t value) {
  const auto low = static_cast<uint8_t>(port);
  // The register number is in the top four bits of the port address: writing 0x12 to port 0x3000
  // maps 0x3000 to 0x3FFF onto cells from 0x12000.
  if (low == 0) {
    memory_.PageTable4K[port >> 12] = uint32_t{value} * 4096;
    return;
  }
  Video.portOut(low, value);
}

// Run loop -------------------------------------------------------------------

void Nubrin::Nubrin_Execute(uint32_t Budget, uint32_t Skip, bool Trap) {
  Z80Registers& r = regs_;
  memptr_ = r.MEMPTR;
  q_ = r.Q;
  // SCF and CCF take Y and X from A alone here.
  const bool qPrevious = r.QPrevious;
  r.QPrevious = true;
  // A run starts as if no prefix came before it, so its first opcode is charged from the main
  // table.
  prefixBefore_ = false;
  mode_ = NubrinChargeMode::Plain;
  Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  r.QPrevious = qPrevious;
  r.MEMPTR = memptr_;
  r.Q = q_;
}

void Nubrin::afterInstruction() {
  regs_.MEMPTR = memptr_;
  regs_.Q = q_;
  // Read before the flag is renewed for the next instruction. A prefix counts as an instruction of
  // its own: for DD at 0x100, PCStart is 0x101 at the CB and PC ends at 0x104, three bytes on.
  const bool prefixed = prefixBefore_;
  prefixBefore_ = regs_.prefixPending();
  mode_ = NubrinChargeMode::Plain;
  // The operation byte of DD CB d op counts as an opcode fetch in R here.
  if (State.Opcode == 0xCB && prefixed && regs_.PC == static_cast<uint16_t>(regs_.PCStart + 3))
    Core_IncrementR();
}

}  // namespace tarn
