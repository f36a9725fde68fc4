#pragma once
// The line tokenizer: turns a line's text into its token stream and carries
// the lexical state (block-comment depth, nesting level, token-set depth)
// from the start of the line to its end. The editor knows only character
// classes; keywords, comment marks, nesting and token sets are decided by
// the host's two classifier callbacks, which return a 32-bit symbol code.
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editor/Line.h"

namespace tarn {

// A classifier. S is the whole line with one character 0 appended; SPosn
// (1-based) the first character asked about, Length the word's length (for
// words) or the characters left on the line (for other symbols); TokenSet
// the current token-set depth. Size and Code start at 0; Size > 0 accepts a
// symbol of Size characters with code Code.
using TSymbolSearch = std::function<void(std::string_view S, int SPosn, int Length, int TokenSet,
                                         int& Size, uint32_t& Code)>;

// Fields of a symbol code.
inline constexpr int SymbolClass(uint32_t Code) {
  return static_cast<int>(Code >> 20 & 15);
}
inline constexpr uint32_t kSymbolShownAsComment = 1u << 18;
inline constexpr uint32_t kSymbolKeyword = 1u << 31;
enum TSymbolClassKind {
  scPlain = 0,
  scLineComment = 1,
  scCommentOpen = 2,
  scCommentClose = 3,
  scNestOpen = 4,
  scNestClose = 5,
  scSourceMarker = 6,
  scTokenSetOpen = 8,
  scTokenSetClose = 9,
};

using TCharSet = std::bitset<256>;
TCharSet CharSetOf(std::string_view Chars);
inline bool InSet(const TCharSet& Set, char C) {
  return Set[static_cast<uint8_t>(C)];
}

class LineTokenizer {
 public:
  LineTokenizer();

  TCharSet FIdent1;     // characters that start a word
  TCharSet FIdentN;     // characters that continue a word
  char FBinPfx = '%';   // prefix of binary constants
  TCharSet FHexPfx;     // prefixes of hexadecimal constants and escapes
  char FChrPfx = '\'';  // quote of character constants; 0: none
  TCharSet FStrPfx;     // quotes of string constants
  bool FbFormattedStrings = true;
  TSymbolSearch OnIdentSearch;
  TSymbolSearch OnSymbolSearch;

  // Tokenizes Line from its start state. Full mode sets Data, ComLo, Nesto,
  // TokenSeto and SMark; state-only mode the same without Data.
  void Compress(TLine& Line, bool bStateOnly) const;

  // The constant parsers over the characters From .. To-1 (1-based) of S.
  void StringToInt(std::string_view S, int From, bool& Err, int64_t& Value, int To) const;
  void StringToFloat(std::string_view S, int From, bool& Err, double& Value, int To) const;
  void StringToStr(std::string_view S, int From, bool bVerbatim, bool& Err, std::string& Res,
                   int To) const;

 private:
  bool escapeValue(std::string_view S, int& k, int Last, uint32_t& Value) const;
};

}  // namespace tarn
