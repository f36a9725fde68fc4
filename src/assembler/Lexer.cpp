#include "assembler/Lexer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/ShortText.h"
#include "assembler/SymbolTable.h"

namespace tarn {

namespace {

constexpr int Out_Of_Resources = 212;
constexpr int Alias_In_Proc = 219;

std::string itemText(TItem Item, const std::string& Txt) {
  switch (Item) {
    case I_Null:
      return "Null";
    case I_EOL:
      return "EOL";
    case I_TokenN:
      return "Token {" + Txt + "}";
    case I_Ident:
      return "Ident {" + Txt + "}";
    case I_Char:
      return "Char {" + Txt + "}";
    case I_Integer:
      return "Integer {" + Txt + "}";
    case I_String:
      return "String \"" + Txt + "\"";
    case I_Unknown:
      return "Unknown {" + Txt + "}";
    default:
      return "WTF ?";
  }
}

}  // namespace

Lexer::Lexer(Assembly& assembly) : asm_(assembly) {}

// ---------------------------------------------------------------- items

// The next item of a replayed line is handed over without the layers of
// reading (the blank skip, FetchItem's substitutions, ReadItem's setup) when
// none of them could change it: no macro parameter or alias can stand for an
// identifier here, no macro argument ends at a terminator, no alias text ends
// at a line end, and the item is not a [[ ]] context switch. Most items
// (keywords, punctuation, hex numbers) depend on none of these: the stream
// marks the others when it keeps them, and only those test the live state.
// Inside a macro body an identifier is handed over when it names none of the
// active macro's parameters: the full reading would look for it among them
// (the same test) and, finding none, do nothing more with it.
// Whatever the state, the result is what the full reading would give; any
// other item takes the full reading.
[[gnu::always_inline]] inline bool Lexer::replayAllowed(const StreamItem& Kept) const {
  if (Kept.mask != TokenMask) return false;
  const uint8_t gate = Kept.gate;
  if (gate & StreamItem::kGateSwitch) return false;
  if ((gate & StreamItem::kGateIdentifier) &&
      ((!bDefiningAlias && !asm_.pass.bEndPass && asm_.symbols.mayHaveAliases()) ||
       (!bSkipping && pActiveMacro > 0 && namesParameter(Kept))))
    return false;
  if ((gate & StreamItem::kGateLineEnd) && (ParenDepth > 0 || (AliasDepth > 0 && !bDefiningAlias)))
    return false;
  if ((gate & StreamItem::kGateTerminator) && pParserParamStack >= 1 &&
      pParserParamStack <= kParamStackSize)
    return false;
  return !(gate & (StreamItem::kGateRadix | StreamItem::kGateLiteral)) || replayContextHolds(Kept);
}

// The commonest gates, numbers with digits and terminators, tested on the
// plain path: no RADIX is set, no macro argument is being read. Any other
// gate is left to replayAllowed.
[[gnu::always_inline]] inline bool Lexer::numberOrTerminatorFree(uint8_t Gate) const {
  if (Gate & ~(StreamItem::kGateRadix | StreamItem::kGateTerminator)) return false;
  if ((Gate & StreamItem::kGateRadix) && bRadixSet) return false;
  return !((Gate & StreamItem::kGateTerminator) && pParserParamStack >= 1 &&
           pParserParamStack <= kParamStackSize);
}

// An identifier outside macro bodies, where no alias can stand for it,
// tested on the plain path: replayAllowed's identifier test then passes
// without looking at the name (an identifier's gate has no other mark).
[[gnu::always_inline]] inline bool Lexer::identifierFree(uint8_t Gate) const {
  return Gate == StreamItem::kGateIdentifier && (bSkipping || pActiveMacro <= 0) &&
         (bDefiningAlias || asm_.pass.bEndPass || !asm_.symbols.mayHaveAliases());
}

// Whether the kept identifier is the name of one of the active macro's
// parameters, as the macro parameter's substitution looks for it (a frame
// past the stack has none).
bool Lexer::namesParameter(const StreamItem& Kept) const {
  return findParameter(stream_.textOf(Kept, lTxt.data()), Kept.textLength) != nullptr;
}

// A restored position (a macro body, a loop's start, the return from a macro
// argument) lies in a line the cursor does not follow: when it is its
// source's own line, the cursor enters it there, as ReadItem would on its
// first item, so that this item and the rest of the line replay directly.
[[gnu::noinline]] const StreamItem* Lexer::keptAfterRestore() {
  if (LPos < 1 || LPos > LEnd || static_cast<std::size_t>(LEnd) != lTxt.size() ||
      static_cast<uint32_t>(LEnd) >= ItemStream::kMaxColumn || cSourceListPos < 0 ||
      cSourceListPos >= kSourceViewCount)
    return nullptr;
  if (!stream_.reenter(cSourceListPos, lTxt.data(), lTxt.size(), Line - 1) &&
      enterRestoredLine() < 0)
    return nullptr;
  return stream_.locate(LPos);
}

// Enters the line a restored position lies in (lTxt, line Line of source
// cSourceListPos, its text whole) when it is the source's own line, and
// returns its index; -1 otherwise. The callers first try the lines the
// cursor left for restored positions before (ItemStream::reenter): going
// back into one takes a few comparisons, since its text's address, its
// source, its index and its length are what the test here finds true of
// it, and none of them can change while the source holds the lines.
[[gnu::noinline]] int32_t Lexer::enterRestoredLine() {
  const int32_t index = Line - 1;
  const auto& owner = Sources[static_cast<std::size_t>(cSourceListPos)].SourceLines;
  const std::vector<std::string>* lines = owner.get();
  if (!lines || index < 0 || static_cast<std::size_t>(index) >= lines->size()) return -1;
  const std::string& text = (*lines)[static_cast<std::size_t>(index)];
  if (text.data() != lTxt.data() || text.size() != lTxt.size()) return -1;
  if (stream_.holds(cSourceListPos, lines)) {
    stream_.leaveLine();
    stream_.enterHeldLine(cSourceListPos, text.data(), index);
  } else {
    stream_.enterLine(cSourceListPos, owner, index);
  }
  return index;
}

namespace {

[[gnu::noinline, gnu::cold]] void setOneCharText(std::string& To, char C) {
  To.assign(1, C);
}

}  // namespace

// A replayed item's text, copied into ITxt without the string library's
// general assign on the common way: a text no longer than the one it
// replaces is written over it in place. A longer one (mostly a line's first
// item, after the line end emptied ITxt) of up to 15 characters takes the
// copy of its length straight from the table (a string never holds less
// room than its own short buffer's 15 characters, so no test of room is
// needed); a still longer one the general copy, out of line. Either is a
// call, so that the hand over saves no registers for the string's growth.
[[gnu::always_inline]] inline void setReplayedText(std::string& To, const char* From,
                                                   std::size_t Length) {
  if (Length > To.size()) {
    if (Length < kShortTextAppenders.size()) [[likely]] {
      To.clear();
      kShortTextAppenders[Length](To, From);
      return;
    }
    setShortText(To, From, Length);
    return;
  }
  To.resize(Length);
  char* to = To.data();
  // Byte by byte: texts are mostly a few characters, for which the
  // vectorised copy's tests of length and overlap cost more than the copy
  // (the empty asm keeps the compiler from making it one).
  for (std::size_t i = 0; i < Length; ++i) {
    to[i] = From[i];
    asm("" : "+r"(i));
  }
}

// What every hand over of a kept item sets first: the cursor moved past
// it, where it was read, its kind, the position after it and, for a
// terminator, where that ended. Returns the item's flags, read before the
// stores (a byte's load may not be moved past them).
[[gnu::always_inline]] inline uint8_t Lexer::takeKeptPlace(const StreamItem& Kept) {
  stream_.advance();
  ILine = Line;
  LastLPos = Kept.start;
  LastLine = Line;
  LastLTxt = lTxt;
  Item = Kept.kind;
  const uint8_t flags = Kept.flags;
  LPos = Kept.end;
  if (flags & StreamItem::kTerminator) {
    LastTermPos = LPos;
    LastTermLine = Line;
    LastTermSrc = cSourceListPos;
  }
  return flags;
}

[[gnu::always_inline]] inline void Lexer::handOver(const StreamItem& Kept) {
  const uint8_t flags = takeKeptPlace(Kept);
  SValid = true;
  // A number or a token, never both (see keepItem). Set after the fields
  // above (no reader comes between), which leaves registers for its pooled
  // value's look-up.
  if (flags & (StreamItem::kSetsNumber | StreamItem::kSetsToken)) {
    const uint32_t value = stream_.valueOf(Kept);
    if (flags & StreamItem::kSetsToken) {
      ITokVal = static_cast<TToken>(value);
    } else {
      INumVal = static_cast<int32_t>(value);
    }
  }
  setReplayedText(ITxt, stream_.textOf(Kept, lTxt.data()), Kept.textLength);
}

void Lexer::TakeKeptThrough(const StreamItem& Last) {
  // A line's items lie together, in order, from the cursor's.
  for (const StreamItem* item = stream_.peekFrom(lTxt.data(), LPos); item && item < &Last; ++item) {
    stream_.advance();
    const uint8_t flags = item->flags;
    if (flags & (StreamItem::kSetsNumber | StreamItem::kSetsToken)) {
      const uint32_t value = stream_.valueOf(*item);
      if (flags & StreamItem::kSetsToken) {
        ITokVal = static_cast<TToken>(value);
      } else {
        INumVal = static_cast<int32_t>(value);
      }
    }
    if (flags & StreamItem::kTerminator) {
      LastTermPos = item->end;
      LastTermLine = Line;
      LastTermSrc = cSourceListPos;
    }
  }
  handOver(Last);
  SValid = false;
  holdLineEnd_ = false;
}

// The end of the current line reached by the blank skip, taken as ReadItem
// takes it (the next line loaded, the line end or the source's end as the
// item) when FetchItem would do nothing more with it: no alias text ends here.
bool Lexer::lineEndAfterBlanks() {
  if ((LPos <= LEnd && LEnd != 0) || (AliasDepth > 0 && !bDefiningAlias)) return false;
  ILine = Line;
  LastLPos = LPos;
  LastLine = Line;
  LastLTxt = lTxt;
  ITxt.clear();
  if (ReadNextLine()) {
    Item = I_EOL;
  } else {
    Item = Item == I_EOL ? I_Null : I_EOL;
  }
  return true;
}

// PeekItem's way with no current item.
void Lexer::peekItemSlow() {
  // The common case on its own: a kept item at the cursor that no live
  // state can change. Everything else is out of line, so that this path
  // saves no registers for it.
  const StreamItem* kept = stream_.peekFrom(lTxt.data(), LPos);
  if (!kept) {
    lineEndOrRead();
    return;
  }
  if (ItemStream::handedOverPlain(*kept, TokenMask) ||
      (kept->mask == TokenMask &&
       (numberOrTerminatorFree(kept->gate) || identifierFree(kept->gate)))) {
    handOver(*kept);
    return;
  }
  if ((pActiveMacro | pParserParamStack) > 0) [[unlikely]] {
    replayGated(*kept);
    return;
  }
  replayOrRead(kept);
}

// No kept item at the cursor: mostly the end of the line, as the blank skip
// and lineEndAfterBlanks take it, replayed from here without the frame
// replayOrRead sets up for its tests.
[[gnu::noinline]] void Lexer::lineEndOrRead() {
  if (LPos > LEnd && ParenDepth <= 0 && (AliasDepth <= 0 || bDefiningAlias)) {
    replayLineEnd();
    return;
  }
  replayOrRead(nullptr);
}

// The readings above, asked without moving: after NextItem, PeekItem takes
// peekItemSlow, which hands over the kept item at the cursor when it passes
// the plain test or replayAllowed (the plain test passes only where
// replayAllowed does); handing it over changes none of what the test reads
// but LPos, so the item after it is tested the same way.
[[gnu::noinline]] const StreamItem* Lexer::keptIfReplayAllowed(const StreamItem& Kept) const {
  return replayAllowed(Kept) ? &Kept : nullptr;
}

// The kept item at the cursor that the plain test left, or none at a place
// that is not a replayed line end (peekItemSlow takes those).
//
// With none, in a line the cursor follows that has nothing kept from here
// on (a line first read now, mostly at its first item), the line is read
// ahead from here, as it would be once its next item were read and kept,
// and that item is then handed over or read like any kept one: the reading
// ahead keeps an item only where it is the item the ordinary reading keeps
// there, read under the same state (nothing has moved since the parser
// asked), so the first pass takes the handover's way at the start of a line
// as the later passes do, instead of the whole reading's.
[[gnu::noinline]] void Lexer::replayOrRead(const StreamItem* Kept) {
  if (!Kept) {
    const int32_t entered = stream_.enteredLine(cSourceListPos, lTxt.data());
    if (entered < 0) {
      Kept = keptAfterRestore();
    } else if (readAhead_ && LPos >= 1 && static_cast<std::size_t>(LEnd) == lTxt.size() &&
               static_cast<uint32_t>(LEnd) < ItemStream::kMaxColumn && stream_.freshFrom(LPos)) {
      // The first item kept is at the cursor, reached from LPos over blanks.
      Kept = readAhead(entered);
    }
  }
  if (Kept && replayAllowed(*Kept)) {
    handOver(*Kept);
    return;
  }
  if (Kept && Kept->start <= static_cast<uint32_t>(LEnd)) {
    readAtKept(*Kept);
    return;
  }
  peekItemRead();
}

// peekItemRead where Kept, an item of the line that a reading from LPos
// reaches by skipping blanks only, is not handed over (a macro parameter's
// name, a macro argument's end): the blank skip would stop at its start,
// within the line, so it is set there directly, with what the skip records
// of the blanks it went over, and the reading goes on as peekItemRead's
// (which, at a place within the line, takes FetchItem and, inside
// parentheses, goes on over the line ends it gives).
[[gnu::noinline]] void Lexer::readAtKept(const StreamItem& Kept) {
  const bool overLineEnds = ParenDepth > 0;
  skippedFrom_ = LPos;
  LPos = Kept.start;
  skippedTo_ = LPos;
  skippedText_ = lTxt.data();
  FetchItem();
  SValid = true;
  if (overLineEnds && Item == I_EOL && !holdLineEnd_) {
    SValid = false;
    readOverLineEnds();
  }
}

void Lexer::replayLineEnd() {
  // Read into locals first: the stores below could, for all the compiler
  // knows, change the source's lines, which it would then load again.
  const int32_t line = Line;
  const int32_t src = cSourceListPos;
  ILine = line;
  LastLPos = LPos;
  LastLine = line;
  LastLTxt = lTxt;
  ITxt.clear();
  SValid = true;
  // The next line of the source, when it is not empty and the stream holds
  // the view's lines of the source, as ReadNextLine loads it; anything else
  // takes ReadNextLine, out of line. Whichever line the cursor follows (the
  // one ending here, or another after a restored position), the line after
  // this one is the view's.
  if (static_cast<uint32_t>(src) >= static_cast<uint32_t>(kSourceViewCount)) {
    readNextLineAtEnd();
    return;
  }
  if (const std::string* next = stream_.enterSourceLine(
          src, Sources[static_cast<std::size_t>(src)].SourceLines.get(), line)) {
    lTxt = std::string_view(*next);
    LPos = 1;
    LEnd = static_cast<int32_t>(next->size());
    Line = line + 1;
    Item = I_EOL;
    return;
  }
  readNextLineAtEnd();
}

[[gnu::noinline]] void Lexer::readNextLineAtEnd() {
  Item = ReadNextLine() ? I_EOL : I_Null;
}

[[gnu::noinline]] void Lexer::peekItemRead() {
  if (ParenDepth <= 0) {
    if (!SValid) {
      SkipSourceBlanks();
      if (!lineEndAfterBlanks()) FetchItem();
      SValid = true;
    }
    return;
  }
  readOverLineEnds();
}

// Inside parentheses an expression may go on over line ends, except the
// one that ends a statement skipped after an error.
void Lexer::readOverLineEnds() {
  for (;;) {
    if (!SValid) {
      SkipSourceBlanks();
      FetchItem();
      SValid = true;
    }
    if (Item != I_EOL || holdLineEnd_) return;
    SValid = false;
  }
}

// Indentation is mostly spaces: eight of them are tested at once where eight
// columns lie within Limit (no byte past Limit is read), the rest one by one.
[[gnu::noinline]] int32_t Lexer::skipBlankRun(const char* Text, int32_t Pos, int64_t Limit) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEightSpaces = 0x2020202020202020u;
    while (Pos + 7 <= Limit) {
      uint64_t word;
      std::memcpy(&word, Text + (Pos - 1), sizeof word);
      const uint64_t other = word ^ kEightSpaces;
      if (other == 0) {
        Pos += 8;
        continue;
      }
      // The lowest byte that is not a space is the first such column.
      Pos += static_cast<int32_t>(__builtin_ctzll(other) >> 3);
      if (Text[Pos - 1] != '\t') return Pos;
      ++Pos;
    }
  }
  while (Pos <= Limit && (Text[Pos - 1] == ' ' || Text[Pos - 1] == '\t')) ++Pos;
  return Pos;
}

void Lexer::SkipSourceBlanks() {
  // What at() reads, without its three bounds tests per character.
  if (LPos >= 1) {
    const int64_t limit = std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size()));
    const char* text = lTxt.data();
    skippedFrom_ = LPos;
    LPos = skipBlanks(text, LPos, limit);
    skippedTo_ = LPos;
    skippedText_ = text;
  }
  if (LPos > LEnd) Item = I_EOL;
}

bool Lexer::ReadNextLine() {
  const std::vector<std::string>* lines = nullptr;
  if (cSourceListPos >= 0 && cSourceListPos < kSourceViewCount)
    lines = Sources[static_cast<std::size_t>(cSourceListPos)].SourceLines.get();
  const int32_t count = lines ? static_cast<int32_t>(lines->size()) : 0;
  int32_t line = std::max<int32_t>(Line, 0);
  lTxt = {};
  LPos = 1;
  while (line < count) {
    const std::string& text = (*lines)[static_cast<std::size_t>(line++)];
    lTxt = text;
    if (!text.empty()) {
      LEnd = static_cast<int32_t>(text.size());
      Line = line;
      // The line is the source's own: its kept items can be replayed.
      stream_.enterLine(cSourceListPos,
                        Sources[static_cast<std::size_t>(cSourceListPos)].SourceLines, line - 1);
      return true;
    }
  }
  LEnd = 0;
  Line = line;
  return false;
}

// ---------------------------------------------------------------- aliases

void Lexer::InvokeAlias(TRec& Rec) {
  ReadItem();
  if (Item == I_TokenN && ITokVal == tALIAS) {
    TRec* label = &Rec;
    Directive_Alias(label);
    return;
  }
  if (AliasDepth >= kAliasStackSize) {
    asm_.report.ReportFatalError(Out_Of_Resources);
    return;
  }
  ++AliasDepth;
  TAliasStackEntry& e = AliasStack[static_cast<std::size_t>(AliasDepth)];
  e.InvocationSrc = cSourceListPos;
  e.InvocationLine = ILine;
  SValid = true;
  SaveLexPos(e.ReturnPos);
  RestoreLexPosNoScope(Rec.StartLex());
}

void Lexer::EndAlias() {
  if (AliasDepth < 1) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TAliasStackEntry& e = AliasStack.built(static_cast<std::size_t>(AliasDepth));
  RestoreLexPos(e.ReturnPos, false);
  cSourceListPos = e.InvocationSrc;
  StatementLine = e.InvocationLine;
  --AliasDepth;
}

void Lexer::Directive_Alias(TRec*& PendingLabel) {
  if (!ProcPrefix.empty()) {
    asm_.report.ReportError(Alias_In_Proc);
    return;
  }
  if (!PendingLabel) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TRec* rec = PendingLabel;
  asm_.symbols.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
  rec->Mode = T_Alias;
  asm_.symbols.noteAliasDefined();
  rec->Val.setSort(erError);
  bDefiningAlias = true;
  PeekItem();
  SaveLexPos(rec->StartLex());
  while (Item != I_EOL && Item != I_Null) {
    NextItem();
    PeekItem();
  }
  PendingLabel = nullptr;
  bDefiningAlias = false;
}

void Lexer::Directive_Define(TRec*& PendingLabel) {
  bDefiningAlias = true;
  if (PendingLabel) {
    asm_.report.ReportError(Syntax_Error);
    bDefiningAlias = false;
    return;
  }
  PeekItem();
  if (Item != I_Ident) {
    asm_.report.ReportError(Syntax_Error);
    bDefiningAlias = false;
    return;
  }
  TRec* rec = asm_.symbols.FindSymbol(ITxt, false);
  if (!rec) {
    asm_.symbols.DeclareLabel(ITxt);
    rec = asm_.symbols.PendingLabel;
  } else if (rec->Mode != T_Alias) {
    asm_.report.ReportError(Syntax_Error);
    bDefiningAlias = false;
    return;
  }
  asm_.symbols.DefineLabel(rec, static_cast<int32_t>(asm_.currentSegment().PC));
  rec->Mode = T_Alias;
  asm_.symbols.noteAliasDefined();
  rec->Val.setSort(erError);
  NextItem();
  PeekItem();
  SaveLexPos(rec->StartLex());
  while (Item != I_EOL && Item != I_Null) {
    NextItem();
    PeekItem();
  }
  bDefiningAlias = false;
}

// ---------------------------------------------------------------- positions

namespace {

// An item text into a position or back. Mostly both are one character (a
// ")" or a line's first punctuation): that one is stored over the other.
[[gnu::always_inline]] inline void copyItemText(std::string& To, const std::string& From) {
  if (From.size() == 1 && To.size() == 1) {
    To[0] = From[0];
    return;
  }
  setItemText(To, From.data(), From.size());
}

}  // namespace

// Saving and restoring copy the scope texts only when their stamps differ
// (see ScopeText), and a one-character item text with an inline store.
void Lexer::SaveLexPos(TLexPos& P) const {
  P.Line = Line;
  P.ILine = ILine;
  P.cSourceListPos = cSourceListPos;
  P.lTxt = lTxt;
  P.LPos = LPos;
  P.LEnd = LEnd;
  P.Item = Item;
  copyItemText(P.ITxt, ITxt);
  P.INumVal = INumVal;
  P.ITokVal = ITokVal;
  P.SValid = SValid;
  ProcPrefix.saveTo(P.ProcPrefix, P.ProcPrefixStamp);
  P.pCurrSegment = pCurrSegment;
  P.pActiveMacro = pActiveMacro;
  P.LastLPos = LastLPos;
  P.LastLine = LastLine;
  P.LastLTxt = LastLTxt;
  P.pParserParamStack = pParserParamStack;
  P.TokenMask = TokenMask;
  P.FunctionBlockLevel = FunctionBlockLevel;
  sLastMainLabel.saveTo(P.sLastMainLabel, P.LastMainLabelStamp);
  sLastRawLabel.saveTo(P.sLastRawLabel, P.LastRawLabelStamp);
  P.bScopeDropped = false;
}

namespace {

// The restores share one body, taken in whole by each: they are calls of
// their own, so that the readers calling them (alias ends, parameter ends)
// stay small.
enum class RestoreScope { None, Texts, All };

template <RestoreScope Scope>
[[gnu::always_inline]] inline void restoreFields(Lexer& L, const TLexPos& P) {
  L.Line = P.Line;
  L.ILine = P.ILine;
  L.cSourceListPos = P.cSourceListPos;
  L.lTxt = P.lTxt;
  L.LPos = P.LPos;
  L.LEnd = P.LEnd;
  L.Item = P.Item;
  copyItemText(L.ITxt, P.ITxt);
  L.INumVal = P.INumVal;
  L.ITokVal = P.ITokVal;
  L.SValid = P.SValid;
  L.pActiveMacro = P.pActiveMacro;
  L.LastLPos = P.LastLPos;
  L.LastLine = P.LastLine;
  L.LastLTxt = P.LastLTxt;
  if constexpr (Scope != RestoreScope::None) {
    if (P.bScopeDropped) {
      L.ProcPrefix.restoreEmpty();
      L.sLastMainLabel.restoreEmpty();
      L.sLastRawLabel.restoreEmpty();
    } else {
      L.ProcPrefix.restoreFrom(P.ProcPrefix, P.ProcPrefixStamp);
      L.sLastMainLabel.restoreFrom(P.sLastMainLabel, P.LastMainLabelStamp);
      L.sLastRawLabel.restoreFrom(P.sLastRawLabel, P.LastRawLabelStamp);
    }
  }
  if constexpr (Scope == RestoreScope::All) {
    L.pCurrSegment = P.pCurrSegment;
    L.TokenMask = P.TokenMask;
    L.FunctionBlockLevel = P.FunctionBlockLevel;
  }
}

}  // namespace

[[gnu::noinline]] void Lexer::RestoreLexPosNoScope(const TLexPos& P) {
  holdLineEnd_ = false;
  restoreFields<RestoreScope::None>(*this, P);
}

[[gnu::noinline]] void Lexer::RestoreLexPosPartial(const TLexPos& P) {
  holdLineEnd_ = false;
  restoreFields<RestoreScope::Texts>(*this, P);
}

[[gnu::noinline]] void Lexer::RestoreLexPos(const TLexPos& P, bool bWithParamStack) {
  holdLineEnd_ = false;
  restoreFields<RestoreScope::All>(*this, P);
  if (bWithParamStack) pParserParamStack = P.pParserParamStack;
}

void Lexer::EnterMacroBody(TLexPos& Return, const TLexPos& Start) {
  SaveLexPos(Return);
  holdLineEnd_ = false;
  restoreFields<RestoreScope::None>(*this, Start);
}

// Every round of a loop restores its start, a place in a line the cursor
// has left, and the reading that follows would find the line and the item
// again (keptAfterRestore). The cursor that finding gave in one round is
// kept with the loop and resumed in the next: within the stream's epoch the
// line's items stay where and as they are, and ItemStream::resume takes it
// only when it stands on the item the position reaches, which is where
// keptAfterRestore would put it. When it does not hold (the first round,
// a new epoch, a place not within the line) the finding is done here, at
// once instead of at the reading: nothing moves the lexer in between, and
// the reading then finds the cursor on its line, as keptAfterRestore would
// have left it. With the cursor on the line already, the reading is left
// to itself, as before.
void Lexer::RestoreLoopStart(const TLexPos& P, TKeptCursor& Start) {
  holdLineEnd_ = false;
  restoreFields<RestoreScope::All>(*this, P);
  if (static_cast<std::size_t>(LEnd) != lTxt.size() ||
      stream_.enteredLine(cSourceListPos, lTxt.data()) >= 0)
    return;
  if (stream_.resume(Start, cSourceListPos, lTxt.data(), lTxt.size(), Line - 1, LPos)) return;
  const StreamItem* kept = keptAfterRestore();
  Start = kept ? stream_.cursorAt(kept) : TKeptCursor{};
}

// ---------------------------------------------------------------- sources

void Lexer::retainSource(const std::shared_ptr<const std::vector<std::string>>& Lines) {
  if (!Lines) return;
  for (const auto& kept : retiredLines_) {
    if (kept == Lines) return;
  }
  retiredLines_.push_back(Lines);
}

void Lexer::AttachSource(int32_t Src, std::shared_ptr<const std::vector<std::string>> Lines,
                         std::string ShortName, bool OurEditor) {
  if (Src < 0 || Src >= kSourceViewCount) return;
  TSourceView& view = Sources[static_cast<std::size_t>(Src)];
  if (view.SourceLines != Lines) {
    if (view.SourceLines && Lines && *view.SourceLines == *Lines) {
      // Same text: keep the lines that saved positions already refer into.
    } else {
      retainSource(view.SourceLines);
      view.SourceLines = std::move(Lines);
      stream_.forget(Src);
    }
  }
  view.ShortName = std::move(ShortName);
  view.OurEditor = OurEditor;
}

void Lexer::StartSourceReading(int32_t Src) {
  // Whatever the pass start puts into the view next, the lines of this one
  // stay alive for the positions saved into them.
  for (const TSourceView& view : Sources) retainSource(view.SourceLines);
  TokenMask = kTokenMaskAssembler;
  FunctionBlockLevel = 0;
  pParserParamStack = 0;
  pActiveMacro = 0;
  MacroStackDepth = 0;
  // An alias left open by a pass that ended early must not be returned from
  // in the next one.
  AliasDepth = 0;
  holdLineEnd_ = false;
  textKeywordDepth_ = 0;
  ITxt.clear();
  cSourceListPos = Src;
  IncludeDepth = 0;
  // Entries not built yet are left so (LazyArray): each is written by its
  // push before it is read.
  for (std::size_t i = 1; i < ParamStack.builtCount(); ++i) DropLexPos(ParamStack[i].ReturnPos);
  for (std::size_t i = 1; i < MacroStack.builtCount(); ++i) FreeMacroFrame(static_cast<int32_t>(i));
}

void Lexer::RestartSourceReading() {
  for (int32_t n = std::min(MacroStackDepth, static_cast<int32_t>(kMacroStackSize)); n >= 1; --n) {
    FreeMacroFrame(n);
  }
  StartSourceReading(0);
}

void Lexer::EndSourceReading() {
  RestartSourceReading();
  lTxt = {};
  LastLTxt = {};
  LEnd = 0;
  LPos = 1;
  for (TSourceView& view : Sources) {
    retainSource(view.SourceLines);
    view.SourceLines.reset();
  }
  for (std::size_t i = 0; i < IncludeStack.builtCount(); ++i)
    FreeLexPos(IncludeStack[i].ReturnLexPos);
  stream_.forgetAll();
}

void Lexer::ResetLexer() {
  Line = 0;
  lTxt = {};
  LPos = 1;
  LEnd = 0;
  SValid = false;
  bSkipping = false;
  NextItem();
}

void Lexer::FreeMacroFrame(int32_t N) {
  if (N < 1 || N > kMacroStackSize) return;
  TMacroStackEntry& e = MacroStack[static_cast<std::size_t>(N)];
  // The stack's clears run over every frame: a free frame is not written.
  DropLexPos(e.ReturnPos);
  if (!e.LocalParameterList.empty()) e.LocalParameterList.clear();
}

// ---------------------------------------------------------------- item tests

bool Lexer::AtComma() {
  PeekItem();
  return AtChar(",");
}

bool Lexer::AtColon() {
  PeekItem();
  return AtChar(":");
}

bool Lexer::AtRange() {
  PeekItem();
  return AtChar("..");
}

bool Lexer::AtAssignOp() {
  PeekItem();
  return AtChar("=") || AtChar(":=");
}

// A comma is mostly taken right after the item before it was consumed, and
// is kept in the item stream: PeekItem would then hand it over on its plain
// path (the test below is that path's, see peekItemSlow) and NextItem drop it
// at once. Taking it here leaves every field as those two calls leave them
// (the comma's text, its place and the Last* and LastTerm* fields, the item
// cursor past it); only their tests of what the item is and its hand over's
// number and token, which a comma never sets, are left out.
bool Lexer::AcceptComma() {
  if (!SValid) {
    const StreamItem* kept = stream_.peekFrom(lTxt.data(), LPos);
    if (kept && kept->kind == I_Char && kept->textLength == 1 &&
        (kept->flags & (StreamItem::kLineText | StreamItem::kSetsNumber |
                        StreamItem::kSetsToken)) == StreamItem::kLineText &&
        *stream_.textOf(*kept, lTxt.data()) == ',' &&
        (ItemStream::handedOverPlain(*kept, TokenMask) ||
         (kept->mask == TokenMask && numberOrTerminatorFree(kept->gate)))) {
      takeKeptChar(*kept, ',');
      return true;
    }
  }
  return acceptCommaRead();
}

// AcceptComma's way through PeekItem and NextItem, out of line: the kept
// comma's way then saves no registers for their calls.
[[gnu::noinline]] bool Lexer::acceptCommaRead() {
  if (!AtComma()) return false;
  NextItem();
  return true;
}

void Lexer::NextKept(const StreamItem& Kept) {
  SValid = false;
  holdLineEnd_ = false;
  handOver(Kept);
}

void Lexer::TakeKeptChar(const StreamItem& Kept, char C) {
  if (Kept.flags & (StreamItem::kSetsNumber | StreamItem::kSetsToken)) {
    NextKept(Kept);
    NextItem();
    return;
  }
  takeKeptChar(Kept, C);
}

// handOver for a kept item of one character C that sets no number or token,
// then NextItem.
[[gnu::always_inline]] inline void Lexer::takeKeptChar(const StreamItem& Kept, char C) {
  takeKeptPlace(Kept);
  SValid = false;
  holdLineEnd_ = false;
  // An item before the character mostly left a text: it is cut to one
  // character in place, and only an empty one grows, out of line (so that
  // AcceptComma's way saves no registers for it).
  if (ITxt.empty()) [[unlikely]] {
    setOneCharText(ITxt, C);
  } else {
    ITxt.resize(1);
    ITxt[0] = C;
  }
}

bool Lexer::LineEndsAfterItem() const {
  if (!SValid || Item == I_EOL || Item == I_Null || ParenDepth > 0 ||
      (AliasDepth > 0 && !bDefiningAlias) || LPos < 1 || stream_.peekFrom(lTxt.data(), LPos))
    return false;
  // Blanks, perhaps followed by a ";" comment, which is read as the line
  // end whatever the options.
  const char* text = lTxt.data();
  for (int32_t i = LPos; i <= LEnd; ++i) {
    const char c = text[i - 1];
    if (c == ';') return true;
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

bool Lexer::AcceptOpenParen() {
  PeekItem();
  if (!AtChar("(")) return false;
  NextItem();
  return true;
}

bool Lexer::AcceptCloseParen() {
  PeekItem();
  if (!AtChar(")")) return false;
  NextItem();
  return true;
}

void Lexer::SkipComma() {
  NextItem();
  if (!AtChar(",")) asm_.report.ReportError(Syntax_Error);
}

void Lexer::SkipColon() {
  NextItem();
  if (!AtChar(":")) asm_.report.ReportError(Syntax_Error);
}

void Lexer::SkipRange() {
  NextItem();
  if (!AtChar("..")) asm_.report.ReportError(Syntax_Error);
}

// ---------------------------------------------------------------- diagnostics

std::string Lexer::ItemText() const {
  return itemText(Item, ITxt);
}

void Lexer::ReportItemDetail() {
  asm_.report.ReportDetail(ItemText());
}

std::string Lexer::LexPosText(const TLexPos& P) const {
  std::string text = itemText(P.Item, P.ITxt);
  text += P.SValid ? " true " : " false ";
  text += '[';
  if (P.LPos >= 1 && static_cast<std::size_t>(P.LPos - 1) <= P.lTxt.size()) {
    text += P.lTxt.substr(static_cast<std::size_t>(P.LPos - 1));
  }
  text += ']';
  return text;
}

// ---------------------------------------------------------------- report cursor

std::string Lexer::ShortNameOf(int Source) const {
  if (Source < 0 || Source >= kSourceViewCount) return {};
  return Sources[static_cast<std::size_t>(Source)].ShortName;
}

int Lexer::SourceLineCount(int Source) const {
  if (Source < 0 || Source >= kSourceViewCount) return 0;
  return Sources[static_cast<std::size_t>(Source)].lineCount();
}

MacroInvocation Lexer::MacroStackEntry(int k) const {
  MacroInvocation inv;
  const int n = k + 1;
  if (n >= 1 && n <= kMacroStackSize) {
    const TMacroStackEntry& e = MacroStack[static_cast<std::size_t>(n)];
    inv.InvocationSrc = e.InvocationSrc;
    inv.InvocationLine = e.InvocationLine;
  }
  return inv;
}

void Lexer::SkipStatement() {
  // Line ends end the statement here, parentheses or not.
  const int32_t depth = ParenDepth;
  ParenDepth = 0;
  PeekItem();
  while (Item != I_EOL && Item != I_Null) {
    NextItem();
    PeekItem();
  }
  ParenDepth = depth;
  holdLineEnd_ = Item == I_EOL;
}

int Lexer::qoSpinnish() const {
  return asm_.options.qoSpinnish ? *asm_.options.qoSpinnish : 0;
}

}  // namespace tarn
