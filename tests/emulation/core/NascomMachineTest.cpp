// The NASCOM 2 on the shared core copy: keyboard matrix, UART, the screen
// refresh at the end of every slice and its ROM stand-ins.
#include <gtest/gtest.h>

#include "emulation/core/DriverFixture.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

class Nascom : public DriverTestBase {
 protected:
  Nascom() { powerOn(6); }

  void out(uint8_t port, uint8_t v) { emu.Cpm.Nascom.Nascom_PortOut(port, v); }
  uint8_t in(uint8_t port) { return emu.Cpm.Nascom.Nascom_PortIn(port); }
  uint32_t row() const { return emu.State.NascomRowCounter; }
};

TEST_F(Nascom, TheKeyboardCounterAndMatrix) {
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(in(0), kNascomNoKeys) << r;
    out(0, 0x01);
  }
  out(0, 0x03);  // reset, then advance: row 1
  EXPECT_EQ(row(), 1u);
  const uint32_t start = row();
  for (int i = 0; i < 8; ++i) out(0, 0x01);
  EXPECT_EQ(row(), start);
  out(0, 0x00);  // neither bit: no change
  EXPECT_EQ(row(), start);

  emu.State.NascomKeyRows[3] = 0x7F & ~0x10;  // a key down in row 3
  out(0, 0x02);
  for (int i = 0; i < 3; ++i) out(0, 0x01);
  EXPECT_EQ(in(0), 0x6F);
}

TEST_F(Nascom, TheUartReadsTheInputRing) {
  EXPECT_EQ(in(2), 0x40);
  EXPECT_EQ(in(1), 0);
  emu.Cpm.CPM_PasteFile(file("in.txt", "ok"));
  EXPECT_EQ(in(2), 0xC0);
  EXPECT_EQ(in(1), 'o');
  EXPECT_EQ(in(2), 0xC0);
  EXPECT_EQ(in(1), 'k');
  EXPECT_EQ(in(2), 0x40);
  // The chess-font kind, which only the emulate directive sets, is served
  // as the same machine.
  memory.MachineKind = kMachineNascom2Chess;
  EXPECT_EQ(emu.Cpm.portIn(2), 0x40);
  memory.MachineKind = kMachineNascom2;
  // Typed characters do not reach it on this machine.
  emu.Emulator_KeyPress('x');
  EXPECT_EQ(in(2), 0x40);
}

TEST_F(Nascom, EverySliceEndsWithAScreenRefresh) {
  poke(0x8000, {0x00, 0x18, 0xFD});  // nop / jr $-1
  regs.PC = 0x8000;
  regs.Z80_SetRunning();
  emu.Emulator_Execute(1000, 0, false);
  emu.Emulator_Execute(4, 1, false);
  EXPECT_EQ(window.nascomRefreshes, 2);

  powerOn(5);  // the CP/M machine on the same core draws nothing
  poke(0x8000, {0x00, 0x18, 0xFD});
  regs.PC = 0x8000;
  emu.Emulator_Execute(1000, 0, false);
  EXPECT_EQ(window.nascomRefreshes, 2);
}

TEST_F(Nascom, AMissingMonitorSaysWhichFileOnTheScreen) {
  regs.Z80_SetRunning();
  emu.Emulator_Execute(100000, 0, false);
  std::string line;
  for (uint32_t i = 0; i < 48; ++i) line += static_cast<char>(peek(0x080A + i));
  EXPECT_EQ(line, "ROM image file \"nascom2_monitor.rom\" is missing.");
  std::string second;
  for (uint32_t i = 0; i < 13; ++i) second += static_cast<char>(peek(0x084A + i));
  EXPECT_EQ(second, "It belongs at");
  EXPECT_EQ(peek(regs.PC), 0x76);
}

TEST_F(Nascom, ColdResetLoadsTheRomsEvenUnderRawStart) {
  file("roms/nascom2_basic.rom", "\x11\x22");
  regs.RawStart = true;
  poke(0xE000, {0x99});
  powerOn(6);  // power-on is not cold: memory stays
  EXPECT_EQ(peek(0xE000), 0x99);
  window.model().combMachineType = 6;
  emu.Emulator_Reset(true);
  EXPECT_EQ(peek(0xE000), 0x11);
  EXPECT_EQ(peek(0xE001), 0x22);
}

}  // namespace
}  // namespace tarn
