#pragma once
// The Z80 instruction-set core that every machine carries a copy of.
//
// A machine derives from Core<Machine> and names its own run operation (the
// CP/M machine's CPM_Execute calls Core_Execute). The core knows nothing of
// the machine: it calls the machine for each hook below, resolved at compile
// time, so there is no virtual call and no branch on the machine kind per
// instruction or per access. A machine hides a hook by declaring a member of
// the same name (public, or with Core<Machine> as a friend); what it does not
// declare keeps the reference behaviour given here.
//
// Charge points. Each instruction's T-states are charged in machine cycles
// at these points, in bus order, so a machine can stretch any of them
// (contention, bus counters, timers ticked per access):
//   chargeOpcodeFetch(address)   4: an opcode byte (also prefixes and the
//                                   second byte of CB and ED instructions)
//   chargeMemoryRead(address)    3: every other memory read, operands too
//   chargeMemoryWrite(address)   3
//   chargePortIn(port), chargePortOut(port)   4 on the reference copy
//   chargeInternal(address, n)   n: internal cycles, with the address the
//                                   bus holds meanwhile
// Each default ends in Core_Charge, which adds to TotalTStates, the driver's
// FrameTStates and the instruction's InstructionTStates together.
//
// Other hooks:
//   Core_MapAddress(address) -> cell     the live paging (PageTable)
//   Core_MapWriteAddress(address) -> cell  the paging of writes (as reads
//                                        unless the machine says otherwise)
//   portIn(port) -> byte, portOut(port, byte)   the machine's port decode;
//                                        the full 16-bit port is passed
//   interruptCheck() -> InterruptOutcome  at every pass after the
//                                        breakpoint test, before the trap
//                                        test and the opcode fetch (Traits
//                                        kInterrupts): Taken when it moved PC
//                                        to a handler, whose first opcode then
//                                        runs in this pass; EndCall to end the
//                                        call at once
//   pagePrologue()                       in the CB, ED and DD/FD CB prologues,
//                                        before the second opcode byte is
//                                        fetched (a frame may end there)
//   afterInstruction()                   after every pass: timers, serial
//                                        lines; what it charges counts
//                                        against the call's budget
//   endOfSlice()                         when a call ends by budget or stop
//   cellRead(cell, byte)                 every byte Core_ReadCell reads
//   operandRead(address, byte)           every byte an operand or data
//                                        accessor reads (after cellRead)
//   memoryWritten(address, byte)         every byte Core_WriteByte stores
//                                        (also when ROM keeps it out)
//   overrideOpcode(op) -> bool, overrideED(op2) -> bool
//                                        a machine's own opcodes, asked first
//                                        when its Traits enable them; true
//                                        means handled (and charged)
//   dataBreakpoints()                    the breakpoint-condition engine
//                                        (DataBreakpoints or one with its
//                                        calls); needed only by copies whose
//                                        Traits test breakpoint programs
//
// Features a machine lacks are compile-time Traits (see ReferenceCoreTraits);
// Machine::Traits must exist.
//
// Timing comments above each opcode group give the T-states per machine
// cycle, opcode fetch first.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "emulation/core/CoreMessages.h"
#include "emulation/core/DataBreakpoints.h"
#include "emulation/core/FlagTables.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

// The driver's counters that every charge and every profiled instruction
// updates.
struct EmulatorCounters {
  uint32_t FrameTStates = 0;  // T-state within the current frame
  uint32_t FrameCount = 0;
  uint64_t ProfileTotal = 0;  // sum of all profiled costs
};

// Variables of one core copy, never shared between copies.
struct CoreState {
  uint32_t CellIndex = 0;        // cell of the opcode byte being fetched
  uint32_t InstructionCell = 0;  // cell where the current pass began
  bool UseTStates = true;        // profile in T-states, else in instructions
  bool Trapping = false;
  bool StepSkipsBlock = false;
  bool BlockRepeat = false;  // a repeating block instruction goes on in this call
  uint32_t InstructionTStates = 0;
  bool ReadActive = false;
  bool WriteActive = false;
  uint8_t Opcode = 0;
  uint8_t Opcode2 = 0;
  uint8_t IndexDisplacement = 0;
  // What is left of the run call's budget before the current pass, for a
  // machine's own opcodes.
  int32_t Budget = 0;
};

// Cells from here up (ROM pages, the discard cell) are never changed by a
// core write.
inline constexpr uint32_t kCoreWritableCellLimit = 0x100000;

enum class InterruptOutcome { None, Taken, EndCall };

struct ReferenceCoreTraits {
  // The machine has an interrupt source: interruptCheck() is asked at every
  // pass.
  static constexpr bool kInterrupts = false;
  // Breakpoint bytes with a program number 1..14.
  static constexpr bool kConditionBreakpoints = true;
  // Memory read, memory write and I/O programs (10, 11, 13, 14).
  static constexpr bool kDataBreakpoints = true;
  // Stopwatch bits 4..7 of a breakpoint byte.
  static constexpr bool kStopwatches = true;
  // QPrevious := Q and Q := false at every pass, so SCF and CCF see whether
  // the previous instruction changed F.
  static constexpr bool kQFlagModel = false;
  // Breakpoints and traps stop through Core_Stop (which also ends a block
  // repetition); without it they call the window's stop directly.
  static constexpr bool kCoreStop = true;
  static constexpr bool kUnprefixedOverrides = false;
  static constexpr bool kEDOverrides = false;
  // Charge a write's cycle before the store, so LastWriteTime is taken after
  // it (the Spectrum's ULA sees a write at its end); the reference stores
  // first.
  static constexpr bool kWriteChargeFirst = false;
  // HALT leaves PC after itself; while halted each pass fetches (and
  // discards) the byte there and runs HALT again. The reference moves PC
  // back onto the HALT instead.
  static constexpr bool kHaltKeepsPC = false;
  // EX (SP),HL writes the high byte (at SP + 1) before the low one, as the
  // chip does and the Spectrum's contention pattern shows; the reference
  // writes the word low byte first.
  static constexpr bool kExSpHighByteFirst = false;
  // RAM lies above cell 0x100000 too (the Next's pages): a write there
  // stores its value, though only the cells below keep their writer.
  static constexpr bool kStoresAboveWriterLimit = false;
};

template <class Machine>
class Core {
 public:
  Core(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
       EmulatorCounters& counters)
      : regs_(registers),
        memory_(memory),
        window_(window),
        counters_(counters),
        cells_(memory.MemCells.get()),
        tables_(Z80_FlagTables()) {}
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  CoreState State;

  // One run call: whole instructions until Budget T-states are spent or the
  // emulation stops. SkipCount breakpoints that fire are passed over. The
  // reference copy reads "Trap on error" from the window itself; Trap holds
  // the same value.
  void Core_Execute(int32_t Budget, int32_t SkipCount, bool Trap);

  // Reference hooks; see the head of this file.
  uint32_t Core_MapAddress(uint16_t address) const {
    const uint32_t cell = memory_.PageTable[address >> 13] + address;
    return cell > DiscardCell ? DiscardCell : cell;
  }
  // Writes map as reads do, unless a machine's overlay covers reads only.
  uint32_t Core_MapWriteAddress(uint16_t address) const { return m().Core_MapAddress(address); }
  void chargeOpcodeFetch(uint16_t) { Core_Charge(4); }
  void chargeMemoryRead(uint16_t) { Core_Charge(3); }
  void chargeMemoryWrite(uint16_t) { Core_Charge(3); }
  void chargePortIn(uint16_t) { Core_Charge(4); }
  void chargePortOut(uint16_t) { Core_Charge(4); }
  void chargeInternal(uint16_t, uint32_t n) { Core_Charge(n); }
  InterruptOutcome interruptCheck() { return InterruptOutcome::None; }
  uint8_t portIn(uint16_t) { return 0; }
  void portOut(uint16_t, uint8_t) {}
  void pagePrologue() {}
  void afterInstruction() {}
  void endOfSlice() {}
  bool overrideOpcode(uint8_t) { return false; }
  bool overrideED(uint8_t) { return false; }
  void cellRead(uint32_t, uint8_t) {}
  void operandRead(uint16_t, uint8_t) {}
  void memoryWritten(uint16_t, uint8_t) {}

  void Core_Charge(uint32_t n) {
    regs_.TotalTStates += n;
    counters_.FrameTStates += n;
    State.InstructionTStates += n;
  }

  void Core_Stop() {
    regs_.Running = false;
    State.StepSkipsBlock = false;
    window_.EmulatorStop();
  }
  std::string Core_SourcePrefix(uint16_t address) {
    return coreSourcePrefix(cells_[m().Core_MapAddress(address)], window_);
  }
  void Core_MarkDataBreakpointLine(uint16_t address) {
    coreMarkDataBreakpointLine(cells_[m().Core_MapAddress(address)], window_);
  }
  void Core_BreakpointHit() {
    stopForBreakpoint();
    window_.EmulationMsg(Core_SourcePrefix(regs_.PC) + kMsgBreakpoint);
  }
  void Core_NotExecutableTrap() { notExecutableAt(regs_.PC); }

  void Core_Exx() { regs_.Z80_Exx(); }
  // R counts an opcode fetch (an accepted interrupt counts as one).
  void Core_IncrementR() { incR(); }
  void Core_ExAf() { regs_.Z80_ExAf(); }

  // Memory layer ---------------------------------------------------------

  uint8_t Core_ReadCell(uint32_t cell) {
    TMemCell& c = cells_[cell];
    c.LastReader = State.InstructionCell;
    c.ReadSinceReset = 1;
    m().cellRead(cell, c.Value);
    return c.Value;
  }

  // An operand byte at PC (3 T; the opcode fetch before it is its own point).
  // Immediate bytes are never tested against the read-breakpoint program.
  uint8_t Core_FetchByte3() {
    const uint16_t a = regs_.PC++;
    m().chargeMemoryRead(a);
    const uint32_t cell = m().Core_MapAddress(a);
    const uint8_t v = Core_ReadCell(cell);
    m().operandRead(a, v);
    if (State.Trapping && !cells_[cell].Readable) illegalAccess(kMsgIllegalRead, a);
    return v;
  }

  // An operand word at PC, low byte first (3 + 3 T).
  uint16_t Core_FetchWord() {
    const uint16_t a = regs_.PC;
    regs_.PC = static_cast<uint16_t>(a + 2);
    return readWordAt(a);
  }

  uint8_t Core_ReadByte3(uint16_t address) {
    m().chargeMemoryRead(address);
    const uint32_t cell = m().Core_MapAddress(address);
    const uint8_t v = Core_ReadCell(cell);
    m().operandRead(address, v);
    if (State.Trapping && !cells_[cell].Readable) illegalAccess(kMsgIllegalRead, address);
    if constexpr (Machine::Traits::kDataBreakpoints) {
      if (State.ReadActive) {
        auto& bp = m().dataBreakpoints();
        bp.Context.ADDR = address;
        bp.Context.DATA = v;
        if (bp.DataBP_Evaluate(kDataBPRead)) dataBreakpointHit(kMsgReadBreakpoint);
      }
    }
    return v;
  }

  uint16_t Core_ReadWord(uint16_t address) { return readWordAt(address); }

  void Core_WriteByte(uint16_t address, uint8_t value) {
    const uint32_t cell = m().Core_MapWriteAddress(address);
    TMemCell& c = cells_[cell];
    if constexpr (Machine::Traits::kWriteChargeFirst) m().chargeMemoryWrite(address);
    if (cell < kCoreWritableCellLimit) {
      c.LastWriter = State.InstructionCell;
      c.WrittenSinceReset = 1;
      if (!c.ROM) {
        c.LastWriteTime = regs_.TotalTStates;
        c.Value = value;
      }
    } else if constexpr (Machine::Traits::kStoresAboveWriterLimit) {
      if (!c.ROM && cell < DiscardCell) {
        c.LastWriteTime = regs_.TotalTStates;
        c.Value = value;
      }
    }
    m().memoryWritten(address, value);
    if constexpr (!Machine::Traits::kWriteChargeFirst) m().chargeMemoryWrite(address);
    if (State.Trapping && !c.Writable) illegalAccess(kMsgIllegalWrite, address);
    if constexpr (Machine::Traits::kDataBreakpoints) {
      if (State.WriteActive) {
        auto& bp = m().dataBreakpoints();
        bp.Context.ADDR = address;
        bp.Context.DATA = value;
        if (bp.DataBP_Evaluate(kDataBPWrite)) dataBreakpointHit(kMsgWriteBreakpoint);
      }
    }
  }

  void Core_WriteWord(uint16_t address, uint16_t value) {
    asWord(value, [&] {
      Core_WriteByte(address, static_cast<uint8_t>(value));
      Core_WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
    });
  }
  // The byte writes of a 16-bit store: the write-breakpoint program sees the
  // whole word in both.
  template <class Writes>
  void asWord(uint16_t value, Writes&& writes) {
    if constexpr (Machine::Traits::kDataBreakpoints) {
      if (State.WriteActive) {
        auto& bp = m().dataBreakpoints();
        bp.Context.BIS16BIT = 1;
        bp.Context.DATAWORD = value;
        writes();
        bp.Context.BIS16BIT = 0;
        return;
      }
    }
    writes();
  }

  void Core_PortOut(uint16_t port, uint8_t value) {
    m().chargePortOut(port);
    m().portOut(port, value);
    if constexpr (Machine::Traits::kDataBreakpoints) {
      auto& bp = m().dataBreakpoints();
      bp.Context.ADDR = port;
      bp.Context.DATA = value;
      if (bp.DataBP_Evaluate(kDataBPPortOut)) dataBreakpointHit(kMsgPortOutBreakpoint);
    }
  }

  uint8_t Core_PortIn(uint16_t port) {
    m().chargePortIn(port);
    const uint8_t v = static_cast<uint8_t>(m().portIn(port));
    if constexpr (Machine::Traits::kDataBreakpoints) {
      auto& bp = m().dataBreakpoints();
      bp.Context.ADDR = port;
      bp.Context.DATA = v;
      if (bp.DataBP_Evaluate(kDataBPPortIn)) dataBreakpointHit(kMsgPortInBreakpoint);
    }
    return v;
  }

  // Stack and flow ---------------------------------------------------------

  void Core_Push(uint16_t value) {
    asWord(value, [&] {
      Core_WriteByte(static_cast<uint16_t>(regs_.SP - 1), static_cast<uint8_t>(value >> 8));
      Core_WriteByte(static_cast<uint16_t>(regs_.SP - 2), static_cast<uint8_t>(value));
    });
    regs_.SP = static_cast<uint16_t>(regs_.SP - 2);
  }
  uint16_t Core_Pop() {
    const uint16_t v = Core_ReadWord(regs_.SP);
    regs_.SP = static_cast<uint16_t>(regs_.SP + 2);
    return v;
  }
  void Core_RetTaken() {
    regs_.PC = Core_Pop();
    regs_.MEMPTR = regs_.PC;
  }
  void Core_Call(uint16_t target) {
    m().chargeInternal(static_cast<uint16_t>(regs_.PC - 1), 1);
    Core_Push(regs_.PC);
    regs_.PC = target;
  }
  // RST without its opcode fetch (5,3,3 with it): an interrupt acknowledge
  // charges its own cycle first.
  void Core_Rst(uint16_t target) {
    m().chargeInternal(ir(), 1);
    Core_Push(regs_.PC);
    regs_.PC = target;
    regs_.MEMPTR = target;
  }

  uint16_t Core_Add16(uint16_t a, uint16_t b) {
    regs_.MEMPTR = static_cast<uint16_t>(a + 1);
    const uint32_t s = uint32_t{a} + b;
    regs_.F = static_cast<uint8_t>((regs_.F & (kFlagS | kFlagZ | kFlagP)) |
                                   ((s >> 8) & (kFlagY | kFlagX)) | (s > 0xFFFF ? kFlagC : 0) |
                                   (((a & 0xFFF) + (b & 0xFFF)) > 0xFFF ? kFlagH : 0));
    regs_.Q = true;
    return static_cast<uint16_t>(s);
  }

 protected:
  Z80Registers& regs_;
  MemoryImage& memory_;
  WindowServices& window_;
  EmulatorCounters& counters_;
  TMemCell* cells_;
  const FlagTables& tables_;

 private:
  using Handler = void (*)(Core&);
  static constexpr int kHL = 0;
  static constexpr int kIX = 1;
  static constexpr int kIY = 2;

  int32_t skip_ = 0;
  // The breakpoint of the byte after a prefix was tested with the prefix.
  bool aheadTested_ = false;
  // The prefix's own breakpoint fired in this pass (one firing per instruction).
  bool prefixFired_ = false;
  // The pass ended the call before its instruction ran.
  bool abandoned_ = false;

  Machine& m() { return static_cast<Machine&>(*this); }
  const Machine& m() const { return static_cast<const Machine&>(*this); }
  uint16_t ir() const { return static_cast<uint16_t>(regs_.I << 8 | regs_.R); }
  void incR() { regs_.R = static_cast<uint8_t>((regs_.R & 0x80) | ((regs_.R + 1) & 0x7F)); }
  void decR() { regs_.R = static_cast<uint8_t>((regs_.R & 0x80) | ((regs_.R - 1) & 0x7F)); }

  // Stops and reports -------------------------------------------------------

  void stopForBreakpoint() {
    if constexpr (Machine::Traits::kCoreStop)
      m().Core_Stop();
    else
      window_.EmulatorStop();
  }
  [[gnu::noinline, gnu::cold]] void notExecutableAt(uint16_t address) {
    stopForBreakpoint();
    window_.EmulationMsg(std::string(kMsgNotExecutable) + coreHex4(address));
  }
  // Traps stop through the window only, so a block repetition that the
  // "Step skips" box lets run on goes on to its end.
  [[gnu::noinline, gnu::cold]] void illegalAccess(const char* text, uint16_t address) {
    window_.EmulatorStop();
    window_.EmulationMsg(Core_SourcePrefix(regs_.PCStart) + text + coreHex4(address));
  }
  [[gnu::noinline, gnu::cold]] void dataBreakpointHit(const char* text) {
    stopForBreakpoint();
    Core_MarkDataBreakpointLine(regs_.PCStart);
    window_.EmulationMsg(Core_SourcePrefix(regs_.PCStart) + text);
  }

  uint16_t readWordAt(uint16_t address) {
    const auto a1 = static_cast<uint16_t>(address + 1);
    m().chargeMemoryRead(address);
    const uint32_t c0 = m().Core_MapAddress(address);
    const uint8_t lo = Core_ReadCell(c0);
    m().operandRead(address, lo);
    m().chargeMemoryRead(a1);
    const uint32_t c1 = m().Core_MapAddress(a1);
    const uint8_t hi = Core_ReadCell(c1);
    m().operandRead(a1, hi);
    const auto word = static_cast<uint16_t>(hi << 8 | lo);
    if (State.Trapping && (!cells_[c0].Readable || !cells_[c1].Readable))
      illegalAccess(kMsgIllegalReads, address);
    if constexpr (Machine::Traits::kDataBreakpoints) {
      if (State.ReadActive) {
        auto& bp = m().dataBreakpoints();
        bp.Context.BIS16BIT = 1;
        bp.Context.DATAWORD = word;
        bp.Context.ADDR = address;
        bp.Context.DATA = lo;
        bool hit = bp.DataBP_Evaluate(kDataBPRead);
        if (!hit) {
          bp.Context.ADDR = a1;
          bp.Context.DATA = hi;
          hit = bp.DataBP_Evaluate(kDataBPRead);
        }
        if (hit) dataBreakpointHit(kMsgReadBreakpoint);
        bp.Context.BIS16BIT = 0;
      }
    }
    return word;
  }

  // Breakpoint byte of a pass: false when the call must end before it.
  bool fires(uint8_t b) {
    const int n = b & 0x0F;
    if (n == 15) return true;
    if constexpr (Machine::Traits::kConditionBreakpoints) {
      if (n != 0) return m().dataBreakpoints().DataBP_Evaluate(n);
    }
    return false;
  }
  bool passBreakpointByte(uint8_t b) {
    prefixFired_ = false;
    if (!State.BlockRepeat && !aheadTested_ && fires(b)) {
      if (skip_ > 0) {
        --skip_;
        prefixFired_ = true;
      } else {
        Core_BreakpointHit();
        return false;
      }
    }
    if constexpr (Machine::Traits::kStopwatches) {
      if (b & 0x10) regs_.Z80_StartTimer1();
      if (b & 0x40) regs_.Z80_StartTimer2();
      if (b & 0x20) regs_.Z80_StopTimer1();
      if (b & 0x80) regs_.Z80_StopTimer2();
    }
    return true;
  }

  // Register access by opcode field, resolved at compile time. X selects
  // what stands for HL: 0 HL, 1 IX, 2 IY.
  template <int X>
  uint16_t& idx() {
    if constexpr (X == kHL)
      return regs_.HL;
    else if constexpr (X == kIX)
      return regs_.IX;
    else
      return regs_.IY;
  }
  template <int X, int Code>
  uint8_t get8() {
    if constexpr (Code == 0) return regs_.B;
    if constexpr (Code == 1) return regs_.C;
    if constexpr (Code == 2) return static_cast<uint8_t>(regs_.DE >> 8);
    if constexpr (Code == 3) return static_cast<uint8_t>(regs_.DE);
    if constexpr (Code == 4) return static_cast<uint8_t>(idx<X>() >> 8);
    if constexpr (Code == 5) return static_cast<uint8_t>(idx<X>());
    if constexpr (Code == 7) return regs_.A;
    return 0;
  }
  template <int X, int Code>
  void set8(uint8_t v) {
    if constexpr (Code == 0) regs_.B = v;
    if constexpr (Code == 1) regs_.C = v;
    if constexpr (Code == 2) regs_.DE = static_cast<uint16_t>((regs_.DE & 0x00FF) | v << 8);
    if constexpr (Code == 3) regs_.DE = static_cast<uint16_t>((regs_.DE & 0xFF00) | v);
    if constexpr (Code == 4) idx<X>() = static_cast<uint16_t>((idx<X>() & 0x00FF) | v << 8);
    if constexpr (Code == 5) idx<X>() = static_cast<uint16_t>((idx<X>() & 0xFF00) | v);
    if constexpr (Code == 7) regs_.A = v;
  }
  // rp: BC DE HL SP; rp2: BC DE HL AF.
  template <int X, int P>
  uint16_t getRp() {
    if constexpr (P == 0) return regs_.BC();
    if constexpr (P == 1) return regs_.DE;
    if constexpr (P == 2) return idx<X>();
    if constexpr (P == 3) return regs_.SP;
  }
  template <int X, int P>
  void setRp(uint16_t v) {
    if constexpr (P == 0) regs_.setBC(v);
    if constexpr (P == 1) regs_.DE = v;
    if constexpr (P == 2) idx<X>() = v;
    if constexpr (P == 3) regs_.SP = v;
  }
  template <int Cc>
  bool condition() const {
    const uint8_t f = regs_.F;
    if constexpr (Cc == 0) return !(f & kFlagZ);
    if constexpr (Cc == 1) return f & kFlagZ;
    if constexpr (Cc == 2) return !(f & kFlagC);
    if constexpr (Cc == 3) return f & kFlagC;
    if constexpr (Cc == 4) return !(f & kFlagP);
    if constexpr (Cc == 5) return f & kFlagP;
    if constexpr (Cc == 6) return !(f & kFlagS);
    if constexpr (Cc == 7) return f & kFlagS;
  }

  static uint8_t sz53(uint8_t v) { return (v & (kFlagS | kFlagY | kFlagX)) | (v ? 0 : kFlagZ); }
  uint8_t sz53p(uint8_t v) const { return sz53(v) | tables_.ParityTable[v]; }

  // Operand (HL), or (IX+d)/(IY+d) after a prefix.
  template <int X>
  uint16_t indexAddress() {
    const auto d = static_cast<int8_t>(Core_FetchByte3());
    const auto address = static_cast<uint16_t>(idx<X>() + d);
    m().chargeInternal(static_cast<uint16_t>(regs_.PC - 1), 5);
    regs_.MEMPTR = address;
    return address;
  }
  template <int X>
  uint8_t Core_ReadIndirect() {
    if constexpr (X == kHL)
      return Core_ReadByte3(regs_.HL);
    else
      return Core_ReadByte3(indexAddress<X>());
  }
  template <int X>
  void Core_WriteIndirect(uint8_t v) {
    if constexpr (X == kHL)
      Core_WriteByte(regs_.HL, v);
    else
      Core_WriteByte(indexAddress<X>(), v);
  }

  // Arithmetic ---------------------------------------------------------------

  void add8(uint8_t v, int carry) {
    const uint8_t a = regs_.A;
    const unsigned s = unsigned{a} + v + static_cast<unsigned>(carry);
    const auto r = static_cast<uint8_t>(s);
    regs_.F =
        static_cast<uint8_t>(sz53(r) | ((a ^ v ^ r) & kFlagH) |
                             (((a ^ ~v) & (a ^ r) & 0x80) ? kFlagP : 0) | (s > 0xFF ? kFlagC : 0));
    regs_.A = r;
    regs_.Q = true;
  }
  uint8_t sub8(uint8_t v, int carry) {
    const uint8_t a = regs_.A;
    const unsigned s = unsigned{a} - v - static_cast<unsigned>(carry);
    const auto r = static_cast<uint8_t>(s);
    regs_.F = static_cast<uint8_t>(sz53(r) | kFlagN | ((a ^ v ^ r) & kFlagH) |
                                   (((a ^ v) & (a ^ r) & 0x80) ? kFlagP : 0) |
                                   ((s & 0x100) ? kFlagC : 0));
    regs_.Q = true;
    return r;
  }
  template <int Op>
  void alu(uint8_t v) {
    if constexpr (Op == 0) add8(v, 0);
    if constexpr (Op == 1) add8(v, regs_.F & kFlagC);
    if constexpr (Op == 2) regs_.A = sub8(v, 0);
    if constexpr (Op == 3) regs_.A = sub8(v, regs_.F & kFlagC);
    if constexpr (Op == 4) {
      regs_.A &= v;
      regs_.F = sz53p(regs_.A) | kFlagH;
      regs_.Q = true;
    }
    if constexpr (Op == 5) {
      regs_.A ^= v;
      regs_.F = sz53p(regs_.A);
      regs_.Q = true;
    }
    if constexpr (Op == 6) {
      regs_.A |= v;
      regs_.F = sz53p(regs_.A);
      regs_.Q = true;
    }
    if constexpr (Op == 7) {
      sub8(v, 0);
      // CP takes Y and X from the operand, not from the difference.
      regs_.F = static_cast<uint8_t>((regs_.F & ~(kFlagY | kFlagX)) | (v & (kFlagY | kFlagX)));
    }
  }
  uint8_t applyEntry(uint32_t e) {
    regs_.F = flagEntryApply(e, regs_.F);
    regs_.Q = true;
    return flagEntryResult(e);
  }

  // Rotates, shifts (CB operation 0..7) on v, setting F.
  template <int Op>
  uint8_t shiftOp(uint8_t v) {
    const int c = regs_.F & kFlagC;
    if constexpr (Op == 0) return applyEntry(tables_.RlcTable[v]);
    if constexpr (Op == 1) return applyEntry(tables_.RrcTable[v]);
    if constexpr (Op == 2) return applyEntry(tables_.RlTable[c][v]);
    if constexpr (Op == 3) return applyEntry(tables_.RrTable[c][v]);
    uint8_t r = 0;
    uint8_t out = 0;
    if constexpr (Op == 4) r = static_cast<uint8_t>(v << 1), out = v >> 7;
    if constexpr (Op == 5) r = static_cast<uint8_t>((v >> 1) | (v & 0x80)), out = v & 1;
    if constexpr (Op == 6) r = static_cast<uint8_t>((v << 1) | 1), out = v >> 7;
    if constexpr (Op == 7) r = static_cast<uint8_t>(v >> 1), out = v & 1;
    regs_.F = sz53p(r) | out;
    regs_.Q = true;
    return r;
  }
  // BIT n: Y and X come from `yx` (the register, or an address's high byte).
  template <int Bit>
  void bitTest(uint8_t v, uint8_t yx) {
    const uint8_t t = v & (1u << Bit);
    regs_.F = static_cast<uint8_t>((regs_.F & kFlagC) | kFlagH | (yx & (kFlagY | kFlagX)) |
                                   (t & kFlagS) | (t ? 0 : (kFlagZ | kFlagP)));
    regs_.Q = true;
  }

  // Unprefixed page (and DD, FD) ------------------------------------------

  template <int X>
  void prefix() {
    // The prefix's own opcode fetch.
    const uint32_t nextCell = m().Core_MapAddress(regs_.PC);
    const TMemCell& next = cells_[nextCell];
    regs_.InterruptState = 1;
    if (next.Value == 0xDD || next.Value == 0xFD) {
      // A prefix followed by another one changes nothing, so it ends here as
      // an instruction of its own: a long run of prefixes still lets a call
      // end on its budget, and the last prefix decides.
      m().chargeOpcodeFetch(regs_.PCStart);
      return;
    }
    // The breakpoint and trap of the byte after the prefix are met here, so
    // that a stop leaves PC on the prefix and no prefix pending.
    if (next.BreakpointByte & 0x0F) {
      if (fires(next.BreakpointByte) && !prefixFired_) {
        if (skip_ > 0) {
          --skip_;
        } else {
          unfetchPrefix();
          stopForBreakpoint();
          window_.EmulationMsg(Core_SourcePrefix(regs_.PC) + kMsgBreakpoint);
          return;
        }
      }
      aheadTested_ = true;
    }
    if (State.Trapping && !next.Executable) {
      const uint16_t at = regs_.PC;
      unfetchPrefix();
      notExecutableAt(at);
      return;
    }
    m().chargeOpcodeFetch(regs_.PCStart);
    regs_.ActiveIndex = &idx<X>();
  }
  void unfetchPrefix() {
    regs_.PC = regs_.PCStart;
    decR();
    abandoned_ = true;
  }

  // Each handler is compiled with the accessors it calls folded in.
  template <int X, int N>
  static void opMain(Core& c) {
    c.template execMain<X, N>();
  }

  template <int X, int N>
  void execMain() {
    if constexpr (N == 0xDD) {
      prefix<kIX>();
    } else if constexpr (N == 0xFD) {
      prefix<kIY>();
    } else {
      m().chargeOpcodeFetch(regs_.PCStart);
      execUnprefixed<X, N>();
    }
  }

  template <int X, int N>
  void execUnprefixed() {
    constexpr int kX = N >> 6;
    constexpr int kY = (N >> 3) & 7;
    constexpr int kZ = N & 7;
    constexpr int kP = kY >> 1;
    constexpr int kQ = kY & 1;
    auto& r = regs_;
    if constexpr (kX == 1) {
      if constexpr (N == 0x76) {
        // HALT 4: runs again at the next pass until something wakes it.
        if constexpr (!Machine::Traits::kHaltKeepsPC) r.PC = static_cast<uint16_t>(r.PC - 1);
        r.InterruptState = 2;
      } else if constexpr (kY == 6) {
        // LD (HL),r 4,3; LD (IX+d),r 4,4,3,5,3 (the real H and L).
        Core_WriteIndirect<X>(get8<kHL, kZ>());
      } else if constexpr (kZ == 6) {
        // LD r,(HL) 4,3; LD r,(IX+d) 4,4,3,5,3 (the real H and L).
        set8<kHL, kY>(Core_ReadIndirect<X>());
      } else {
        // LD r,r' 4 (IXH and IXL under a prefix).
        set8<X, kY>(get8<X, kZ>());
      }
    } else if constexpr (kX == 2) {
      // ALU A,r 4; A,(HL) 4,3; A,(IX+d) 4,4,3,5,3.
      if constexpr (kZ == 6)
        alu<kY>(Core_ReadIndirect<X>());
      else
        alu<kY>(get8<X, kZ>());
    } else if constexpr (kX == 0) {
      execBlock0<X, N, kY, kZ, kP, kQ>();
    } else {
      execBlock3<X, N, kY, kZ, kP, kQ>();
    }
  }

  template <int X, int N, int kY, int kZ, int kP, int kQ>
  void execBlock0() {
    auto& r = regs_;
    if constexpr (kZ == 0) {
      if constexpr (kY == 0) {
        // NOP 4
      } else if constexpr (kY == 1) {
        Core_ExAf();  // EX AF,AF' 4
      } else if constexpr (kY == 2) {
        // DJNZ 5,3 (+5 when taken)
        m().chargeInternal(ir(), 1);
        const auto d = static_cast<int8_t>(Core_FetchByte3());
        State.Opcode2 = static_cast<uint8_t>(d);
        r.B = static_cast<uint8_t>(r.B - 1);
        if (r.B) jumpRelative(d);
      } else if constexpr (kY == 3) {
        // JR 4,3,5
        const auto d = static_cast<int8_t>(Core_FetchByte3());
        State.Opcode2 = static_cast<uint8_t>(d);
        jumpRelative(d);
      } else {
        // JR cc 4,3 (+5 when taken)
        const auto d = static_cast<int8_t>(Core_FetchByte3());
        State.Opcode2 = static_cast<uint8_t>(d);
        if (condition<kY - 4>()) jumpRelative(d);
      }
    } else if constexpr (kZ == 1) {
      if constexpr (kQ == 0) {
        setRp<X, kP>(Core_FetchWord());  // LD rr,nn 4,3,3
      } else {
        // ADD HL,rr 4,4,3
        m().chargeInternal(ir(), 7);
        idx<X>() = Core_Add16(idx<X>(), getRp<X, kP>());
      }
    } else if constexpr (kZ == 2) {
      execLoadIndirect<X, kP, kQ>();
    } else if constexpr (kZ == 3) {
      // INC rr, DEC rr 6
      m().chargeInternal(ir(), 2);
      setRp<X, kP>(static_cast<uint16_t>(getRp<X, kP>() + (kQ ? -1 : 1)));
    } else if constexpr (kZ == 4 || kZ == 5) {
      const auto& table = kZ == 4 ? tables_.IncTable : tables_.DecTable;
      if constexpr (kY == 6) {
        // INC (HL) 4,3,1,3; INC (IX+d) 4,4,3,5,3,1,3
        uint16_t a = r.HL;
        if constexpr (X != kHL) a = indexAddress<X>();
        const uint8_t v = Core_ReadByte3(a);
        m().chargeInternal(a, 1);
        Core_WriteByte(a, applyEntry(table[v]));
      } else {
        set8<X, kY>(applyEntry(table[get8<X, kY>()]));  // INC r 4
      }
    } else if constexpr (kZ == 6) {
      if constexpr (kY == 6) {
        if constexpr (X == kHL) {
          // LD (HL),n 4,3,3
          const uint8_t n = Core_FetchByte3();
          Core_WriteByte(r.HL, n);
        } else {
          // LD (IX+d),n 4,4,3,5(3 for n, 2 internal),3
          const auto d = static_cast<int8_t>(Core_FetchByte3());
          const uint8_t n = Core_FetchByte3();
          m().chargeInternal(static_cast<uint16_t>(r.PC - 1), 2);
          const auto a = static_cast<uint16_t>(idx<X>() + d);
          r.MEMPTR = a;
          Core_WriteByte(a, n);
        }
      } else {
        set8<X, kY>(Core_FetchByte3());  // LD r,n 4,3
      }
    } else {
      execAccumulatorOps<kY>();
    }
  }

  void jumpRelative(int8_t d) {
    m().chargeInternal(static_cast<uint16_t>(regs_.PC - 1), 5);
    regs_.PC = static_cast<uint16_t>(regs_.PC + d);
    regs_.MEMPTR = regs_.PC;
  }

  template <int X, int kP, int kQ>
  void execLoadIndirect() {
    auto& r = regs_;
    if constexpr (kQ == 0) {
      if constexpr (kP <= 1) {
        // LD (BC),A, LD (DE),A 4,3
        const uint16_t a = kP == 0 ? r.BC() : r.DE;
        Core_WriteByte(a, r.A);
        r.MEMPTR = static_cast<uint16_t>(r.A << 8 | ((a + 1) & 0xFF));
      } else if constexpr (kP == 2) {
        // LD (nn),HL 4,3,3,3,3
        const uint16_t nn = Core_FetchWord();
        Core_WriteWord(nn, idx<X>());
        r.MEMPTR = static_cast<uint16_t>(nn + 1);
      } else {
        // LD (nn),A 4,3,3,3
        const uint16_t nn = Core_FetchWord();
        Core_WriteByte(nn, r.A);
        r.MEMPTR = static_cast<uint16_t>(r.A << 8 | ((nn + 1) & 0xFF));
      }
    } else {
      if constexpr (kP <= 1) {
        // LD A,(BC), LD A,(DE) 4,3
        const uint16_t a = kP == 0 ? r.BC() : r.DE;
        r.A = Core_ReadByte3(a);
        r.MEMPTR = static_cast<uint16_t>(a + 1);
      } else if constexpr (kP == 2) {
        // LD HL,(nn) 4,3,3,3,3
        const uint16_t nn = Core_FetchWord();
        idx<X>() = Core_ReadWord(nn);
        r.MEMPTR = static_cast<uint16_t>(nn + 1);
      } else {
        // LD A,(nn) 4,3,3,3
        const uint16_t nn = Core_FetchWord();
        r.A = Core_ReadByte3(nn);
        r.MEMPTR = static_cast<uint16_t>(nn + 1);
      }
    }
  }

  // RLCA RRCA RLA RRA DAA CPL SCF CCF, all 4.
  template <int kY>
  void execAccumulatorOps() {
    auto& r = regs_;
    const int c = r.F & kFlagC;
    if constexpr (kY == 0) r.A = applyEntry(tables_.RlcaTable[r.A]);
    if constexpr (kY == 1) r.A = applyEntry(tables_.RrcaTable[r.A]);
    if constexpr (kY == 2) r.A = applyEntry(tables_.RlaTable[c][r.A]);
    if constexpr (kY == 3) r.A = applyEntry(tables_.RraTable[c][r.A]);
    if constexpr (kY == 4) {
      const int i = r.A | ((r.F & kFlagN) ? 256 : 0) | ((r.F & kFlagH) ? 512 : 0) | (c ? 1024 : 0);
      r.A = applyEntry(tables_.DaaTable[static_cast<size_t>(i)]);
    }
    if constexpr (kY == 5) {
      r.A ^= 0xFF;
      r.F = static_cast<uint8_t>((r.F & 0xD7) | (r.A & (kFlagY | kFlagX)) | kFlagH | kFlagN);
      r.Q = true;
    }
    if constexpr (kY == 6 || kY == 7) {
      // Y and X: from A alone after an instruction that changed F, else
      // from A OR F.
      const uint8_t keep = kY == 6 ? 0xC4 : 0xC5;
      uint8_t f = r.QPrevious ? static_cast<uint8_t>((r.F & keep) | (r.A & 0x28))
                              : static_cast<uint8_t>((r.F & (keep | 0x28)) | (r.A & 0x28));
      if constexpr (kY == 6)
        f |= kFlagC;
      else
        f = static_cast<uint8_t>((f ^ kFlagC) | ((r.F & kFlagC) ? kFlagH : 0));
      r.F = f;
      r.Q = true;
    }
  }

  template <int X, int N, int kY, int kZ, int kP, int kQ>
  void execBlock3() {
    auto& r = regs_;
    if constexpr (kZ == 0) {
      // RET cc 5 (+3,3 when taken)
      m().chargeInternal(ir(), 1);
      if (condition<kY>()) Core_RetTaken();
    } else if constexpr (kZ == 1) {
      if constexpr (kQ == 0) {
        // POP rr 4,3,3
        const uint16_t v = Core_Pop();
        if constexpr (kP == 3)
          r.setAF(v);
        else
          setRp<X, kP>(v);
      } else if constexpr (kP == 0) {
        Core_RetTaken();  // RET 4,3,3
      } else if constexpr (kP == 1) {
        Core_Exx();  // EXX 4
      } else if constexpr (kP == 2) {
        r.PC = idx<X>();  // JP (HL) 4
      } else {
        m().chargeInternal(ir(), 2);  // LD SP,HL 6
        r.SP = idx<X>();
      }
    } else if constexpr (kZ == 2) {
      // JP cc,nn 4,3,3
      const uint16_t nn = Core_FetchWord();
      r.MEMPTR = nn;
      if (condition<kY>()) r.PC = nn;
    } else if constexpr (kZ == 3) {
      execBlock3Misc<X, kY>();
    } else if constexpr (kZ == 4) {
      // CALL cc,nn 4,3,3 (+1,3,3 when taken)
      const uint16_t nn = Core_FetchWord();
      r.MEMPTR = nn;
      if (condition<kY>()) Core_Call(nn);
    } else if constexpr (kZ == 5) {
      if constexpr (kQ == 0) {
        // PUSH rr 5,3,3
        m().chargeInternal(ir(), 1);
        Core_Push(kP == 3 ? r.AF() : getRp<X, kP>());
      } else if constexpr (kP == 0) {
        // CALL nn 4,3,4,3,3
        const uint16_t nn = Core_FetchWord();
        r.MEMPTR = nn;
        Core_Call(nn);
      } else if constexpr (kP == 2) {
        Core_ExecuteED();
      }
    } else if constexpr (kZ == 6) {
      alu<kY>(Core_FetchByte3());  // ALU A,n 4,3
    } else {
      Core_Rst(static_cast<uint16_t>(kY * 8));  // RST 5,3,3
    }
  }

  template <int X, int kY>
  void execBlock3Misc() {
    auto& r = regs_;
    if constexpr (kY == 0) {
      // JP nn 4,3,3
      r.PC = Core_FetchWord();
      r.MEMPTR = r.PC;
    } else if constexpr (kY == 1) {
      if constexpr (X == kHL)
        Core_ExecuteCB();
      else
        Core_ExecuteIndexCB<X>();
    } else if constexpr (kY == 2) {
      // OUT (n),A 4,3,4
      const uint8_t n = Core_FetchByte3();
      r.MEMPTR = static_cast<uint16_t>(r.A << 8 | ((n + 1) & 0xFF));
      Core_PortOut(static_cast<uint16_t>(r.A << 8 | n), r.A);
    } else if constexpr (kY == 3) {
      // IN A,(n) 4,3,4; no flags
      const uint8_t n = Core_FetchByte3();
      const auto port = static_cast<uint16_t>(r.A << 8 | n);
      r.MEMPTR = static_cast<uint16_t>(port + 1);
      r.A = Core_PortIn(port);
    } else if constexpr (kY == 4) {
      Core_ExSP<X>();
    } else if constexpr (kY == 5) {
      std::swap(r.DE, r.HL);  // EX DE,HL 4: never IX or IY
    } else if constexpr (kY == 6) {
      r.IFF1 = r.IFF2 = false;  // DI 4
    } else {
      r.IFF1 = r.IFF2 = true;  // EI 4
      r.InterruptState = 1;
    }
  }

  // EX (SP),HL 4,3,4,3,5.
  template <int X>
  void Core_ExSP() {
    const uint16_t sp = regs_.SP;
    const auto sp1 = static_cast<uint16_t>(sp + 1);
    const uint16_t v = Core_ReadWord(sp);
    m().chargeInternal(sp1, 1);
    if constexpr (Machine::Traits::kExSpHighByteFirst) {
      asWord(idx<X>(), [&] {
        Core_WriteByte(sp1, static_cast<uint8_t>(idx<X>() >> 8));
        Core_WriteByte(sp, static_cast<uint8_t>(idx<X>()));
      });
    } else {
      Core_WriteWord(sp, idx<X>());
    }
    m().chargeInternal(sp, 2);
    idx<X>() = v;
    regs_.MEMPTR = v;
  }

  // CB page --------------------------------------------------------------

  // Fetches the second opcode byte of a CB or ED instruction; false when it
  // is not executable (the trap is reported and PC stays on it).
  bool fetchOpcode2() {
    m().pagePrologue();
    const uint32_t cell = m().Core_MapAddress(regs_.PC);
    State.CellIndex = cell;
    if (State.Trapping && !cells_[cell].Executable) {
      Core_NotExecutableTrap();
      return false;
    }
    State.Opcode2 = Core_ReadCell(cell);
    regs_.PC = static_cast<uint16_t>(regs_.PC + 1);
    incR();
    return true;
  }

  void Core_ExecuteCB() {
    if (!fetchOpcode2()) return;
    m().chargeOpcodeFetch(static_cast<uint16_t>(regs_.PC - 1));
    static constexpr auto kTable = makeCBTable(Seq{});
    kTable[State.Opcode2](*this);
  }

  template <int N>
  static void opCB(Core& c) {
    c.template execCB<N>();
  }
  template <int N>
  void execCB() {
    constexpr int kGroup = N >> 6;
    constexpr int kY = (N >> 3) & 7;
    constexpr int kZ = N & 7;
    if constexpr (kZ != 6) {
      // register forms 4,4
      const uint8_t v = get8<kHL, kZ>();
      if constexpr (kGroup == 0) set8<kHL, kZ>(shiftOp<kY>(v));
      if constexpr (kGroup == 1) bitTest<kY>(v, v);
      if constexpr (kGroup == 2) set8<kHL, kZ>(static_cast<uint8_t>(v & ~(1u << kY)));
      if constexpr (kGroup == 3) set8<kHL, kZ>(static_cast<uint8_t>(v | (1u << kY)));
    } else {
      // (HL): 4,4,4,3 (BIT 4,4,4); MEMPTR's high byte gives BIT's Y and X.
      const uint16_t a = regs_.HL;
      const uint8_t v = Core_ReadByte3(a);
      m().chargeInternal(a, 1);
      if constexpr (kGroup == 1) {
        bitTest<kY>(v, static_cast<uint8_t>(regs_.MEMPTR >> 8));
      } else {
        uint8_t res;
        if constexpr (kGroup == 0) res = shiftOp<kY>(v);
        if constexpr (kGroup == 2) res = static_cast<uint8_t>(v & ~(1u << kY));
        if constexpr (kGroup == 3) res = static_cast<uint8_t>(v | (1u << kY));
        Core_WriteByte(a, res);
      }
    }
  }

  // DD CB d op, FD CB d op: 4,4,3,5,4,3 (BIT 4,4,3,5,4). d and the operation
  // byte are memory reads, so R grows by 2 for the whole instruction.
  template <int X>
  void Core_ExecuteIndexCB() {
    auto& r = regs_;
    m().pagePrologue();
    uint32_t cell = m().Core_MapAddress(r.PC);
    State.CellIndex = cell;
    if (State.Trapping && !cells_[cell].Executable) {
      Core_NotExecutableTrap();
      return;
    }
    State.IndexDisplacement = Core_ReadCell(cell);
    m().chargeMemoryRead(r.PC);
    r.PC = static_cast<uint16_t>(r.PC + 1);
    cell = m().Core_MapAddress(r.PC);
    State.CellIndex = cell;
    if (State.Trapping && !cells_[cell].Executable) {
      Core_NotExecutableTrap();
      return;
    }
    State.Opcode2 = Core_ReadCell(cell);
    m().chargeMemoryRead(r.PC);
    m().chargeInternal(r.PC, 2);
    r.PC = static_cast<uint16_t>(r.PC + 1);
    static constexpr auto kTable = makeIndexCBTable<X>(Seq{});
    kTable[State.Opcode2](*this);
  }

  template <int X, int N>
  static void opIndexCB(Core& c) {
    c.template execIndexCB<X, N>();
  }
  template <int X, int N>
  void execIndexCB() {
    constexpr int kGroup = N >> 6;
    constexpr int kY = (N >> 3) & 7;
    constexpr int kZ = N & 7;
    const auto a = static_cast<uint16_t>(idx<X>() + static_cast<int8_t>(State.IndexDisplacement));
    regs_.MEMPTR = a;
    const uint8_t v = Core_ReadByte3(a);
    m().chargeInternal(a, 1);
    if constexpr (kGroup == 1) {
      bitTest<kY>(v, static_cast<uint8_t>(a >> 8));
    } else {
      uint8_t res;
      if constexpr (kGroup == 0) res = shiftOp<kY>(v);
      if constexpr (kGroup == 2) res = static_cast<uint8_t>(v & ~(1u << kY));
      if constexpr (kGroup == 3) res = static_cast<uint8_t>(v | (1u << kY));
      Core_WriteByte(a, res);
      // The undocumented forms also load the result into the real register.
      if constexpr (kZ != 6) set8<kHL, kZ>(res);
    }
  }

  // ED page ------------------------------------------------------------------

  void Core_ExecuteED() {
    if (!fetchOpcode2()) return;
    if constexpr (Machine::Traits::kEDOverrides) {
      if (m().overrideED(State.Opcode2)) return;
    }
    static constexpr auto kTable = makeEDTable(Seq{});
    kTable[State.Opcode2](*this);
  }

  template <int N>
  static void opED(Core& c) {
    c.template execED<N>();
  }

  template <int N>
  void execED() {
    auto& r = regs_;
    constexpr int kY = (N >> 3) & 7;
    constexpr int kZ = N & 7;
    constexpr int kP = kY >> 1;
    constexpr int kQ = kY & 1;
    if constexpr (N >= 0xB4 && N <= 0xB7) {
      // Undefined and stopping: 4 in all, PC back on the ED byte.
      r.PC = static_cast<uint16_t>(r.PC - 2);
      window_.EmulatorStop();
      window_.EmulationMsg(std::string(kMsgUnknownED) + coreHex2(State.Opcode) + "," +
                           coreHex2(State.Opcode2) + " at " + coreHex4(r.PC));
      return;
    } else {
      m().chargeOpcodeFetch(static_cast<uint16_t>(r.PC - 1));
    }
    if constexpr (N >= 0x40 && N < 0x80) {
      if constexpr (kZ == 0) {
        // IN r,(C) 4,4,4; ED 70 sets the flags only.
        const uint8_t v = Core_InRC();
        if constexpr (kY != 6) set8<kHL, kY>(v);
      } else if constexpr (kZ == 1) {
        // OUT (C),r 4,4,4; ED 71 sends 0.
        if constexpr (kY == 6)
          Core_OutCR(0);
        else
          Core_OutCR(get8<kHL, kY>());
      } else if constexpr (kZ == 2) {
        // SBC HL,rr, ADC HL,rr 4,4,4,3
        if constexpr (kQ == 0)
          Core_SbcHL(getRp<kHL, kP>());
        else
          Core_AdcHL(getRp<kHL, kP>());
      } else if constexpr (kZ == 3) {
        // LD (nn),rr, LD rr,(nn) 4,4,3,3,3,3
        if constexpr (kQ == 0)
          Core_StoreWordAbs(getRp<kHL, kP>());
        else
          setRp<kHL, kP>(Core_LoadWordAbs());
      } else if constexpr (kZ == 4) {
        // NEG 4,4
        const uint8_t a = r.A;
        r.A = 0;
        r.A = sub8(a, 0);
      } else if constexpr (kZ == 5) {
        // RETN 4,4,3,3; RETI behaves the same.
        r.IFF1 = r.IFF2;
        Core_RetTaken();
      } else if constexpr (kZ == 6) {
        Core_SetIM((kY & 3) == 0 || (kY & 3) == 1 ? 0 : (kY & 3) == 2 ? 1 : 2);  // IM 4,4
      } else {
        execEDMisc<kY>();
      }
    } else if constexpr (N >= 0xA0 && N < 0xC0 && kZ < 4) {
      constexpr int kStep = (kY & 1) ? -1 : 1;
      constexpr bool kRepeat = kY >= 6;
      if constexpr (kZ == 0) Core_BlockLD(kStep, kRepeat);
      if constexpr (kZ == 1) Core_BlockCP(kStep, kRepeat);
      if constexpr (kZ == 2) Core_BlockIN(kStep, kRepeat);
      if constexpr (kZ == 3) Core_BlockOUT(kStep, kRepeat);
    } else {
      // Every other byte: no operation, 4,4.
    }
  }

  template <int kY>
  void execEDMisc() {
    auto& r = regs_;
    if constexpr (kY == 0 || kY == 1) {
      // LD I,A, LD R,A 5,4
      m().chargeInternal(ir(), 1);
      if constexpr (kY == 0)
        r.I = r.A;
      else
        r.R = r.A;
    } else if constexpr (kY == 2 || kY == 3) {
      // LD A,I, LD A,R 5,4
      m().chargeInternal(ir(), 1);
      r.A = kY == 2 ? r.I : r.R;
      r.F = static_cast<uint8_t>((r.F & kFlagC) | sz53(r.A) | (r.IFF2 ? kFlagP : 0));
      r.Q = true;
    } else if constexpr (kY == 4 || kY == 5) {
      // RRD, RLD 4,4,3,4,3
      const uint16_t a = r.HL;
      const uint8_t v = Core_ReadByte3(a);
      uint8_t nv;
      if constexpr (kY == 4) {
        nv = static_cast<uint8_t>((v >> 4) | (r.A << 4));
        r.A = static_cast<uint8_t>((r.A & 0xF0) | (v & 0x0F));
      } else {
        nv = static_cast<uint8_t>((v << 4) | (r.A & 0x0F));
        r.A = static_cast<uint8_t>((r.A & 0xF0) | (v >> 4));
      }
      r.F = static_cast<uint8_t>((r.F & kFlagC) | sz53p(r.A));
      r.Q = true;
      r.MEMPTR = static_cast<uint16_t>(a + 1);
      m().chargeInternal(a, 4);
      Core_WriteByte(a, nv);
    } else {
      // ED 77, ED 7F: no operation.
    }
  }

  uint8_t Core_InRC() {
    const uint16_t bc = regs_.BC();
    const uint8_t v = Core_PortIn(bc);
    regs_.MEMPTR = static_cast<uint16_t>(bc + 1);
    regs_.F = static_cast<uint8_t>((regs_.F & kFlagC) | sz53p(v));
    regs_.Q = true;
    return v;
  }
  void Core_OutCR(uint8_t v) {
    const uint16_t bc = regs_.BC();
    regs_.MEMPTR = static_cast<uint16_t>(bc + 1);
    Core_PortOut(bc, v);
  }
  void Core_SbcHL(uint16_t v) {
    auto& r = regs_;
    m().chargeInternal(ir(), 7);
    const uint16_t hl = r.HL;
    const int c = r.F & kFlagC;
    r.MEMPTR = static_cast<uint16_t>(hl + 1);
    const uint32_t s = uint32_t{hl} - v - static_cast<uint32_t>(c);
    r.HL = static_cast<uint16_t>(s);
    r.F = static_cast<uint8_t>(
        ((s >> 8) & (kFlagS | kFlagY | kFlagX)) | kFlagN | ((s & 0x10000) ? kFlagC : 0) |
        (((hl ^ v) & (hl ^ s) & 0x8000) ? kFlagP : 0) |
        ((((hl & 0xFFF) - (v & 0xFFF) - static_cast<uint32_t>(c)) & 0x1000) ? kFlagH : 0) |
        (r.HL ? 0 : kFlagZ));
    r.Q = true;
  }
  void Core_AdcHL(uint16_t v) {
    auto& r = regs_;
    m().chargeInternal(ir(), 7);
    const uint16_t hl = r.HL;
    const int c = r.F & kFlagC;
    r.MEMPTR = static_cast<uint16_t>(hl + 1);
    const uint32_t s = uint32_t{hl} + v + static_cast<uint32_t>(c);
    r.HL = static_cast<uint16_t>(s);
    r.F = static_cast<uint8_t>(
        ((s >> 8) & (kFlagS | kFlagY | kFlagX)) | (s > 0xFFFF ? kFlagC : 0) |
        ((~(hl ^ v) & (hl ^ s) & 0x8000) ? kFlagP : 0) |
        (((hl & 0xFFF) + (v & 0xFFF) + static_cast<uint32_t>(c)) > 0xFFF ? kFlagH : 0) |
        (r.HL ? 0 : kFlagZ));
    r.Q = true;
  }
  void Core_StoreWordAbs(uint16_t v) {
    const uint16_t nn = Core_FetchWord();
    Core_WriteWord(nn, v);
    regs_.MEMPTR = static_cast<uint16_t>(nn + 1);
  }
  uint16_t Core_LoadWordAbs() {
    const uint16_t nn = Core_FetchWord();
    const uint16_t v = Core_ReadWord(nn);
    regs_.MEMPTR = static_cast<uint16_t>(nn + 1);
    return v;
  }
  void Core_SetIM(uint8_t mode) { regs_.IM = mode; }

  // LDI, LDD, LDIR, LDDR 4,4,3,5 (+5 repeating)
  void Core_BlockLD(int step, bool repeat) {
    auto& r = regs_;
    const uint8_t v = Core_ReadByte3(r.HL);
    Core_WriteByte(r.DE, v);
    m().chargeInternal(r.DE, 2);
    r.HL = static_cast<uint16_t>(r.HL + step);
    r.DE = static_cast<uint16_t>(r.DE + step);
    r.setBC(static_cast<uint16_t>(r.BC() - 1));
    const auto n = static_cast<uint8_t>(v + r.A);
    r.F = static_cast<uint8_t>((r.F & (kFlagS | kFlagZ | kFlagC)) | (n & kFlagX) |
                               ((n & 0x02) ? kFlagY : 0) | (r.BC() ? kFlagP : 0));
    r.Q = true;
    if (repeat && r.BC()) repeatBlock(static_cast<uint16_t>(r.DE - step), true);
  }
  // CPI, CPD, CPIR, CPDR 4,4,3,5 (+5 repeating)
  void Core_BlockCP(int step, bool repeat) {
    auto& r = regs_;
    const uint16_t hl = r.HL;
    const uint8_t v = Core_ReadByte3(hl);
    m().chargeInternal(hl, 5);
    r.HL = static_cast<uint16_t>(hl + step);
    r.setBC(static_cast<uint16_t>(r.BC() - 1));
    const auto d = static_cast<uint8_t>(r.A - v);
    uint8_t f = static_cast<uint8_t>((d & kFlagS) | kFlagN | (r.F & kFlagC) | (d ? 0 : kFlagZ));
    if (((r.A & 0x0F) - (v & 0x0F)) & 0x10) f |= kFlagH;
    const auto n = static_cast<uint8_t>((f & kFlagH) ? d - 1 : d);
    f |= (n & kFlagX) | ((n & 0x02) ? kFlagY : 0) | (r.BC() ? kFlagP : 0);
    r.F = f;
    r.Q = true;
    if (repeat && r.BC() && v != r.A)
      repeatBlock(hl, true);
    else
      r.MEMPTR = static_cast<uint16_t>(r.MEMPTR + step);
  }
  // INI, IND, INIR, INDR 4,5,4,3 (+5 repeating)
  void Core_BlockIN(int step, bool repeat) {
    auto& r = regs_;
    m().chargeInternal(ir(), 1);
    const uint16_t bc = r.BC();
    const uint8_t v = Core_PortIn(bc);
    Core_WriteByte(r.HL, v);
    r.MEMPTR = static_cast<uint16_t>(bc + step);
    r.B = applyEntry(tables_.DecTable[r.B]);
    const unsigned k = v + static_cast<uint8_t>(r.C + step);
    blockIOFlags(v, k);
    if (repeat && r.B) repeatBlock(r.HL, false);
    r.HL = static_cast<uint16_t>(r.HL + step);
  }
  // OUTI, OUTD, OTIR, OTDR 5,3,4 (+5 repeating)
  void Core_BlockOUT(int step, bool repeat) {
    auto& r = regs_;
    m().chargeInternal(ir(), 1);
    const uint8_t v = Core_ReadByte3(r.HL);
    r.B = applyEntry(tables_.DecTable[r.B]);
    const uint16_t bc = r.BC();
    r.MEMPTR = static_cast<uint16_t>(bc + step);
    Core_PortOut(bc, v);
    r.HL = static_cast<uint16_t>(r.HL + step);
    // The carry comes from L after HL has stepped, as the chip does it.
    blockIOFlags(v, v + (r.HL & 0xFF));
    if (repeat && r.B) repeatBlock(bc, false);
  }
  void blockIOFlags(uint8_t v, unsigned k) {
    auto& r = regs_;
    uint8_t f = r.F & (kFlagS | kFlagZ | kFlagY | kFlagX);
    if (v & 0x80) f |= kFlagN;
    if (k > 0xFF) f |= kFlagH | kFlagC;
    f |= tables_.ParityTable[((k & 7) ^ r.B) & 0xFF];
    r.F = f;
  }
  // A repeating step runs the instruction again at the next pass; with the
  // "Step skips" box ticked the run loop goes straight on to it.
  void repeatBlock(uint16_t busAddress, bool setMemptr) {
    auto& r = regs_;
    State.BlockRepeat = State.StepSkipsBlock;
    r.PC = static_cast<uint16_t>(r.PC - 2);
    if (setMemptr) r.MEMPTR = static_cast<uint16_t>(r.PC + 1);
    m().chargeInternal(busAddress, 5);
  }

  // Jump tables: one entry per opcode, each handler compiled for its own
  // opcode and index register.

  using Seq = std::make_integer_sequence<int, 256>;

  template <int X, int... N>
  static constexpr std::array<Handler, 256> makeMainTable(std::integer_sequence<int, N...>) {
    return {&Core::template opMain<X, N>...};
  }
  template <int... N>
  static constexpr std::array<Handler, 256> makeCBTable(std::integer_sequence<int, N...>) {
    return {&Core::template opCB<N>...};
  }
  template <int X, int... N>
  static constexpr std::array<Handler, 256> makeIndexCBTable(std::integer_sequence<int, N...>) {
    return {&Core::template opIndexCB<X, N>...};
  }
  template <int... N>
  static constexpr std::array<Handler, 256> makeEDTable(std::integer_sequence<int, N...>) {
    return {&Core::template opED<N>...};
  }

  const Handler* mainTable(const uint16_t* active) const {
    static constexpr auto kHLTable = makeMainTable<kHL>(Seq{});
    static constexpr auto kIXTable = makeMainTable<kIX>(Seq{});
    static constexpr auto kIYTable = makeMainTable<kIY>(Seq{});
    if (active == &regs_.HL) return kHLTable.data();
    return active == &regs_.IX ? kIXTable.data() : kIYTable.data();
  }
};

template <class Machine>
void Core<Machine>::Core_Execute(int32_t Budget, int32_t SkipCount, bool Trap) {
  (void)Trap;
  Z80Registers& r = regs_;
  CoreState& s = State;
  const WindowModel& model = window_.model();
  s.UseTStates = model.cbUseTStates;
  s.Trapping = model.cbEmulateTrapping;
  s.StepSkipsBlock = model.cbStepLDIREtc;
  s.BlockRepeat = false;
  if constexpr (Machine::Traits::kDataBreakpoints) {
    auto& bp = m().dataBreakpoints();
    s.ReadActive = bp.DataBP_ReadActive();
    s.WriteActive = bp.DataBP_WriteActive();
    bp.Context.BIS16BIT = 0;
  }
  skip_ = SkipCount;
  aheadTested_ = false;
  abandoned_ = false;
  for (;;) {
    if constexpr (Machine::Traits::kQFlagModel) {
      r.QPrevious = r.Q;
      r.Q = false;
    }
    r.PCStart = r.PC;
    s.InstructionTStates = 0;
    const uint32_t cellIndex = m().Core_MapAddress(r.PC);
    s.CellIndex = cellIndex;
    s.InstructionCell = cellIndex;
    TMemCell* cell = &cells_[cellIndex];
    cell->LastFetchFrameT = counters_.FrameTStates;
    if (cell->BreakpointByte != 0) {
      if (!passBreakpointByte(cell->BreakpointByte)) return;
    } else {
      prefixFired_ = false;
    }
    aheadTested_ = false;
    if constexpr (Machine::Traits::kInterrupts) {
      const InterruptOutcome taken = m().interruptCheck();
      if (taken == InterruptOutcome::EndCall) return;
      if (taken == InterruptOutcome::Taken) {
        // The handler's first instruction runs in this pass; PCStart and the
        // instruction cell stay those of the interrupted one.
        s.CellIndex = m().Core_MapAddress(r.PC);
        cell = &cells_[s.CellIndex];
        cell->LastFetchFrameT = counters_.FrameTStates;
      }
    }
    if (s.Trapping && !cell->Executable) {
      Core_NotExecutableTrap();
      return;
    }
    s.Opcode = Core_ReadCell(s.CellIndex);
    if constexpr (Machine::Traits::kHaltKeepsPC) {
      if (r.InterruptState == 2)
        s.Opcode = 0x76;
      else
        r.PC = static_cast<uint16_t>(r.PC + 1);
    } else {
      r.PC = static_cast<uint16_t>(r.PC + 1);
    }
    incR();
    r.InterruptState = 0;
    s.BlockRepeat = false;
    uint16_t* const active = r.ActiveIndex;
    r.ActiveIndex = &r.HL;
    bool handled = false;
    if constexpr (Machine::Traits::kUnprefixedOverrides) {
      s.Budget = Budget;
      handled = m().overrideOpcode(s.Opcode);
    }
    if (!handled) mainTable(active)[s.Opcode](*this);
    if (abandoned_) return;
    Budget -= static_cast<int32_t>(s.InstructionTStates);
    TMemCell& last = s.CellIndex == cellIndex ? *cell : cells_[s.CellIndex];
    if (last.Profile) {
      // Counting instructions, a prefixed one counts once, on the pass that
      // completes it.
      if (!s.UseTStates) s.InstructionTStates = r.prefixPending() ? 0 : 1;
      last.ProfileTStates += s.InstructionTStates;
      counters_.ProfileTotal += s.InstructionTStates;
    }
    // What the machine charges after the instruction (an interrupt taken,
    // say) counts against the budget but not against the instruction.
    s.InstructionTStates = 0;
    m().afterInstruction();
    Budget -= static_cast<int32_t>(s.InstructionTStates);
    if (s.BlockRepeat || r.prefixPending()) continue;
    if (!r.Running || Budget <= 0) break;
  }
  m().endOfSlice();
}

}  // namespace tarn
