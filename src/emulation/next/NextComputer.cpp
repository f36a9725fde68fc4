/*
 * Brings the Next into a state it can run from. A cold reset prepares the cells and goes on into
 * the ordinary reset, which clears the paging, loads a BASIC start image unless a raw start is
 * asked for, and ends in the same start routine that follows an assembly. Paging is set in the
 * port latches and then replayed through the port writes, so the start image can be stored by
 * logical address only after that.
 */
#include "emulation/next/NextComputer.h"

#include <array>
#include <string_view>

#include "emulation/core/MachineCells.h"
#include "emulation/spectrum/SpectrumStartStates.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint32_t kStartCycleDefault = 32;
constexpr uint16_t kAttributes = 0x5800;
constexpr uint16_t kAttributeBytes = 0x300;
// Paper 7 in bits 3 to 5 and ink 0 in bits 0 to 2: 7 << 3 = 0x38.
constexpr uint8_t kInkOnPaper = 0x38;

// The Next starts as a 48K machine just after BASIC started, but for these
// bytes: the keyboard state, the frame counter and a word on the machine
// stack.
constexpr std::array<std::string_view, 3> kBasicStartDifferences{
    "5C02  20 38",
    "5C78  CD 02",
    "FF44  58 27",
};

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
  // Model and Ports are built before Core, which takes references to both, so their way to stop it
  // is connected only here.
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
  PowerOnCells(memory_.MemCells.get());
  Next_Reset();
}

void NextComputer::Next_Reset() {
  window_.ShowAYRegisters(false);
  // The Next always runs the 48K ULA's frame.
  Model.Timing.Ula48_BuildTable();
  window_.ClearEmulatorMessages();
  if (SelectHardware) SelectHardware();
  ResetCells(memory_.MemCells.get());
  Model.Capture.reset();
  Model.Shared.SpectrumBorderColour = 0;
  // Set here as well as in Next_BasicStartState, because a raw start skips that method's own
  // paging reset.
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

// On a raw start the start image is skipped and the presets survive, so the Next_AfterAssembly
// call near the end of the reset applies them again. Otherwise they become -1 and that call leaves
// the latches at 0.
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
    // The mapping must be in place before the writes below, which find their cells through it.
    writeLatches();
    for (uint32_t a = kAttributes; a < kAttributes + kAttributeBytes; ++a)
      memory_.MemCells[Core.Core_MapAddress(static_cast<uint16_t>(a))].Value = kInkOnPaper;
    for (std::string_view line : SpectrumStartLines(StartModel::Spectrum48K))
      Next_LoadHexLine(line);
    // Goes after the 48K lines so that these bytes replace the ones just stored at the same
    // addresses.
    for (std::string_view line : kBasicStartDifferences) Next_LoadHexLine(line);
    ApplyStartRegisters(SpectrumStartLayout(StartModel::Spectrum48K).Registers, regs_);
  }
  // Interrupts start enabled unless PC is 0, so a start from address 0 runs with them off.
  regs_.IFF1 = regs_.IFF2 = regs_.PC != 0;
  Model.Shared.SpectrumBorderColour = 7;
  Ports.Next_ResetNextRegs();
  Ports.ShadowScreenOffset = 0;
  Ports.Video.LastRenderedLine = 0;
  Ports.Next_RefreshSlots();
}

void NextComputer::Next_LoadHexLine(std::string_view line) {
  ForEachStartStateByte(line, [this](uint32_t address, uint8_t value) {
    memory_.MemCells[Core.Core_MapAddress(static_cast<uint16_t>(address))].Value = value;
  });
}

void NextComputer::Next_AfterAssembly() {
  // A preset replaces its latch only when above 0; both -1 and 0 leave the latch as it is.
  if (presets_.P1FFD && *presets_.P1FFD > 0)
    Ports.Port1FFDLatch = static_cast<uint8_t>(*presets_.P1FFD);
  if (presets_.P7FFD && *presets_.P7FFD > 0)
    Ports.Port7FFDLatch = static_cast<uint8_t>(*presets_.P7FFD);
  if (presets_.PDFFD && *presets_.PDFFD > 0)
    Ports.PortDFFDLatch = static_cast<uint16_t>(*presets_.PDFFD);
  writeLatches();
  // Accepts 0 to 69886 (the frame length less 2): 100 is kept, while -1 and 69887 both become 32.
  const int64_t v = startCycle_ ? *startCycle_ : kStartCycleDefault;
  counters_.FrameTStates =
      (v >= 0 && v < int64_t{kNextFrameLength} - 1) ? static_cast<uint32_t>(v) : kStartCycleDefault;
  // Keeps the video's line in step with the new frame position, replacing the 0 a reset put there.
  Ports.Video.LastRenderedLine = Next_DisplayLineAt(counters_.FrameTStates);
  Model.Stim.Stimulation_Reset();
}

}  // namespace tarn
