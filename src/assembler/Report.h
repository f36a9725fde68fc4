#pragma once
// The report procedures: the one channel through which the assembler and the
// writers put text into the output log and marks on source lines.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "assembler/PassState.h"
#include "memory/ErrorSink.h"

namespace tarn {

class WindowServices;
struct WindowModel;

struct MacroInvocation {
  int InvocationSrc = 0;
  int InvocationLine = 0;
};

// What the report procedures need of the lexer and the macro expander. The
// lexer implements it; tools that report without assembling leave it unset.
class ReportCursor {
 public:
  virtual ~ReportCursor() = default;
  virtual int CurrentSourceIndex() const = 0;
  virtual int CurrentLine() const = 0;
  virtual std::string ShortNameOf(int Source) const = 0;
  virtual int SourceLineCount(int Source) const = 0;
  virtual int MacroDepth() const = 0;
  // Entry k (0 = outermost) of the macro invocation stack.
  virtual MacroInvocation MacroStackEntry(int k) const = 0;
  // Consumes the rest of the statement: items up to the end of the line or of
  // the source.
  virtual void SkipStatement() = 0;
  virtual int qoSpinnish() const = 0;
};

class Reporter : public ErrorSink {
 public:
  Reporter(WindowServices& window, PassState& pass);

  void setCursor(ReportCursor* cursor) { cursor_ = cursor; }
  ReportCursor* cursor() const { return cursor_; }
  void seedSpinnish(uint32_t seed) { random_.seed(seed); }

  void ReportLine(const std::string& Text);
  // The position prefix of a line of the current source.
  std::string FormatSourcePosition(int Line) const;
  // Whether this pass shows warnings and notes: a caller whose message costs
  // something to make asks first.
  bool reporting() const { return pass_.bReporting; }
  // Only the reporting pass reports; the test is here so that the passes
  // before it, which meet every warning too, leave at once.
  void ReportWarning(int Line, const std::string& Text) {
    if (pass_.bReporting) warningOrNote(Line, Text, " : Warning! ", true);
  }
  void ReportNote(int Line, const std::string& Text);
  void ReportDetail(const std::string& Text);
  void ReportError(int Code) override;
  void ReportErrorText(int Code, const std::string& Text, bool bSkipLine);
  void ReportFatalError(int Code);

  void ShowAssemblyCounts(const std::string& Errors, const std::string& Undefined,
                          const std::string& Redefined);
  void ShowAssemblyStatus(const std::string& Text);
  void ShowLocationStatus(const std::string& Text);

  // The position prefix; room is what the caller will append, so that the
  // whole line is one allocation.
  static std::string formatPosition(const std::string& shortName, int line, std::size_t room = 0);
  static void appendPosition(std::string& text, const std::string& shortName, int line);

 private:
  int currentLine() const;
  int currentSource() const;
  std::string shortName(int source) const;
  void warningOrNote(int Line, const std::string& Text, const char* infix, bool markable);
  // Counts the error once per line; false when this line has one already.
  bool countError();
  void printAndMark(const std::string& message, bool spinnish);
  void mark(int source, int line, char kind, const std::string& text);
  int randomBelow(int n);

  WindowServices& window_;
  WindowModel& model_;
  PassState& pass_;
  ReportCursor* cursor_ = nullptr;
  std::mt19937 random_{std::random_device{}()};
  // Where warnings and notes are put together (see warningOrNote).
  std::string lineBuffer_;
};

}  // namespace tarn
