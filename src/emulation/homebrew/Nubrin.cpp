#include "emulation/homebrew/Nubrin.h"

#include "emulation/core/EmulatorDriver.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

constexpr uint32_t kCellsWalked = 0x238000;
using Mode = Nubrin::Mode;

// Cycles charged with the opcode byte: the instruction's whole count less
// the cycles of its stored bytes and port writes (charged as they happen)
// and of a taken branch or repeat. Indexed: after a DD or FD prefix.
struct OpcodeCycles {
  std::array<uint8_t, 256> main{};
  std::array<uint8_t, 256> indexed{};
  std::array<Mode, 256> mode{};
  std::array<uint8_t, 256> cb{};
  std::array<uint8_t, 256> ed{};
  std::array<Mode, 256> edMode{};
};

constexpr OpcodeCycles makeOpcodeCycles() {
  OpcodeCycles t{};
  for (int n = 0; n < 256; ++n) {
    t.main[n] = 1;
    t.mode[n] = Mode::Plain;
    t.cb[n] = 1;
    t.ed[n] = 1;
    t.edMode[n] = Mode::Plain;
  }
  for (int n :
       {0x01, 0x11, 0x21, 0x31, 0x22, 0x32, 0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC3})
    t.main[n] = 3;
  for (int n : {0x2A, 0x3A, 0xE3}) t.main[n] = 4;
  for (int n : {0x34, 0x35, 0xC1, 0xD1, 0xE1, 0xF1, 0xC9}) t.main[n] = 2;
  for (int n : {0x10, 0x18, 0x20, 0x28, 0x30, 0x38}) {
    t.main[n] = 2;
    t.mode[n] = Mode::CondJump;
  }
  for (int n : {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8}) t.mode[n] = Mode::CondRet;
  for (int n : {0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC, 0xCD}) {
    t.main[n] = 3;
    t.mode[n] = Mode::CondCall;
  }
  t.indexed = t.main;
  t.indexed[0x34] = t.indexed[0x35] = 4;
  t.indexed[0x36] = 3;
  for (int n = 0x40; n < 0xC0; ++n) {
    if (n == 0x76) continue;
    if (n >= 0x70 && n < 0x78) {
      t.indexed[n] = 2;  // LD (IX+d),r; the store adds its own
    } else if ((n & 7) == 6) {
      t.indexed[n] = 3;  // LD r,(IX+d) and ALU A,(IX+d)
    }
  }
  // CB: register forms 1; (HL) forms read and work a cycle each, BIT too.
  for (int n = 0; n < 256; ++n)
    if ((n & 7) == 6) t.cb[n] = 2;
  // ED, beyond the cycle of the ED byte.
  for (int n = 0x40; n < 0x80; ++n) {
    const int z = n & 7;
    const int y = (n >> 3) & 7;
    if (z == 3) t.ed[n] = (y & 1) ? 4 : 3;
    if (z == 5) t.ed[n] = 2;
    if (z == 7 && (y == 4 || y == 5)) t.ed[n] = 2;
  }
  for (int y = 4; y < 8; ++y) {
    const int base = 0x80 + y * 8;
    t.ed[base] = 1;  // LDI and friends: the store and the last step tick
    t.edMode[base] = Mode::BlockLD;
    t.ed[base + 1] = 2;
    t.edMode[base + 1] = Mode::Block;
    t.ed[base + 2] = 1;
    t.edMode[base + 2] = Mode::Block;
    t.ed[base + 3] = 2;
    t.edMode[base + 3] = Mode::Block;
  }
  return t;
}

constexpr OpcodeCycles kCycles = makeOpcodeCycles();

}  // namespace

Nubrin::Nubrin(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
               EmulatorDriverState& state, DataBPEngine& breakpoints)
    : Core(registers, memory, window, state.Counters),
      Video(memory.MemCells.get()),
      state_(state),
      breakpoints_(breakpoints) {}

void Nubrin::chargeOpcodeFetch(uint16_t address) {
  if (address == regs_.PCStart) {
    const uint8_t op = State.Opcode;
    reads_ = 0;
    if (prefixBefore_) {
      Nubrin_Tick(kCycles.indexed[op]);
      mode_ = op == 0xCB ? Mode::IndexCB : kCycles.mode[op];
    } else {
      Nubrin_Tick(kCycles.main[op]);
      mode_ = kCycles.mode[op];
    }
    return;
  }
  // The operation byte of CB xx or ED xx.
  const uint8_t op2 = State.Opcode2;
  if (State.Opcode == 0xCB) {
    Nubrin_Tick(kCycles.cb[op2]);
    mode_ = Mode::Plain;
  } else {
    Nubrin_Tick(kCycles.ed[op2]);
    mode_ = kCycles.edMode[op2];
  }
}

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
  prefixBefore_ = false;
  mode_ = Mode::Plain;
  Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  r.QPrevious = qPrevious;
  r.MEMPTR = memptr_;
  r.Q = q_;
}

void Nubrin::afterInstruction() {
  regs_.MEMPTR = memptr_;
  regs_.Q = q_;
  const bool prefixed = prefixBefore_;
  prefixBefore_ = regs_.prefixPending();
  mode_ = Mode::Plain;
  // The operation byte of DD CB d op counts as an opcode fetch in R here.
  if (State.Opcode == 0xCB && prefixed && regs_.PC == static_cast<uint16_t>(regs_.PCStart + 3))
    Core_IncrementR();
}

}  // namespace tarn
