/*
 * Measures how long an assembly, its passes, its output and its invoked commands take, and writes
 * the results as lines to the window model's debug memo. Each start method stores a clock reading
 * that the matching stop method subtracts from a later one. Pass times add up in
 * AssemblyTotalTime, so the passes must stop before AssembleStopTiming reports.
 */
#include "assembler/Timing.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "window/WindowModel.h"

namespace tarn {

namespace {
// The epoch is arbitrary, so only differences between two readings mean anything; wall-clock
// changes do not disturb them.
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

AssemblyTiming::AssemblyTiming(WindowModel& model, const PassState& pass, Clock now)
    : model_(model), pass_(pass), now_(now ? std::move(now) : Clock(steadySeconds)) {}

std::string AssemblyTiming::formatTime(double seconds) {
  // Written as a negated test so that NaN becomes zero too, along with negatives.
  if (!(seconds > 0)) seconds = 0;
  long long ms = std::llround(seconds * 1000.0);
  // Hours are dropped: 3661.5 seconds gives 01:01.500.
  long long minutes = (ms / 60000) % 60;
  long long secs = (ms / 1000) % 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", minutes, secs, ms % 1000);
  return buf;
}

bool AssemblyTiming::on() const {
  return model_.cbShowAssembleTimes;
}
void AssemblyTiming::line(const std::string& text) {
  model_.mDebugMemo.add(text);
}

void AssemblyTiming::AssembleStartTiming() {
  AssemblyTotalTime = 0;
  AssemblyStartTime = on() ? now_() : 0;
}

void AssemblyTiming::AssembleStopTiming() {
  if (!on()) return;
  line("Assembly time was " + formatTime(AssemblyTotalTime));
  // What remains of the elapsed time once the passes' sum is taken off.
  line("Emulation support and filesystem time required " +
       formatTime(now_() - AssemblyStartTime - AssemblyTotalTime));
}

void AssemblyTiming::PassStartTiming() {
  PassStartTime = on() ? now_() : 0;
}

void AssemblyTiming::PassStopTiming() {
  if (!on()) return;
  double t = now_() - PassStartTime;
  // The output pass gets no line here, yet its time still counts towards the total.
  if (!pass_.bOutputPass)
    line("Pass " + std::to_string(pass_.PassNumber) + " took " + formatTime(t));
  AssemblyTotalTime += t;
}

void AssemblyTiming::OutputStartTiming() {
  OutputStartTime = on() ? now_() : 0;
}

void AssemblyTiming::OutputStopTiming() {
  if (!on()) return;
  line("Output time was " + formatTime(now_() - OutputStartTime));
}

void AssemblyTiming::InitInvokeTimes() {
  FTotalInvokeTime = 0;
}

void AssemblyTiming::StartInvokeTime() {
  FInvokeTimeStart = on() ? now_() : 0;
}

void AssemblyTiming::StopInvokeTime(const std::string& Command) {
  if (!on()) return;
  double t = now_() - FInvokeTimeStart;
  line("Invoke\"" + Command + "\" took " + formatTime(t));
  FTotalInvokeTime += t;
}

void AssemblyTiming::EndInvokeTimes() {
  if (on() && FTotalInvokeTime > 0) line("Total invoked time " + formatTime(FTotalInvokeTime));
}

}  // namespace tarn
