#pragma once
// The CP/M single-board computer: 64 KB of RAM, a serial console on ports 0
// and 1 and a Compact Flash card in 8-bit IDE mode on ports 16 to 23 whose
// contents live in a host file, the drive file. It carries the reference copy
// of the Z80 core, which the NASCOM 2 shares: one run operation, one reset and
// power-on pair, and port handlers chosen by the machine kind.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/NascomMachine.h"

namespace tarn {

// The drive file that "Create CPM Drives" makes: 1,024 x 65,536 bytes.
inline constexpr uint64_t kCpmDriveFileSize = 1024ull * 65536ull;
inline constexpr uint32_t kCompactFlashSectorSize = 512;
// Upload files are read up to this size.
inline constexpr uint32_t kCpmUploadLimit = 131072;

// The card's registers and transfer state; kept across resets.
struct CompactFlashState {
  uint8_t Features = 0;
  uint8_t SectorCount = 0;
  uint8_t LBA0 = 0, LBA1 = 0, LBA2 = 0, LBA3 = 0;
  std::array<uint8_t, kCompactFlashSectorSize> Buffer{};
  // Next byte of Buffer for the data port; 512 once a transfer is done.
  uint32_t BufferIndex = kCompactFlashSectorSize;
  uint64_t FilePosition = 0;  // byte offset of the sector being transferred
};

// The device of the CP/M page's serial port choice: item 0 of the port list
// is the first USB serial adapter.
inline std::string CPM_SerialPortName(int portItem) {
  return "/dev/ttyUSB" + std::to_string(portItem < 0 ? 0 : portItem);
}

enum class CreateDrivesResult { Created, AlreadyThere, Failed };

class CpmMachine : public Core<CpmMachine> {
 public:
  using Traits = ReferenceCoreTraits;

  CpmMachine(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
             EmulatorDriverState& state, DataBPEngine& breakpoints);

  // Selection of the hardware as the window does it; the driver connects it.
  std::function<void()> SelectHardware;

  void CPM_ColdReset();
  void CPM_Reset(bool Cold);
  void CPM_AfterAssembly() { counters_.FrameTStates = 0; }
  void CPM_Execute(uint32_t Budget, uint32_t Skip, bool Trap) {
    Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  }

  uint8_t CPM_PortIn(uint16_t port);
  void CPM_PortOut(uint16_t port, uint8_t value);

  // Appends b to the console input; false, with one message per overrun,
  // when the ring is full.
  bool CPM_PutInput(uint8_t b);
  void CPM_KeyPress(char Ch);
  void CPM_KeyDown(int Key);
  void CPM_KeyUp() {}
  void CPM_PasteFile(const std::string& Path);
  void CPM_UploadFile(const std::string& Path, const std::string& Name);

  // "Create CPM Drives": a missing drive file of kCpmDriveFileSize bytes of
  // 0xFF.
  static CreateDrivesResult CPM_CreateDrives(const std::string& Path);

  CompactFlashState CompactFlash;
  NascomMachine Nascom;

  // Core hooks.
  DataBPEngine& dataBreakpoints() { return breakpoints_; }
  uint8_t portIn(uint16_t port) {
    const uint8_t kind = memory_.MachineKind;
    if (kind == kKindCpm) return CPM_PortIn(port);
    if (kind == kKindNascom || kind == kKindNascomChess) return Nascom.Nascom_PortIn(port);
    return 0;
  }
  void portOut(uint16_t port, uint8_t value) {
    const uint8_t kind = memory_.MachineKind;
    if (kind == kKindCpm)
      CPM_PortOut(port, value);
    else if (kind == kKindNascom || kind == kKindNascomChess)
      Nascom.Nascom_PortOut(port, value);
  }
  void endOfSlice() {
    const uint8_t kind = memory_.MachineKind;
    if (kind == kKindNascom || kind == kKindNascomChess) window_.NASCOM_UpdateScreen();
  }

 private:
  static constexpr uint8_t kKindCpm = 8;
  static constexpr uint8_t kKindNascom = 9;
  static constexpr uint8_t kKindNascomChess = 10;

  void compactFlashCommand(uint8_t v);
  uint8_t dataPortRead();
  void dataPortWrite(uint8_t v);
  uint64_t sectorOffset() const;
  void readSector();
  void writeSector();
  std::string nearPC() const;
  void loadCpmRoms();

  EmulatorDriverState& state_;
  DataBPEngine& breakpoints_;
};

}  // namespace tarn
