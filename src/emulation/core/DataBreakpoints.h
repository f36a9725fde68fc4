#pragma once
// What the cores and the breakpoint-condition engine share: the program
// numbers of the access events, the event a core fills in before each
// evaluation, and DataBreakpoints, the calls a core makes of an engine, with
// no program behind them. The machines run the real engine (DataBPEngine),
// which has the same calls; DataBreakpoints serves a core copy that needs
// the calls but has no programs to run, such as a test machine.
#include <cstdint>

namespace tarn {

// Program numbers the cores evaluate besides the 1..14 of a breakpoint byte.
inline constexpr int kDataBPRead = 10;
inline constexpr int kDataBPWrite = 11;
inline constexpr int kDataBPPage = 12;
inline constexpr int kDataBPPortIn = 13;
inline constexpr int kDataBPPortOut = 14;

// The event of the access being evaluated, filled by the core before each
// evaluation.
struct DataBPContext {
  uint16_t ADDR = 0;      // address or port
  uint8_t DATA = 0;       // the byte
  uint16_t DATAWORD = 0;  // the value of a 16-bit read
  uint8_t BIS16BIT = 0;   // 1 during a 16-bit read
};

// An engine without programs: nothing is active, no evaluation stops.
class DataBreakpoints {
 public:
  DataBPContext Context;

  // Program 10 (memory read) is enabled and not empty.
  bool DataBP_ReadActive() const { return false; }
  // Program 11 (memory write) is enabled and not empty.
  bool DataBP_WriteActive() const { return false; }
  // Runs program Program (1..14) against Context and the registers; true
  // means stop.
  bool DataBP_Evaluate(int Program) {
    (void)Program;
    return false;
  }
};

}  // namespace tarn
