// The Membership Card through the driver: its ports, display and keypad,
// the timer and its interrupts, the charges of its core copy, the
// per-instruction tables with its own port timing, and its serial console
// driven over the bit-banged line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulation/core/DriverFixture.h"
#include "emulation/core/FuseCases.h"
#include "emulation/core/MachineAssembler.h"
#include "emulation/membership/MembershipCard.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

constexpr int kMembershipItem = 9;

class Membership : public DriverTestBase {
 protected:
  // A monitor image of NOPs; the tests of the stand-in remove it.
  Membership() : card(regs, memory, window, emu) {
    file("roms/membership_monitor.rom", std::string(6016, '\0'));
  }

  // Powers on, then plants bytes (over the monitor area too) and starts the
  // timer period afresh, as an assembly does.
  void powerOnWith(uint16_t address, std::initializer_list<uint8_t> bytes) {
    powerOn(kMembershipItem);
    poke(address, bytes);
    emu.Emulator_AfterAssembly();
    regs.Z80_SetRunning();
  }
  void run(uint32_t budget) { emu.Emulator_Execute(budget, 0, false); }
  uint16_t word(uint16_t a) const { return static_cast<uint16_t>(peek(a) | peek(a + 1u) << 8); }

  MembershipCard card;
};

TEST_F(Membership, PowerOnSelectsTheCardAndLoadsItsMonitorImage) {
  const std::string rom(6016, '\x5A');
  file("roms/membership_monitor.rom", rom + "extra");
  powerOn(kMembershipItem);
  EXPECT_EQ(memory.MachineKind, kMachineMembership);
  EXPECT_EQ(peek(0), 0x5A);
  EXPECT_EQ(peek(6015), 0x5A);
  EXPECT_EQ(peek(6016), kBlankMemCell.Value);
  EXPECT_TRUE(memory.MemCells[0].Writable && !memory.MemCells[0].ROM);
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Membership, AMissingMonitorImageIsNamedOnceAndTheStandInStops) {
  std::filesystem::remove(scratch / "roms" / "membership_monitor.rom");
  powerOn(kMembershipItem);
  emu.Emulator_Reset(false);
  const auto m = window.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("\"membership_monitor.rom\" is missing."), std::string::npos);
  regs.Z80_SetRunning();
  run(1000);
  EXPECT_EQ(regs.InterruptState, 2);  // halted with interrupts off
  EXPECT_FALSE(regs.IFF1);
}

TEST_F(Membership, RawStartKeepsTheProgramInTheMonitorArea) {
  powerOn(kMembershipItem);
  poke(0, {0x12, 0x34});
  regs.RawStart = true;
  emu.Emulator_Reset(false);
  EXPECT_EQ(peek(0), 0x12);
  regs.RawStart = false;
}

TEST_F(Membership, PortsDecodeBitsFiveToSevenOnly) {
  powerOn(kMembershipItem);
  card.Membership_PortOut(0x0040, 0x06);
  EXPECT_EQ(card.DigitIndex, 1u);
  EXPECT_EQ(card.DigitSegments[1], Membership_SegmentBits(0x06));
  for (int i = 0; i < 7; ++i) card.Membership_PortOut(0x0040, 0);
  EXPECT_EQ(card.DigitIndex, 0u);
  card.Membership_PortOut(0x005F, 0);
  card.Membership_PortOut(0xC040, 0);
  EXPECT_EQ(card.DigitIndex, 2u);
  card.Membership_PortOut(0x0060, 0);
  card.Membership_PortOut(0x003F, 0);
  EXPECT_EQ(card.DigitIndex, 2u);
  EXPECT_EQ(card.Membership_PortIn(0x0060), 0xFF);
  EXPECT_EQ(card.Membership_PortIn(0x003F), 0xFF);
  card.Membership_PortOut(0x0040, 0);
  EXPECT_EQ(card.Membership_PortIn(0x0040), 0x9B);  // position 3, idle
}

TEST_F(Membership, KeypadIsScannedByTheDigitPosition) {
  powerOn(kMembershipItem);
  card.MembershipKeys[9] = 1;
  card.MembershipKeys[15] = 1;
  for (uint32_t pos = 0; pos < 8; ++pos) {
    card.DigitIndex = pos;
    const uint8_t v = card.Membership_PortIn(0x40);
    EXPECT_EQ((v >> 4) & 1, pos == 1 ? 0 : 1) << pos;
    EXPECT_EQ(v & 0x20, 0x20) << pos;
    EXPECT_EQ(v & 7, pos);
  }
  card.MembershipKeys.fill(0);
  card.MembershipKeys[7] = 1;
  card.DigitIndex = 7;
  EXPECT_EQ(card.Membership_PortIn(0x40), 0x80 | 0x10 | 7);
}

TEST_F(Membership, DisplayShowsDigitsAndLamps) {
  powerOn(kMembershipItem);
  card.DigitIndex = 6;
  card.Membership_PortOut(0x40, 0xFF);
  EXPECT_EQ(card.Lamps, 0x7F);
  card.Membership_PortOut(0x40, 0xFF);
  EXPECT_EQ(card.DigitSegments[0], 0x7F);
  // Latch bits 0..6 to the widget's bits 3, 4, 5, 1, 0, 6, 2; bit 7 dropped.
  const uint8_t want[8] = {0x08, 0x10, 0x20, 0x02, 0x01, 0x40, 0x04, 0x00};
  for (int b = 0; b < 8; ++b) EXPECT_EQ(Membership_SegmentBits(1u << b), want[b]) << b;
}

TEST_F(Membership, PortWriteAcknowledgesTheTimer) {
  powerOn(kMembershipItem);
  card.TimerFlag = 1;
  EXPECT_EQ(card.Membership_PortIn(0x40) & 0x40, 0x40);
  card.Membership_PortOut(0x40, 0x80);
  EXPECT_EQ(card.Membership_PortIn(0x40) & 0x40, 0);
}

TEST_F(Membership, FAndZeroHeldResetOnce) {
  powerOnWith(0x1000, {0x18, 0xFE});  // JR $
  regs.PC = 0x1000;
  run(100);
  card.MembershipKeys[15] = card.MembershipKeys[0] = 1;
  run(4);
  EXPECT_EQ(regs.PC, 1);  // restarted at 0000 on the reloaded monitor (NOPs)
  EXPECT_EQ(card.MembershipKeys[15] | card.MembershipKeys[0], 0);
  EXPECT_TRUE(regs.Running);
}

// The charge ---------------------------------------------------------------

TEST_F(Membership, ChargeRaisesTheTimerOnTheWrapAndTicksTheSerialLine) {
  powerOn(kMembershipItem);
  uint32_t& frame = emu.State.Counters.FrameTStates;
  struct Case {
    uint32_t frame, n;
    uint8_t flag;
    uint32_t after;
  };
  const Case cases[] = {{4094, 4, 1, 2}, {4091, 4, 0, 4095}, {4095, 1, 1, 0}, {5000, 4, 0, 908}};
  for (const Case& c : cases) {
    frame = c.frame;
    card.TimerFlag = 0;
    card.Membership_Clock(c.n);
    EXPECT_EQ(card.TimerFlag, c.flag) << c.frame;
    EXPECT_EQ(frame, c.after) << c.frame;
  }
  // A tick with the latch low moves the decoder out of idle.
  card.OutLatch = 0;
  card.Serial.SerialTicks = 96;
  card.Membership_Clock(4);
  EXPECT_EQ(card.Serial.SerialTicks, 100u);
  EXPECT_EQ(card.Serial.TxState, 0);
  card.Serial.SerialTicks = 97;
  card.Membership_Clock(4);
  EXPECT_EQ(card.Serial.SerialTicks, 1u);
  EXPECT_EQ(card.Serial.TxState, 1);
  card.Serial.Membership_SerialReset();
  card.OutLatch = 0x80;
  for (int i = 0; i < 25; ++i) card.Membership_Clock(4);
  EXPECT_EQ(card.Serial.SerialTicks, 100u);
  card.Membership_Clock(4);
  EXPECT_EQ(card.Serial.SerialTicks, 4u);
}

// T-states in all of single instructions run from 8000h, with what they
// differ in from a bare Z80 marked.
TEST_F(Membership, InstructionTotals) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint64_t t;
  };
  const Case cases[] = {
      {{0xD3, 0x10}, 10},              // OUT (n),A (11 elsewhere)
      {{0xDB, 0x10}, 7},               // IN A,(n) (11)
      {{0xED, 0x78}, 8},               // IN A,(C) (12)
      {{0xED, 0x79}, 8},               // OUT (C),A (12)
      {{0xED, 0xA2}, 12},              // INI (16)
      {{0xED, 0xB2}, 17},              // INIR repeating (21)
      {{0xED, 0xA3}, 12},              // OUTI (16)
      {{0xED, 0xB3}, 17},              // OTIR repeating (21)
      {{0xCB, 0x00}, 8},               // RLC B
      {{0xCB, 0x06}, 15},              // RLC (HL)
      {{0xCB, 0x46}, 12},              // BIT 0,(HL)
      {{0xCB, 0xC6}, 15},              // SET 0,(HL)
      {{0xDD, 0xCB, 0x01, 0x06}, 23},  // RLC (IX+1)
      {{0xDD, 0xCB, 0x01, 0x46}, 20},  // BIT 0,(IX+1)
      {{0xED, 0xA0}, 16},              // LDI
      {{0xED, 0xB0}, 21},              // LDIR repeating
      {{0xED, 0xA1}, 16},              // CPI
      {{0xED, 0x44}, 8},               // NEG
      {{0xED, 0x47}, 9},               // LD I,A
      {{0xED, 0x4A}, 15},              // ADC HL,BC
      {{0xED, 0x43, 0x00, 0x90}, 20},  // LD (9000h),BC
      {{0xED, 0x4B, 0x00, 0x90}, 20},  // LD BC,(9000h)
      {{0xED, 0x45}, 14},              // RETN
      {{0xED, 0x67}, 18},              // RRD
      {{0xE3}, 19},                    // EX (SP),HL
      {{0xDD, 0x34, 0x01}, 23},        // INC (IX+1)
      {{0xCD, 0x00, 0x90}, 17},        // CALL nn
      {{0xFF}, 11},                    // RST 38h
  };
  window.model().cbStepLDIREtc = false;
  for (const Case& c : cases) {
    powerOn(kMembershipItem);
    uint16_t a = 0x8000;
    for (uint8_t b : c.bytes) memory.MemCells[a++].Value = b;
    regs.PC = 0x8000;
    regs.setBC(0x0210);
    regs.HL = 0xA000;
    regs.DE = 0xB000;
    regs.IX = 0xA000;
    regs.SP = 0xC000;
    regs.A = 1;
    regs.Z80_SetRunning();
    run(1);
    EXPECT_EQ(regs.TotalTStates, c.t) << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]);
  }
}

// Where the charges fall against the port access, told by the timer flag.
TEST_F(Membership, OutCrAcknowledgesOnlyAWrapBeforeItsWrite) {
  struct Case {
    uint32_t frame;
    uint8_t flagAfter;
  };
  // OUT (C),A: 4, fetch, 1, write, 3.
  const Case cases[] = {{4096 - 4, 0}, {4096 - 5, 0}, {4096 - 6, 1}, {4096 - 8, 1}};
  for (const Case& c : cases) {
    powerOnWith(0x8000, {0xED, 0x79});
    regs.PC = 0x8000;
    regs.setBC(0x0040);
    emu.State.Counters.FrameTStates = c.frame;
    run(1);
    EXPECT_EQ(card.TimerFlag, c.flagAfter) << c.frame;
  }
}

TEST_F(Membership, InRcSeesAWrapDuringItsOwnCharges) {
  const std::pair<uint32_t, uint8_t> cases[] = {{4096 - 8, 0x40}, {4096 - 9, 0}};
  for (const auto& [frame, bit] : cases) {
    powerOnWith(0x8000, {0xED, 0x78});  // IN A,(C): 4, 4, read
    regs.PC = 0x8000;
    regs.setBC(0x0040);
    emu.State.Counters.FrameTStates = frame;
    run(1);
    EXPECT_EQ(regs.A & 0x40, bit) << frame;
  }
}

TEST_F(Membership, ExSpStampsItsWritesAtElevenAndFourteen) {
  powerOnWith(0x8000, {0xE3});
  regs.PC = 0x8000;
  regs.SP = 0x9000;
  run(1);
  EXPECT_EQ(memory.MemCells[0x9000].LastWriteTime, 11u);
  EXPECT_EQ(memory.MemCells[0x9001].LastWriteTime, 14u);
}

// Interrupts ---------------------------------------------------------------

TEST_F(Membership, HundredTimerInterruptsIn409600TStates) {
  // IM 1; EI; JR $ / at 38h: OUT (40h),A; INC DE; EI; RETI
  powerOnWith(0, {0xED, 0x56, 0xFB, 0x18, 0xFE});
  poke(0x38, {0xD3, 0x40, 0x13, 0xFB, 0xED, 0x4D});
  regs.SP = 0xF000;
  for (int i = 0; i < 30; ++i) run(409600 / 30 + 1);
  // The slices overrun by less than an instruction each; the count is of
  // the first 409,600 T-states give or take one.
  EXPECT_NEAR(regs.DE, 100, 1) << regs.TotalTStates;
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Membership, AcceptanceCostsTwentyFiveInModeOneAndNineteenInModeTwo) {
  for (uint8_t im : {1, 2}) {
    powerOnWith(0x8000, {0x00});
    poke(0x38, {0x00});
    poke(0x20FF, {0x00, 0x30});  // mode 2 vector: 3000h
    poke(0x3000, {0x00});
    regs.PC = 0x8000;
    regs.SP = 0xF000;
    regs.I = 0x20;
    regs.IM = im;
    regs.IFF1 = regs.IFF2 = true;
    card.TimerFlag = 1;
    run(1);
    // The handler's first NOP runs in the accepting pass.
    EXPECT_EQ(regs.TotalTStates, im == 1 ? 29u : 23u) << int(im);
    EXPECT_EQ(regs.PC, im == 1 ? 0x39 : 0x3001) << int(im);
    EXPECT_EQ(word(0xEFFE), 0x8000) << int(im);
    EXPECT_FALSE(regs.IFF1);
  }
}

TEST_F(Membership, UnacknowledgedTimerReentersAfterEiAndOneInstruction) {
  // at 38h: INC DE; EI; NOP; NOP
  powerOnWith(0x8000, {0x18, 0xFE});
  poke(0x38, {0x13, 0xFB, 0x00, 0x00});
  regs.PC = 0x8000;
  regs.SP = 0xF000;
  regs.IM = 1;
  regs.IFF1 = regs.IFF2 = true;
  card.TimerFlag = 1;
  for (int i = 0; i < 10 && regs.DE < 2; ++i) run(1);
  EXPECT_EQ(regs.DE, 2);
  EXPECT_EQ(regs.SP, 0xF000 - 4);
  EXPECT_EQ(word(regs.SP), 0x003B);  // after the NOP that followed EI
}

TEST_F(Membership, HaltReturnsToTheInstructionAfterIt) {
  powerOnWith(0, {0xED, 0x56, 0xFB, 0x76, 0x00});
  poke(0x38, {0x18, 0xFE});
  regs.SP = 0xF000;
  run(5000);
  EXPECT_EQ(regs.PC, 0x38);
  EXPECT_EQ(word(0xEFFE), 0x0004);
}

TEST_F(Membership, ModeZeroStopsAtTheFirstWrap) {
  powerOnWith(0, {0xFB});
  for (uint16_t a = 1; a < 0x2000; ++a) memory.MemCells[a].Value = 0;
  run(10000);
  EXPECT_FALSE(regs.Running);
  EXPECT_GE(regs.TotalTStates, 4096u);
  EXPECT_LT(regs.TotalTStates, 4104u);
  ASSERT_FALSE(window.messages().empty());
  char want[64];
  std::snprintf(want, sizeof want, "Interrupt in M0! Not supported 00 at %04X", regs.PC);
  EXPECT_EQ(window.messages().back(), want);
}

TEST_F(Membership, OnlyUnconditionalBreakpointsStopAndNotOnAnInterruptedHandler) {
  powerOnWith(0x8000, {0x00, 0x00, 0x00});
  poke(0x38, {0x00});
  memory.MemCells[0x8000].BreakpointByte = 0x05;  // a condition program: ignored
  memory.MemCells[0x38].BreakpointByte = 0x0F;
  regs.PC = 0x8000;
  regs.SP = 0xF000;
  regs.IM = 1;
  regs.IFF1 = regs.IFF2 = true;
  card.TimerFlag = 1;
  run(1);
  EXPECT_EQ(regs.PC, 0x39);  // entered by the interrupt: its breakpoint passes
  EXPECT_TRUE(window.messages().empty());
  memory.MemCells[0x8001].BreakpointByte = 0x0F;
  regs.PC = 0x8001;
  run(1);
  EXPECT_EQ(regs.PC, 0x8001);
  EXPECT_FALSE(regs.Running);
}

TEST_F(Membership, NoInterruptBetweenAPrefixAndItsOpcode) {
  // LD IX,1234h
  powerOnWith(0x8000, {0xDD, 0x21, 0x34, 0x12});
  poke(0x38, {0x00});
  regs.PC = 0x8000;
  regs.SP = 0xF000;
  regs.IM = 1;
  regs.IFF1 = regs.IFF2 = true;
  memory.MemCells[0x8001].BreakpointByte = 0;
  emu.State.Counters.FrameTStates = 4095;  // the prefix's charge wraps
  run(20);
  EXPECT_EQ(regs.IX, 0x1234);
  EXPECT_EQ(word(0xEFFE), 0x8004);  // taken after the whole instruction
}

TEST_F(Membership, AnUnbrokenPrefixChainEndsTheCallOnItsBudget) {
  powerOnWith(0, {});
  for (uint32_t a = 0; a < 0x10000; ++a) memory.MemCells[a].Value = 0xFD;
  regs.IM = 1;
  regs.IFF1 = regs.IFF2 = true;
  regs.InterruptState = 1;  // as just after EI
  card.TimerFlag = 1;       // the request waits: each prefix holds it off a pass
  run(400);
  EXPECT_TRUE(regs.Running);
  EXPECT_EQ(regs.TotalTStates, 400u);
  EXPECT_EQ(regs.PC, 100);
}

TEST_F(Membership, SerialStartBitRequestsTheInterrupt) {
  powerOnWith(0x8000, {0x18, 0xFE});
  poke(0x38, {0x18, 0xFE});
  regs.PC = 0x8000;
  regs.SP = 0xF000;
  regs.IM = 1;
  regs.IFF1 = regs.IFF2 = true;
  card.Membership_KeyPress('x');
  run(300);
  EXPECT_EQ(regs.PC, 0x38);
  EXPECT_FALSE(card.TimerFlag);
}

// Per-instruction tables: the card's own port timing listed as exceptions.
TEST_F(Membership, EveryInstructionCaseOfTheTables) {
  powerOn(kMembershipItem);
  RunFuseTables({[&]() -> Z80Registers& {
                   for (uint32_t i = 0; i < 0x10000; ++i) memory.MemCells[i] = kBlankMemCell;
                   regs.Z80_ResetRegisters();
                   emu.State.Counters.FrameTStates = 0;
                   card.TimerFlag = 0;
                   card.Serial.Membership_SerialReset();
                   window.model().cbStepLDIREtc = false;
                   return regs;
                 },
                 [&](uint16_t a) -> TMemCell& { return memory.MemCells[a]; },
                 [&](int32_t budget) { run(static_cast<uint32_t>(budget)); }},
                // IN A,(n) 7; OUT (n),A 10; the ED page's port forms 4 less.
                FusePortCases(-4, -1, -4));
}

// The serial line --------------------------------------------------------

// The receive line as port bit 7, tick by tick.
std::string receiveLevels(MembershipSerial& s, InputRing& ring, int ticks) {
  std::string levels;
  for (int i = 0; i < ticks; ++i) {
    s.Membership_SerialTick(true, ring);
    levels += s.RxLine ? '1' : '0';
  }
  return levels;
}

TEST(MembershipSerialLine, TypedCharactersGoOutAsFrames) {
  MembershipSerial s;
  InputRing ring;
  EXPECT_EQ(receiveLevels(s, ring, 8), "11111111");
  ring.put('A');
  ring.put('B');
  const std::string bits =
      "0000"
      "1111"
      "0000"
      "0000"
      "0000"
      "0000"
      "0000"
      "1111"
      "0000";
  const std::string a = receiveLevels(s, ring, 45);
  EXPECT_EQ(a.substr(0, 36), bits);
  EXPECT_EQ(a.substr(36), "111111111");          // two stop cells and an idle tick
  EXPECT_EQ(receiveLevels(s, ring, 4), "0000");  // B's start bit
}

// A frame sent at four ticks a bit after `lead` ticks of mark, then mark;
// with a low stop bit the line is watched only up to the stop bit's sample.
int transmit(MembershipSerial& s, uint8_t ch, int lead, bool stopHigh) {
  InputRing ring;
  std::vector<bool> line(static_cast<size_t>(lead), true);
  for (int cell = 0; cell < 10; ++cell) {
    const bool level = cell == 0 ? false : cell == 9 ? stopHigh : ((ch >> (cell - 1)) & 1) != 0;
    for (int t = 0; t < 4; ++t) line.push_back(level);
  }
  for (int t = 0; t < 8; ++t) line.push_back(true);
  if (!stopHigh) line.resize(static_cast<size_t>(lead + 38));
  int got = -1;
  for (bool level : line) {
    const int c = s.Membership_SerialTick(level, ring);
    if (c >= 0) got = c;
  }
  return got;
}

TEST(MembershipSerialLine, DecoderAssemblesWhatTheProgramSends) {
  for (int lead = 0; lead < 4; ++lead) {
    MembershipSerial s;
    EXPECT_EQ(transmit(s, 'A', lead, true), 'A') << lead;
    EXPECT_EQ(transmit(s, 0xA5, lead, true), 0xA5) << lead;
  }
  MembershipSerial s;
  EXPECT_EQ(transmit(s, 'A', 1, false), -1);
  EXPECT_EQ(s.TxState, 0);  // idle again at once
  // A single low tick starts nothing.
  InputRing ring;
  s.Membership_SerialTick(true, ring);
  s.Membership_SerialTick(false, ring);
  s.Membership_SerialTick(true, ring);
  EXPECT_EQ(s.TxState, 0);
}

// End to end: a program assembled for the card echoes what is typed,
// bit-banging both directions at 400 T-states a bit.
class MembershipConsole : public Membership {
 protected:
  MachineAssembler source;
};

TEST_F(MembershipConsole, EchoesATypedCharacterOverTheSerialLine) {
  window.model().combMachineType = kMembershipItem;
  ASSERT_TRUE(source.assemble(window, memory, emu, regs,
                              {
                                  " emulate_spectrum \"MEMBERSHIPCARD\"",
                                  " org 0",
                                  " di",
                                  " ld sp,0F000h",
                                  " ld a,80h",
                                  " out (40h),a",
                                  "rx: in a,(40h)",
                                  " rla",
                                  " jr c,rx",
                                  " ld b,8",
                                  " ld e,34",  // to the middle of bit 0
                                  " call dly",
                                  "rxbit: in a,(40h)",
                                  " rla",
                                  " rr c",
                                  " ld e,21",
                                  " call dly",
                                  " djnz rxbit",
                                  " xor a",  // start bit
                                  " out (40h),a",
                                  " ld e,21",
                                  " call dly",
                                  " ld b,8",
                                  "txbit: ld a,c",
                                  " rrca",
                                  " ld c,a",
                                  " out (40h),a",
                                  " ld e,21",
                                  " call dly",
                                  " djnz txbit",
                                  " ld a,80h",  // stop bit
                                  " out (40h),a",
                                  " jr rx",
                                  "dly: dec e",
                                  " jr nz,dly",
                                  " ret",
                              }))
      << ::testing::PrintToString(window.events);
  EXPECT_EQ(memory.MachineKind, kMachineMembership);
  emu.Emulator_AfterAssembly();
  regs.PC = 0;
  regs.Z80_SetRunning();
  card.Membership_KeyPress('A');
  for (int i = 0; i < 10; ++i) run(4000);
  EXPECT_EQ(window.membershipConsole, "A");
  // The program echoes one character at a time: the next is typed once the
  // last is back.
  card.Membership_KeyPress('z');
  for (int i = 0; i < 10; ++i) run(4000);
  card.Membership_KeyPress('!');
  for (int i = 0; i < 10; ++i) run(4000);
  EXPECT_EQ(window.membershipConsole, "Az!");
}

}  // namespace
}  // namespace tarn
