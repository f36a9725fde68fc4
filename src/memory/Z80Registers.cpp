/*
 * Sets the register file to its power-on state, swaps the main and alternate sets, and times spans
 * as differences between readings of the shared TotalTStates counter.
 */
#include "memory/Z80Registers.h"

#include <utility>

namespace tarn {

namespace {

void setMainSet(Z80Registers& r) {
  r.A = 0xFF;
  r.F = 0xFF;
  r.B = 0;
  r.C = 0;
  r.HL = 0;
  r.DE = 0;
}

}  // namespace

void Z80Registers::Z80_ResetRegisters() {
  PC = 0;
  SP = 0xFFFF;
  setMainSet(*this);
  // The alternate set takes the same power-on values by way of the swaps.
  Z80_Exx();
  Z80_ExAf();
  // The swaps left the old alternate values in the main set, so it is filled again.
  setMainSet(*this);
  IX = 0;
  IY = 0;
  R = 0;
  I = 0;
  IFF1 = false;
  IFF2 = false;
  IM = 0;
  MEMPTR = 0;
  Q = false;
  QPrevious = false;
  ActiveIndex = &HL;
  InterruptState = 0;
  TotalTStates = 0;
  // A Start kept across the counter's return to zero would make the next period wrap.
  for (TStateTimer* t : {&Timer1, &Timer2}) *t = TStateTimer{};
  Timer1ToTimer2 = 0;
  BeeperLevel = 0;
}

void Z80Registers::Z80_Exx() {
  std::swap(HL, HLPrime);
  std::swap(DE, DEPrime);
  const uint16_t bc = BC();
  setBC(BCPrime);
  BCPrime = bc;
}

void Z80Registers::Z80_ExAf() {
  const uint16_t af = AF();
  setAF(AFPrime);
  AFPrime = af;
}

void Z80Registers::stopTimer(TStateTimer& t) {
  if (!t.Running) return;
  const uint64_t period = TotalTStates - t.Start;
  // The first measurement seeds both extremes; otherwise the initial 0 would remain the minimum.
  if (t.Period == kNoPeriod) {
    t.MinPeriod = t.MaxPeriod = period;
  } else {
    // Compared as signed values, as the panel shows them.
    if (static_cast<int64_t>(period) < static_cast<int64_t>(t.MinPeriod)) t.MinPeriod = period;
    if (static_cast<int64_t>(period) > static_cast<int64_t>(t.MaxPeriod)) t.MaxPeriod = period;
  }
  t.Period = period;
  t.Running = false;
}

// Restarting a running timer completes its measurement first: starts at 100, 350 and 500 give
// periods 250 and 150.
void Z80Registers::Z80_StartTimer1() {
  stopTimer(Timer1);
  Timer1.Start = TotalTStates;
  Timer1.Running = true;
}

void Z80Registers::Z80_StartTimer2() {
  stopTimer(Timer2);
  Timer2.Start = TotalTStates;
  Timer2.Running = true;
  // If Timer1 has not started since the reset, its Start is 0 and this equals TotalTStates.
  Timer1ToTimer2 = Timer2.Start - Timer1.Start;
}

}  // namespace tarn
