#include "emulation/membership/MembershipCard.h"

#include <algorithm>

#include "emulation/core/CoreMessages.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/core/MachineCells.h"
#include "memory/Machine.h"

namespace tarn {

namespace {

constexpr bool cardPort(uint16_t port) {
  return (port & 0xE0) == 0x40;
}

}  // namespace

MembershipCard::MembershipCard(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                               Emulator& driver)
    : Core(registers, memory, window, driver.State.Counters), driver_(driver) {
  driver_.Membership = this;
}

MembershipCard::~MembershipCard() {
  if (driver_.Membership == this) driver_.Membership = nullptr;
}

// Power-on and reset ---------------------------------------------------------

void MembershipCard::Membership_ColdReset() {
  // The flag tables are built at compile time.
  PowerOnCells(cells_);
  Membership_Reset();
}

// The timer phase (FrameTStates), memory outside the ROM area and the
// console input ring run on across a reset.
void MembershipCard::Membership_Reset() {
  window_.ClearEmulatorMessages();
  driver_.SelectHardware();
  ResetCells(cells_);
  regs_.Z80_ResetRegisters();
  window_.UpdateRegisterDisplay(false);
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  regs_.InterruptState = 0;
  TimerFlag = 0;
  OutLatch = 0;
  DigitIndex = 0;
  Serial.Membership_SerialReset();
  MembershipKeys.fill(0);
  if (memory_.MachineKind == kMachineMembership) Membership_LoadRom();
}

void MembershipCard::Membership_LoadRom() {
  memory_.PageTable.fill(0);
  if (regs_.RawStart) return;
  const RomImage image = LoadRomImage(kMembershipRomImage, window_.model());
  if (image.bStandIn && !romReported_) {
    std::string text = RomMissingText(kMembershipRomImage, image.Path);
    std::replace(text.begin(), text.end(), '\n', ' ');
    window_.EmulationMsg(text);
    romReported_ = true;
  }
  for (std::size_t i = 0; i < image.Bytes.size(); ++i)
    cells_[kMembershipRomImage.LoadAddress + i].Value = image.Bytes[i];
}

bool MembershipCard::Membership_KeyPress(uint8_t Ch) {
  return PutSerialInput(driver_.State.SerialInputRing, window_, Ch);
}

// Run slice ------------------------------------------------------------------

void MembershipCard::Membership_Execute(uint32_t Budget, uint32_t Skip, bool Trap) {
  // The keys change only between slices, so testing F and 0 here is testing
  // them before every instruction; the reset clears them, so it happens once.
  if (MembershipKeys[15] && MembershipKeys[0]) Membership_Reset();
  Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
}

InterruptOutcome MembershipCard::acceptInterrupt() {
  Z80Registers& r = regs_;
  r.IFF1 = r.IFF2 = false;
  Core_IncrementR();
  r.QPrevious = false;
  // The return address follows a HALT.
  if (r.InterruptState == 2) r.PC = static_cast<uint16_t>(r.PC + 1);
  switch (r.IM) {
    case 0:
      window_.EmulatorStop();
      window_.EmulationMsg(std::string(kMsgInterruptM0) + coreHex2(State.Opcode) + " at " +
                           coreHex4(r.PC));
      return InterruptOutcome::EndCall;
    case 1:
      // 14 of acknowledge, then the 11 of the restart: 25 in all. The core's
      // restart charges 1 and its two stack writes.
      Membership_Clock(18);
      Core_Rst(0x0038);
      return InterruptOutcome::Taken;
    case 2: {
      Membership_Clock(7);
      Core_Push(r.PC);
      // The data bus reads FFh.
      r.PC = Core_ReadWord(static_cast<uint16_t>(r.I << 8 | 0xFF));
      return InterruptOutcome::Taken;
    }
    default:
      return InterruptOutcome::Taken;
  }
}

// Ports ----------------------------------------------------------------------

uint8_t MembershipCard::Membership_PortIn(uint16_t port) const {
  if (!cardPort(port)) return 0xFF;
  const uint32_t column = DigitIndex & 7;
  uint8_t keys = MembershipKeys[15] ? 0x38 : 0x18;
  if (MembershipKeys[column]) keys &= 0xF7;
  if (column < 7 && MembershipKeys[column + 8]) keys &= 0xEF;
  return static_cast<uint8_t>(column | keys | (TimerFlag ? 0x40 : 0) | Serial.RxLine);
}

void MembershipCard::Membership_PortOut(uint16_t port, uint8_t value) {
  if (!cardPort(port)) return;
  TimerFlag = 0;
  OutLatch = value;
  DigitIndex = (DigitIndex + 1) & 7;
  Membership_DriveDisplay(DigitIndex, OutLatch);
}

void MembershipCard::Membership_DriveDisplay(uint32_t position, uint8_t value) {
  if (position < 7)
    DigitSegments[position] = Membership_SegmentBits(value);
  else
    Lamps = value & 0x7F;
  window_.MembershipDrive7Seg(static_cast<int>(position), value);
}

void MembershipCard::serialTick() {
  const int ch =
      Serial.Membership_SerialTick((OutLatch & 0x80) != 0, driver_.State.SerialInputRing);
  if (ch >= 0) window_.qelCMembership_WriteChar(static_cast<uint8_t>(ch));
}

}  // namespace tarn
