// The shared register file's reset and stopwatches, and entries of the flag
// tables that the instruction tests reach only indirectly.
#include <gtest/gtest.h>

#include <memory>

#include "emulation/core/FlagTables.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

TEST(Registers, ResetGivesBothSetsTheirPowerOnValues) {
  Z80Registers r;
  r.A = 1;
  r.HL = 2;
  r.AFPrime = 3;
  r.RawStart = true;
  r.Z80_ResetRegisters();
  r.Z80_ExAf();
  EXPECT_EQ(r.A, 0xFF);
  EXPECT_EQ(r.F, 0xFF);
  r.Z80_Exx();
  EXPECT_EQ(r.BC(), 0);
  EXPECT_EQ(r.DE, 0);
  EXPECT_EQ(r.HL, 0);
  EXPECT_EQ(r.SP, 0xFFFF);
  EXPECT_TRUE(r.RawStart);
  EXPECT_EQ(r.Timer1.Period, kNoPeriod);
}

TEST(Registers, StopwatchPeriods) {
  Z80Registers r;
  r.Z80_StopTimer1();  // not running: nothing happens
  EXPECT_EQ(r.Timer1.Period, kNoPeriod);
  r.TotalTStates = 100;
  r.Z80_StartTimer2();  // stopwatch 1 never started: its start is 0
  EXPECT_EQ(r.Timer1ToTimer2, 100u);
  r.Z80_StartTimer1();
  r.TotalTStates = 150;
  r.Z80_StopTimer1();
  EXPECT_EQ(r.Timer1.MinPeriod, 50u);
  EXPECT_EQ(r.Timer1.MaxPeriod, 50u);
  r.Z80_StartTimer1();
  r.TotalTStates = 170;
  r.Z80_StartTimer1();  // closes the running measurement first
  EXPECT_EQ(r.Timer1.Period, 20u);
  EXPECT_EQ(r.Timer1.MinPeriod, 20u);
  EXPECT_EQ(r.Timer1.MaxPeriod, 50u);
  EXPECT_TRUE(r.Timer1.Running);
}

TEST(FlagTables, EdgeEntries) {
  const FlagTables& t = Z80_FlagTables();
  // DAA of 9A with N, H and C clear.
  EXPECT_EQ(flagEntryResult(t.DaaTable[0x9A]), 0x00);
  EXPECT_EQ(flagEntryApply(t.DaaTable[0x9A], 0), kFlagZ | kFlagH | kFlagP | kFlagC);
  // DAA of 15 after a subtraction: no correction, N kept.
  EXPECT_EQ(flagEntryResult(t.DaaTable[0x15 + 256]), 0x15);
  EXPECT_TRUE(flagEntryApply(t.DaaTable[0x15 + 256], kFlagN) & kFlagN);
  EXPECT_EQ(flagEntryResult(t.IncTable[0xFF]), 0x00);
  EXPECT_EQ(flagEntryApply(t.IncTable[0xFF], kFlagC), kFlagZ | kFlagH | kFlagC);
  EXPECT_EQ(flagEntryResult(t.DecTable[0x80]), 0x7F);
  EXPECT_EQ(flagEntryApply(t.DecTable[0x80], 0), kFlagY | kFlagH | kFlagX | kFlagP | kFlagN);
  // The tables built at run time are the compiled ones.
  auto rebuilt = std::make_unique<FlagTables>();
  Z80_InitFlagTables(*rebuilt);
  EXPECT_EQ(rebuilt->DaaTable, t.DaaTable);
  EXPECT_EQ(rebuilt->RlTable, t.RlTable);
}

}  // namespace
}  // namespace tarn
