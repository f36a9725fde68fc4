#pragma once
// The Morvo: a homebrew Z80 computer with 1 MB of RAM behind sixteen 4 KB
// page registers, a 16 KB boot ROM that overlays every read after a reset
// until the boot program switches it off, a memory-mapped disk controller
// for floppy images and virtual drive files, a keyboard on PIO "Misc3.",
// an I/O board of five PIOs and a real-time clock, and a frame interrupt
// every 120,000 T-states. It runs its own copy of the Z80 core.
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "emulation/core/Core.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/HomebrewServices.h"
#include "emulation/homebrew/MorvoBoard.h"

namespace tarn {

// Device service period and frame length, in T-states.
inline constexpr int32_t kMorvoServicePeriod = 12000;
inline constexpr uint32_t kMorvoFrameLength = 120000;
inline constexpr uint16_t kMorvoIM1Address = 0x0038;

// Physical places of the disk controller.
inline constexpr uint32_t kMorvoDiskRegisters = 0xFC000;
inline constexpr uint32_t kMorvoDiskBuffers = 0xFD000;
inline constexpr uint32_t kMorvoTrackSize = 4096;

// Disk controller status codes.
inline constexpr uint8_t kMorvoDiskOk = 0x00;
inline constexpr uint8_t kMorvoDiskNoDrive = 0x12;
inline constexpr uint8_t kMorvoDiskFailed = 0x1C;
inline constexpr uint8_t kMorvoDiskBadBuffer = 0x20;
inline constexpr uint8_t kMorvoDiskBadOperation = 0x21;
inline constexpr uint8_t kMorvoDiskWriteProtected = 0x40;

struct MorvoCoreTraits : ReferenceCoreTraits {
  static constexpr bool kInterrupts = true;
  static constexpr bool kConditionBreakpoints = false;
  static constexpr bool kDataBreakpoints = false;
  static constexpr bool kStopwatches = false;
  static constexpr bool kCoreStop = false;
};

class MorvoComputer : public Core<MorvoComputer>, public MorvoMachine {
 public:
  using Traits = MorvoCoreTraits;

  MorvoComputer(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                EmulatorDriverState& state);

  // Selection of the hardware as the window does it; the driver connects it.
  std::function<void()> SelectHardware;
  // Redraws the Morvo screen at every frame end, once a screen is connected.
  std::function<void()> UpdateScreen;
  // Data written to the SIO's channel A data port, for a host that shows
  // the serial line (the headless tool's standard output).
  std::function<void(uint8_t)> SerialOut;

  // The driver's operations.
  void Morvo_ColdReset() override;
  void Morvo_Reset(bool Cold) override;
  void Morvo_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override;
  void Morvo_AfterAssembly() override;
  void Morvo_PutInput(uint8_t B) override;
  void Morvo_FlushInput() override { state_.SerialInputRing.flush(); }
  void Morvo_KeyDown(int Key);

  void Morvo_PowerOn(bool Cold);
  void Morvo_ResetDevices(bool Cold);
  void Morvo_DiskService();

  uint32_t Morvo_MapAddress(uint16_t Address) const {
    if (memory_.MorvoBootMode) return kMorvoBootRomCell + (Address & 0x3FFF);
    return memory_.PageTable4K[Address >> 12] + (Address & 0xFFF);
  }
  uint32_t Morvo_MapWriteAddress(uint16_t Address) const {
    return memory_.PageTable4K[Address >> 12] + (Address & 0xFFF);
  }

  // Disk controller.
  void Morvo_DiskCommand();
  void Morvo_DiskReset();
  bool Morvo_DiskSelectBuffer();
  bool Morvo_DiskSelectDrive();
  bool Morvo_DiskReadTrack(uint8_t Track, uint32_t Buffer);
  bool Morvo_DiskWriteTrack(uint8_t Track, uint32_t Buffer);
  // The host file of a drive number; empty for a drive outside the table.
  std::string Morvo_DrivePath(uint8_t Drive) const;

  // Keyboard port.
  void Morvo_KeyPortReset();
  void Morvo_KeyPortTick();

  // Ports.
  uint32_t Morvo_PortIn(uint16_t Port);
  void Morvo_PortOut(uint16_t Port, uint8_t Value);

  std::string MorvoDiskFileName;
  uint32_t MorvoDiskBuffer = kMorvoDiskBuffers;
  bool bMorvoDiskWP = true;
  uint8_t MorvoKeyState = 0;
  uint8_t MorvoKeyCount = 1;
  int32_t MorvoDeviceTStates = kMorvoServicePeriod;
  bool bMorvoIntRequest = false;
  T_PIO PIO_CPU, PIO_Misc0, PIO_Misc1, PIO_Misc2, PIO_Misc3;
  MorvoClock Clock;

  // Core hooks.
  uint32_t Core_MapAddress(uint16_t address) const { return Morvo_MapAddress(address); }
  uint32_t Core_MapWriteAddress(uint16_t address) const { return Morvo_MapWriteAddress(address); }
  // Every charge also advances the device clock; the port accessors charge
  // nothing of their own.
  void morvoCharge(uint32_t n) {
    Core_Charge(n);
    MorvoDeviceTStates += static_cast<int32_t>(n);
  }
  void chargeOpcodeFetch(uint16_t) { morvoCharge(4); }
  void chargeMemoryRead(uint16_t) { morvoCharge(3); }
  void chargeMemoryWrite(uint16_t) { morvoCharge(3); }
  void chargePortIn(uint16_t) {}
  void chargePortOut(uint16_t) {}
  void chargeInternal(uint16_t, uint32_t n) { morvoCharge(n); }
  uint8_t portIn(uint16_t port) { return static_cast<uint8_t>(Morvo_PortIn(port)); }
  void portOut(uint16_t port, uint8_t value) { Morvo_PortOut(port, value); }
  InterruptOutcome interruptCheck();
  void afterInstruction();

 private:
  uint8_t& diskRegister(uint32_t n) { return cells_[kMorvoDiskRegisters + n].Value; }
  void log(const std::string& line);

  EmulatorDriverState& state_;
  std::minstd_rand random_;
};

}  // namespace tarn
