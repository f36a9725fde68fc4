// The Next's UART ring and routing, and the date/time service at DD C3 with
// a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/next/NextCoreFixture.h"
#include "emulation/next/NextDateTime.h"

namespace tarn {
namespace {

struct NextUartTest : ::testing::Test {
  MemoryImage image;
};

TEST(NextUartRing, FullRingDropsTheOldestAndReportsFull) {
  NextUart uart;
  EXPECT_EQ(uart.Next_UartStatus(), 0);
  for (uint32_t i = 0; i < 4096; ++i) uart.Next_UartReceive(static_cast<uint8_t>(i));
  EXPECT_EQ(uart.UartRxRing.pending(), 4095u);
  EXPECT_EQ(uart.Next_UartStatus(), 5);
  // Byte 0 was lost; 1 comes first.
  EXPECT_EQ(uart.Next_UartData(), 1);
  EXPECT_EQ(uart.Next_UartStatus(), 1);
  for (uint32_t i = 2; i < 4096; ++i) ASSERT_EQ(uart.Next_UartData(), static_cast<uint8_t>(i));
  EXPECT_EQ(uart.Next_UartStatus(), 0);
}

TEST(NextUartRing, ReadingAnEmptyRingRepeatsTheLeftByteAndStays) {
  NextUart uart;
  uart.Next_UartReceive(0x41);
  EXPECT_EQ(uart.Next_UartData(), 0x41);
  const uint32_t read = uart.UartRxRing.ReadIndex;
  const uint32_t write = uart.UartRxRing.WriteIndex;
  // Whatever the array holds at the read index: nothing written there yet.
  EXPECT_EQ(uart.Next_UartData(), 0);
  EXPECT_EQ(uart.UartRxRing.ReadIndex, read);
  EXPECT_EQ(uart.UartRxRing.WriteIndex, write);
  EXPECT_EQ(uart.Next_UartStatus(), 0);
  // The reset empties the ring but leaves its bytes.
  uart.Next_UartReceive(0x42);
  uart.reset();
  EXPECT_EQ(uart.Next_UartStatus(), 0);
  EXPECT_EQ(uart.Next_UartData(), 0x41);
}

TEST_F(NextUartTest, TransmittedBytesFollowTheRouting) {
  NextCoreRig rig(image);
  std::vector<uint8_t> link;
  std::vector<uint8_t> serial;
  rig.ports.Uart.ToLinkHost = [&](uint8_t b) { link.push_back(b); };
  rig.ports.Uart.ToSerialPort = [&](uint8_t b) { serial.push_back(b); };
  // LD BC,0x133B; LD A,n; OUT (C),A, once per routing.
  const uint8_t bytes[] = {0x61, 0x62, 0x63};
  for (int32_t routing = 0; routing < 3; ++routing) {
    rig.window.model().combUARTBehaviour = routing;
    rig.poke(0x8000, {0x01, 0x3B, 0x13, 0x3E, bytes[routing], 0xED, 0x79});
    rig.regs.PC = 0x8000;
    rig.counters.FrameTStates = 1000;
    while (rig.regs.PC != 0x8007) rig.run(1);
  }
  EXPECT_EQ(link, (std::vector<uint8_t>{0x61}));
  EXPECT_EQ(serial, (std::vector<uint8_t>{0x63}));
}

TEST_F(NextUartTest, ProgramReadsStatusAndDataThroughItsPorts) {
  NextCoreRig rig(image);
  rig.ports.Uart.Next_UartReceive(0x5A);
  // LD BC,0x133B; IN D,(C); INC B; IN E,(C); DEC B; IN H,(C)
  rig.poke(0x8000, {0x01, 0x3B, 0x13, 0xED, 0x50, 0x04, 0xED, 0x58, 0x05, 0xED, 0x60});
  rig.regs.PC = 0x8000;
  rig.counters.FrameTStates = 1000;
  while (rig.regs.PC < 0x800B) rig.run(1);
  EXPECT_EQ(rig.regs.DE, 0x015A);
  EXPECT_EQ(rig.regs.HL >> 8, 0x00);
}

// 12:34:56.789 on Friday 15 March 2024.
NextClockReading fixedClock() {
  NextClockReading t;
  t.Year = 2024;
  t.Month = 3;
  t.Day = 15;
  t.Weekday = 5;
  t.Hour = 12;
  t.Minute = 34;
  t.Second = 56;
  t.Millisecond = 789;
  return t;
}

// DD C3 at 0x8000 with the given block; runs it and returns the PC after.
uint16_t runService(NextCoreRig& rig, std::initializer_list<uint8_t> block) {
  rig.ports.Clock = fixedClock;
  rig.poke(0x8000, {0xDD, 0xC3});
  rig.poke(0x8002, block);
  rig.regs.PC = 0x8000;
  rig.counters.FrameTStates = 1000;
  const uint64_t before = rig.regs.TotalTStates;
  rig.run(1);
  // Only the prefix is charged.
  EXPECT_EQ(rig.regs.TotalTStates - before, 4u);
  return rig.regs.PC;
}

TEST_F(NextUartTest, DateServicePackedWordsAndResume) {
  NextCoreRig rig(image);
  rig.regs.setBC(0x1111);
  rig.regs.DE = 0x2222;
  // No parameters: resume address = its own address + 2.
  EXPECT_EQ(runService(rig, {0x04, 0x80}), 0x8004);
  EXPECT_EQ(rig.regs.BC(), 0x1111);
  // A resume address below the block only jumps.
  EXPECT_EQ(runService(rig, {0x00, 0x70, 0xFF}), 0x7000);
  EXPECT_EQ(rig.regs.BC(), 0x1111);
  EXPECT_EQ(runService(rig, {0x05, 0x80, 0xFF}), 0x8005);
  EXPECT_EQ(rig.regs.BC(), 0x586F);
  EXPECT_EQ(rig.regs.DE, 0x645C);
}

TEST_F(NextUartTest, DateServiceWritesTheRecordAndTheText) {
  NextCoreRig rig(image);
  for (uint16_t a = 0xC000; a < 0xC040; ++a) rig.poke(a, {0xEE});
  const auto cell = [&](uint16_t a) { return image.MemCells[rig.core.Core_MapAddress(a)].Value; };
  EXPECT_EQ(runService(rig, {0x07, 0x80, 0xFE, 0x00, 0xC0}), 0x8007);
  const uint8_t record[] = {0x15, 0x03, 56, 34, 12, 15, 3, 0xE8, 0x07, 0xEE};
  for (uint16_t i = 0; i < sizeof record; ++i) EXPECT_EQ(cell(0xC000 + i), record[i]) << i;

  EXPECT_EQ(runService(rig, {0x07, 0x80, 0xFD, 0x10, 0xC0}), 0x8007);
  const std::string text = "12:34:56.789 Friday 15 of March 2024";
  for (uint16_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(cell(0xC010 + i), static_cast<uint8_t>(text[i])) << i;
  EXPECT_EQ(cell(static_cast<uint16_t>(0xC010 + text.size())), 0);
  EXPECT_EQ(cell(static_cast<uint16_t>(0xC011 + text.size())), 0xEE);

  // A destination of one byte only (n = 2) writes nothing.
  for (uint16_t a = 0xC000; a < 0xC040; ++a) rig.poke(a, {0xEE});
  EXPECT_EQ(runService(rig, {0x06, 0x80, 0xFE, 0x00}), 0x8006);
  for (uint16_t a = 0xC000; a < 0xC040; ++a) ASSERT_EQ(cell(a), 0xEE);
}

TEST(NextDateText, EnglishNamesWithoutLeadingZeros) {
  NextClockReading t;
  t.Year = 2001;
  t.Month = 12;
  t.Day = 3;
  t.Weekday = 1;
  t.Hour = 7;
  t.Minute = 5;
  t.Second = 9;
  t.Millisecond = 4;
  EXPECT_EQ(Next_DateText(t), "7:5:9.4 Monday 3 of December 2001");
  t.Year = 980;
  t.Month = 1;
  t.Weekday = 0;
  EXPECT_EQ(Next_DateText(t), "7:5:9.4 Sunday 3 of January 0980");
}

}  // namespace
}  // namespace tarn
