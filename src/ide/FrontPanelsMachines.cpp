/*
 * Joins the headless Ostrel panel to the session's machine and memory, and gives the Qt side plain
 * functions for the Membership Card and the text input and output. A panel change or the machine
 * itself calls HomeBrew_UpdateScreen, which passes the switches to the bus, recomputes the LED
 * levels, refreshes the VDU bitmap and then tells the widgets through Shown. Homebrew_VDU_Setup
 * prepares the bitmap and characters that this refresh draws with.
 */
#include "ide/FrontPanelsMachines.h"

#include "emulation/homebrew/Ostrel.h"
#include "emulation/homebrew/OstrelScreen.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/membership/MembershipCard.h"
#include "ide/EmulationSession.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

VduSize HomebrewVduSize(int Mode) {
  // Bit 7 of the mode is ignored, so mode 129 gives 640 x 400 just as mode 1 does.
  switch (Mode & 127) {
    case 1:
      return {640, 400};
    case 2:
      return {512, 512};
    default:
      return {512, 384};
  }
}

OstrelFrontPanel::OstrelFrontPanel(EmulationSession& Session, OstrelPanel& Panel)
    : session_(Session), panel_(Panel) {
  // These callbacks hold this object's address, which is one reason why it cannot be copied.
  panel_.HomeBrew_UpdateScreen = [this] { HomeBrew_UpdateScreen(); };
  panel_.WriteMemory = [this](uint16_t Address, uint8_t Value) {
    MemoryImage& m = session_.memory();
    TMemCell& cell = m.MemCells[m.Z80AddressToCell(Address)];
    // Returning false makes the panel keep its address instead of stepping on.
    if (cell.ROM) return false;
    cell.Value = Value;
    // The memory image is changed first, then the machine is told of the same write.
    if (Ostrel* o = session_.machines().ostrel.get()) o->HomeBrew_Poke(Address, Value);
    return true;
  };
  if (Ostrel* o = session_.machines().ostrel.get())
    o->HomeBrew_UpdateScreen = [this] { HomeBrew_UpdateScreen(); };
}

OstrelFrontPanel::~OstrelFrontPanel() = default;

void OstrelFrontPanel::HomeBrew_UpdateScreen() {
  Ostrel* o = session_.machines().ostrel.get();
  // Without an Ostrel nothing is refreshed and Shown is not called either.
  if (!o) return;
  HomeBrewPanelBus(*o, session_.memory(), panel_.ReadLed, panel_.SetLed, panel_.HomeBrew_ADDR,
                   panel_.HomeBrew_DATA);
  for (int k = 0; k < 24; ++k)
    Brightness[static_cast<std::size_t>(k)] =
        LedBrightness(o->HomeBrewBusCounts, o->HomeBrewBusSamples, k);
  HaltLed = session_.registers().InterruptState == 2;
  VduRefresh(*o, vdu_.VDUCharBitmap.get(), &vduBitmap_);
  // Called last, so the widgets read levels, halt state and bitmap of the same refresh.
  if (Shown) Shown();
}

// Each shown entry is set to its text plus one, wrapping from 0xFFFF to 0. It therefore differs
// from the text in every cell, and the next refresh takes all of them as changed.
void OstrelFrontPanel::Homebrew_VDU_Setup(int Mode) {
  const VduSize size = HomebrewVduSize(Mode);
  const bool resized = vduBitmap_.width != size.Width || vduBitmap_.height != size.Height;
  if (resized) vduBitmap_ = PixelBuffer(size.Width, size.Height, kVduPaper);
  vdu_.HomeBrew_BuildCharBitmap(Mode);
  // A new bitmap or character set shows nothing of the text yet.
  if (Ostrel* o = session_.machines().ostrel.get())
    for (std::size_t i = 0; i < kOstrelVDUEntries; ++i)
      o->HomeBrewVDUShown[i] = static_cast<uint16_t>(o->HomeBrewVDUText[i] + 1);
  // Announced only after the new bitmap is in place, since the view takes its size from it.
  if (resized && Resized) Resized();
}

std::array<uint8_t, 16>& MembershipKeypadOf(EmulationSession& Session) {
  // The session must have a Membership Card here: the pointer is not checked, and the caller gets
  // a reference to the card's own key array.
  return Session.machines().membership->MembershipKeys;
}

uint8_t MembershipSegmentBitsOf(uint8_t Value) {
  return Membership_SegmentBits(Value);
}

void MembershipConsoleKeyPress(EmulationSession& Session, uint8_t Key) {
  // Without a card the key is dropped.
  if (MembershipCard* m = Session.machines().membership.get()) m->Membership_KeyPress(Key);
}

void ConnectOstrelTextIo(EmulationSession& Session, std::function<void(uint8_t)> Output,
                         std::function<bool()> InputAvailable, std::function<uint8_t()> Input) {
  Ostrel* o = Session.machines().ostrel.get();
  // Without an Ostrel the three callbacks are discarded; otherwise they replace those set before.
  if (!o) return;
  o->EmuOutputAdd = std::move(Output);
  o->WindowEmuInputAvailable = std::move(InputAvailable);
  o->WindowEmuInput = std::move(Input);
}

}  // namespace tarn
