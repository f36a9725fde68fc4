#pragma once
// The source reformatter: puts assembler source lines into fixed columns
// (label, instruction with operands, comment), one line at a time, with a
// little state carried from line to line: block comments, and the nesting
// of loop and conditional keywords, which indents the instruction column.
#include <string>
#include <string_view>

namespace tarn {

class TokenTable;

// The three column settings as the window holds them.
struct TTidySettings {
  double LabelWidth = 24;
  double InstrWidth = 32;
  double Indent = 2;
};

class TextTidy {
 public:
  // Keywords (for a label that is really an instruction in column 1) are
  // looked up in Tokens; without a table no word is a keyword.
  explicit TextTidy(const TokenTable* Tokens) : tokens_(Tokens) {}

  void TextTidySetColumns(bool Wide, const TTidySettings& Settings = {});
  std::string TextTidyLine(std::string_view S);
  void TextTidyEnd() {}

  int LabelWidth = 24, InstrWidth = 32, Indent = 2;
  int CommentCol = 56;
  int InstrCol = 24;
  bool WideOperands = false;
  int LoopDepth = 0, CondDepth = 0;
  bool InBlockComment = false;

 private:
  void TidyReset();
  static std::string TidyMnemonic(std::string_view S);
  bool TidyIsKeyword(std::string_view Word) const;
  void TidyPadTo(int Col);
  void TidyChar(char Ch);
  void TidyFinishComment();
  void instruction(char Ch);

  const TokenTable* tokens_;
  std::string OutLine;
  int State = 1;
  int SpaceCount = 0;
  char Quote = 0;
  bool HasCode = false, CommentStarted = false;
};

// Whether Sub occurs in S.
bool TidyContains(std::string_view S, std::string_view Sub);

}  // namespace tarn
