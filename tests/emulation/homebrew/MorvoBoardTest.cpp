// The Morvo's memory map and I/O board: boot overlay, page registers, PIOs
// and the real-time clock under an injected clock.
#include <gtest/gtest.h>

#include "MorvoTestRig.h"

namespace tarn {
namespace {

// Until a port access ends the overlay, reads of 0x0000, 0x4000 and 0xC123 all land in the boot
// ROM with their low 12 bits kept, while writes already go through the page table.
TEST(MorvoMemoryMap, BootOverlayMirrorsTheRomAndWritesGoToRam) {
  MorvoRig rig;
  MorvoComputer& m = rig.morvo;
  EXPECT_EQ(m.Morvo_MapAddress(0x0000), kMorvoBootRomCell);
  EXPECT_EQ(m.Morvo_MapAddress(0x4000), kMorvoBootRomCell);
  EXPECT_EQ(m.Morvo_MapAddress(0xC123), kMorvoBootRomCell + 0x123);
  EXPECT_EQ(m.Morvo_MapWriteAddress(0x4000), 0u);
  // Reading port 0x1C ends the overlay, so reads and writes of 0x5123 then agree on cell 0x123.
  m.Morvo_PortIn(0x1C);
  EXPECT_EQ(m.Morvo_MapAddress(0x5123), 0x123u);
  EXPECT_EQ(m.Morvo_MapWriteAddress(0x5123), 0x123u);
}

TEST(MorvoMemoryMap, SetOnRomWritesIntoTheRamBehindIt) {
  MorvoRig rig;
  // SET 0,(HL) fetched from the boot ROM, HL = 0x0100.
  rig.poke(kMorvoBootRomCell, {0x21, 0x00, 0x01, 0xCB, 0xC6});
  rig.poke(kMorvoBootRomCell + 0x100, {0x40});
  // Each run has a budget of 1, so it executes one instruction: first LD HL, then SET.
  rig.run(1);
  rig.run(1);
  // The operand 0x40 is read from ROM and 0x41 is written to RAM, which leaves the ROM cell
  // unchanged.
  EXPECT_EQ(rig.peek(0x100), 0x41);
  EXPECT_EQ(rig.peek(kMorvoBootRomCell + 0x100), 0x40);
}

TEST(MorvoBoard, PageRegistersThroughTheHighByteOfThePort) {
  MorvoRig rig;
  // The port's top digit picks the 4K page and the value is the physical page number: 0x12 *
  // 0x1000 = 0x12000.
  rig.morvo.Morvo_PortOut(0x3000, 0x12);
  EXPECT_EQ(rig.memory->PageTable4K[3], 0x12000u);
  EXPECT_EQ(rig.morvo.Morvo_PortIn(0x3001), 0x12u);
  // Ends the boot overlay; without it 0x3456 would still read from ROM.
  rig.morvo.Morvo_PortOut(0x1F, 0);
  EXPECT_EQ(rig.morvo.Morvo_MapAddress(0x3456), 0x12456u);
}

TEST(MorvoBoard, PioControlWords) {
  MorvoRig rig;
  MorvoComputer& m = rig.morvo;
  for (uint16_t p = 0xC4; p <= 0xC7; ++p) EXPECT_EQ(m.Morvo_PortIn(p), 0xFFu) << p;
  m.Morvo_PortOut(0xC6, 0xCF);
  // After a mode 3 word the next control byte is the direction mask, where a 1 bit is an input.
  m.Morvo_PortOut(0xC6, 0x0F);
  EXPECT_EQ(m.PIO_Misc1.A.Mode, 3);
  EXPECT_EQ(m.PIO_Misc1.A.Dirn, 0x0F);
  m.Morvo_PortOut(0xC4, 0xA5);
  // Output bits come from the latch and input bits read high: (0xA5 & 0xF0) | 0x0F = 0xAF.
  EXPECT_EQ(m.Morvo_PortIn(0xC4), 0xAFu);

  T_PIO_PORT& a = m.PIO_Misc0.A;
  // Bit 7 of 0x97 enables interrupts and bit 4 announces a mask byte. The second 0x03 below is
  // therefore a control word again, and clears the enable.
  m.Morvo_PortOut(0xC2, 0x97);
  EXPECT_EQ(a.IntFlags, 0x80);
  m.Morvo_PortOut(0xC2, 0x03);  // taken as the mask, whatever it is
  EXPECT_EQ(a.IntMask, 0x03);
  EXPECT_EQ(a.IntFlags, 0x80);
  m.Morvo_PortOut(0xC2, 0x03);
  EXPECT_EQ(a.IntFlags, 0x00);
  m.Morvo_PortOut(0xC2, 0x83);
  EXPECT_EQ(a.IntFlags, 0x80);
  // An even control byte is the interrupt vector.
  m.Morvo_PortOut(0xC2, 0x10);
  EXPECT_EQ(a.Vector, 0x10);
}

TEST(MorvoBoard, LoggedAndSilentPorts) {
  MorvoRig rig;
  MorvoComputer& m = rig.morvo;
  EXPECT_EQ(m.Morvo_PortIn(0x12DD), 0u);
  m.Morvo_PortOut(0xD5, 0x3F);
  EXPECT_EQ(m.Morvo_PortIn(0xD6), 0xFFu);
  // This write leaves no line in the log expected below.
  m.Morvo_PortOut(0xDA, 1);
  EXPECT_EQ(m.Morvo_PortIn(0xD9), 0u);
  EXPECT_EQ(
      rig.window.model().mFunctionCode.lines(),
      (std::vector<std::string>{"I/O read 12DD", "SIO write 1 3F", "SIO read 2", "CTC read 1"}));
}

TEST(MorvoClock, RegistersInBcdWithTheDayFromTheDate) {
  MorvoRig rig;
  MorvoComputer& m = rig.morvo;
  // Index 0x14 selects register 4, the hours.
  m.Morvo_PortOut(0xD0, 0x14);
  EXPECT_EQ(m.Morvo_PortIn(0xD1), 0x19u);
  EXPECT_EQ(m.Morvo_PortIn(0xD0), 0xFFu);
  const std::vector<std::pair<int, uint8_t>> expected{{0, 0x07},  {2, 0x45}, {4, 0x19}, {6, 7},
                                                      {7, 0x26},  {8, 0x12}, {9, 0x26}, {10, 0},
                                                      {12, 0xF0}, {13, 0x80}};
  for (auto [reg, value] : expected) {
    m.Morvo_PortOut(0xD0, static_cast<uint8_t>(reg));
    EXPECT_EQ(m.Morvo_PortIn(0xD1), value) << reg;
  }
  // The CPU cannot set a register.
  m.Morvo_PortOut(0xD1, 0x55);
  // Register 13 is still selected from the loop's last pass.
  EXPECT_EQ(m.Morvo_PortIn(0xD1), 0x80u);
}

// Days count from Sunday = 1; 2000 is a leap year and 1900 is not.
TEST(MorvoClock, DayOfWeekAcrossCenturiesAndLeapDays) {
  EXPECT_EQ(DayOfWeek(2026, 12, 27), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(2000, 2, 29), 3);   // Tuesday
  EXPECT_EQ(DayOfWeek(1900, 3, 1), 5);    // Thursday
  EXPECT_EQ(DayOfWeek(2024, 1, 1), 2);    // Monday
}

TEST(MorvoClock, ReloadsOnTheFirstTickThenEveryHundredAndFirst) {
  MorvoRig rig;
  MorvoClock& c = rig.morvo.Clock;
  rig.now.Second = 30;
  c.RTC_Tick();
  EXPECT_EQ(c.RTCRegs[0], 0x30);
  rig.now.Second = 31;
  // These 100 ticks keep the old seconds; the next one reloads them.
  for (int i = 0; i < 100; ++i) c.RTC_Tick();
  EXPECT_EQ(c.RTCRegs[0], 0x30);
  c.RTC_Tick();
  EXPECT_EQ(c.RTCRegs[0], 0x31);
}

}  // namespace
}  // namespace tarn
