#pragma once
// The assembler's numbered errors and their texts.
#include <string>

namespace tarn {

constexpr int Syntax_Error = 201;
constexpr int Address_Error = 205;
constexpr int Range_Error = 206;

constexpr int kFirstErrorCode = 201;
constexpr int kLastErrorCode = 255;

// Stores the text of Code in Text. Codes without a text (and codes outside
// 201..255) leave Text as it is, except 228 and 254, which store "".
void ErrorCodeText(int Code, std::string& Text);

// Convenience: the text of Code starting from an empty string.
inline std::string ErrorCodeText(int Code) {
  std::string t;
  ErrorCodeText(Code, t);
  return t;
}

}  // namespace tarn
