// The NextREG registers of NextPorts: every write is kept in NextRegValues,
// then the registers the machine knows are decoded.
#include "emulation/next/NextPorts.h"

namespace tarn {

namespace {

constexpr uint8_t kRegMachineId = 0x00;
constexpr uint8_t kRegCoreVersion = 0x01;
constexpr uint8_t kRegResetType = 0x02;
constexpr uint8_t kRegPeripheral1 = 0x05;
constexpr uint8_t kRegPeripheral2 = 0x06;
constexpr uint8_t kRegCpuSpeed = 0x07;
// Bit 7 unlocks the paging ports.
constexpr uint8_t kRegPeripheral3 = 0x08;
constexpr uint8_t kRegVideoTiming = 0x11;
constexpr uint8_t kRegLayer2Bank = 0x12;
constexpr uint8_t kRegLayer2Shadow = 0x13;
constexpr uint8_t kRegTransparency = 0x14;
constexpr uint8_t kRegSpriteControl = 0x15;
constexpr uint8_t kRegLayer2X = 0x16;
constexpr uint8_t kRegLayer2Y = 0x17;
constexpr uint8_t kRegLayer2Clip = 0x18;
constexpr uint8_t kRegSpriteClip = 0x19;
constexpr uint8_t kRegUlaClip = 0x1A;
constexpr uint8_t kRegClipReset = 0x1C;
constexpr uint8_t kRegLineHigh = 0x1E;
constexpr uint8_t kRegLineLow = 0x1F;
constexpr uint8_t kRegInterruptControl = 0x22;
constexpr uint8_t kRegInterruptLine = 0x23;
constexpr uint8_t kRegLoResX = 0x32;
constexpr uint8_t kRegLoResY = 0x33;
constexpr uint8_t kRegMmu0 = 0x50;
constexpr uint8_t kRegMmu7 = 0x57;

// Registers whose reads return the raw byte, with no decoded field involved.
bool readsLastWritten(uint8_t reg) {
  switch (reg) {
    case kRegPeripheral1:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x4A:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Only the decoded fields return to their defaults. The raw bytes in NextRegValues, the selected
// register, the slot pages and the sprite flags in Video stay, so register 0x05 still reads back
// its last write.
void NextPorts::Next_ResetNextRegs() {
  // Paging unlock is left as the machine selection made it.
  NextRegs = NextRegisterState{};
  Next_SpeedChanged();
}

void NextPorts::Next_NextRegWrite(uint8_t value) {
  const uint8_t reg = NextRegSelected;
  NextRegValues[reg] = value;
  NextRegisterState& n = NextRegs;
  // These registers map one slot each and do not check PagingEnabled, so they work even while the
  // paging ports are locked: writing 20 to 0x56 puts page 20 in slot 6.
  if (reg >= kRegMmu0 && reg <= kRegMmu7) {
    // Slots 2 to 7 never show the ROM: 255 there is an unset page.
    Next_SetSlot(reg - uint32_t{kRegMmu0}, value);
    return;
  }
  switch (reg) {
    case kRegPeripheral2:
      n.Reg6Bit7 = (value & 0x80) != 0;
      Next_SpeedChanged();
      break;
    case kRegCpuSpeed:
      n.CpuSpeed = value & 3u;
      Next_SpeedChanged();
      break;
    case kRegPeripheral3:
      // Works both ways: a value with bit 7 clear locks the paging ports, just as bit 5 of 0x7FFD
      // does.
      memory_.PagingEnabled = (value & 0x80) ? 1 : 0;
      break;
    case kRegLayer2Bank:
      n.Layer2ActiveBank = value & 63u;
      break;
    case kRegLayer2Shadow:
      n.Layer2ShadowBank = value & 63u;
      break;
    case kRegTransparency:
      n.GlobalTransparency = value;
      break;
    case kRegSpriteControl:
      // One byte serves three purposes: 0x8B sets both sprite flags from bits 0 and 1, gives
      // priority 2 from bits 2 to 4, and turns LoRes on with bit 7.
      Video.Next_SetSpriteControl((value & 1) != 0, (value & 2) != 0);
      n.LayerPriority = (value >> 2) & 7u;
      n.LoResEnable = (value & 0x80) != 0;
      break;
    case kRegLayer2X:
      n.Layer2OffsetX = value;
      break;
    case kRegLayer2Y:
      n.Layer2OffsetY = value;
      break;
    case kRegLayer2Clip:
      // Successive writes fill the edges in turn: 10, 245, 20, 171 set x1, x2, y1, y2, and a fifth
      // write starts again at x1. Index may wrap at 256 without losing its place, since 256 is a
      // multiple of 4.
      n.Layer2Clip.write(value);
      break;
    case kRegSpriteClip:
      n.SpriteClip.write(value);
      break;
    case kRegUlaClip:
      n.UlaClip.write(value);
      break;
    case kRegClipReset:
      // Only the write position restarts; the edges keep their values until they are written
      // again.
      if (value & 1) n.Layer2Clip.Index = 0;
      if (value & 2) n.SpriteClip.Index = 0;
      if (value & 4) n.UlaClip.Index = 0;
      break;
    case kRegInterruptControl:
      n.LineInterruptLine = static_cast<uint16_t>((n.LineInterruptLine & 0xFF) | (value & 1) << 8);
      n.LineInterruptEnable = (value & 2) != 0;
      // This bit is inverted: setting it disables the ULA interrupt.
      n.UlaInterruptEnable = (value & 4) == 0;
      break;
    case kRegInterruptLine:
      n.LineInterruptLine = static_cast<uint16_t>((n.LineInterruptLine & 0x100) | value);
      break;
    case kRegLoResX:
      n.LoResOffsetX = value;
      break;
    case kRegLoResY:
      n.LoResOffsetY = value;
      break;
    default:
      break;
  }
}

uint8_t NextPorts::Next_NextRegRead() const {
  const uint8_t reg = NextRegSelected;
  const NextRegisterState& n = NextRegs;
  const uint8_t last = NextRegValues[reg];
  // Reports the page record, so it also shows pages moved by the ports: after bank 3 is paged in,
  // 0x56 reads 6. An all-RAM configuration does not appear here, because it bypasses the record.
  if (reg >= kRegMmu0 && reg <= kRegMmu7) return NextSlotPage[reg - uint32_t{kRegMmu0}];
  if (readsLastWritten(reg)) return last;
  switch (reg) {
    case kRegMachineId:
      return kNextRegMachineId;
    case kRegCoreVersion:
      return kNextRegCoreVersion;
    case kRegResetType:
      return kNextRegResetType;
    case kRegPeripheral2:
      // Bit 7 comes from the decoded flag, because a reset clears that flag but leaves the raw
      // byte alone.
      return static_cast<uint8_t>((last & 0x7F) | (n.Reg6Bit7 ? 0x80 : 0));
    case kRegCpuSpeed:
      return n.CpuSpeed;
    case kRegPeripheral3:
      // Bit 7 shows the live lock state, which a write to 0x7FFD can change after this register
      // was last written.
      return static_cast<uint8_t>((last & 0x7F) | (memory_.PagingEnabled ? 0x80 : 0));
    case kRegVideoTiming:
    case kRegInterruptControl:
      return last & 7u;
    case kRegLayer2Bank:
      return n.Layer2ActiveBank;
    case kRegLayer2Shadow:
      return n.Layer2ShadowBank;
    case kRegTransparency:
      return n.GlobalTransparency;
    case kRegSpriteControl:
      return static_cast<uint8_t>((Video.SpritesVisible ? 1 : 0) |
                                  (Video.SpritesOverBorder ? 2 : 0));
    case kRegLayer2X:
      return n.Layer2OffsetX;
    case kRegLayer2Y:
      return n.Layer2OffsetY;
    case kRegLineHigh:
    case kRegLineLow:
      // The current video line is not reported.
      return 0;
    case kRegInterruptLine:
      return static_cast<uint8_t>(n.LineInterruptLine);
    case kRegLoResX:
      return n.LoResOffsetX;
    case kRegLoResY:
      return n.LoResOffsetY;
    // Registers not listed read 0 even though their last write is stored; the clip windows are
    // among them.
    default:
      return 0;
  }
}

}  // namespace tarn
