// The statements that write to the output log, raise errors of their own and
// ask for a block to be packed.
#include <cstdio>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "assembler/OutputDirectives.h"
#include "platform/TextFormat.h"

namespace tarn {

namespace {

constexpr int kErrorOwnText = 228;

std::string formatFloat(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15Lg", v);
  return buffer;
}

}  // namespace

std::string OutputDirectives::printLine(int mode) {
  Lexer& lx = asm_.lexer;
  std::string line;
  do {
    TExpRes v;
    asm_.eval.EvalExpression(v);
    if (v.Sort == erString) {
      line += v.Str;
    } else if (v.Sort == erInteger) {
      if (mode == 1) {
        line += hex8(static_cast<uint32_t>(v.Int));
      } else if (mode == 2) {
        line += IntToRoman(v.Int);
      } else {
        line += std::to_string(v.Int);
      }
      line += ' ';
    } else if (v.Sort == erFloat) {
      line += formatFloat(v.Float);
      line += ' ';
    } else {
      break;  // the evaluator has reported it
    }
  } while (!failed() && lx.AcceptComma());
  return line;
}

void OutputDirectives::print(TToken t) {
  const int mode = t == tTARNPRINTHEX ? 1 : t == tTARNPRINTROMAN ? 2 : 0;
  const std::string line = printLine(mode);
  // Once per successful assembly: only the last output pass prints.
  if (asm_.pass.bFinalOutputPass) asm_.report.ReportLine(line);
}

void OutputDirectives::raiseError(bool bHex) {
  const std::string line = printLine(bHex ? 1 : 0);
  if (failed()) return;
  asm_.report.ReportErrorText(kErrorOwnText, line, true);
}

void OutputDirectives::compress() {
  Lexer& lx = asm_.lexer;
  TCompressRequest r;
  int32_t start = 0, end = 0, execute = 0, destination = 0x5B00, flags = 0;
  if (!integer(start) || !comma() || !integer(end) || !comma() || !integer(execute)) return;
  if (lx.AcceptComma()) {
    if (!integer(destination)) return;
    if (lx.AcceptComma() && !integer(flags)) return;
  }
  r.Start = static_cast<uint32_t>(start);
  r.End = static_cast<uint32_t>(end);
  r.Execute = static_cast<uint32_t>(execute);
  r.Destination = static_cast<uint32_t>(destination);
  r.Flags = static_cast<uint32_t>(flags);
  Compress = r;
  asm_.driver.bCompressRequested = true;
  asm_.currentSegment().PC = CompressOutputAddress;
}

}  // namespace tarn
