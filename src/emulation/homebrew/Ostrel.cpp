/*
 * Runs the Ostrel around the shared Z80 core: resets, ROM loading, VDU layout, keyboard, ports and
 * front-panel counts. A cold reset goes on to HomeBrew_Reset, which calls HomeBrew_PowerOn to take
 * in the source's options and the ROM images. Keys become bytes in the serial ring, which the
 * program reads through ports 254 and 255. Writes to the VDU windows are copied to a text array
 * for the screen, and bus activity is tallied by value and then folded into counts per line.
 */
#include "emulation/homebrew/Ostrel.h"

#include "assembler/ValueSlots.h"
#include "emulation/core/EmulatorDriver.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

constexpr uint32_t kPowerOnCells = 0x100000;
// HomeBrew_Reset clears this many cells from the start of cells_, more than a cold reset does, so
// the memory image must hold at least this many.
constexpr uint32_t kResetCells = 0x238000;

}  // namespace

Ostrel::Ostrel(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
               EmulatorDriverState& state)
    : Core(registers, memory, window, state.Counters), state_(state) {}

// Each side keeps hold of the other: emu stores the machine's address and the hook captures emu by
// reference. Both must stay alive while either can still be used.
void ConnectOstrel(Ostrel& machine, Emulator& emu) {
  emu.Ostrel = &machine;
  machine.SelectHardware = [&emu] { emu.SelectHardware(); };
}

// Power-on and reset ---------------------------------------------------------

void Ostrel::HomeBrew_ColdReset() {
  // The flag tables are built once, at compile time; nothing to rebuild.
  for (uint32_t i = 0; i < kPowerOnCells; ++i) {
    TMemCell& c = cells_[i];
    c.ProfileTStates = 0;
    c.Profile = 0;
    c.Executable = c.Readable = c.Writable = 1;
    c.ROM = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  HomeBrew_Reset();
}

void Ostrel::HomeBrew_Reset() {
  window_.ClearEmulatorMessages();
  // The hook is optional; calling an empty std::function would throw.
  if (SelectHardware) SelectHardware();
  for (uint32_t i = 0; i < kResetCells; ++i) {
    TMemCell& c = cells_[i];
    c.WrittenSinceReset = 0;
    c.ReadSinceReset = 0;
    c.LastWriteTime = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  regs_.Z80_ResetRegisters();
  window_.UpdateRegisterDisplay(false);
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  HomeBrew_VDULayout(0);
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
  HomeBrew_PowerOn();
  HomeBrewSwitches.fill(0);
}

void Ostrel::HomeBrew_PowerOn() {
  memory_.PageTable.fill(0);
  // The present mode is handed in as the second argument, and without Slots it simply stays. The
  // mode must be settled before the layout and the window setup below, which both use it.
  if (Slots) HomeBrewVDUMode = Slots->GetValueSlotInt(1, HomeBrewVDUMode);
  HomeBrew_VDULayout(HomeBrewVDUMode);
  window_.Homebrew_VDU_Setup(HomeBrewVDUMode);
  if (Slots) HomeBrewRawKeys = Slots->GetValueSlotInt(2, HomeBrewRawKeys);
  // With RawStart set, memory keeps what it holds and no ROM image is copied in.
  if (!regs_.RawStart) loadRoms();
  // Every character cell differs from what is shown, so the next refresh
  // redraws them all; the text itself stays until the program rewrites it.
  for (uint32_t i = 0; i < kOstrelVDUEntries; ++i)
    HomeBrewVDUShown[i] = static_cast<uint16_t>(HomeBrewVDUText[i] + 1);
  // Keys typed before the reset are dropped, so the restarted program does not read them.
  state_.SerialInputRing.flush();
}

// Copies no more than the table's size, and a shorter image leaves the remaining cells as they
// were. Bytes go straight into the cells, past the ROM check and the VDU copy of HomeBrew_Poke.
// The second image fills 0xC400 + 0x3C00 = 0x10000, exactly to the top of memory.
void Ostrel::loadRoms() {
  for (const RomImageFile& rom : kOstrelRomImages) {
    const RomImage image = LoadRomImage(rom, window_.model());
    for (std::size_t i = 0; i < image.Bytes.size() && i < rom.Size; ++i)
      cells_[rom.LoadAddress + i].Value = image.Bytes[i];
  }
}

// Bit 7 of Mode does not affect the layout, so 129 is laid out like 1. Window ends are not wrapped
// at 64 KB: a start of 0xFC00 gives an end of 0x10400, and the part above 0xFFFF is never written
// by a 16-bit address.
void Ostrel::HomeBrew_VDULayout(int Mode) {
  if (Slots) {
    const int32_t start = Slots->GetValueSlotInt(0, static_cast<int32_t>(vduStart_));
    vduStart_ = static_cast<uint32_t>(start) & 0xFFFF;
  }
  const uint32_t s = vduStart_;
  switch (Mode & 127) {
    case 1:
    case 2:
      HomeBrewVDUWin1Start = s;
      HomeBrewVDUWin1End = s + 0x800;
      // Equal start and end make the second window empty, so vduMirror never matches it.
      HomeBrewVDUWin2Start = HomeBrewVDUWin2End = 0;
      HomeBrewVDUColumns = (Mode & 127) == 1 ? 80 : 64;
      HomeBrewVDURows = (Mode & 127) == 1 ? 25 : 32;
      break;
    default:
      // Both windows feed the same text entries, and the last write wins. The first stores its
      // byte plus 256, the second the plain byte, so 0x41 becomes character 321 or 65. The grid
      // shows 64 * 15 = 960 of the 1024 entries.
      HomeBrewVDUWin1Start = s;
      HomeBrewVDUWin1End = s + 0x400;
      HomeBrewVDUWin2Start = s + 0x400;
      HomeBrewVDUWin2End = s + 0x800;
      HomeBrewVDUColumns = 64;
      HomeBrewVDURows = 15;
      break;
  }
}

// Keyboard -----------------------------------------------------------------

bool Ostrel::HomeBrew_PutInput(uint8_t Value) {
  return PutSerialInput(state_.SerialInputRing, window_, Value);
}

uint8_t Ostrel::HomeBrew_MapKey(uint8_t Key) const {
  switch (Key) {
    case 0x08:
      return 0x21;
    case 0x0D:
      return 0xFF;
    case 0x1B:
      return 0x41;
    default:
      break;
  }
  // Letters lose their case and become 1 to 26: both 0x41 and 0x61 give 1. Codes 0x5B to 0x5F
  // become 0x1B to 0x1F, and digits and other codes pass unchanged.
  if (Key >= 0x41 && Key <= 0x5A) return static_cast<uint8_t>(Key - 0x40);
  if (Key >= 0x61 && Key <= 0x7A) return static_cast<uint8_t>(Key - 0x60);
  if (Key >= 0x5B && Key <= 0x5F) return static_cast<uint8_t>(Key - 0x40);
  return Key;
}

void Ostrel::HomeBrew_KeyPress(char Ch) {
  const auto key = static_cast<uint8_t>(Ch);
  HomeBrew_PutInput(HomeBrewRawKeys == 0 ? HomeBrew_MapKey(key) : key);
}

// These codes go to the ring without HomeBrew_MapKey, whatever HomeBrewRawKeys says. Left sends
// 0x11, the same byte as a mapped Q.
void Ostrel::HomeBrew_KeyDown(uint16_t Key) {
  switch (Key) {
    case kVKPageUp:
      HomeBrew_PutInput(0x16);
      break;
    case kVKHome:
      HomeBrew_PutInput(0x15);
      break;
    case kVKLeft:
      HomeBrew_PutInput(0x11);
      break;
    case kVKUp:
      HomeBrew_PutInput(0x13);
      break;
    case kVKRight:
      HomeBrew_PutInput(0x12);
      break;
    case kVKDown:
      HomeBrew_PutInput(0x14);
      break;
    default:
      break;
  }
}

// Ports and the front panel -------------------------------------------------

uint8_t Ostrel::HomeBrew_PortIn(uint16_t Port) {
  InputRing& ring = state_.SerialInputRing;
  // Only the low byte of the port selects the device.
  switch (Port & 0xFF) {
    case 0:
      return static_cast<uint8_t>((HomeBrewSwitches[0] ? 1 : 0) | (HomeBrewSwitches[1] ? 2 : 0) |
                                  (HomeBrewSwitches[2] ? 4 : 0));
    case 1:
      // The window's hook is called without asking whether a byte waits; the built-in text gives 0
      // once it is used up.
      if (WindowEmuInput) return WindowEmuInput();
      return EmuInputAvailable() ? static_cast<uint8_t>(EmuInputText[EmuInputRead++]) : 0;
    case 2:
      // Bit 7 tells whether a byte waits, and bit 6 is set either way; port 254 answers alike.
      return EmuInputAvailable() ? 0xC0 : 0x40;
    case 254:
      return ring.holdsByte() ? 0xC0 : 0x40;
    case 255: {
      // An empty ring reads as 0, so a program must ask port 254 to tell that from a real zero
      // byte.
      const int b = ring.read();
      return b < 0 ? 0 : static_cast<uint8_t>(b);
    }
    default:
      return 0;
  }
}

void Ostrel::HomeBrew_Poke(uint16_t Address, uint8_t Value) {
  TMemCell& c = cells_[Address];
  if (c.ROM) return;
  c.Value = Value;
  // The screen is drawn from the text copy, not from memory, so a store without this would not
  // show.
  vduMirror(Address, Value);
}

// Run loop -------------------------------------------------------------------

void Ostrel::HomeBrew_Execute(uint32_t Budget, uint32_t Skip, bool Trap) {
  HomeBrew_ClearBusActivity();
  prefixBefore_ = false;
  Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  foldBusActivity();
}

void Ostrel::foldBusActivity() {
  for (uint32_t v = 0; v < 256; ++v) {
    const uint32_t low = busLow_[v];
    const uint32_t high = busHigh_[v];
    const uint32_t data = busData_[v];
    HomeBrewBusSamples += low;
    for (uint32_t i = 0; i < 8; ++i) {
      if (!((v >> i) & 1)) continue;
      HomeBrewBusCounts[i] += low;
      HomeBrewBusCounts[8 + i] += high;
      HomeBrewBusCounts[16 + i] += data;
    }
  }
  // Clearing lets the fold run both in endOfSlice and after Core_Execute without counting an
  // access twice.
  busLow_.fill(0);
  busHigh_.fill(0);
  busData_.fill(0);
}

void Ostrel::afterInstruction() {
  // Keeps the answer from the instruction before, since the next line replaces it. The three-byte
  // advance below then marks the indexed CB form, as a plain CB instruction has two bytes.
  const bool prefixed = prefixBefore_;
  prefixBefore_ = regs_.prefixPending();
  // This machine's model of the chip, kept as it is: the operation byte of
  // DD CB d op and FD CB d op counts as an opcode fetch in R, and a
  // repeating CPIR or CPDR steps MEMPTR once more after the repeat.
  if (State.Opcode == 0xCB && prefixed && regs_.PC == static_cast<uint16_t>(regs_.PCStart + 3))
    Core_IncrementR();
  // PC back at its start means the block instruction will repeat; one that has finished stands two
  // bytes further on.
  if (State.Opcode == 0xED && regs_.PC == regs_.PCStart &&
      (State.Opcode2 == 0xB1 || State.Opcode2 == 0xB9))
    regs_.MEMPTR = static_cast<uint16_t>(regs_.MEMPTR + (State.Opcode2 == 0xB1 ? 1 : -1));
}

}  // namespace tarn
