#pragma once
// The pass driver's state that the report procedures read and write.
#include <cstdint>

namespace tarn {

struct PassState {
  int PassNumber = 0;  // 1 for the first pass
  bool bOutputPass = false;
  bool bFinalOutputPass = false;
  int nErrors = 0;
  int nUndef = 0;
  int nRedef = 0;
  // Every error met, also those the once-per-line rule keeps out of nErrors:
  // a loop condition must know it failed whatever its line reported before.
  uint64_t ErrorsMet = 0;
  int LastErrorLine = -1;         // line of the last counted error in this pass
  int LastErrorSource = -1;       // and its source: equal line numbers of two files differ
  bool bReportAllPasses = false;  // "Show reports on every pass" at the start
  bool bReporting = false;        // report lines are written
  bool bAbort = false;            // the assembly ends (fatal error or abort request)
  bool bEndPass = false;          // the statement loop ends at once

  // Start of a pass: counts and the once-per-line memory start afresh.
  void startPass(int number) {
    PassNumber = number;
    nErrors = nUndef = nRedef = 0;
    LastErrorLine = -1;
    LastErrorSource = -1;
    bEndPass = false;
  }
};

}  // namespace tarn
