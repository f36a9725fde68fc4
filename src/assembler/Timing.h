#pragma once
// Timing of an assembly, its passes, the output phase and invoked commands,
// reported to the output log while "Show Assemble Times" is ticked.
#include <functional>
#include <string>

#include "assembler/PassState.h"

namespace tarn {

struct WindowModel;

class AssemblyTiming {
 public:
  using Clock = std::function<double()>;  // seconds from any fixed origin

  AssemblyTiming(WindowModel& model, const PassState& pass, Clock now = {});

  void AssembleStartTiming();
  void AssembleStopTiming();
  void PassStartTiming();
  void PassStopTiming();
  void OutputStartTiming();
  void OutputStopTiming();
  void InitInvokeTimes();
  void StartInvokeTime();
  void StopInvokeTime(const std::string& Command);
  void EndInvokeTimes();

  // "nn:ss.zzz": minutes (hours dropped), seconds and milliseconds.
  static std::string formatTime(double seconds);

 private:
  bool on() const;
  void line(const std::string& text);

  WindowModel& model_;
  const PassState& pass_;
  Clock now_;
  double AssemblyStartTime = 0;
  double AssemblyTotalTime = 0;
  double PassStartTime = 0;
  double OutputStartTime = 0;
  double FTotalInvokeTime = 0;
  double FInvokeTimeStart = 0;
};

}  // namespace tarn
