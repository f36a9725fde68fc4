/*
 * Runs the statements with which a source sets up the debugger and the window, chosen by token in
 * Directive. Directive notes the error count first, and the operand helpers compare with it to
 * tell whether the current statement has failed. Handlers act at once on the memory image, the
 * window, the evaluator or the emitter, except that data breakpoints are collected in a table for
 * the pass. StartPass has to empty that table before a pass, and ApplyDataBreakpoints belongs
 * after the last pass, because it hands over what that pass left there.
 */
#include "assembler/DebugDirectives.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/ValueSlots.h"
#include "memory/MemoryImage.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kErrorResources = 212;
constexpr int kErrorNotImplemented = 247;
constexpr int kErrorAssertion = 254;
// Program numbers are checked against this as an exclusive bound: 14 is accepted and 15 is a range
// error.
constexpr int kConditionPrograms = 15;  // 0..14

// Stopwatch bits of a cell's breakpoint byte.
constexpr uint8_t kStartTimer1 = 0x10;
// Each mark is a bit of its own, so one cell can carry several: starting watch 1 and stopping
// watch 2 at the same address gives 0x10 | 0x80 = 0x90.
constexpr uint8_t kStopTimer1 = 0x20;
constexpr uint8_t kStartTimer2 = 0x40;
constexpr uint8_t kStopTimer2 = 0x80;

// More addresses than the image has cells cannot name more cells; a range
// beyond that is a mistake, not a request to loop for minutes.
constexpr int64_t kMaxRange = kMemCellCount;

}  // namespace

void DebugDirectives::defaultSleep(int32_t Milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

bool DebugDirectives::Directive(TToken t) {
  // failed() measures against this count, so it is taken before any operand is read. Errors of
  // earlier statements then do not make this one look failed.
  errorsAtStart_ = asm_.pass.nErrors;
  switch (t) {
    case tTARNASSERT:
      assertion();
      return true;
    case tPROFILE:
      profile();
      return true;
    case tTARNTIMERSTART:
      timerMark(true);
      return true;
    case tTARNTIMERSTOP:
      timerMark(false);
      return true;
    case tTARNDATABREAKPOINT:
      dataBreakpoint();
      return true;
    case tTARN_MEM:
      memoryWindow();
      return true;
    case tTARNSYNTAXHIGHLIGHT:
      syntaxHighlight();
      return true;
    case tTARNSPRITES:
      sprites();
      return true;
    case tTARNPALETTE:
      palette();
      return true;
    case tTARNFONT:
      // The token still belongs to this class, so the result is true although the statement only
      // ends in an error.
      fail(kErrorNotImplemented);
      return true;
    case tTARNRAND:
      random();
      return true;
    case tTARNSLEEP:
      sleep();
      return true;
    case tTARNEMUOPT:
      emulatorOption();
      return true;
    case tTARNEMUCMD:
      emulatorCommand();
      return true;
    case tTARNOVERRIDE:
      overrideCounters();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Operand helpers

bool DebugDirectives::failed() const {
  // With 3 errors at the start of the statement, 3 now means success and 4 means failure. An abort
  // counts as failure as well, so a handler does not act on operands read while the assembly was
  // being stopped.
  return asm_.pass.nErrors != errorsAtStart_ || asm_.pass.bAbort;
}

void DebugDirectives::fail(int code) {
  asm_.report.ReportError(code);
  asm_.lexer.SkipStatement();
}

bool DebugDirectives::integer(int32_t& out) {
  // The result is stored before the check, so out is overwritten even on failure and must not be
  // used after a false return.
  out = asm_.eval.EvalInteger();
  if (!failed()) return true;
  asm_.lexer.SkipStatement();
  return false;
}

bool DebugDirectives::string(std::string& out) {
  out = asm_.eval.EvalString();
  if (!failed()) return true;
  asm_.lexer.SkipStatement();
  return false;
}

bool DebugDirectives::comma() {
  if (asm_.lexer.AcceptComma()) return true;
  fail(Syntax_Error);
  return false;
}

bool DebugDirectives::more() {
  // The failure test comes first, so no comma is consumed after an error. False can therefore mean
  // "no further operand" or "failed", and handlers that act afterwards ask failed() to tell the
  // two apart.
  return !failed() && asm_.lexer.AcceptComma();
}

// ---------------------------------------------------------------------------
// Statements

void DebugDirectives::assertion() {
  int32_t condition = 0;
  if (!integer(condition)) return;
  // The message is evaluated whether or not it is needed, so that its own
  // errors show in every assembly.
  std::string message = "Assertion failed!";
  if (more() && !string(message)) return;
  // The check is not limited to the output pass, so a condition has to hold in the earlier passes
  // too.
  if (condition == 0) asm_.report.ReportErrorText(kErrorAssertion, message, true);
}

void DebugDirectives::profile() {
  if (asm_.statements.AcceptAssign()) {
    int32_t flag = 0;
    // The assignment form works in every pass and switches a state of the emitter; the range form
    // below marks given cells instead.
    if (integer(flag)) asm_.emit.profileMarking = flag != 0;
    return;
  }
  int32_t start = 0, length = 0;
  if (!integer(start) || !comma() || !integer(length)) return;
  // The operands are read in every pass, so their errors show early, but cells are marked only in
  // the output pass. A length below 1 is ignored without an error.
  if (!asm_.pass.bOutputPass || length < 1) return;
  const int64_t n = std::min<int64_t>(length, kMaxRange);
  MemoryImage& mem = asm_.memory;
  for (int64_t i = 0; i < n; ++i) {
    // The 64-bit i widens the sum, so it cannot overflow; the cast then wraps it to 32 bits. A
    // start of -1 gives 0xFFFFFFFF and then 0.
    const uint32_t cell = mem.MapAddressToCell(static_cast<uint32_t>(start + i));
    // Unmapped addresses share one cell; profiling it would count every
    // unmapped fetch.
    if (cell != DiscardCell) mem.MemCells[cell].Profile = 1;
  }
}

void DebugDirectives::timerMark(bool bStart) {
  int32_t n = 0;
  if (!integer(n) || !asm_.pass.bOutputPass) return;
  uint8_t bit = 0;
  if (n == 1) bit = bStart ? kStartTimer1 : kStopTimer1;
  if (n == 2) bit = bStart ? kStartTimer2 : kStopTimer2;
  // A stopwatch number other than 1 or 2 leaves no mark and raises no error.
  if (bit == 0) return;
  const uint32_t cell = asm_.memory.MapAddressToCell(asm_.currentSegment().PC);
  // The bit is added with OR, so breakpoints and other stopwatch marks already on the cell
  // survive.
  if (cell != DiscardCell) asm_.memory.MemCells[cell].BreakpointByte |= bit;
}

void DebugDirectives::dataBreakpoint() {
  if (breakpointCount_ >= kMaxBreakpointDefns) {
    fail(kErrorResources);
    return;
  }
  TBreakpointDefn d;
  int32_t id = 0;
  if (!integer(id)) return;
  if (id < 0 || id >= kConditionPrograms) {
    fail(Range_Error);
    return;
  }
  d.ID = static_cast<uint8_t>(id);
  if (!comma()) return;
  TExpRes v;
  // The sort of this operand selects the form: a string is a condition text with an optional
  // address after it, an integer is the address itself. A length is accepted only behind an
  // address.
  asm_.eval.EvalExpression(v);
  if (failed()) {
    asm_.lexer.SkipStatement();
    return;
  }
  int32_t addr = 0, length = 0;
  if (v.Sort == erString) {
    // Program 0 has no condition text.
    if (d.ID == 0) {
      fail(Range_Error);
      return;
    }
    d.bHasText = true;
    d.Text = std::move(v.Str);
    if (more()) {
      if (!integer(addr)) return;
      d.bHasAddr = true;
    }
  } else if (v.Sort == erInteger) {
    addr = v.Int;
    d.bHasAddr = true;
  } else {
    fail(Syntax_Error);
    return;
  }
  if (d.bHasAddr && more()) {
    if (!integer(length)) return;
    // A length below 1 would count down through four billion addresses.
    if (length < 1 || length > kMaxRange) {
      fail(Range_Error);
      return;
    }
    d.bHasLength = true;
  }
  d.Addr = static_cast<uint32_t>(addr);
  d.Length = static_cast<uint32_t>(length);
  // The entry is stored only after all its operands have passed, so a failed statement uses up no
  // place in the table.
  breakpoints_[static_cast<std::size_t>(breakpointCount_++)] = std::move(d);
}

void DebugDirectives::ApplyDataBreakpoints() {
  const PassState& ps = asm_.pass;
  // Breakpoints name planted code, so they are set only when the assembly
  // planted it and succeeded.
  const bool bSucceeded =
      ps.bOutputPass && !ps.bAbort && ps.nErrors == 0 && ps.nUndef == 0 && ps.nRedef == 0;
  WindowServices& w = asm_.window;
  for (int i = 0; i < breakpointCount_; ++i) {
    const TBreakpointDefn& d = breakpoints_[static_cast<std::size_t>(i)];
    // The text goes over even after a failed assembly, since it does not depend on planted code;
    // the addresses below do.
    if (d.bHasText) w.SetADataBreakpointText(d.ID, d.Text);
    if (d.bHasAddr && bSucceeded) {
      // Without a length a single address is watched. Address 0x8000 with length 3 gives 0x8000,
      // 0x8001 and 0x8002.
      const uint32_t n = d.bHasLength ? d.Length : 1;
      for (uint32_t k = 0; k < n; ++k) w.AddADataBreakpoint(d.ID, d.Addr + k);
    }
  }
  w.DataBP_CompileAll();
}

void DebugDirectives::memoryWindow() {
  int32_t address = 0, width = 16, showAddress = 1, showText = 1, hideOnEdit = 0;
  std::string name;
  if (!integer(address)) return;
  if (more()) {
    if (!string(name)) return;
    if (more()) {
      if (!integer(width)) return;
      if (more()) {
        if (!integer(showAddress)) return;
        if (more()) {
          if (!integer(showText)) return;
          if (more() && !integer(hideOnEdit)) return;
        }
      }
    }
  }
  // Each optional operand is looked for only if the one before it was given, so omitted ones keep
  // their defaults. An error can also end that chain, hence this test before the window is added.
  if (failed()) return;
  // The three flags are passed in the reverse of their order in the statement, where showAddress
  // comes first and hideOnEdit last.
  asm_.model.ExtraForms.AddMemoryFormToList(static_cast<uint32_t>(address), width, hideOnEdit != 0,
                                            showText != 0, showAddress != 0, name);
}

void DebugDirectives::syntaxHighlight() {
  int32_t index = 0, red = 0, green = 0, blue = 0, flag = 0;
  if (!integer(index) || !comma() || !integer(red)) return;
  if (more()) {
    if (!integer(green)) return;
    if (more()) {
      if (!integer(blue)) return;
      if (more() && !integer(flag)) return;
    }
  }
  if (failed()) return;
  // Each component is cut to 8 bits, with red in the lowest byte: red 255, green 128, blue 0 gives
  // 0x0080FF.
  const uint32_t colour = (static_cast<uint32_t>(red) & 0xFF) |
                          ((static_cast<uint32_t>(green) & 0xFF) << 8) |
                          ((static_cast<uint32_t>(blue) & 0xFF) << 16);
  asm_.window.SetEditorColours(index, colour, flag != 0);
}

void DebugDirectives::sprites() {
  std::string file, name = "Default";
  std::array<int32_t, 4> v = {1, 16, 16, 256};
  if (!string(file)) return;
  if (more()) {
    if (!string(name)) return;
    for (auto& x : v)
      if (!more() || !integer(x)) break;
  }
  // The loop above leaves in the same way for a missing operand and for a bad one; only a bad one
  // stops the statement here.
  if (failed()) return;
  asm_.window.bAddSprites(file, name, v[0], v[1], v[2], v[3]);
}

void DebugDirectives::palette() {
  std::string file, name = "Default", format = "RRRGGGBB";
  int32_t n = 1;
  if (!string(file)) return;
  if (more()) {
    if (!string(name)) return;
    if (more()) {
      if (!integer(n)) return;
      if (more() && !string(format)) return;
    }
  }
  if (failed()) return;
  asm_.window.bAddPalette(file, name, format, n);
}

void DebugDirectives::random() {
  int32_t seed = 0;
  // This replaces the seed set at the start of the pass, so the sequence from here on repeats from
  // one assembly to the next.
  if (integer(seed)) asm_.eval.Random.MT_Seed(static_cast<uint32_t>(seed));
}

void DebugDirectives::sleep() {
  int32_t ms = 0;
  if (!integer(ms) || ms <= 0) return;
  // A request for 60000 ms waits 10000. The test matters because calling an empty std::function
  // throws.
  if (Sleep) Sleep(std::min(ms, kMaxSleepMs));
}

void DebugDirectives::emulatorOption() {
  int32_t slot = 0;
  if (!integer(slot) || !comma()) return;
  TExpRes v;
  asm_.eval.EvalExpression(v);
  if (failed()) {
    asm_.lexer.SkipStatement();
    return;
  }
  if (!asm_.valueSlots.setValueSlot(slot, v)) fail(Range_Error);
}

void DebugDirectives::emulatorCommand() {
  Emitter& em = asm_.emit;
  TSegment& seg = asm_.currentSegment();
  // Position and flow are noted before anything is emitted, so that the command can be taken back
  // at the end.
  const uint32_t statementStart = seg.PC;
  const uint8_t flowBefore = seg.bFlow;
  // Where the first byte lands, signed so that a displacement below 0 is
  // outside the segment rather than a high address.
  const int64_t first = static_cast<int64_t>(seg.PC) + seg.Disp;
  const uint8_t writable = *asm_.options.qoConstData == 0 ? 1 : 0;
  for (uint8_t b : {uint8_t{0xDD}, uint8_t{0xC3}, uint8_t{0}, uint8_t{0}})
    em.EmitByte(b, false, false, writable);
  // The data operands follow the four-byte header, whose last two bytes stay 0 until the address
  // behind the data is known.
  em.Handle_DBWL(0);
  // PC has moved past the data by now, which makes it the target of the jump.
  TSegment& after = asm_.currentSegment();
  const int64_t base = after.Base;
  // The range is half open: with base 0x8000 and size 0x100, 0x80FF is inside and 0x8100 is not.
  const bool inside = first >= base && first < base + static_cast<int64_t>(after.Size);
  if (asm_.pass.bOutputPass && inside && !em.bInStruct) {
    // The jump over the data: the machines take DD JP as an emulator command
    // and go on at its target. The two bytes were planted a moment ago with
    // their marks; only their values change.
    const uint32_t target = after.PC;
    // The target is written low byte first: 0x8012 puts 0x12 at first + 2 and 0x80 at first + 3.
    for (int k = 0; k < 2; ++k) {
      const int64_t a = first + 2 + k;
      if (a >= base + static_cast<int64_t>(after.Size)) break;
      const uint32_t cell = asm_.memory.MapAddressToCell(static_cast<uint32_t>(a));
      if (cell != DiscardCell)
        asm_.memory.MemCells[cell].Value = static_cast<uint8_t>(target >> (8 * k));
    }
  }
  // Without debugging the command takes no room: the code that follows
  // overwrites it.
  if (*asm_.options.qoDebug == 0) {
    after.PC = statementStart;
    after.bFlow = flowBefore;
  }
}

void DebugDirectives::overrideCounters() {
  PassState& ps = asm_.pass;
  int32_t errors = 0, undef = 0, redef = 0;
  if (!integer(errors)) return;
  const bool bUndef = more();
  if (bUndef && !integer(undef)) return;
  const bool bRedef = bUndef && more();
  if (bRedef && !integer(redef)) return;
  // The counters change only after all operands are read. An earlier assignment to nErrors would
  // differ from errorsAtStart_ and make the next operand look failed.
  ps.nErrors = errors;
  if (bUndef) ps.nUndef = undef;
  if (bRedef) ps.nRedef = redef;
}

}  // namespace tarn
