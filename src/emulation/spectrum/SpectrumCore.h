#pragma once
// The Spectrum models' copy of the Z80 core: the shared instruction
// semantics with the ULA's contention at every charge point, the frame
// interrupt, HALT that leaves PC after itself, the frame check after every
// pass and in every page prologue, the screen capture as the beam moves on,
// SCF/CCF with Q, and the ROM tape loader's auto-start hook.
//
// Every memory access, internal cycle and I/O cycle looks its wait up in the
// ULA's table by the frame T-state, through the charge points the template
// calls at compile time: nothing here is virtual.
//
// Probe receives every contention check (memory and I/O) with the T-state
// it happens at, and every port write, and may answer port reads; the machine uses NoCoreProbe,
// which compiles away, and the tests record the checks to compare with the published bus timings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "assembler/SpectrumServices.h"
#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/spectrum/SpectrumModel.h"

namespace tarn {

struct SpectrumCoreTraits : ReferenceCoreTraits {
  static constexpr bool kInterrupts = true;
  static constexpr bool kQFlagModel = true;
  static constexpr bool kUnprefixedOverrides = true;
  static constexpr bool kEDOverrides = true;
  static constexpr bool kWriteChargeFirst = true;
  static constexpr bool kHaltKeepsPC = true;
  static constexpr bool kExSpHighByteFirst = true;
};

struct NoCoreProbe {
  void memoryCheck(uint64_t, uint16_t) {}
  void portCheck(uint64_t, uint16_t) {}
  void portWritten(uint16_t, uint8_t) {}
  // True when the probe answers the port read itself.
  bool portRead(uint16_t, uint8_t&) { return false; }
};

// Frame T-states from the frame start during which the ULA holds its
// interrupt line.
inline constexpr uint32_t kFrameInterruptLength = 32;
// The ROM tape loader's ADD IX,BC sits at 0x0765 (DD) and 0x0766 (09).
inline constexpr uint16_t kTapeLoaderPrefix = 0x0765;
inline constexpr uint16_t kTapeLoaderAfter = 0x0767;
// More than the longest repeating LDIR step: 21 T-states and seven waits of
// at most 6.
inline constexpr uint32_t kLongestBlockStep = 96;

// What the copies of the core on a machine with the 48K-style ULA share: its
// contention at every charge point, the probe, the capture as the beam moves
// on, the ROM tape loader's auto-start and LD I,A's snow. Machine is the copy
// (the core template's own parameter); it names these hooks through its base
// at compile time.
template <class Machine, class Probe>
class UlaContendedCore : public Core<Machine> {
  using Base = Core<Machine>;

 public:
  UlaContendedCore(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                   EmulatorCounters& counters, SpectrumModel& model, DataBPEngine& breakpoints)
      : Base(registers, memory, window, counters), model_(model), breakpoints_(breakpoints) {}

  Probe probe;

  // Charge points -----------------------------------------------------------

  [[gnu::always_inline]] void chargeOpcodeFetch(uint16_t a) {
    contend(a);
    this->Core_Charge(4);
  }
  [[gnu::always_inline]] void chargeMemoryRead(uint16_t a) {
    contend(a);
    this->Core_Charge(3);
  }
  // The ULA sees a write once its cycle is over: the screen groups it
  // fetched up to then keep the old byte.
  [[gnu::always_inline]] void chargeMemoryWrite(uint16_t a) {
    probe.memoryCheck(this->regs_.TotalTStates, a);
    if (this->cells_[this->Core_MapAddress(a)].Contended) {
      this->Core_Charge(delayNow());
      this->Core_Charge(3);
      SpectrumCapture& capture = model_.Capture;
      if (model_.Timing.FetchCount(this->counters_.FrameTStates) != capture.ScreenFetchIndex)
        capture.Spectrum_CaptureScreenToNow();
    } else {
      this->Core_Charge(3);
    }
  }
  [[gnu::always_inline]] void chargeInternal(uint16_t a, uint32_t n) {
    if (this->cells_[this->Core_MapAddress(a)].Contended) {
      for (uint32_t i = 0; i < n; ++i) {
        probe.memoryCheck(this->regs_.TotalTStates, a);
        this->Core_Charge(delayNow());
        this->Core_Charge(1);
      }
      return;
    }
    for (uint32_t i = 0; i < n; ++i) probe.memoryCheck(this->regs_.TotalTStates + i, a);
    this->Core_Charge(n);
  }
  // An I/O cycle is 4 T-states; the ULA contends those of an even port and
  // those whose high byte addresses 0x4000..0x7FFF. The value is read
  // before the last T-state (portIn charges it).
  void chargePortIn(uint16_t port) {
    const bool high = highContended(port);
    if (!(port & 1)) {
      if (high) ioWait(port);
      this->Core_Charge(1);
      ioWait(port);
      this->Core_Charge(2);
    } else if (high) {
      for (int i = 0; i < 3; ++i) {
        ioWait(port);
        this->Core_Charge(1);
      }
      ioWait(port);
    } else {
      this->Core_Charge(3);
    }
  }
  void chargePortOut(uint16_t port) {
    const bool high = highContended(port);
    if (!(port & 1)) {
      if (high) ioWait(port);
      this->Core_Charge(1);
      ioWait(port);
      this->Core_Charge(3);
    } else if (high) {
      for (int i = 0; i < 4; ++i) {
        ioWait(port);
        this->Core_Charge(1);
      }
    } else {
      this->Core_Charge(4);
    }
  }

  DataBPEngine& dataBreakpoints() { return breakpoints_; }

 protected:
  // The screen groups the beam has fetched since the last capture.
  void captureToBeam() {
    SpectrumCapture& capture = model_.Capture;
    if (model_.Timing.FetchCount(this->counters_.FrameTStates) > capture.ScreenFetchIndex)
      capture.Spectrum_CaptureScreenToNow();
  }
  // ADD IX,BC of the ROM's tape loader: the tape starts when a program
  // loads from it.
  void tapeLoaderHook(uint8_t op) {
    if (op == 0x09 && this->regs_.PC == kTapeLoaderAfter) [[unlikely]] {
      if (this->cells_[this->Core_MapAddress(kTapeLoaderPrefix)].Value == 0xDD &&
          this->regs_.PCStart == kTapeLoaderPrefix + 1 && model_.Ports.Tape)
        model_.Ports.Tape->Tape_AutoStart();
    }
  }
  // LD I,A: snow follows the new I.
  void loadIFromA() {
    Z80Registers& r = this->regs_;
    chargeOpcodeFetch(static_cast<uint16_t>(r.PC - 1));
    chargeInternal(static_cast<uint16_t>(r.I << 8 | r.R), 1);
    r.I = r.A;
    model_.Capture.setSnowFromI(r.I);
  }

  // The stimulus's next key event is due (what Stimulation::replayDue says,
  // without the call).
  bool replayDue() const {
    return static_cast<int64_t>(this->regs_.TotalTStates) >= model_.Stim.StimNextCycle;
  }
  uint32_t delayNow() const { return model_.Timing.ContentionDelay(this->counters_.FrameTStates); }
  [[gnu::always_inline]] void contend(uint16_t a) {
    probe.memoryCheck(this->regs_.TotalTStates, a);
    if (this->cells_[this->Core_MapAddress(a)].Contended) this->Core_Charge(delayNow());
  }
  void ioWait(uint16_t port) {
    probe.portCheck(this->regs_.TotalTStates, port);
    this->Core_Charge(delayNow());
  }
  static bool highContended(uint16_t port) { return (port & 0xC000) == 0x4000; }

  SpectrumModel& model_;
  DataBPEngine& breakpoints_;
};

template <class Probe = NoCoreProbe>
class SpectrumCoreT : public UlaContendedCore<SpectrumCoreT<Probe>, Probe> {
  using Ula = UlaContendedCore<SpectrumCoreT<Probe>, Probe>;

 public:
  using Traits = SpectrumCoreTraits;

  SpectrumCoreT(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                EmulatorCounters& counters, SpectrumModel& model, DataBPEngine& breakpoints)
      : Ula(registers, memory, window, counters, model, breakpoints) {}

  using Ula::chargeInternal;
  using Ula::chargeOpcodeFetch;
  using Ula::probe;

  // One run call of the selected Spectrum model.
  void Spectrum_Execute(int32_t Budget, int32_t SkipCount, bool Trap) {
    model_.Spectrum_BeginRunCall(&breakpoints_);
    // One pacing flag, the sound output's: the beeper port follows it.
    if (model_.Sound) model_.Ports.SoundPacing = model_.Sound->SoundPacing ? 1 : 0;
    this->Core_Execute(Budget, SkipCount, Trap);
  }

  // Hooks -------------------------------------------------------------------

  uint8_t portIn(uint16_t port) {
    uint8_t v = 0;
    if (!probe.portRead(port, v)) v = model_.Ports.Spectrum_PortIn(port);
    this->Core_Charge(1);
    return v;
  }
  void portOut(uint16_t port, uint8_t value) {
    probe.portWritten(port, value);
    model_.Ports.Spectrum_PortOut(port, value);
  }

  // The ULA's interrupt: held for the first 32 T-states of every frame.
  InterruptOutcome interruptCheck() {
    Z80Registers& r = this->regs_;
    if (this->counters_.FrameTStates >= kFrameInterruptLength || !r.IFF1 || r.InterruptState == 1)
      return InterruptOutcome::None;
    r.InterruptState = 0;
    r.QPrevious = false;
    r.IFF1 = r.IFF2 = false;
    this->Core_IncrementR();
    if (r.IM <= 2) {
      // The acknowledge cycle and the internal cycles before the push.
      this->Core_Charge(7);
      this->Core_Push(r.PC);
      if (r.IM == 2) {
        r.PC = this->Core_ReadWord(static_cast<uint16_t>(r.I << 8 | 0xFF));
      } else {
        r.PC = 0x38;
      }
      r.MEMPTR = r.PC;
    }
    return InterruptOutcome::Taken;
  }

  void pagePrologue() {
    if (this->counters_.FrameTStates >= model_.Timing.UlaFrameLength || this->replayDue())
        [[unlikely]]
      model_.Core_FrameCheck();
  }

  void afterInstruction() {
    const uint32_t t = this->counters_.FrameTStates;
    if (t >= model_.Timing.UlaFrameLength || this->replayDue()) [[unlikely]]
      model_.Core_FrameCheck();
    if (model_.Sound) [[unlikely]] {
      if (model_.soundPaced()) {
        soundPacing();
        return;
      }
    }
    this->captureToBeam();
    if constexpr (kFastBlockSteps) {
      const CoreState& s = this->State;
      if (s.Opcode == 0xED && (s.Opcode2 | 0x08) == 0xB8 && this->regs_.PC == this->regs_.PCStart)
        blockLDRepeats();
    }
  }

  bool overrideOpcode(uint8_t op) {
    // Where this pass began (an interrupt's T-states included), for the
    // pass's cost and what is left of the budget after it.
    passStart_ = this->regs_.TotalTStates - this->State.InstructionTStates;
    if (op == 0x76 && this->regs_.PC == this->regs_.PCStart) haltedPasses();
    this->tapeLoaderHook(op);
    return false;
  }

  bool overrideED(uint8_t op2) {
    Z80Registers& r = this->regs_;
    if (op2 >= 0xB4 && op2 <= 0xB7) {
      // Undefined here as elsewhere on the page: 8 T-states, nothing else.
      chargeOpcodeFetch(static_cast<uint16_t>(r.PC - 1));
      return true;
    }
    if (op2 == 0x47) {
      this->loadIFromA();
      return true;
    }
    return false;
  }

 private:
  using Ula::breakpoints_;
  using Ula::model_;

  // The pass's T-states to the sound output, then the screen capture; when
  // the output has its buffers queued the budget is spent: what the run
  // loop subtracts after this hook brings it to 0, so the call ends at its
  // next exit test (after a pending prefix or a repeating block that Step
  // skips, as with any budget). Paced, every pass is the run loop's own: no
  // halted passes or block steps taken in one go.
  void soundPacing() {
    CoreState& s = this->State;
    const uint64_t cost = this->regs_.TotalTStates - passStart_;
    const bool full = model_.Sound->afterInstruction(static_cast<uint32_t>(cost));
    this->captureToBeam();
    const int64_t left = int64_t{s.Budget} - static_cast<int64_t>(cost);
    if (full && left > 0) s.InstructionTStates += static_cast<uint32_t>(left);
  }

  // A probe sees every check one by one, so it keeps every pass the run
  // loop's.
  static constexpr bool kFastBlockSteps = std::is_same_v<Probe, NoCoreProbe>;

  // The repeats of an LDIR or LDDR after a repeating step, each as a pass of
  // the run loop would make it, taken here while nothing can come between
  // two steps: no interrupt, frame end or key event near, no breakpoint,
  // stopwatch, trap, data breakpoint or profile on the way, the opcode bytes
  // in uncontended memory and unchanged. The step is timed by one look-up.
  // The last step, and every step after one of those conditions, is the run
  // loop's again.
  void blockLDRepeats() {
    Z80Registers& r = this->regs_;
    CoreState& s = this->State;
    if (s.Trapping || s.ReadActive || s.WriteActive) return;
    TMemCell* const cells = this->cells_;
    TMemCell& ed = cells[s.InstructionCell];
    TMemCell& op = cells[s.CellIndex];
    if (ed.BreakpointByte || ed.Profile || op.Profile || ed.Contended || op.Contended) return;
    const UlaTiming& timing = model_.Timing;
    SpectrumCapture& capture = model_.Capture;
    EmulatorCounters& counters = this->counters_;
    // The previous pass's capture, as its end would make it.
    if (timing.FetchCount(counters.FrameTStates) > capture.ScreenFetchIndex)
      capture.Spectrum_CaptureScreenToNow();
    // The frame T-state only grows here, so the interrupt's window stays
    // behind once passed.
    uint32_t t = counters.FrameTStates;
    if (t < kFrameInterruptLength) return;
    const uint8_t op2 = s.Opcode2;
    const auto step = static_cast<uint16_t>(op2 == 0xB0 ? 1 : -1);
    const uint32_t lastStart = timing.UlaFrameLength - kLongestBlockStep;
    const UlaTiming::BlockStep* const steps = timing.blockStepTable();
    const UlaTiming::BlockStep* const rows[4] = {steps, steps + kUlaTimingEntries,
                                                 steps + 2 * kUlaTimingEntries,
                                                 steps + 3 * kUlaTimingEntries};
    // The paging cannot change here: a local copy the stores cannot touch.
    const std::array<uint32_t, 8> pages = this->memory_.PageTable;
    auto cellOf = [&pages](uint16_t a) {
      const uint32_t cell = pages[a >> 13] + a;
      return cell > DiscardCell ? DiscardCell : cell;
    };
    const uint16_t* const fetchCount = timing.fetchCountTable();
    // A step starts only before the next key event's margin and, unless
    // Step skips the block, while the call runs and its budget lasts (the
    // budget before the first step, every step since counting against it).
    int64_t totalLimit = model_.Stim.StimNextCycle - int64_t{kLongestBlockStep};
    if (!s.StepSkipsBlock)
      totalLimit =
          r.Running ? std::min(totalLimit, static_cast<int64_t>(passStart_) + s.Budget) : 0;
    const uint32_t reader = s.InstructionCell;
    uint64_t total = r.TotalTStates;
    uint32_t spent = 0;
    uint16_t hl = r.HL;
    uint16_t de = r.DE;
    uint16_t bc = r.BC();
    uint8_t rr = r.R;
    uint8_t v = 0;
    uint32_t passT = 0;
    bool stepped = false;
    // What the capture reads of the CPU.
    auto sync = [&] {
      counters.FrameTStates = t;
      r.R = rr;
    };
    const uint32_t edIndex = s.InstructionCell;
    const uint32_t opIndex = s.CellIndex;
    bool ownBytes = ed.Value != 0xED || op.Value != op2;
    while (t < lastStart && static_cast<int64_t>(total) < totalLimit && bc != 1 && !ownBytes) {
      // The pass: both opcode fetches (their cells' marks are the last
      // pass's, set below), the read, the write, the repeat.
      passT = t;
      rr = static_cast<uint8_t>((rr & 0x80) | ((rr + 2) & 0x7F));
      TMemCell& src = cells[cellOf(hl)];
      const uint32_t dstIndex = cellOf(de);
      TMemCell& dst = cells[dstIndex];
      // A write over the instruction's own bytes leaves the next pass to
      // the run loop, which fetches what is there then.
      ownBytes = dstIndex == edIndex || dstIndex == opIndex;
      const UlaTiming::BlockStep* const row =
          rows[(src.Contended ? 1u : 0u) | (dst.Contended ? 2u : 0u)];
      const UlaTiming::BlockStep cost = row[t];
      // The steps ahead read the tables a line further on.
      __builtin_prefetch(row + t + 160);
      __builtin_prefetch(fetchCount + t + 160);
      src.LastReader = reader;
      src.ReadSinceReset = 1;
      v = src.Value;
      t += cost.ToWriteEnd;
      total += cost.ToWriteEnd;
      if (dst.Contended && fetchCount[t] != capture.ScreenFetchIndex) {
        sync();
        capture.Spectrum_CaptureScreenToNow();
      }
      if (dstIndex < kCoreWritableCellLimit) {
        dst.LastWriter = reader;
        dst.WrittenSinceReset = 1;
        if (!dst.ROM) {
          dst.LastWriteTime = total;
          dst.Value = v;
        }
      }
      t += cost.Total - cost.ToWriteEnd;
      total += cost.Total - cost.ToWriteEnd;
      spent += cost.Total;
      hl = static_cast<uint16_t>(hl + step);
      de = static_cast<uint16_t>(de + step);
      --bc;
      stepped = true;
      // The pass's end: the frame check has nothing to do (the margins),
      // the capture may.
      if (fetchCount[t] > capture.ScreenFetchIndex) {
        sync();
        capture.Spectrum_CaptureScreenToNow();
      }
    }
    if (!stepped) return;
    sync();
    ed.LastFetchFrameT = passT;
    ed.LastReader = op.LastReader = reader;
    ed.ReadSinceReset = op.ReadSinceReset = 1;
    r.TotalTStates = total;
    s.InstructionTStates += spent;
    r.HL = hl;
    r.DE = de;
    r.setBC(bc);
    const auto n = static_cast<uint8_t>(v + r.A);
    r.F = static_cast<uint8_t>((r.F & (kFlagS | kFlagZ | kFlagC)) | (n & kFlagX) |
                               ((n & 0x02) ? kFlagY : 0) | kFlagP);
    r.QPrevious = r.Q = true;
    r.MEMPTR = static_cast<uint16_t>(r.PC + 1);
    s.BlockRepeat = s.StepSkipsBlock;
  }

  // A halted pass over an uncontended byte with nothing to test on it costs
  // 4 T-states and changes only R, so the passes up to the next event (the
  // frame end, a key event, the end of the budget) are taken at once, each
  // as it would have run.
  void haltedPasses() {
    TMemCell& c = this->cells_[this->State.CellIndex];
    if (c.Contended || c.BreakpointByte || c.Profile || model_.soundPaced()) return;
    const Z80Registers& r = this->regs_;
    const int64_t frameLeft =
        int64_t{model_.Timing.UlaFrameLength} - int64_t{this->counters_.FrameTStates};
    int64_t passes = (frameLeft + 3) / 4;  // up to the pass that ends the frame
    const int64_t stimLeft = model_.Stim.StimNextCycle - static_cast<int64_t>(r.TotalTStates);
    passes = std::min(passes, (stimLeft + 3) / 4);
    passes = std::min(passes, (int64_t{this->State.Budget} + 3) / 4);
    if (passes <= 1) return;
    const auto extra = static_cast<uint32_t>(passes - 1);
    this->Core_Charge(4 * extra);
    this->regs_.R = static_cast<uint8_t>((r.R & 0x80) | ((r.R + extra) & 0x7F));
    c.LastFetchFrameT = this->counters_.FrameTStates;
  }

  uint64_t passStart_ = 0;
};

using SpectrumCore = SpectrumCoreT<NoCoreProbe>;

extern template class Core<SpectrumCoreT<NoCoreProbe>>;
extern template class UlaContendedCore<SpectrumCoreT<NoCoreProbe>, NoCoreProbe>;
extern template class SpectrumCoreT<NoCoreProbe>;

}  // namespace tarn
