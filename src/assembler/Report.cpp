#include "assembler/Report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "assembler/ErrorCodes.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

Reporter::Reporter(WindowServices& window, PassState& pass)
    : window_(window), model_(window.model()), pass_(pass) {}

void Reporter::appendPosition(std::string& text, const std::string& shortName, int line) {
  // The line number right-aligned in five columns, as "%5d" gives it; made
  // by hand, since a source with many warnings formats this for every one of
  // them. What follows the name (the closing quote, the colon, the padding,
  // the number and a blank) is put together first, so that the line is three
  // appends.
  char tail[32] = {'"', ':', ' ', ' ', ' ', ' ', ' '};
  char* const digitsAt = tail + 2;
  const auto [end, ec] = std::to_chars(digitsAt, tail + sizeof tail - 1, line);
  std::size_t digits = ec == std::errc() ? static_cast<std::size_t>(end - digitsAt) : 0;
  std::size_t tailSize = 2 + digits;
  if (digits < 5) {
    // Right-aligned: the digits move to the end of the five columns.
    const std::size_t pad = 5 - digits;
    std::memmove(digitsAt + pad, digitsAt, digits);
    std::memset(digitsAt, ' ', pad);
    tailSize = 2 + 5;
  }
  tail[tailSize++] = ' ';
  text += '"';
  text += shortName;
  text.append(tail, tailSize);
}

std::string Reporter::formatPosition(const std::string& shortName, int line, std::size_t room) {
  // In one allocation: room is what the caller will append.
  std::string text;
  text.reserve(1 + shortName.size() + 2 + 11 + 1 + room);
  appendPosition(text, shortName, line);
  return text;
}

int Reporter::currentLine() const {
  return cursor_ ? cursor_->CurrentLine() : 0;
}
int Reporter::currentSource() const {
  return cursor_ ? cursor_->CurrentSourceIndex() : 0;
}
std::string Reporter::shortName(int source) const {
  return cursor_ ? cursor_->ShortNameOf(source) : std::string();
}

std::string Reporter::FormatSourcePosition(int Line) const {
  return formatPosition(shortName(currentSource()), Line);
}

void Reporter::ReportLine(const std::string& Text) {
  if (pass_.bReportAllPasses || pass_.bReporting) model_.mDebugMemo.add(Text);
}

void Reporter::ReportDetail(const std::string& Text) {
  if (model_.cbDetailedReports) model_.mDebugMemo.add(Text);
}

void Reporter::warningOrNote(int Line, const std::string& Text, const char* infix, bool markable) {
  if (!pass_.bReporting) return;
  if (Line == 0) {
    model_.mDebugMemo.add(std::string(13, ' ') + Text);
    return;
  }
  // The line is put together in a buffer the reporter keeps, so that a log
  // of thousands of warnings allocates none of them when the memo only hands
  // its lines on to a console (a memo that keeps its lines copies this one).
  // The buffer is taken out while in use: a listener that reported in turn
  // would find it empty and make its own.
  std::string text = std::move(lineBuffer_);
  text.clear();
  appendPosition(text, shortName(currentSource()), Line);
  text += infix;
  text += Text;
  model_.mDebugMemo.add(static_cast<const std::string&>(text));
  lineBuffer_ = std::move(text);
  if (markable && model_.cbShowWarningsInSource) mark(currentSource(), currentLine(), 'W', Text);
}

void Reporter::ReportNote(int Line, const std::string& Text) {
  warningOrNote(Line, Text, " : Note - ", false);
}

bool Reporter::countError() {
  ++pass_.ErrorsMet;
  const int line = currentLine();
  const int source = currentSource();
  if (line == pass_.LastErrorLine && source == pass_.LastErrorSource) return false;
  pass_.LastErrorLine = line;
  pass_.LastErrorSource = source;
  ++pass_.nErrors;
  return true;
}

void Reporter::mark(int source, int line, char kind, const std::string& text) {
  window_.AddTorvexError(source, line, kind, text);
}

int Reporter::randomBelow(int n) {
  if (n <= 1) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

void Reporter::printAndMark(const std::string& message, bool spinnish) {
  const int line = currentLine();
  const int source = currentSource();
  if (spinnish) {
    // The vague form: a made-up position in the log, the mark near the line,
    // and a hint on some earlier line. Marks stay on lines the source has.
    const int r1 = randomBelow(3000000);
    ReportLine(FormatSourcePosition(line) + std::to_string(r1) + " : summat like a " + message);
    const int count = cursor_ ? cursor_->SourceLineCount(source) : 0;
    if (count > 0) {
      int near = std::clamp(line - 2 + randomBelow(4), 1, count);
      mark(source, near, 'E', "summat like a " + message + " near here-ish");
      if (line > 1) {
        int earlier = 1 + randomBelow(std::min(line, count + 1) - 1);
        mark(source, earlier, '?', "This line looks okayish... maybe");
      }
    }
  } else {
    ReportLine(FormatSourcePosition(line) + " : " + message);
    mark(source, line, 'E', message);
  }
  const int depth = cursor_ ? cursor_->MacroDepth() : 0;
  for (int k = depth; k >= 1; --k) {
    MacroInvocation inv = cursor_->MacroStackEntry(k - 1);
    ReportLine(formatPosition(shortName(inv.InvocationSrc), inv.InvocationLine) + " : " + message);
    mark(inv.InvocationSrc, inv.InvocationLine, 'E', message);
  }
}

void Reporter::ReportError(int Code) {
  if (!countError()) return;
  if (pass_.bReportAllPasses || pass_.PassNumber >= 2) {
    const bool spinnish = cursor_ && cursor_->qoSpinnish() != 0;
    printAndMark(ErrorCodeText(Code), spinnish);
  }
  if (cursor_) cursor_->SkipStatement();
}

void Reporter::ReportErrorText(int Code, const std::string& Text, bool bSkipLine) {
  if (!countError()) return;
  if (pass_.PassNumber > 1) printAndMark(ErrorCodeText(Code) + Text, false);
  if (bSkipLine && cursor_) cursor_->SkipStatement();
}

void Reporter::ReportFatalError(int Code) {
  const int line = currentLine();
  pass_.LastErrorLine = line;
  pass_.LastErrorSource = currentSource();
  ++pass_.nErrors;
  ++pass_.ErrorsMet;
  pass_.bReporting = true;
  const std::string message = ErrorCodeText(Code);
  ReportLine(FormatSourcePosition(line) + " : " + message);
  mark(currentSource(), line, 'E', message);
  pass_.bAbort = true;
  pass_.bEndPass = true;
}

void Reporter::ShowAssemblyCounts(const std::string& Errors, const std::string& Undefined,
                                  const std::string& Redefined) {
  model_.L_Errors = Errors;
  model_.L_Undef = Undefined;
  model_.L_Redef = Redefined;
}

void Reporter::ShowAssemblyStatus(const std::string& Text) {
  model_.StatusBar1[1] = Text;
}
void Reporter::ShowLocationStatus(const std::string& Text) {
  model_.StatusBar1[2] = Text;
}

}  // namespace tarn
