#pragma once
// The source reader: turns the text of the assembler's sources into items on
// demand (PeekItem makes the next item current, NextItem consumes it),
// recognises keywords, numbers, strings and character constants, and performs
// the substitutions below the parser: ALIAS/#define names, macro parameters
// and the "\" expression inside macro bodies.
//
// The live state is public and named after the fields of TLexPos: the
// statement handlers, the evaluator and the block constructs read it directly.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/LexerTypes.h"
#include "assembler/Report.h"

namespace tarn {

class Assembly;
struct TRec;

// The assembler's view of one source: its lines (kept alive and unchanged for
// the whole assembly, whatever the window does to its own copy), its short
// name for reports and whether it has an editor.
struct TSourceView {
  std::shared_ptr<const std::vector<std::string>> SourceLines;
  std::string ShortName;
  bool OurEditor = false;
  int lineCount() const { return SourceLines ? static_cast<int>(SourceLines->size()) : 0; }
};
inline constexpr int kSourceViewCount = 256;

class Lexer : public ReportCursor {
 public:
  explicit Lexer(Assembly& assembly);

  // Live state (the fields of TLexPos).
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

  // Further state.
  long double IFloatVal = 0;
  int32_t StatementLine = 0;  // the line that errors and warnings report
  bool bSkipping = false;
  bool bDefiningAlias = false;
  int32_t ParenDepth = 0;
  int32_t ConstRadix = 8;
  bool bRadixSet = false;
  int32_t LastTermLine = 0;
  int32_t LastTermPos = 0;
  int32_t LastTermSrc = 0;

  // The source view, filled by the pass start and INCLUDE.
  std::array<TSourceView, kSourceViewCount> Sources;

  // Stacks; depths count entries in use (entries from 1, include from 0).
  std::array<TSourceRef, kIncludeStackSize> IncludeStack;
  int32_t IncludeDepth = 0;
  std::array<TMacroStackEntry, kMacroStackSize + 1> MacroStack;  // 1..255
  int32_t MacroStackDepth = 0;
  std::array<TAliasStackEntry, kAliasStackSize + 1> AliasStack;  // 1..250
  int32_t AliasDepth = 0;
  std::array<TParserParamPtr, kParamStackSize + 1> ParamStack;  // 1..255

  // Items.
  void PeekItem();
  void NextItem();

  // Saved positions.
  void SaveLexPos(TLexPos& P) const;
  void RestoreLexPos(const TLexPos& P, bool bWithParamStack);
  void RestoreLexPosPartial(const TLexPos& P);
  void RestoreLexPosNoScope(const TLexPos& P);

  // Reading sources.
  void StartSourceReading(int32_t Src);
  void RestartSourceReading();
  void EndSourceReading();
  void ResetLexer();
  void FreeMacroFrame(int32_t N);

  // Item tests of the statement handlers.
  bool AtComma();
  bool AtColon();
  bool AtRange();
  bool AtAssignOp();
  bool AcceptComma();
  bool AcceptOpenParen();
  bool AcceptCloseParen();
  void SkipComma();
  void SkipColon();
  void SkipRange();
  bool AtStatementEnd();
  bool AtEndOfSource() const { return Item == I_Null; }
  // True when the current item is the I_Char Text.
  bool AtChar(std::string_view Text) const { return Item == I_Char && ITxt == Text; }
  bool AtToken(TToken T) const { return Item == I_TokenN && ITokVal == T; }

  // Statement handlers of ALIAS and #define.
  void Directive_Alias(TRec*& PendingLabel);
  void Directive_Define(TRec*& PendingLabel);

  // Diagnostics.
  std::string ItemText() const;
  void ReportItemDetail();
  std::string LexPosText(const TLexPos& P) const;

  // What the report procedures read.
  int CurrentSourceIndex() const override { return cSourceListPos; }
  int CurrentLine() const override { return StatementLine; }
  std::string ShortNameOf(int Source) const override;
  int SourceLineCount(int Source) const override;
  int MacroDepth() const override { return MacroStackDepth; }
  MacroInvocation MacroStackEntry(int k) const override;
  void SkipStatement() override;
  int qoSpinnish() const override;

 private:
  Assembly& asm_;
  // The lexer's private readers (line loading, numbers, strings, escapes,
  // alias invocation, ...) are declared in Lexer.cpp's own helpers or added
  // here by the lexer's implementation.
};

}  // namespace tarn
