#pragma once
// The line lexer of the breakpoint-condition language: the assembler's item
// kinds, keyword table and number notations, over the lines of one memo, with
// no macros, aliases, defines or include files.
#include <cstdint>
#include <string>

#include "assembler/LexerTypes.h"
#include "assembler/Tokens.h"

namespace tarn {

class Memo;

struct DataBPLexOptions {
  bool Escapes = false;          // backslash escapes in strings
  bool WarnLeadingZero = false;  // an octal number written with a leading zero
  // Where the leading-zero warning goes (the output log); none: no warning.
  Memo* Warnings = nullptr;
};

class DataBPLexer {
 public:
  explicit DataBPLexer(const TokenTable& tokens) : tokens_(tokens) {}

  void LexStart(const Memo& source, const DataBPLexOptions& options);
  // Makes the next item that is not an end of line current (I_Null at the
  // end of the text); it stays current until LexNextItem consumes it.
  void LexPeekItem();
  void LexNextItem();
  // One line describing the current item.
  void LexDumpItem(Memo& report) const;

  // True when the current item is the character (or character pair) Text.
  bool isChar(const char* Text) const { return Item == I_Char && ITxt == Text; }
  bool isToken(TToken Token) const { return Item == I_TokenN && ITokVal == Token; }

  int32_t Line = 0;
  std::string lTxt;
  int32_t LPos = 1;
  int32_t LEnd = 0;
  TItem Item = I_Null;
  std::string ITxt;
  int32_t INumVal = 0;
  TToken ITokVal = tNil;
  long double IFloatVal = 0;
  bool SValid = false;

 private:
  char at(int32_t pos) const { return lTxt[static_cast<std::size_t>(pos - 1)]; }
  void readItem();
  bool loadNextLine();
  bool readHex(int32_t start);
  void readNumber();
  void readString();
  void warnLeadingZero();

  const TokenTable& tokens_;
  const Memo* source_ = nullptr;
  DataBPLexOptions options_;
};

}  // namespace tarn
