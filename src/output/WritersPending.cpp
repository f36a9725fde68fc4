// Writers whose formats are not built yet. Each one says so in the output log,
// naming the file it was asked for, and fails, so that a source asking for
// such a file learns that nothing was written. A writer leaves this file for
// one of its own when its format is built.
#include "output/Writers.h"

namespace tarn {

namespace {

[[maybe_unused]] bool notAvailableYet(OutputContext& ctx, const char* format,
                                      const std::string& FileName) {
  ReportOutputFailure(ctx, FileName, std::string(format) + " files are not available yet");
  return false;
}

}  // namespace

}  // namespace tarn
