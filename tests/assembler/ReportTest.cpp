/*
 * Exercises the path from a report call to what the user sees: a memo line, an editor mark, the
 * pass's error count and a statement skip. PassState holds the switches and counters, FakeCursor
 * supplies the position and macro stack, and RecordingWindow captures the output. A test sets the
 * pass and cursor first, reports through Reporter, then reads those three back. AssemblyTiming is
 * checked separately at the end, on a hand-driven clock, so its printed times are exact.
 */
#include <gtest/gtest.h>

#include "assembler/Report.h"
#include "assembler/Timing.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// A lexer stand-in: a current position, a macro stack and a count of skips.
class FakeCursor : public ReportCursor {
 public:
  int source = 0;
  int line = 1;
  int spinnish = 0;
  int skips = 0;
  std::vector<MacroInvocation> macros;
  std::vector<std::string> names = {"MAIN.ASM", "LIB.ASM"};
  std::vector<int> lineCounts = {100, 50};

  int CurrentSourceIndex() const override { return source; }
  int CurrentLine() const override { return line; }
  // The bounds-checked at() makes a source index outside the two fake files throw instead of
  // reading past the vector.
  std::string ShortNameOf(int s) const override { return names.at(s); }
  int SourceLineCount(int s) const override { return lineCounts.at(s); }
  int MacroDepth() const override { return static_cast<int>(macros.size()); }
  MacroInvocation MacroStackEntry(int k) const override { return macros.at(k); }
  // Only counts: the position stays put, so a second report without moving the cursor falls on the
  // same line.
  void SkipStatement() override { ++skips; }
  int qoSpinnish() const override { return spinnish; }
};

class ReportTest : public ::testing::Test {
 protected:
  // Source 0 has 100 lines and source 1 has 50, matching the cursor's lineCounts; change both
  // together. Tests that need pass one start it again themselves.
  void SetUp() override {
    win.setMainSource("/src/MAIN.ASM", std::vector<std::string>(100, "nop"));
    win.sources().SourceFiles[1].FileName = "/src/LIB.ASM";
    win.sources().SourceFiles[1].ShortName = "LIB.ASM";
    win.sources().SourceFiles[1].bHasEditor = true;
    win.sources().SourceFiles[1].Lines.assign(50, "nop");
    rep.setCursor(&cur);
    pass.startPass(2);
  }
  const std::vector<std::string>& log() { return win.model().mDebugMemo.lines(); }

  // Declaration order matters: rep is constructed from win and pass, so they must come before it.
  // The cursor is attached later, in SetUp.
  RecordingWindow win;
  PassState pass;
  Reporter rep{win, pass};
  FakeCursor cur;
};

TEST_F(ReportTest, PositionPrefixRightAlignsTheLine) {
  EXPECT_EQ(rep.FormatSourcePosition(12), "\"MAIN.ASM\":   12 ");
  EXPECT_EQ(rep.FormatSourcePosition(1), "\"MAIN.ASM\":    1 ");
  EXPECT_EQ(rep.FormatSourcePosition(12345), "\"MAIN.ASM\":12345 ");
  EXPECT_EQ(rep.FormatSourcePosition(123456), "\"MAIN.ASM\":123456 ");
  EXPECT_EQ(Reporter::formatPosition("x.asm", 0), "\"x.asm\":    0 ");
  // As "%5d" prints them: a sign takes a column, the widest int overflows.
  EXPECT_EQ(Reporter::formatPosition("x.asm", -7), "\"x.asm\":   -7 ");
  EXPECT_EQ(Reporter::formatPosition("x.asm", 1234), "\"x.asm\": 1234 ");
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  EXPECT_EQ(Reporter::formatPosition("", -2147483647 - 1), "\"\":-2147483648 ");
}

TEST_F(ReportTest, OneErrorPerLinePrintedMarkedAndSkipped) {
  pass.bReporting = true;
  cur.line = 7;
  rep.ReportError(201);
  rep.ReportError(206);  // same line: nothing at all, not even a skip
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    7  : Syntax Error");
  EXPECT_EQ(pass.nErrors, 1);
  EXPECT_EQ(cur.skips, 1);
  ASSERT_EQ(win.marks().size(), 1u);
  EXPECT_EQ(win.marks()[0].Kind, 'E');
  EXPECT_EQ(win.marks()[0].Line, 7);
  EXPECT_EQ(win.marks()[0].Msg, "Syntax Error");

  // The same line number in an included file is another line.
  cur.source = 1;
  rep.ReportError(206);
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(log()[1], "\"LIB.ASM\":    7  : Range Error");
  EXPECT_EQ(pass.nErrors, 2);
}

TEST_F(ReportTest, FirstPassCountsAndSkipsButShowsNothing) {
  pass.startPass(1);
  cur.line = 3;
  rep.ReportError(201);
  EXPECT_EQ(pass.nErrors, 1);
  EXPECT_EQ(cur.skips, 1);
  EXPECT_TRUE(log().empty());
  EXPECT_TRUE(win.marks().empty());
}

TEST_F(ReportTest, ErrorTextIsHeldBackInPassOneEvenWithEveryPassReports) {
  pass.startPass(1);
  pass.bReportAllPasses = pass.bReporting = true;
  cur.line = 3;
  // The false argument asks for no skip: the error is counted, but skips stays 0. The call with
  // true further down does skip.
  rep.ReportErrorText(245, " foo.bin", false);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(pass.nErrors, 1);
  EXPECT_EQ(cur.skips, 0);
  cur.line = 4;
  // With the same flags, ReportError does print in pass one, unlike ReportErrorText above.
  rep.ReportError(201);
  ASSERT_EQ(log().size(), 1u);
  pass.startPass(2);
  rep.ReportErrorText(245, " foo.bin", true);
  EXPECT_EQ(log().back(), "\"MAIN.ASM\":    4  : File Not Found foo.bin");
  EXPECT_EQ(cur.skips, 2);
}

TEST_F(ReportTest, MacroLevelsAreListedInnermostFirst) {
  pass.bReporting = true;
  cur.source = 1;
  cur.line = 7;
  // Each entry is a source index and a line, outermost call first. The report walks it backwards:
  // LIB.ASM 7 from the cursor, then {1, 20} as LIB.ASM 20, then {0, 40} as MAIN.ASM 40.
  cur.macros = {{0, 40}, {1, 20}};
  rep.ReportError(222);
  ASSERT_EQ(log().size(), 3u);
  EXPECT_EQ(log()[0], "\"LIB.ASM\":    7  : Label Not Found");
  EXPECT_EQ(log()[1], "\"LIB.ASM\":   20  : Label Not Found");
  EXPECT_EQ(log()[2], "\"MAIN.ASM\":   40  : Label Not Found");
  EXPECT_EQ(win.marks().size(), 3u);
}

TEST_F(ReportTest, WarningsNotesAndDetails) {
  pass.bReporting = true;
  cur.line = 5;
  rep.ReportWarning(5, "odd");
  rep.ReportNote(5, "fyi");
  rep.ReportWarning(0, "more");
  ASSERT_EQ(log().size(), 3u);
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    5  : Warning! odd");
  EXPECT_EQ(log()[1], "\"MAIN.ASM\":    5  : Note - fyi");
  EXPECT_EQ(log()[2], std::string(13, ' ') + "more");
  ASSERT_EQ(win.marks().size(), 1u);
  EXPECT_EQ(win.marks()[0].Kind, 'W');
  EXPECT_EQ(pass.nErrors, 0);

  pass.bReporting = false;
  rep.ReportDetail("hidden");
  // This option alone lets detail lines through, even with bReporting off.
  win.model().cbDetailedReports = true;
  rep.ReportDetail("shown");
  EXPECT_EQ(log().back(), "shown");
}

// A console memo that keeps nothing and whose view, on its first line,
// reports again: each line it is handed must be whole, and a shorter line
// after a longer one must not carry the longer one's tail.
TEST_F(ReportTest, ConsoleLinesStayWholeWhenTheViewReportsInTurn) {
  struct Console : MemoListener {
    Reporter* rep = nullptr;
    std::vector<std::string> seen;
    void lineAdded(const Memo&, const std::string& line) override {
      seen.push_back(line);
      // Reporting only on the first line keeps the nested call from recursing without end.
      if (seen.size() == 1) {
        rep->ReportNote(7, "inner");
        // Reads the reference again on purpose: if the inner report reused the outer line's
        // buffer, this copy would show the damage.
        seen.push_back(line);  // the outer line, after the inner report
      }
    }
    void cleared(const Memo&) override {}
  } console;
  console.rep = &rep;
  Memo& memo = win.model().mDebugMemo;
  memo.setKeepsAddedLines(false);
  memo.setListener(&console);
  pass.bReporting = true;
  rep.ReportWarning(12345, "a rather longer warning text");
  rep.ReportWarning(9, "b");
  // The memo belongs to the fixture's window and outlives the local console, so the listener must
  // be detached before the test returns.
  memo.setListener(nullptr);
  const std::string outer = "\"MAIN.ASM\":12345  : Warning! a rather longer warning text";
  EXPECT_EQ(console.seen, (std::vector<std::string>{outer, "\"MAIN.ASM\":    7  : Note - inner",
                                                    outer, "\"MAIN.ASM\":    9  : Warning! b"}));
  EXPECT_TRUE(log().empty());
}

TEST_F(ReportTest, FatalErrorTurnsReportingOnAndEndsTheAssembly) {
  pass.startPass(1);
  cur.line = 9;
  cur.macros = {{0, 40}};
  // Neither pass one nor the unset reporting flag holds this back, and the active macro level adds
  // no second line.
  rep.ReportFatalError(220);
  EXPECT_TRUE(pass.bReporting);
  EXPECT_TRUE(pass.bAbort);
  EXPECT_TRUE(pass.bEndPass);
  EXPECT_EQ(pass.nErrors, 1);
  ASSERT_EQ(log().size(), 1u);  // no macro levels
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    9  : Fatal error in segment statement, can't continue");
  rep.ReportLine("later");
  EXPECT_EQ(log().back(), "later");
}

TEST_F(ReportTest, VagueReportsKeepTheirMarksOnRealLines) {
  pass.bReporting = true;
  cur.spinnish = 1;
  for (int seed = 0; seed < 50; ++seed) {
    // A fixed seed per round makes the random wording and marks repeatable, so a failure can be
    // reproduced.
    rep.seedSpinnish(seed);
    win.ClearEditorErrors();
    win.model().mDebugMemo.clear();
    cur.line = (seed % 3) + 1;  // lines 1..3, at the top of the source
    // No real line is -1, so the one-error-per-line rule cannot swallow this round's report.
    pass.LastErrorLine = -1;
    rep.ReportError(201);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find(" : summat like a Syntax Error"), std::string::npos);
    for (const auto& m : win.marks()) {
      EXPECT_GE(m.Line, 1);
      EXPECT_LE(m.Line, 100);
      if (m.Kind == '?') {
        EXPECT_LT(m.Line, cur.line);
      }
    }
  }
}

TEST(AssemblyTiming, ReportsPassesButNotTheOutputPass) {
  RecordingWindow win;
  PassState pass;
  double now = 0;
  AssemblyTiming t(win.model(), pass, [&] { return now; });
  win.model().cbShowAssembleTimes = true;
  t.AssembleStartTiming();
  for (int p = 1; p <= 3; ++p) {
    pass.PassNumber = p;
    // Pass 3 is the output pass: it prints no line of its own, but its time still counts, giving 3
    // * 1.25 = 3.75 seconds of assembly.
    pass.bOutputPass = p == 3;
    t.PassStartTiming();
    now += 1.25;
    t.PassStopTiming();
  }
  // Time spent outside the passes is reported separately: 65.25 in total less 3.75 leaves 61.5,
  // printed as 01:01.500.
  now += 61.5;
  t.AssembleStopTiming();
  // A reference to the live list, so the invoke lines added later appear as l[4] and l[5].
  const auto& l = win.model().mDebugMemo.lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "Pass 1 took 00:01.250");
  EXPECT_EQ(l[1], "Pass 2 took 00:01.250");
  EXPECT_EQ(l[2], "Assembly time was 00:03.750");
  EXPECT_EQ(l[3], "Emulation support and filesystem time required 01:01.500");

  t.InitInvokeTimes();
  t.StartInvokeTime();
  now += 0.5;
  t.StopInvokeTime("make");
  t.EndInvokeTimes();
  EXPECT_EQ(l[4], "Invoke\"make\" took 00:00.500");
  EXPECT_EQ(l[5], "Total invoked time 00:00.500");

  // With the option off the same calls add nothing, and the list stays at six lines.
  win.model().cbShowAssembleTimes = false;
  t.PassStartTiming();
  t.PassStopTiming();
  t.EndInvokeTimes();
  EXPECT_EQ(l.size(), 6u);
}

}  // namespace
}  // namespace tarn
