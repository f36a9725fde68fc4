#include "emulation/core/NascomMachine.h"

#include "emulation/core/RomImages.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

uint8_t NascomMachine::Nascom_PortIn(uint16_t port) {
  InputRing& ring = state_.SerialInputRing;
  switch (port & 0xFF) {
    case 0:
      return state_.NascomKeyRows[state_.NascomRowCounter & 7];
    case 1: {
      const int b = ring.read();
      return b < 0 ? 0 : static_cast<uint8_t>(b);
    }
    case 2:
      // Bit 7 data ready; bit 6 transmitter empty, always.
      return ring.holdsByte() ? 0xC0 : 0x40;
    default:
      return 0;
  }
}

void NascomMachine::Nascom_PortOut(uint16_t port, uint8_t value) {
  if ((port & 0xFF) != 0) return;
  // The level of bit 0 counts, not its edge: the monitor pulses it.
  if (value & 0x02) state_.NascomRowCounter = 0;
  if (value & 0x01) state_.NascomRowCounter = (state_.NascomRowCounter + 1) & 7;
}

void NascomMachine::Nascom_LoadRoms(bool Cold) {
  memory_.PageTable.fill(0);
  if (!Cold && regs_.RawStart) return;
  for (const RomImageFile& rom : kNascomRomImages) {
    const RomImage image = LoadRomImage(rom, model_);
    for (std::size_t i = 0; i < image.Bytes.size(); ++i)
      memory_.MemCells[rom.LoadAddress + i].Value = image.Bytes[i];
  }
}

}  // namespace tarn
