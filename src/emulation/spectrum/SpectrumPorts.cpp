/*
 * Decodes the port address of an IN or OUT and hands the access to the device it selects. The
 * tests run in order and the first match wins, so a port that fits several goes to the earliest. A
 * read that matches nothing returns the floating bus, and a write that matches nothing is dropped.
 */
#include "emulation/spectrum/SpectrumPorts.h"

#include "assembler/SpectrumServices.h"
#include "emulation/core/Core.h"
#include "emulation/spectrum/SpectrumCapture.h"
#include "emulation/spectrum/SpectrumPaging.h"
#include "emulation/spectrum/UlaTiming.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

namespace {

constexpr uint16_t kKempstonXPort = 0xFBDF;
constexpr uint16_t kKempstonYPort = 0xFFDF;
constexpr uint16_t kKempstonButtonsPort = 0xFADF;
constexpr uint16_t kDiskStatusPort = 0x2FFD;

}  // namespace

SpectrumPorts::SpectrumPorts(MemoryImage& memory, Z80Registers& registers,
                             EmulatorCounters& counters, const UlaTiming& timing,
                             SpectrumSharedState& shared, SpectrumCapture& capture,
                             SpectrumPaging& paging, const std::array<uint8_t, 8>& keyRows)
    : memory_(memory),
      regs_(registers),
      counters_(counters),
      timing_(timing),
      shared_(shared),
      capture_(capture),
      paging_(paging),
      keyRows_(keyRows) {}

uint8_t SpectrumPorts::keyboard(uint16_t port) {
  uint8_t v = 0xFF;
  for (uint32_t r = 0; r < keyRows_.size(); ++r)
    if (!(port & (0x100u << r))) v &= keyRows_[r];
  // Bits 5 and 7 read as 1 and bit 6 is left for EAR: with no row bits low the result is 0xBF, or
  // 0xFF when EAR is high.
  v = static_cast<uint8_t>((v & 0x1F) | 0xA0);
  if (Tape && Tape->Tape_EarBit()) v |= 0x40;
  return v;
}

// The ULA reads the screen bank straight, like its own fetches.
uint8_t SpectrumPorts::floatingBus() const {
  const int32_t a = timing_.FetchAddress(counters_.FrameTStates);
  if (a < 0) return 0xFF;
  return memory_.MemCells[static_cast<uint32_t>(a) + memory_.ScreenBankOffset].Value;
}

uint8_t SpectrumPorts::Spectrum_PortIn(uint16_t port) {
  const uint8_t low = port & 0xFF;
  if (low == 0xFE) return keyboard(port);
  if (low == 0xFB) return 0x40;
  if (port == kKempstonXPort) return static_cast<uint8_t>(KempstonMouseX);
  if (port == kKempstonYPort) return static_cast<uint8_t>(KempstonMouseY);
  if (port == kKempstonButtonsPort) return KempstonMouseButtons;
  if (port == kDiskStatusPort) return 0xFF;
  if (UlaPlusEnabled && port == kUlaPlusDataPort) return Ula.UlaPlus_Read();
  // Only A15, A14 and A1 count here, so 0xC001 reads the AY just as 0xFFFD does.
  if ((port | 0x3FFD) == 0xFFFD) return Ay.Ay_Read();
  return floatingBus();
}

void SpectrumPorts::Spectrum_PortOut(uint16_t port, uint8_t value) {
  if (!(port & 1)) {
    const uint8_t colour = value & 7;
    if (colour != shared_.SpectrumBorderColour) {
      // Recorded while the shared colour is still the old one; repeating the same colour records
      // nothing.
      capture_.Spectrum_RecordBorder();
      shared_.SpectrumBorderColour = colour;
    }
    // The two bits add up: 0x10 gives 31, 0x08 gives 10 and 0x18 gives 41. Without pacing the
    // level keeps its last value.
    if (SoundPacing)
      regs_.BeeperLevel =
          ((value & 0x10) ? kBeeperEarLevel : 0) + ((value & 0x08) ? kBeeperMicLevel : 0);
    return;
  }
  if (UlaPlusEnabled && port == kUlaPlusRegisterPort) {
    Ula.UlaPlusRegister = value;
  } else if (UlaPlusEnabled && port == kUlaPlusDataPort) {
    Ula.UlaPlus_Write(value);
  } else if ((port | 0x7FFD) == 0x7FFD) {
    paging_.Spectrum_PagingWrite(port, value);
  } else if ((port | 0x3FFD) == 0xFFFD) {
    Ay.Ay_Select(value);
  } else if ((port | 0x3FFD) == 0xBFFD) {
    Ay.Ay_Write(value);
  }
}

}  // namespace tarn
