#pragma once
// The token stream of one editor line: typed records, so that no byte of
// the line's text can be taken for a token kind, with 32-bit lengths, so
// that lines and runs of any length are described exactly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

enum class TTokenKind : uint8_t {
  Blanks = 1,      // Length blank characters
  Identifier = 2,  // a word; its characters in Text
  Integer = 3,     // Value: the 32-bit value
  Float = 4,       // Float: the value
  String = 5,      // a string constant; its decoded characters in Text
  Error = 6,       // a malformed constant or a stray close
  Comment = 7,     // comment text
  Symbol = 8,      // Value: the symbol code from the host's classifier
  Char = 9,        // one character that is nothing else; Value: its code
};

struct TToken {
  TTokenKind Kind = TTokenKind::Char;
  uint32_t Length = 0;  // characters of the line covered
  uint32_t Value = 0;   // integer value, symbol code or character code
  double Float = 0.0;
  uint32_t TextPos = 0;  // identifier and string characters in TTokenStream::Chars
  uint32_t TextLen = 0;
  bool operator==(const TToken&) const = default;
};

// The tokens cover the line's characters from column 1 in order, each
// exactly once, except blanks at the very end of the line.
struct TTokenStream {
  std::vector<TToken> Tokens;
  std::string Chars;

  void clear() {
    Tokens.clear();
    Chars.clear();
  }
  bool empty() const { return Tokens.empty(); }
  // The characters of an identifier or the decoded characters of a string;
  // empty for other kinds and for a token that is not of this stream.
  std::string_view text(const TToken& T) const {
    if (T.Kind != TTokenKind::Identifier && T.Kind != TTokenKind::String) return {};
    if (T.TextPos > Chars.size() || T.TextLen > Chars.size() - T.TextPos) return {};
    return std::string_view(Chars).substr(T.TextPos, T.TextLen);
  }
  bool operator==(const TTokenStream&) const = default;
};

}  // namespace tarn
