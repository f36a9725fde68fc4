#pragma once
// The Next's I/O decode and paging: every 16-bit port number carries the set
// of devices that answer at it, built once; OUT and IN walk those devices in
// a fixed order. The memory seen by the Z80 goes through eight 8 KB slots,
// each showing one of the 224 RAM pages or (slots 0 and 1) the 16 KB ROM;
// the 128K-style ports 0x7FFD, 0xDFFD and 0x1FFD move pages into them until
// bit 5 of 0x7FFD locks them. Behind the ports sit the NextREG registers,
// the sprites and palette, and the UART.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "emulation/next/NextDateTime.h"
#include "emulation/next/NextRegisters.h"
#include "emulation/next/NextUart.h"
#include "emulation/next/NextVideo.h"
#include "memory/MemoryImage.h"

namespace tarn {

class DataBPEngine;
class SpectrumModel;
class WindowServices;
struct Z80Registers;

inline constexpr uint8_t kNextRomPage = 255;
inline constexpr uint32_t kNextRomBase0 = kRomCellBase;
inline constexpr uint32_t kNextRomBase1 = kRomCellBase + 0x4000;
inline constexpr std::array<uint8_t, 8> kNextResetSlots{255, 255, 10, 11, 4, 5, 0, 1};
inline constexpr uint32_t kNextPortCount = 0x10000;

// Decode bits of a port.
enum NextDevice : uint32_t {
  kDevUla = 1u << 0,
  kDevI2cClock = 1u << 1,
  kDevI2cData = 1u << 2,
  kDevLayer2 = 1u << 3,
  kDevUartTx = 1u << 4,
  kDevUartRx = 1u << 5,
  kDevAyData = 1u << 6,
  kDevRegSelect = 1u << 7,
  kDevRegData = 1u << 8,
  kDevSpriteSlot = 1u << 9,
  kDevPalette = 1u << 10,
  kDevSpriteAttr = 1u << 11,
  kDevPattern = 1u << 12,
  kDev1FFD = 1u << 13,
  kDev7FFD = 1u << 14,
  kDevDFFD = 1u << 15,
  kDevMouseButtons = 1u << 16,
  kDevMouseX = 1u << 17,
  kDevMouseY = 1u << 18,
  kDevAySelect = 1u << 19,
  kDevDma0B = 1u << 20,
  kDevDma6B = 1u << 21,
  kDevKempston = 1u << 22,
  kDevDfFamily = 1u << 23,
  kDevFF = 1u << 24,
};

class NextPorts {
 public:
  NextPorts(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
            SpectrumModel& model);

  // Paging state.
  std::array<uint8_t, 8> NextSlotPage = kNextResetSlots;
  uint32_t NextRomBase = kNextRomBase0;
  uint8_t Port7FFDLatch = 0;
  uint8_t Port1FFDLatch = 0;
  uint16_t PortDFFDLatch = 0;
  uint8_t AllRamMode = 0;
  uint32_t AllRamConfig = 0;
  uint32_t ShadowScreenOffset = 0;
  uint8_t NextRegSelected = 0;
  std::array<uint8_t, 256> NextRegValues{};
  NextRegisterState NextRegs;

  NextVideo Video;
  NextUart Uart;
  // The host clock of the date/time service; tests set a fixed one.
  NextClock Clock = Next_HostClock;

  // Program 12 is active (taken at each run call); the core's stop.
  uint8_t PageActive = 0;
  DataBPEngine* Breakpoints = nullptr;
  std::function<void()> Stop;

  uint32_t decode(uint16_t port) const { return portMap_[port]; }

  uint32_t Next_SlotBase(uint32_t slot) const;
  void Next_RefreshSlots();
  void Next_RefreshPaging();
  void Next_Write7FFD(uint8_t value);
  void Next_Write1FFD(uint8_t value);
  void Next_WriteDFFD(uint8_t value);
  // Slot n shows RAM page `page` (255 in slots 0 and 1: the ROM).
  void Next_SetSlot(uint32_t slot, uint8_t page);

  // The NextREG registers behind 0x243B (selection) and 0x253B.
  void Next_NextRegSelect(uint8_t value) { NextRegSelected = value; }
  void Next_NextRegWrite(uint8_t value);
  uint8_t Next_NextRegRead() const;
  void Next_NextRegPoke(uint8_t reg, uint8_t value) {
    Next_NextRegSelect(reg);
    Next_NextRegWrite(value);
  }
  // Called after registers 6 and 7 are written; the speed is not emulated.
  void Next_SpeedChanged() {}
  // The decoded registers back to their start values.
  void Next_ResetNextRegs();

  void Next_PortOut(uint16_t port, uint8_t value);
  uint8_t Next_PortRead(uint16_t port);

 private:
  void Next_BuildPortMap();
  void Next_AddPortDecode(uint16_t value, uint16_t mask, uint32_t bit);
  void screenFollows();
  void pageRegisterBreakpoint(uint16_t port, uint8_t value);
  void topBank(uint32_t bank);
  void romSlotsBack();
  uint8_t keyboard(uint16_t port) const;

  MemoryImage& memory_;
  Z80Registers& regs_;
  WindowServices& window_;
  SpectrumModel& model_;
  std::unique_ptr<uint32_t[]> portMap_;
};

}  // namespace tarn
