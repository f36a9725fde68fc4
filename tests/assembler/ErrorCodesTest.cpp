#include <gtest/gtest.h>

#include "assembler/ErrorCodes.h"

namespace tarn {
namespace {

TEST(ErrorCodeText, EveryCodeHasItsText) {
  // Codes that keep the caller's string untouched.
  const int untouched[] = {231, 232, 233, 234, 235, 237, 238, 240, 241, 242, 243, 244};
  for (int code : untouched) {
    std::string t = "keep";
    ErrorCodeText(code, t);
    EXPECT_EQ(t, "keep") << code;
  }
  for (int code : {228, 254}) {
    std::string t = "gone";
    ErrorCodeText(code, t);
    EXPECT_EQ(t, "") << code;
  }
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {201, "Syntax Error"},
      {206, "Range Error"},
      {210, "Not allowed to plant bytes in structure"},
      {211, "I haven't implemented this yet, sorry :("},
      {212, "Ran out of resources - endless loop?"},
      {217, "Internal Error! Tarn has screwed up :("},
      {219, "Nesting Error - can't nest procedure or macro definitions, sorry"},
      {229, "Illegal_SMC_Label"},
      {230, "Not supported for this machine"},
      {236, "Switch Type Mismatch"},
      {239, "Bit mapping error"},
      {245, "File Not Found"},
      {249, "User_Aborted"},
      {252, "Remove this ridiculous snail!"},
      {253, "Out of stack resource"},
      {255,
       "Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying to use a "
       "reserved word (like loop) as a label?"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorCodeText(c.code), c.text) << c.code;
  // Every code with a text gives a non-empty one; the count pins the table.
  int withText = 0;
  for (int code = 201; code <= 255; ++code)
    if (!ErrorCodeText(code).empty()) ++withText;
  EXPECT_EQ(withText, 55 - 12 - 2);
}

TEST(ErrorCodeText, OutOfRangeLeavesTextAlone) {
  for (int code : {0, 200, 256, 300, -1}) {
    std::string t;
    ErrorCodeText(code, t);
    EXPECT_EQ(t, "") << code;
  }
}

}  // namespace
}  // namespace tarn
