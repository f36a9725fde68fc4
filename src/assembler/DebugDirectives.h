#pragma once
// The statements through which a source configures the debugger and the
// window while it is assembled: assertions, profiling and stopwatch marks,
// data-breakpoint conditions, memory windows, editor colours, graphic
// assets, value slots, in-line emulator commands, the random seed, a pause
// and the override of the pass counters.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "assembler/LazyArray.h"
#include "assembler/Tokens.h"

namespace tarn {

class Assembly;

// One TARNDATABREAKPOINT statement of the current pass.
struct TBreakpointDefn {
  uint8_t ID = 0;  // condition program 0..14
  bool bHasText = false;
  bool bHasAddr = false;
  bool bHasLength = false;
  std::string Text;
  uint32_t Addr = 0;
  uint32_t Length = 0;
};

class DebugDirectives {
 public:
  explicit DebugDirectives(Assembly& assembly) : asm_(assembly) {}

  static constexpr int kMaxBreakpointDefns = 256;
  // TARNSLEEP never holds the window longer than this.
  static constexpr int32_t kMaxSleepMs = 10000;

  // Runs the statement of token t (the keyword has been consumed); false
  // when t is none of these statements.
  bool Directive(TToken t);

  // Pass start: the data-breakpoint definitions start afresh.
  void StartPass() { breakpointCount_ = 0; }

  // After every assembly: the condition texts of the last pass go to the
  // window, and, when the assembly produced its output, its breakpoints;
  // then every condition program is compiled again.
  void ApplyDataBreakpoints();

  int breakpointCount() const { return breakpointCount_; }
  const TBreakpointDefn& breakpoint(int i) const {
    if (i < 0 || i >= kMaxBreakpointDefns) throw std::out_of_range("breakpoint definition");
    return breakpoints_[static_cast<std::size_t>(i)];
  }

  // How TARNSLEEP pauses the GUI thread; tests replace it to see the pause
  // without waiting for it.
  std::function<void(int32_t Milliseconds)> Sleep = defaultSleep;

 private:
  static void defaultSleep(int32_t Milliseconds);

  void assertion();
  void profile();
  void timerMark(bool bStart);
  void dataBreakpoint();
  void memoryWindow();
  void syntaxHighlight();
  void sprites();
  void palette();
  void random();
  void sleep();
  void emulatorOption();
  void emulatorCommand();
  void overrideCounters();

  // Operand helpers. Each returns false after an error; the error has
  // skipped the rest of the statement.
  bool integer(int32_t& out);
  bool string(std::string& out);
  bool comma();
  // A comma follows: another optional operand is given.
  bool more();
  bool failed() const;
  void fail(int code);

  Assembly& asm_;
  int errorsAtStart_ = 0;
  // Built as definitions come (see LazyArray): most sources have none, and
  // the table's twelve kilobytes would otherwise be written at start-up.
  LazyArray<TBreakpointDefn, kMaxBreakpointDefns> breakpoints_;
  int breakpointCount_ = 0;
};

}  // namespace tarn
