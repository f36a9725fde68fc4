#include "emulation/next/NextComputer.h"

#include <array>

#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint32_t kPowerOnCells = 0x100000;
constexpr uint32_t kResetCells = 0x238000;
constexpr uint32_t kStartCycleDefault = 32;
constexpr uint16_t kAttributes = 0x5800;
constexpr uint16_t kAttributeBytes = 0x300;
constexpr uint8_t kInkOnPaper = 0x38;

// A 48K machine just after BASIC started: the system variables (without
// 0x5C20..0x5C2F and 0x5C90..0x5CAF), the machine stack and the
// user-defined graphics.
constexpr std::array<std::string_view, 27> kBasicStartLines{
    "5C00  FF 00 20 38 0D 05 22 0D 0D 23 05 00 00 00 00 00",
    "5C10  01 00 06 00 0B 00 01 00 01 00 06 00 10 00 00 00",
    "5C30  00 00 00 00 00 00 00 3C 40 00 FF CC 01 54 FF 00",
    "5C40  00 00 00 00 FF FE FF 01 38 00 00 CB 5C 00 00 B6",
    "5C50  5C B6 5C CB 5C DA 5C CA 5C CC 5C D3 5C D9 5C 00",
    "5C60  00 DB 5C DB 5C DB 5C 2D 92 5C 10 02 00 00 00 00",
    "5C70  00 00 00 00 B6 1A 00 00 CD 02 00 58 FF 00 00 21",
    "5C80  00 5B 21 17 00 40 E0 50 21 18 21 17 01 38 00 38",
    "5CB0  00 00 57 FF FF FF F4 09 A8 10 4B F4 09 C4 15 53",
    "5CC0  81 0F C4 15 52 F4 09 C4 15 50 80 80 F9 C0 33 32",
    "5CD0  37 36 38 0E 00 00 00 80 00 0D 80 00 00 00 80 00",
    "5CE0  00 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    "FF10  00 00 00 00 00 00 00 00 F3 0D CE 0B EC 50 CE 0B",
    "FF20  ED 50 14 17 DC 0A CE 0B F3 50 0E 17 DC 0A B1 33",
    "FF30  DF 5C 05 00 B1 33 DF 5C B7 2D DB 5C D6 5C 00 80",
    "FF40  2B 2D 65 33 58 27 ED 10 0D 00 09 00 85 1C 10 1C",
    "FF50  52 1B 76 1B 03 13 00 3E 00 3C 42 42 7E 42 42 00",
    "FF60  00 7C 42 7C 42 42 7C 00 00 3C 42 40 40 42 3C 00",
    "FF70  00 78 44 42 42 44 78 00 00 7E 40 7C 40 40 7E 00",
    "FF80  00 7E 40 7C 40 40 40 00 00 3C 42 40 4E 42 3C 00",
    "FF90  00 42 42 7E 42 42 42 00 00 3E 08 08 08 08 3E 00",
    "FFA0  00 02 02 02 42 42 3C 00 00 44 48 70 48 44 42 00",
    "FFB0  00 40 40 40 40 40 7E 00 00 42 66 5A 42 42 42 00",
    "FFC0  00 42 62 52 4A 46 42 00 00 3C 42 42 42 42 3C 00",
    "FFD0  00 7C 42 42 7C 40 40 00 00 3C 42 42 52 4A 3C 00",
    "FFE0  00 7C 42 42 7C 44 42 00 00 3C 40 3C 02 42 3C 00",
    "FFF0  00 FE 10 10 10 10 10 00 00 42 42 42 42 42 3C 00",
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Skips blanks, then reads a hexadecimal number; false when none follows.
bool readHex(std::string_view line, size_t& at, uint32_t& value) {
  while (at < line.size() && line[at] == ' ') ++at;
  value = 0;
  bool any = false;
  for (; at < line.size() && hexDigit(line[at]) >= 0; ++at) {
    value = value * 16 + static_cast<uint32_t>(hexDigit(line[at]));
    any = true;
  }
  return any;
}

}  // namespace

NextComputer::NextComputer(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                           EmulatorCounters& counters, DataBPEngine& breakpoints)
    : Model(memory, registers, window, counters),
      Ports(memory, registers, window, Model),
      Core(registers, memory, window, counters, Model, Ports, breakpoints),
      memory_(memory),
      regs_(registers),
      window_(window),
      counters_(counters) {
  Model.StopHook = [this] { Core.Core_Stop(); };
  Model.attachBreakpoints(&breakpoints);
  Ports.Breakpoints = &breakpoints;
  Ports.Stop = [this] { Core.Core_Stop(); };
  Next_ResetVideo();
}

void NextComputer::Next_ResetVideo() {
  Ports.Video.Next_ResetVideo();
  Ports.NextRegValues.fill(0);
  Ports.NextRegSelected = 0;
}

void NextComputer::setTape(TapeSupport* tape) {
  tape_ = tape;
  Model.setTape(tape);
}

void NextComputer::Next_ColdReset() {
  // The flag tables are built at compile time; nothing to rebuild.
  TMemCell* cells = memory_.MemCells.get();
  for (uint32_t i = 0; i < kPowerOnCells; ++i) {
    TMemCell& c = cells[i];
    c.ProfileTStates = 0;
    c.Profile = 0;
    c.Executable = c.Writable = c.Readable = 1;
    c.ROM = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  Next_Reset();
}

void NextComputer::Next_Reset() {
  window_.ShowAYRegisters(false);
  // The Next always runs the 48K ULA's frame.
  Model.Timing.Ula48_BuildTable();
  window_.ClearEmulatorMessages();
  if (SelectHardware) SelectHardware();
  TMemCell* cells = memory_.MemCells.get();
  for (uint32_t i = 0; i < kResetCells; ++i) {
    TMemCell& c = cells[i];
    c.WrittenSinceReset = 0;
    c.ReadSinceReset = 0;
    c.LastWriteTime = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  Model.Capture.reset();
  Model.Shared.SpectrumBorderColour = 0;
  Ports.NextRomBase = kNextRomBase0;
  Ports.NextSlotPage = kNextResetSlots;
  Ports.Port1FFDLatch = Ports.Port7FFDLatch = 0;
  Ports.PortDFFDLatch = 0;
  regs_.Z80_ResetRegisters();
  window_.UpdateRegisterDisplay(true);
  Model.Stim.Stimulation_Reset();
  Model.Ports.Ula.UlaPlus_Reset();
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  Model.Shared.SpectrumBorderColour = 7;
  Next_BasicStartState();
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
  if (tape_) tape_->setMachineClock(kTapeClock48K);
  // The after-assembly start resets the key stimulus, which reloads the
  // tape, left stopped.
  Next_AfterAssembly();
  Ports.Uart.reset();
}

void NextComputer::writeLatches() {
  Ports.Next_Write1FFD(Ports.Port1FFDLatch);
  Ports.Next_Write7FFD(Ports.Port7FFDLatch);
  Ports.Next_WriteDFFD(static_cast<uint8_t>(Ports.PortDFFDLatch));
  Ports.Next_RefreshSlots();
}

void NextComputer::Next_BasicStartState() {
  Ports.Next_RefreshSlots();
  if (!regs_.RawStart) {
    // A reset drops the presets of the last assembly.
    for (int32_t* preset : {presets_.P1FFD, presets_.P7FFD, presets_.PDFFD})
      if (preset) *preset = -1;
    Ports.NextRomBase = kNextRomBase0;
    Ports.NextSlotPage = kNextResetSlots;
    Ports.Port1FFDLatch = Ports.Port7FFDLatch = 0;
    Ports.PortDFFDLatch = 0;
    Ports.AllRamMode = 0;
    Ports.ShadowScreenOffset = 0;
    writeLatches();
    for (uint32_t a = kAttributes; a < kAttributes + kAttributeBytes; ++a)
      memory_.MemCells[Core.Core_MapAddress(static_cast<uint16_t>(a))].Value = kInkOnPaper;
    for (std::string_view line : kBasicStartLines) Next_LoadHexLine(line);
    regs_.setAF(0x0054);
    regs_.HL = 0x2D2B;
    regs_.setBC(0x8000);
    regs_.DE = 0x5CDB;
    regs_.AFPrime = 0x0044;
    regs_.HLPrime = 0x2758;
    regs_.BCPrime = 0x1721;
    regs_.DEPrime = 0x369B;
    regs_.IX = 0x03D4;
    regs_.IY = 0x5C3A;
    regs_.SP = 0xFF40;
    regs_.I = 0x3F;
    regs_.R = 0x74;
    regs_.IM = 1;
  }
  regs_.IFF1 = regs_.IFF2 = regs_.PC != 0;
  Model.Shared.SpectrumBorderColour = 7;
  Ports.Next_ResetNextRegs();
  Ports.ShadowScreenOffset = 0;
  Ports.Video.LastRenderedLine = 0;
  Ports.Next_RefreshSlots();
}

void NextComputer::Next_LoadHexLine(std::string_view line) {
  size_t at = 0;
  uint32_t address = 0;
  if (!readHex(line, at, address)) return;
  uint32_t value = 0;
  while (readHex(line, at, value)) {
    memory_.MemCells[Core.Core_MapAddress(static_cast<uint16_t>(address))].Value =
        static_cast<uint8_t>(value);
    ++address;
  }
}

void NextComputer::Next_AfterAssembly() {
  if (presets_.P1FFD && *presets_.P1FFD > 0)
    Ports.Port1FFDLatch = static_cast<uint8_t>(*presets_.P1FFD);
  if (presets_.P7FFD && *presets_.P7FFD > 0)
    Ports.Port7FFDLatch = static_cast<uint8_t>(*presets_.P7FFD);
  if (presets_.PDFFD && *presets_.PDFFD > 0)
    Ports.PortDFFDLatch = static_cast<uint16_t>(*presets_.PDFFD);
  writeLatches();
  const int64_t v = startCycle_ ? *startCycle_ : kStartCycleDefault;
  counters_.FrameTStates =
      (v >= 0 && v < int64_t{kNextFrameLength} - 1) ? static_cast<uint32_t>(v) : kStartCycleDefault;
  Ports.Video.LastRenderedLine = Next_DisplayLineAt(counters_.FrameTStates);
  Model.Stim.Stimulation_Reset();
}

}  // namespace tarn
