#pragma once
// The lexer's item kinds and its saved positions, shared by the lexer, the
// symbol table (alias, macro and function bodies start at a saved position)
// and every construct that re-reads text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Tokens.h"

namespace tarn {

enum TItem : uint8_t {
  I_Null = 0,     // end of the source text
  I_EOL = 1,      // end of a line (also produced by a comment)
  I_TokenN = 2,   // a keyword; ITokVal holds its token
  I_Ident = 3,    // an identifier that is not a keyword in the current context
  I_Char = 4,     // punctuation or an operator of one or two characters
  I_Integer = 5,  // INumVal holds it
  I_String = 6,   // ITxt holds its text
  I_Float = 7,    // IFloatVal holds it
  I_Unknown = 8,  // a malformed number, or "#" without digits
};

// Sets an item's text from where it is kept. Punctuation, registers and
// most digits are one character: an inline store, not the library's assign.
inline void setItemText(std::string& To, const char* From, std::size_t Length) {
  To.clear();
  if (Length == 1)
    To.push_back(*From);
  else
    To.append(From, Length);
}

// A restored label or prefix is nearly always the one in force: the size
// alone tells most changes, and an equal text is not copied again.
inline void copyTextIfChanged(std::string& To, const std::string& From) {
  const std::size_t length = From.size();
  if (To.size() == length && (length == 0 || std::memcmp(To.data(), From.data(), length) == 0))
    return;
  To = From;
}

// The whole state of the lexer, as saved and restored by loops, macros,
// aliases, includes and user functions. Line texts are views into the source
// view's lines, which stay alive and unchanged for the whole assembly.
struct TLexPos {
  int32_t Line = 0;
  int32_t ILine = 0;
  int32_t cSourceListPos = 0;
  std::string_view lTxt;
  int32_t LPos = 1;
  int32_t LEnd = 0;
  TItem Item = I_Null;
  std::string ITxt;
  int32_t INumVal = 0;
  TToken ITokVal = tNil;
  bool SValid = false;
  std::string ProcPrefix;
  int32_t pCurrSegment = 0;
  int32_t pActiveMacro = 0;
  int32_t LastLPos = 1;
  int32_t LastLine = 0;
  std::string_view LastLTxt;
  int32_t pParserParamStack = 0;
  uint8_t TokenMask = 1;
  int32_t FunctionBlockLevel = 0;
  std::string sLastMainLabel;
  std::string sLastRawLabel;
};

// Strings are owned by value, so dropping a saved position empties them;
// their room is kept, so that the stack entry saving the next position
// (every macro call saves one) allocates nothing.
inline void FreeLexPos(TLexPos& P) {
  std::string itxt = std::move(P.ITxt), prefix = std::move(P.ProcPrefix),
              mainLabel = std::move(P.sLastMainLabel), rawLabel = std::move(P.sLastRawLabel);
  P = TLexPos{};
  itxt.clear(), prefix.clear(), mainLabel.clear(), rawLabel.clear();
  P.ITxt = std::move(itxt);
  P.ProcPrefix = std::move(prefix);
  P.sLastMainLabel = std::move(mainLabel);
  P.sLastRawLabel = std::move(rawLabel);
}

// One formal parameter of a macro or user function, with the argument text of
// the current invocation.
struct TMacroParam {
  std::string Name;
  TLexPos Pos;  // where the argument's text begins in the invoking line
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;  // just after the "," or ")" that ends the argument
  int32_t LexTermSrc = 0;
  bool bIsVar = false;  // by-reference parameter of a user function
};
using TMacroParamList = std::vector<TMacroParam>;

struct TSourceRef {
  int32_t RefListIndex = 0;
  TLexPos ReturnLexPos;
};

struct TMacroStackEntry {
  TLexPos ReturnPos;
  TMacroParamList LocalParameterList;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
};

struct TAliasStackEntry {
  TLexPos ReturnPos;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
};

struct TParserParamPtr {
  TLexPos ReturnPos;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
};

inline constexpr int kIncludeStackSize = 256;  // entries 0..255, 0 is the main source
inline constexpr int kMacroStackSize = 255;    // entries 1..255
inline constexpr int kMacroExpansionLimit = 250;
inline constexpr int kAliasStackSize = 250;  // entries 1..250
inline constexpr int kParamStackSize = 255;  // entries 1..255

}  // namespace tarn
