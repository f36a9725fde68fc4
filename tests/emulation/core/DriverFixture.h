/*
 * Lets a test power on an emulated machine and then look at what it did. A test prepares files and
 * cells, calls powerOn, and reads the outcome from memory, the registers and the window, which
 * turns the driver's calls into strings, counters and lists. The memory image lives as long as the
 * suite, while the registers, window, driver and folder are made anew for each test.
 */
#pragma once
// A driver over one shared memory image (blanked for every case), a window
// that records what machine selection and the machines ask of it, and a
// scratch folder for ROM, drive and upload files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulation/core/EmulatorDriver.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {

class DriverWindow : public RecordingWindow {
 public:
  std::string console;  // every CP/M console byte, in order
  std::string membershipConsole;
  int nascomRefreshes = 0;
  std::vector<EmulatorPanel> layouts;
  bool nubrinUtils = false;

  void CPM_OutputByte(uint8_t B) override { console += static_cast<char>(B); }
  void qelCMembership_WriteChar(uint8_t Ch) override { membershipConsole += static_cast<char>(Ch); }
  void NASCOM_UpdateScreen() override { ++nascomRefreshes; }
  void EmulatorPanelLayout(EmulatorPanel Layout) override { layouts.push_back(Layout); }
  void ShowAYRegisters(bool bVisible) override {
    events.push_back(std::string("ShowAYRegisters ") + (bVisible ? "1" : "0"));
  }
  void ShowNubrinUtils(bool bVisible) override { nubrinUtils = bVisible; }
  // Recorded as an event and nothing is erased, so messages() still returns what was sent before
  // the clear.
  void ClearEmulatorMessages() override { events.push_back("ClearEmulatorMessages"); }

  std::vector<std::string> messages() const {
    std::vector<std::string> m;
    for (const auto& e : events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }
};

class DriverTestBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }

  DriverTestBase() : memory(*image_), emu(memory, regs, window) {
    for (uint32_t i = 0; i < kMemCellCount; ++i) memory.MemCells[i] = kBlankMemCell;
    memory.MachineKind = 0;
    memory.PageTable.fill(0);
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's full name keep test processes running side by side out of each
    // other's folders.
    scratch =
        std::filesystem::temp_directory_path() / ("tarn-mach-" + std::to_string(::getpid()) + "-" +
                                                  info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "roms");
    window.model().eRomFolder = (scratch / "roms").string();
    window.model().eCPM_Path = (scratch / "drive.bin").string();
  }
  ~DriverTestBase() override { std::filesystem::remove_all(scratch); }

  // Selects list item `item` and powers the machine on, as start-up does.
  void powerOn(int item) {
    window.model().combMachineType = item;
    emu.Emulator_ColdReset();
  }
  // Writes cells directly, without the machine's memory map; the 16-bit address wraps from $FFFF
  // to 0.
  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory.MemCells[address++].Value = b;
  }
  uint8_t peek(uint32_t cell) const { return memory.MemCells[cell].Value; }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (scratch / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Reading empties the ring, so a second call returns only what arrived in between. A negative
  // result marks the end.
  std::string ringText() {
    std::string s;
    for (int b; (b = emu.State.SerialInputRing.read()) >= 0;) s += static_cast<char>(b);
    return s;
  }

  static MemoryImage* image_;
  MemoryImage& memory;
  Z80Registers regs;
  DriverWindow window;
  // Declared after memory, regs and window because it is built from them and must be destroyed
  // first.
  Emulator emu;
  std::filesystem::path scratch;
};

// Inline, so several test sources can include this header and share one definition.
inline MemoryImage* DriverTestBase::image_ = nullptr;

}  // namespace tarn
