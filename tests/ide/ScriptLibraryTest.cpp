/*
 * Calls the script functions by name through TPasCalc, as a script would, and checks the returned
 * flag, the result and any changed arguments. Functions are registered before each test, and
 * arguments travel in a vector that the call may modify. The flag tells whether the call itself
 * was accepted; an unsuccessful outcome, such as a file that wasn't there, can still be a
 * successful call with the result 0. Reports go to the recording window and Mem works on the
 * fixture's memory image.
 */
#include "ide/ScriptLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "memory/MemoryImage.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// N and S keep the argument tables short.
ScriptValue N(long double v) {
  return ScriptValue::number(v);
}
ScriptValue S(const std::string& s) {
  return ScriptValue::string(s);
}

// The calculator gets the addresses of the window and the memory, so both are declared before it:
// they are built first and destroyed last.
class ScriptLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterScriptFunctions(calc_); }
  RecordingWindow window_;
  MemoryImage memory_;
  TPasCalc calc_{&window_, &memory_};
};

// Fixes the order as well as the count, with one name checked at each end and one at index 15.
TEST_F(ScriptLibraryTest, RegistersTheSixtyTwoFunctionsInOrder) {
  const auto& names = calc_.FunctionNames();
  ASSERT_EQ(names.size(), 62u);
  EXPECT_EQ(names.front(), "Val");
  EXPECT_EQ(names[15], "Format");
  EXPECT_EQ(names.back(), "Mem");
}

// One row of the table below. A failing row leaves the result empty, because it isn't compared.
struct Call {
  const char* name;
  std::vector<ScriptValue> args;
  bool ok;
  ScriptValue result;  // checked when ok
};

TEST_F(ScriptLibraryTest, CallsAsATable) {
  const long double d2024 = EncodeScriptDate(2024, 2, 29);
  // Whole numbers are cut towards zero, so -3.5 prints as -3, but Round takes ties to the even
  // neighbour. Positions in strings count from 1, and Pos gives 0 for no match. A slash in a date
  // format prints the separator, here a dash. IncMonth holds the day to the new month's length: 31
  // January becomes 29 February in 2024. Days of the week count from Sunday as 1. Decode fails
  // when nothing matches and no default is given.
  const Call calls[] = {
      {"IntToStr", {N(42.9)}, true, S("42")},
      {"IntToStr", {N(-3.5)}, true, S("-3")},
      {"IntToStr", {S("x")}, false, {}},
      {"FloatToStr", {N(2.5)}, true, S("2.5")},
      {"FloatToStr", {N(10)}, true, S("10")},
      {"FloatToStr", {N(0.1)}, true, S("0.1")},
      {"StrToFloat", {S(" 1.25 ")}, true, N(1.25)},
      {"StrToFloat", {S("1.2x")}, false, {}},
      {"StrToInt", {S("$2A")}, true, N(42)},
      {"StrToInt", {S("12abc")}, false, {}},  // the conversion error
      {"Copy", {S("abcdef"), N(2), N(3)}, true, S("bcd")},
      {"Copy", {S("abc"), N(5), N(1)}, true, S("")},
      {"Pos", {S("cd"), S("abcdef")}, true, N(3)},
      {"Pos", {S("x"), S("abc")}, true, N(0)},
      {"Length", {S("abc")}, true, N(3)},
      {"Length", {N(3)}, false, {}},
      {"Trim", {S("  a b \t")}, true, S("a b")},
      {"TrimLeft", {S("  a ")}, true, S("a ")},
      {"TrimRight", {S("  a ")}, true, S("  a")},
      {"UpperCase", {S("aBc")}, true, S("ABC")},
      {"LowerCase", {S("aBc")}, true, S("abc")},
      {"Format", {S("%d-%s"), N(7.9), S("x")}, true, S("7-x")},
      {"Format", {S("%5.2f|%-3d|"), N(3.14159), N(4)}, true, S(" 3.14|4  |")},
      {"Format", {S("%x %d %s"), N(255)}, true, S("FF  ")},  // beyond the arguments: nothing
      {"Format", {S("100%"), N(1)}, true, S("100%")},        // unfinished at the end
      {"Format", {S("%n"), N(1234567.5)}, true, S("1,234,567.50")},
      {"Format", {S("%d"), S("x")}, false, {}},
      {"DateToStr", {N(d2024)}, true, S("2024-02-29")},
      {"DateToStr", {N(1e30L)}, false, {}},  // no date
      {"DayOfWeek", {N(NAN)}, false, {}},
      {"StrToDate", {S("2024-02-29")}, true, N(d2024)},
      {"StrToDate", {S("2023-02-29")}, false, {}},
      {"TimeToStr", {N(0.75)}, true, S("18:00:00")},
      {"StrToTime", {S("06:00")}, true, N(0.25)},
      {"FormatDateTime", {S("dd/mm/yyyy hh:nn"), N(d2024 + 0.5)}, true, S("29-02-2024 12:00")},
      {"FormatDateTime", {S("d mmmm yy, h:mm"), N(d2024)}, true, S("29 February 24, 0:00")},
      {"DayOfWeek", {N(d2024)}, true, N(5)},  // a Thursday
      {"DayOfWeek", {N(0)}, true, N(7)},      // 30 December 1899, a Saturday
      {"IncMonth", {N(EncodeScriptDate(2024, 1, 31))}, true, N(d2024)},
      {"IncMonth", {N(d2024), N(12)}, true, N(EncodeScriptDate(2025, 2, 28))},
      {"EncodeDate", {N(2024), N(2), N(29)}, true, N(d2024)},
      {"EncodeDate", {N(2024), N(13), N(1)}, false, {}},
      {"EncodeTime", {N(12), N(0), N(0), N(0)}, true, N(0.5)},
      {"Abs", {N(-2)}, true, N(2)},
      {"Int", {N(-2.7)}, true, N(-2)},
      {"Frac", {N(2.75)}, true, N(0.75)},
      {"Round", {N(2.5)}, true, N(2)},  // ties to even
      {"Round", {N(3.5)}, true, N(4)},
      {"Ceil", {N(1.1)}, true, N(2)},
      {"Floor", {N(-1.1)}, true, N(-2)},
      {"Trunc", {N(-1.9)}, true, N(-1)},
      {"Sqr", {N(3)}, true, N(9)},
      {"Sqrt", {N(16)}, true, N(4)},
      {"Exp", {N(0)}, true, N(1)},
      {"Ln", {N(1)}, true, N(0)},
      {"IntPower", {N(2), N(10.9)}, true, N(1024)},
      {"Min", {N(3), N(1), N(2)}, true, N(1)},
      {"Max", {S("abc"), S("abd"), S("ab")}, true, S("abd")},
      {"Max", {N(1), S("x")}, false, {}},
      {"Decode", {N(2), N(1), S("one"), N(2), S("two")}, true, S("two")},
      {"Decode", {S("x"), N(1), S("one"), S("none")}, true, S("none")},
      {"Decode", {N(9), N(1), S("one")}, false, {}},
      {"Decode", {N(9), N(1)}, false, {}},
      {"YearDays", {N(d2024)}, true, N(366)},
      {"YearDays", {N(EncodeScriptDate(1900, 6, 1))}, true, N(365)},
      {"YearFrac", {N(EncodeScriptDate(2025, 1, 1)), N(EncodeScriptDate(2024, 1, 1))}, true, N(1)},
      {"ClearReports", {}, true, N(1)},
      {"ClearReports", {N(1)}, false, {}},
      {"Now", {N(1)}, false, {}},
      {"NoSuchFunction", {}, false, {}},
  };
  for (const Call& c : calls) {
    // Copied because Call may change its arguments, and the table is const.
    std::vector<ScriptValue> args = c.args;
    // A marker that no row expects, so a function that fails after writing its result is caught.
    ScriptValue result = S("unset");
    const bool ok = calc_.Call(c.name, args, result);
    ASSERT_EQ(ok, c.ok) << c.name << " " << calc_.lastError();
    if (!ok) {
      EXPECT_EQ(result.Str, "unset") << c.name;  // left alone on failure
      continue;
    }
    // The kind is compared first because it decides whether the text or the number holds the
    // answer; a mismatch ends the test before the wrong one is read.
    ASSERT_EQ(result.kind, c.result.kind) << c.name;
    if (result.isString())
      EXPECT_EQ(result.Str, c.result.Str) << c.name;
    else
      EXPECT_NEAR(static_cast<double>(result.Num), static_cast<double>(c.result.Num), 1e-9)
          << c.name;
  }
}

TEST_F(ScriptLibraryTest, VariablesAreChangedInPlace) {
  ScriptValue r;
  // Val writes the number to its second argument and an error position to its third: 0 means
  // success, and "12x" gives 3, counted from 1. A malformed text is therefore reported through the
  // variable, while the call still succeeds.
  std::vector<ScriptValue> val{S("12.5"), ScriptValue::var(N(0)), ScriptValue::var(N(0))};
  ASSERT_TRUE(calc_.Call("Val", val, r));
  EXPECT_EQ(val[1].Num, 12.5L);
  EXPECT_EQ(val[2].Num, 0);
  val = {S("12x"), ScriptValue::var(N(0)), ScriptValue::var(N(0))};
  ASSERT_TRUE(calc_.Call("Val", val, r));
  EXPECT_EQ(val[2].Num, 3);
  // Plain values have nowhere to store an answer, so here the call itself fails.
  val = {S("1"), N(0), N(0)};  // not passed as variables
  EXPECT_FALSE(calc_.Call("Val", val, r));

  // The text goes in before position 2, and the new string is both stored in the variable and
  // returned.
  std::vector<ScriptValue> ins{S("XY"), ScriptValue::var(S("abc")), N(2)};
  ASSERT_TRUE(calc_.Call("Insert", ins, r));
  EXPECT_EQ(ins[1].Str, "aXYbc");
  EXPECT_EQ(r.Str, "aXYbc");
  // Removes three characters from position 2: "bcd" goes and "aef" stays.
  std::vector<ScriptValue> del{ScriptValue::var(S("abcdef")), N(2), N(3)};
  ASSERT_TRUE(calc_.Call("Delete", del, r));
  EXPECT_EQ(del[0].Str, "aef");
  // Without a second argument the step is 1; Dec below is given a step of 3.
  std::vector<ScriptValue> inc{ScriptValue::var(N(5))};
  ASSERT_TRUE(calc_.Call("Inc", inc, r));
  EXPECT_EQ(inc[0].Num, 6);
  std::vector<ScriptValue> dec{ScriptValue::var(N(5)), N(3)};
  ASSERT_TRUE(calc_.Call("Dec", dec, r));
  EXPECT_EQ(dec[0].Num, 2);

  // Dates count in days, so the added 0.5 is noon, and DecodeDate must still give the same day.
  std::vector<ScriptValue> dd{N(EncodeScriptDate(2024, 2, 29) + 0.5), ScriptValue::var(N(0)),
                              ScriptValue::var(N(0)), ScriptValue::var(N(0))};
  ASSERT_TRUE(calc_.Call("DecodeDate", dd, r));
  EXPECT_EQ(dd[1].Num, 2024);
  EXPECT_EQ(dd[2].Num, 2);
  EXPECT_EQ(dd[3].Num, 29);
  // One second is 1 / 86400 of a day, so this is 12:00:01.500, and the last variable receives the
  // 500 milliseconds.
  std::vector<ScriptValue> dt{N(0.5 + 1.5 / 86400), ScriptValue::var(N(0)), ScriptValue::var(N(0)),
                              ScriptValue::var(N(0)), ScriptValue::var(N(0))};
  ASSERT_TRUE(calc_.Call("DecodeTime", dt, r));
  EXPECT_EQ(dt[1].Num, 12);
  EXPECT_EQ(dt[3].Num, 1);
  EXPECT_EQ(dt[4].Num, 500);

  std::vector<ScriptValue> set{S("speed"), N(3)};
  ASSERT_TRUE(calc_.Call("SetVar", set, r));
  // Variable names ignore case, so "speed" is found as "SPEED".
  std::vector<ScriptValue> get{S("SPEED")};
  ASSERT_TRUE(calc_.Call("GetVar", get, r));
  EXPECT_EQ(r.Num, 3);
  // A name that was never set makes the call fail instead of giving 0.
  get = {S("missing")};
  EXPECT_FALSE(calc_.Call("GetVar", get, r));
}

TEST_F(ScriptLibraryTest, MemReadsAndWritesCellsInsideTheImageOnly) {
  ScriptValue r;
  // The address is rounded to the nearest cell: 1234h - 0.4 still means 1234h, where cutting would
  // give 1233h. The value keeps its low byte, so 1FFh is stored as FFh.
  std::vector<ScriptValue> write{N(0x1234 - 0.4L), N(0x1FF)};
  ASSERT_TRUE(calc_.Call("Mem", write, r));
  EXPECT_EQ(memory_.MemCells[0x1234].Value, 0xFF);
  std::vector<ScriptValue> read{N(0x1234)};
  ASSERT_TRUE(calc_.Call("Mem", read, r));
  EXPECT_EQ(r.Num, 255);
  // One below the first cell, one past the last, and a number too large for any integer type. In
  // each case the write is ignored and the read gives 0, yet both calls succeed, so a script goes
  // on running.
  for (long double outside : {-1.0L, static_cast<long double>(kMemCellCount), 1e30L}) {
    std::vector<ScriptValue> w{N(outside), N(7)};
    ASSERT_TRUE(calc_.Call("Mem", w, r));
    std::vector<ScriptValue> rd{N(outside)};
    ASSERT_TRUE(calc_.Call("Mem", rd, r));
    EXPECT_EQ(r.Num, 0);
  }
}

TEST_F(ScriptLibraryTest, ReportAndFiles) {
  ScriptValue r;
  std::vector<ScriptValue> rep{S("hello")};
  ASSERT_TRUE(calc_.Call("Report", rep, r));
  EXPECT_EQ(r.Num, 1);
  ASSERT_EQ(window_.model().mDebugMemo.count(), 1u);
  EXPECT_EQ(window_.model().mDebugMemo.line(0), "hello");

  char tmpl[] = "/tmp/tarn_script_XXXXXX";
  // mkdtemp replaces the X's in the array itself, so tmpl holds the real folder name from here on.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/f.txt";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // FileExists looks for it.
  std::ofstream(file) << "x";
  std::vector<ScriptValue> f{S(file)};
  ASSERT_TRUE(calc_.Call("FileExists", f, r));
  EXPECT_EQ(r.Num, 1);
  ASSERT_TRUE(calc_.Call("FileDelete", f, r));
  EXPECT_EQ(r.Num, 1);
  // Deleting a file that is already gone is an accepted call with the result 0, not a failure.
  ASSERT_TRUE(calc_.Call("FileDelete", f, r));
  EXPECT_EQ(r.Num, 0);
  ASSERT_TRUE(calc_.Call("FileExists", f, r));
  EXPECT_EQ(r.Num, 0);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace tarn
