#pragma once
// How the Spectrum models reach the memory image: a 16-bit address goes
// through the eight 8 KB PageTable slots, and the paging ports 0x7FFD and
// 0x1FFD move ROM pages and RAM banks in and out of them. Every decision is
// taken from the machine list item, never from the machine kind.
#include <array>
#include <cstdint>
#include <functional>

#include "memory/MemoryImage.h"

namespace tarn {

struct WindowModel;
struct SpectrumSharedState;
class SpectrumCapture;
class DataBPEngine;
class WindowServices;
struct Z80Registers;

inline constexpr uint32_t kRomPageCells = 0x4000;
inline constexpr uint32_t kBank7ScreenOffset = 0x10000;

// The +2/+3 special configurations: banks at 0x0000, 0x4000, 0x8000, 0xC000.
inline constexpr std::array<std::array<uint8_t, 4>, 4> kPlus3SpecialBanks{{
    {0, 1, 2, 3},
    {4, 5, 6, 7},
    {4, 5, 6, 3},
    {4, 7, 6, 3},
}};

class SpectrumPaging {
 public:
  SpectrumPaging(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                 SpectrumSharedState& shared, SpectrumCapture& capture);

  uint32_t Core_MapAddress(uint16_t address) const {
    return memory_.PageTable[address >> 13] + address;
  }

  // Every odd port with A15 and A1 clear, on every model.
  void Spectrum_PagingWrite(uint16_t port, uint8_t value);
  // The +2/+3 slots from the paging state.
  void Plus3_RecomputeMap();

  // 16 KB bank (0..7) into the window from slot (0, 2, 4 or 6).
  void mapBank(uint32_t bank, uint32_t slot);
  // ROM page (0..3) at 0x0000.
  void mapRom(uint32_t page);

  // Program 12 is enabled: taken by the core at each run call.
  uint8_t PageActive = 0;
  DataBPEngine* Breakpoints = nullptr;
  // The core's stop; without one the window is told directly.
  std::function<void()> Stop;

 private:
  void pageRegisterBreakpoint(uint16_t port, uint8_t value);
  void setScreenBank(uint8_t value);

  MemoryImage& memory_;
  Z80Registers& regs_;
  WindowServices& window_;
  SpectrumSharedState& shared_;
  SpectrumCapture& capture_;
};

}  // namespace tarn
