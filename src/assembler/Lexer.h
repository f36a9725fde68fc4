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

#include "assembler/ItemStream.h"
#include "assembler/LazyArray.h"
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
static_assert(kSourceViewCount == 256, "the item stream keeps one index per source view");

class Lexer : public ReportCursor {
 public:
  explicit Lexer(Assembly& assembly);

  // Live state (the fields of TLexPos).
  int32_t Line = 0;
  int32_t ILine = 0;
  int32_t cSourceListPos = 0;
  std::string_view lTxt;
  int32_t LPos = 1;
  // Always lTxt.size(): every writer of the two (the line loads, the saved
  // positions' restores, which saved them together, and the resets) sets
  // them together, so the item hand overs do not test it.
  int32_t LEnd = 0;
  TItem Item = I_Null;
  std::string ITxt;
  int32_t INumVal = 0;
  TToken ITokVal = tNil;
  bool SValid = false;
  ScopeText ProcPrefix;
  int32_t pCurrSegment = 0;
  int32_t pActiveMacro = 0;
  int32_t LastLPos = 1;
  int32_t LastLine = 0;
  std::string_view LastLTxt;
  int32_t pParserParamStack = 0;
  uint8_t TokenMask = 1;
  int32_t FunctionBlockLevel = 0;
  ScopeText sLastMainLabel;
  ScopeText sLastRawLabel;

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
  LazyArray<TSourceRef, kIncludeStackSize> IncludeStack;
  int32_t IncludeDepth = 0;
  LazyArray<TMacroStackEntry, kMacroStackSize + 1> MacroStack;  // 1..255
  int32_t MacroStackDepth = 0;
  LazyArray<TAliasStackEntry, kAliasStackSize + 1> AliasStack;  // 1..250
  int32_t AliasDepth = 0;
  LazyArray<TParserParamPtr, kParamStackSize + 1> ParamStack;  // 1..255

  // Items. PeekItem runs several times for every item (each AtChar test of a
  // statement handler starts with one), so the case of an item already read
  // returns inline.
  // With a current item, only a line end inside parentheses reads on.
  void PeekItem() {
    if (SValid) {
      if (ParenDepth <= 0 || Item != I_EOL || holdLineEnd_) return;
      peekItemRead();
      return;
    }
    peekItemSlow();
  }
  // Consumes the current item (reading it first when none is current).
  void NextItem() {
    if (!SValid) FetchItem();
    SValid = false;
    holdLineEnd_ = false;
  }
  // Look-ahead without moving. The kept item that the reading after the
  // current one (NextItem, then PeekItem) would hand over just as it was
  // kept, or with After (an item this gave) the one the reading after that
  // would hand over; nullptr when that reading would take any other way.
  // Handing over sets Item, ITxt, LPos, INumVal and ITokVal (where the item
  // sets them), the Last* fields and ILine, and LastTerm* for a terminator,
  // and moves the item cursor; nothing else. Valid while the lexer does not
  // move; only with a current item (SValid).
  // The common answer (an item nothing live can change) is given inline;
  // the items whose hand over depends on live state are tested out of line.
  const StreamItem* PeekKept() const {
    if (!SValid) return nullptr;
    return keptAsHandedOver(stream_.peekFrom(lTxt.data(), LPos));
  }
  const StreamItem* PeekKept(const StreamItem* After) const {
    if (!SValid) return nullptr;
    return keptAsHandedOver(stream_.peekAfter(*After));
  }
  // What ITxt reads as once Kept, an item PeekKept gave, is handed over.
  std::string_view KeptText(const StreamItem& Kept) const {
    return {stream_.textOf(Kept, lTxt.data()), Kept.textLength};
  }
  // Whether Kept, an item PeekKept gave, is the punctuation mark C alone.
  bool IsKeptChar(const StreamItem& Kept, char C) const {
    return Kept.kind == I_Char && Kept.textLength == 1 && *stream_.textOf(Kept, lTxt.data()) == C;
  }
  // The item stream's cursor standing on Kept, an item PeekKept gave.
  TKeptCursor KeptCursor(const StreamItem* Kept) const { return stream_.cursorAt(Kept); }
  // Whether the sources held are big enough for large pages (ItemStream).
  bool HoldsLargeSources() const { return stream_.heldLineCount() >= ItemStream::kLargePageLines; }
  // The number or token Kept's reading set (its flags tell which).
  uint32_t KeptValue(const StreamItem& Kept) const { return stream_.valueOf(Kept); }
  // Hands over and consumes the kept items from the one the next reading
  // gives through Last, as PeekItem and NextItem would one by one, where the
  // current item has been consumed and a chain of PeekKept calls gave them
  // (Last among them). The lexer is left as those calls leave it; the items
  // before Last change nothing that Last's hand over does not set again but
  // the number or token they read and a terminator's place.
  void TakeKeptThrough(const StreamItem& Last);
  // Reads one item, with alias substitution and the [[ ]] context switch.
  void FetchItem();
  // Reads one raw item.
  void ReadItem();
  void SkipSourceBlanks();
  // Loads the next non-empty line of the current source; false at its end.
  bool ReadNextLine();
  void InvokeAlias(TRec& Rec);
  void EndAlias();

  // Saved positions.
  void SaveLexPos(TLexPos& P) const;
  void RestoreLexPos(const TLexPos& P, bool bWithParamStack);
  void RestoreLexPosPartial(const TLexPos& P);
  void RestoreLexPosNoScope(const TLexPos& P);
  // A loop's next round: RestoreLexPos(P, false), and the item stream's
  // cursor set from Start, the cursor kept for P's place (see Lexer.cpp);
  // Start is taken there when it is empty or no longer holds.
  void RestoreLoopStart(const TLexPos& P, TKeptCursor& Start);
  // A macro expansion's start: SaveLexPos(Return), then
  // RestoreLexPosNoScope(Start), as one call.
  void EnterMacroBody(TLexPos& Return, const TLexPos& Start);

  // Reading sources.
  void StartSourceReading(int32_t Src);
  void RestartSourceReading();
  void EndSourceReading();
  void ResetLexer();
  void FreeMacroFrame(int32_t N);

  // Makes Lines source Src of the view. Saved positions (alias and macro
  // bodies, loop starts) refer into the line texts, so lines that are
  // replaced are kept until ReleaseRetiredSources; lines equal to the
  // current ones leave the view as it is.
  void AttachSource(int32_t Src, std::shared_ptr<const std::vector<std::string>> Lines,
                    std::string ShortName, bool OurEditor);
  // Drops the lines kept for saved positions; the symbol table calls it when
  // it empties (no record then refers into them).
  void ReleaseRetiredSources() {
    retiredLines_.clear();
    stream_.resetCursor();
  }

  // Whether the first reading of a line reads the rest of it ahead of the
  // parser (on unless turned off: tests compare the two readings).
  void SetReadAhead(bool On) { readAhead_ = On; }
  // The items kept so far, for tests.
  const ItemStream& KeptItems() const { return stream_; }

  // Item tests of the statement handlers.
  bool AtComma();
  bool AtColon();
  bool AtRange();
  bool AtAssignOp();
  bool AcceptComma();
  // Consumes the current item and makes Kept, an item PeekKept gave (or,
  // after Kept's predecessor was made current this way, PeekKept(After)
  // gave), the current one: what NextItem and then PeekItem would do. The
  // hand over is the one PeekItem would make; only the reading's tests,
  // which PeekKept has made already, are left out.
  void NextKept(const StreamItem& Kept);
  // NextKept(Kept), then NextItem, where Kept's text is the one character C
  // (an item dropped as soon as it is seen, such as a "," or ")").
  void TakeKeptChar(const StreamItem& Kept, char C);
  // Whether the reading after the current item (NextItem, then PeekItem)
  // can give nothing but the end of the line or of the source: only blanks
  // (and a comment) are left of the whole line, no kept item stands there, no parentheses
  // carry an expression over the line end and no alias text ends with it.
  // That reading would load the next line (or keep the comment's line
  // end) and nothing more.
  bool LineEndsAfterItem() const;
  bool AcceptOpenParen();
  bool AcceptCloseParen();
  void SkipComma();
  void SkipColon();
  void SkipRange();
  // Asked at every statement's end and after every element of a data list:
  // inline, so that the usual case (an item already current) is a few tests.
  bool AtStatementEnd() {
    PeekItem();
    return Item == I_EOL || Item == I_Null || AtChar(":");
  }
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

  void peekItemSlow();
  const StreamItem* keptAsHandedOver(const StreamItem* Kept) const {
    if (!Kept || ItemStream::handedOverPlain(*Kept, TokenMask)) return Kept;
    // The commonest gated items, a "," or ")" outside a macro argument and
    // a number with no RADIX set, are handed over as plain ones are
    // (replayAllowed tests them the same way).
    if (Kept->mask == TokenMask) {
      if (Kept->gate == StreamItem::kGateTerminator &&
          (pParserParamStack < 1 || pParserParamStack > kParamStackSize))
        return Kept;
      if (Kept->gate == StreamItem::kGateRadix && !bRadixSet) return Kept;
    }
    return keptIfReplayAllowed(*Kept);
  }
  const StreamItem* keptIfReplayAllowed(const StreamItem& Kept) const;
  void peekItemRead();
  void readAtKept(const StreamItem& Kept);
  void readOverLineEnds();
  void replayOrRead(const StreamItem* Kept);
  // replayOrRead(&Kept), but a macro parameter's use or an argument's end
  // is read by takeParameterTurn (see LexerRead.cpp), which returns false,
  // having done nothing, for any other item. Only inside a macro expansion
  // or an argument.
  void replayGated(const StreamItem& Kept);
  bool takeParameterTurn(const StreamItem& Kept);
  void lineEndOrRead();
  void replayLineEnd();
  void readNextLineAtEnd();
  bool replayAllowed(const StreamItem& Kept) const;
  bool numberOrTerminatorFree(uint8_t Gate) const;
  bool identifierFree(uint8_t Gate) const;
  bool namesParameter(const StreamItem& Kept) const;
  const StreamItem* keptAfterRestore();
  void resumeCursor(const TKeptCursor& Saved);
  void resumeAsked(const TKeptCursor& Saved);
  void resumeReturn(TParserParamPtr& Top);
  int32_t enterRestoredLine();
  uint8_t takeKeptPlace(const StreamItem& Kept);
  void handOver(const StreamItem& Kept);
  void takeKeptChar(const StreamItem& Kept, char C);
  bool acceptCommaRead();
  bool lineEndAfterBlanks();

  // What ReadItem does after an item is read or replayed: a macro
  // parameter's substitution, a macro argument's end.
  enum class ItemTail : uint8_t { None, Identifier, Terminator };
  // Reads the item at LPos from its characters; C is its first, at(LPos).
  // Neither an identifier nor a "," or ")": ReadItem reads those itself.
  ItemTail scanItem(char C);
  void runTail(ItemTail Tail);
  // The index of the current line in the item stream, or -1 when the line
  // is not its source's own.
  int32_t streamLine() {
    if (LPos >= 1 && static_cast<std::size_t>(LEnd) == lTxt.size() &&
        static_cast<uint32_t>(LEnd) < ItemStream::kMaxColumn) {
      const int32_t entered = stream_.enteredLine(cSourceListPos, lTxt.data());
      if (entered >= 0) return entered;
    }
    return streamLineSlow();
  }
  int32_t streamLineSlow();
  // ReadItem's body (see FetchItem).
  void readItem();
  bool replayItem(const StreamItem& Kept);
  bool replayContextHolds(const StreamItem& Kept) const;
  // Keeps the item just scanned from Start; ReadItem skipped blanks from
  // BlanksFrom to reach it.
  void keepItem(int32_t LineIndex, int32_t BlanksFrom, int32_t Start, ItemTail Tail);
  // Reads the rest of the line ahead of the parser and keeps its items (see
  // the definition); readAhead_ off leaves every item to its own reading.
  const StreamItem* readAhead(int32_t LineIndex);
  bool readAhead_ = true;

  // Readers of ReadItem; each starts at the item's first character.
  // True when the identifier is a keyword (no parameter can replace it).
  bool readIdentifier();
  void readNumber();
  // Reads a decimal number of digits only; false, changing nothing, for any
  // other form.
  bool readPlainDecimal();
  void readHexDigits(char prefix);
  void readBinary();
  void readDecimalFamily(bool radixSet);
  void readRadix();
  void readRoman();
  void readString();
  void readCharConstant();
  void readRawString(char quote);
  void readMacroTextKeyword();
  void readPunctuation();
  void checkParamTerminator();
  bool endsArgument(const TParserParamPtr& Top, int32_t End) const;
  void leaveArgument(TParserParamPtr& Top);
  // The replay of a kept item, and the hand over of the body's item after a
  // parameter's return (see leaveArgument).
  uint8_t replayFields(const StreamItem& Kept);
  void replayBodyItem(const StreamItem& Kept);
  bool substituteParameter();
  const TMacroParam* findParameter(const char* Text, std::size_t Length) const;
  bool enterParameter(const TMacroParam& Param);
  const TMacroParam::NamesNothing* askArgument(const TMacroParam& Param) const;
  bool scanNamesNothing(const TKeptCursor& Kept, int32_t TermPos) const;
  void unterminatedLiteral();
  void processEscapes();
  void retainSource(const std::shared_ptr<const std::vector<std::string>>& Lines);

  // The first column from Pos on, up to Limit, that holds neither a blank
  // nor a tab, or the column after the last blank (Limit + 1 when the run
  // reaches Limit); Text[Pos - 1] is column Pos, Pos >= 1. Most items
  // follow no blank or one: that test is inline, a longer run (indentation)
  // is skipped out of line. The position is a local: the line's characters
  // could otherwise alias LPos.
  static int32_t skipBlanks(const char* Text, int32_t Pos, int64_t Limit) {
    if (Pos > Limit || (Text[Pos - 1] != ' ' && Text[Pos - 1] != '\t')) return Pos;
    return skipBlankRun(Text, Pos + 1, Limit);
  }
  static int32_t skipBlankRun(const char* Text, int32_t Pos, int64_t Limit);

  char at(int32_t pos) const {
    return pos >= 1 && pos <= LEnd && static_cast<std::size_t>(pos) <= lTxt.size()
               ? lTxt[static_cast<std::size_t>(pos - 1)]
               : '\0';
  }

  std::vector<std::shared_ptr<const std::vector<std::string>>> retiredLines_;
  ItemStream stream_;
  // Set by the readers for the item being scanned: the StreamItem flags of
  // what it set, and whether it may be kept at all.
  uint8_t scanFlags_ = 0;
  bool scanKeepable_ = true;
  bool replayRefused_ = false;  // an item is kept at LPos, under another context
  // The blanks SkipSourceBlanks went over last: from skippedFrom_ to before
  // skippedTo_ in the text at skippedText_. ReadItem takes them as the
  // blanks before the item it keeps, so that its lead is not scanned again.
  const char* skippedText_ = nullptr;
  int32_t skippedFrom_ = 0;
  int32_t skippedTo_ = 0;
  std::string scratch_;           // float text, reused
  int32_t textKeywordDepth_ = 0;  // nesting of "\" expressions
  // Set when a statement has been skipped after an error: the line end it
  // stopped at ends the statement even inside parentheses, until consumed.
  bool holdLineEnd_ = false;
};

// The active macro's parameter named Text (Length characters), the first
// of that name; nullptr when none is (a frame past the stack has none).
[[gnu::always_inline]] inline const TMacroParam* Lexer::findParameter(const char* Text,
                                                                      std::size_t Length) const {
  if (pActiveMacro > kMacroStackSize) return nullptr;
  // Names are short: compared in line, not by a call per name of the length.
  for (const TMacroParam& p :
       MacroStack.built(static_cast<std::size_t>(pActiveMacro)).LocalParameterList) {
    if (p.Name.size() != Length) continue;
    const char* name = p.Name.data();
    std::size_t i = 0;
    while (i < Length && name[i] == Text[i]) ++i;
    if (i == Length) return &p;
  }
  return nullptr;
}

}  // namespace tarn
