// Reading one item from the current line: punctuation, identifiers and
// keywords, numbers in every notation, strings, character constants and the
// macro-text keyword.
//
// The first reading of a line is the costly one (later ones replay what it
// kept, see ItemStream.h), so its common steps are kept short:
//  - an identifier is taken by ReadItem itself, scanned through a table of
//    character classes, with the keyword table's hash folded over its
//    characters on the way, so the look-up reads the word no second time;
//    which spellings are keywords, and under which mask, is the table's
//    business and unchanged by this;
//  - a reader whose text is the line's own characters (an identifier but
//    the quote of AF', a punctuation mark or pair, a terminator) says so, and
//    the item keeps its text as a column in the line without a comparison;
//    other texts are compared with the line and pooled when they differ;
//  - keeping is inlined into ReadItem: the item is made up whole and
//    written into the stream once, and the stream finds the line's entry
//    once per line (see ItemStream::keep);
//  - the blanks before an item are skipped once: SkipSourceBlanks records
//    the run it went over, and the item's lead (where those blanks begin)
//    starts from it rather than scanning them back again. The record is
//    taken only for the text and column it ended at, so it can only name
//    blanks of the very text being read;
//  - a decimal number of digits only, and a hexadecimal one, are scanned
//    once straight from the line, their value folded on the way; any other
//    form of number takes the general reader;
//  - once an item of a line first read now is kept, the plain items after
//    it (most of a line) are read ahead in one loop and kept together, and
//    the parser's next readings of the line are handed over from the kept
//    items, as in the later passes (see readAhead);
// What is kept, what reports (and so is never kept) and the context an item
// is kept under are decided exactly as they would be without these steps.
#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "assembler/Lexer.h"
#include "assembler/ShortText.h"
#include "assembler/SymbolTable.h"

namespace tarn {

namespace {

constexpr int Illegal_String = 203;
constexpr int Out_Of_Resources = 212;
// Nested "\" expressions recurse through the evaluator; a line of them must
// not exhaust the stack.
constexpr int32_t kTextKeywordLimit = 255;

// What each character can be in an item, one table look-up instead of a
// chain of range tests.
enum CharClass : uint8_t {
  kDigitClass = 1,
  kIdentStartClass = 2,  // a letter or "_"
  kIdentCharClass = 4,   // a letter, digit, "_", "$" or "%"
  kBlankClass = 8,       // a blank or a tab
};
constexpr std::array<uint8_t, 256> makeCharClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    uint8_t k = 0;
    if (digit) k |= kDigitClass;
    if (letter || c == '_') k |= kIdentStartClass;
    if (letter || digit || c == '_' || c == '$' || c == '%') k |= kIdentCharClass;
    if (c == ' ' || c == '\t') k |= kBlankClass;
    classes[static_cast<std::size_t>(c)] = k;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kCharClasses = makeCharClasses();

uint8_t classOf(char c) {
  return kCharClasses[static_cast<uint8_t>(c)];
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isIdentChar(char c) {
  return (classOf(c) & kIdentCharClass) != 0;
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// 0..15 for a hexadecimal digit of either case, -1 otherwise.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  const char u = upper(c);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// 0..35 for a digit or letter, -1 otherwise.
int radixValue(char c) {
  if (isDigit(c)) return c - '0';
  const char u = upper(c);
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  return -1;
}

bool isRomanLetter(char c) {
  switch (upper(c)) {
    case 'C':
    case 'D':
    case 'I':
    case 'L':
    case 'M':
    case 'V':
    case 'X':
      return true;
    default:
      return false;
  }
}

// After an item FetchItem has read: "[[" and "]]" switch the keyword
// context, and the item after them is read in their place.
[[gnu::always_inline]] inline bool switchesContext(Lexer& L) {
  if (L.Item != I_Char || L.ITxt.size() != 2) return false;
  if (L.ITxt[0] == '[' && L.ITxt[1] == '[') {
    ++L.FunctionBlockLevel;
    L.TokenMask = kTokenMaskFunction;
    return true;
  }
  if (L.ITxt[0] == ']' && L.ITxt[1] == ']') {
    if (L.FunctionBlockLevel > 0) --L.FunctionBlockLevel;
    if (L.FunctionBlockLevel == 0) L.TokenMask = kTokenMaskAssembler;
    return true;
  }
  return false;
}

// The scanners below are shared by the readers of one item and by the
// reading ahead of a line (readAhead), so that both read a text alike.

// The column after the identifier whose first character is at Start, and
// the keyword hash folded over its characters.
[[gnu::always_inline]] inline int32_t identifierEnd(const char* Text, int32_t Start, int64_t Limit,
                                                    uint32_t& Hash) {
  uint32_t hash = TokenTable::KeywordHashStep(0, Text[Start - 1]);
  int32_t pos = Start + 1;
  while (pos <= Limit) {
    const char c = Text[pos - 1];
    if (!(classOf(c) & kIdentCharClass)) break;
    hash = TokenTable::KeywordHashStep(hash, c);
    ++pos;
  }
  Hash = hash;
  return pos;
}

// The column after a decimal number of digits only beginning at Start (a
// digit), with its value; 0 for any other form: a leading zero makes it
// octal, and a letter, digit group, "$", "%" or a fraction after the digits
// make it another form.
[[gnu::always_inline]] inline int32_t plainDecimalEnd(const char* Text, int32_t Start,
                                                      int64_t Limit, uint32_t& Value) {
  int32_t pos = Start;
  uint32_t value = 0;
  while (pos <= Limit && isDigit(Text[pos - 1])) {
    value = value * 10u + static_cast<uint32_t>(Text[pos - 1] - '0');
    ++pos;
  }
  if (pos - Start >= 2 && Text[Start - 1] == '0') return 0;
  if (pos <= Limit) {
    const char next = Text[pos - 1];
    if ((classOf(next) & kIdentCharClass) || next == '.') return 0;
  }
  Value = value;
  return pos;
}

// The column after the hexadecimal digits from Pos on (blanks and "_"
// between them belong to the number), their value, and whether there was
// any digit.
[[gnu::always_inline]] inline int32_t hexDigitsEnd(const char* Text, int32_t Pos, int64_t Limit,
                                                   uint32_t& Value, bool& AnyDigit) {
  uint32_t value = 0;
  bool anyDigit = false;
  while (Pos <= Limit) {
    const char c = Text[Pos - 1];
    const int d = hexValue(c);
    if (d >= 0) {
      value = value * 16u + static_cast<uint32_t>(d);
      anyDigit = true;
    } else if (c != '_' && c != ' ') {
      break;
    }
    ++Pos;
  }
  Value = value;
  AnyDigit = anyDigit;
  return Pos;
}

// Whether C and N, the character after it ('\0' past the line), read as
// one mark: <= <> << >= >> && /* */ != .. == := :: || ^^ [[ ]].
[[gnu::always_inline]] inline bool punctuationPair(char C, char N) {
  switch (C) {
    case '<':
      return N == '=' || N == '>' || N == '<';
    case '>':
      return N == '=' || N == '>';
    case ':':
      return N == '=' || N == ':';
    case '/':
      return N == '*';
    case '*':
      return N == '/';
    case '!':
      return N == '=';
    case '&':
    case '.':
    case '=':
    case '|':
    case '^':
    case '[':
    case ']':
      return N == C;
    default:
      return false;
  }
}

// Whether C, the character after a "%" ('\0' past the line), makes it a
// binary number (or a malformed one, which reports) rather than the modulo
// operator, as readBinary tells the two.
[[gnu::always_inline]] inline bool startsBinaryDigits(char C) {
  switch (C) {
    case '_':
    case '0':
    case '1':
    case 'X':
    case 'x':
    case 'Z':
    case 'z':
      return true;
    default:
      return false;
  }
}

// The column of the closing quote of the string whose opening quote is at
// Start, when the string reads as its characters alone; 0 when it holds a
// doubled quote or a backslash (which readString rewrites), has no closing
// quote on the line (which reports) or is too long to keep.
[[gnu::always_inline]] inline int32_t plainStringClose(const char* Text, int32_t Start,
                                                      int64_t Limit) {
  for (int32_t pos = Start + 1; pos <= Limit; ++pos) {
    const char c = Text[pos - 1];
    if (c == '\\') return 0;
    if (c != '"') continue;
    if (pos + 1 <= Limit && Text[pos] == '"') return 0;
    return static_cast<std::size_t>(pos - Start - 1) <= ItemStream::kMaxText ? pos : 0;
  }
  return 0;
}

// The first column of the run of blanks that ends before column Pos (Pos
// when none does).
[[gnu::always_inline]] inline int32_t blankRunStart(const char* Text, int32_t Pos) {
  while (Pos > 1 && (classOf(Text[Pos - 2]) & kBlankClass)) --Pos;
  return Pos;
}

// The text of the hexadecimal number from Start to End, whose prefix is
// PrefixLength characters: the prefix as written, the digits in upper case.
// When that is the line's own text, kLineText is left in Flags; else the
// text is written into Upper and Pooled set to it. False when the text is
// too long to keep.
bool hexText(const char* Text, int32_t Start, int32_t End, int32_t PrefixLength, uint8_t& Flags,
             std::string_view& Pooled, std::array<char, ItemStream::kMaxText>& Upper) {
  const auto length = static_cast<std::size_t>(End - Start);
  if (length > ItemStream::kMaxText) return false;
  const char* from = Text + (Start - 1);
  std::size_t i = static_cast<std::size_t>(PrefixLength);
  while (i < length && upper(from[i]) == from[i]) ++i;
  if (i == length) {
    Flags |= StreamItem::kLineText;
    return true;
  }
  std::memcpy(Upper.data(), from, length);
  for (; i < length; ++i) Upper[i] = upper(Upper[i]);
  Pooled = std::string_view(Upper.data(), length);
  return true;
}

}  // namespace

// What a replay of Kept sets of the item itself: its kind, text, number or
// token and the position after it. Returns its flags.
[[gnu::always_inline]] inline uint8_t Lexer::replayFields(const StreamItem& Kept) {
  Item = Kept.kind;
  setItemText(ITxt, stream_.textOf(Kept, lTxt.data()), Kept.textLength);
  const uint8_t flags = Kept.flags;
  if (flags & StreamItem::kSetsNumber) INumVal = static_cast<int32_t>(stream_.valueOf(Kept));
  if (flags & StreamItem::kSetsToken) ITokVal = static_cast<TToken>(stream_.valueOf(Kept));
  LPos = Kept.end;
  return flags;
}

[[gnu::always_inline]] inline bool Lexer::replayItem(const StreamItem& Kept) {
  // An item kept under another context is read again, and not kept twice.
  if (Kept.mask != TokenMask ||
      ((Kept.flags & (StreamItem::kRadix | StreamItem::kLiteral)) && !replayContextHolds(Kept))) {
    replayRefused_ = true;
    return false;
  }
  const uint8_t flags = replayFields(Kept);
  if (flags & StreamItem::kIdentifier) {
    if (!bSkipping && pActiveMacro > 0) substituteParameter();
  } else if (flags & StreamItem::kTerminator) {
    runTail(ItemTail::Terminator);
  }
  return true;
}

void Lexer::ReadItem() {
  readItem();
}

[[gnu::always_inline]] inline void Lexer::readItem() {
  ILine = Line;
  LastLPos = LPos;
  LastLine = Line;
  LastLTxt = lTxt;
  // The next item of the line, kept by an earlier reading: the common case
  // of every pass after the first.
  replayRefused_ = false;
  if (const StreamItem* kept = stream_.next(cSourceListPos, lTxt.data(), LPos)) {
    if (replayItem(*kept)) return;
  }
  // ITxt is emptied by each way on from here (the line end, a replay, the
  // identifier's text, scanItem), not once more before them.
  // The blanks SkipSourceBlanks has just gone over, when it stopped here in
  // this text, are the blanks before the item as well.
  int32_t blanksFrom = LPos;
  if (LPos == skippedTo_ && lTxt.data() == skippedText_) blanksFrom = skippedFrom_;
  skippedText_ = nullptr;
  // What at() reads, without its three bounds tests per character; first
  // is at(LPos) when the skip ends, the item's first character.
  char first = '\0';
  bool found = false;
  if (LPos >= 1) {
    const int64_t limit = std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size()));
    const char* text = lTxt.data();
    LPos = skipBlanks(text, LPos, limit);
    if (LPos <= limit) {
      first = text[LPos - 1];
      found = true;
    }
  }
  // A character found lies within the line: only an exhausted skip can
  // have reached its end.
  if (!found && (LPos > LEnd || LEnd == 0)) {
    ITxt.clear();
    if (ReadNextLine()) {
      Item = I_EOL;
    } else {
      Item = Item == I_EOL ? I_Null : I_EOL;
    }
    return;
  }
  // An item kept at this place of the line.
  const int32_t lineIndex = streamLine();
  if (lineIndex >= 0 && !replayRefused_) {
    if (const StreamItem* kept = stream_.find(LPos)) {
      if (replayItem(*kept)) return;
    }
  }
  const int32_t start = LPos;
  scanFlags_ = 0;
  scanKeepable_ = lineIndex >= 0 && !replayRefused_;
  // Identifiers, the most common items, and the terminators "," and ")",
  // the commonest marks, skip the dispatch on the character (and scanItem's
  // call, whose other readers need registers saved).
  ItemTail tail;
  if (classOf(first) & kIdentStartClass) {
    tail = readIdentifier() ? ItemTail::None : ItemTail::Identifier;
  } else if (first == ',' || first == ')') {
    ITxt.clear();
    Item = I_Char;
    ITxt.push_back(first);  // empty here: one inline store, no library call
    ++LPos;
    scanFlags_ |= StreamItem::kLineText;
    tail = ItemTail::Terminator;
  } else {
    tail = scanItem(first);
  }
  // Kept before the tail: a substitution moves the position elsewhere.
  if (scanKeepable_) {
    keepItem(lineIndex, blanksFrom, start, tail);
    if (readAhead_ && stream_.freshFrom(LPos)) readAhead(lineIndex);
  }
  runTail(tail);
}

// FetchItem takes ReadItem's body inline: it reads every item the parser
// asks for, and a call between the two saves and restores registers twice.
void Lexer::FetchItem() {
  for (;;) {
    readItem();
    if (!bDefiningAlias) {
      for (;;) {
        if (Item == I_Ident && !asm_.pass.bEndPass && asm_.symbols.mayHaveAliases()) {
          TRec* rec = asm_.symbols.FindSymbol(ITxt, false);
          if (rec && rec->Mode == T_Alias) {
            InvokeAlias(*rec);
            continue;
          }
        }
        // An alias text ends with its line; on a source's last line that end
        // is the end of the source, which must not end the invoking one.
        if ((Item == I_EOL || Item == I_Null) && AliasDepth > 0) {
          while ((Item == I_EOL || Item == I_Null) && AliasDepth > 0) EndAlias();
          if (Item == I_Ident) continue;
        }
        break;
      }
    }
    if (switchesContext(*this)) continue;
    return;
  }
}

// A parameter's use and an argument's end, as the reading after PeekItem
// finds them kept (Kept, at the cursor, with no current item): the steps of
// replayOrRead's full reading (peekItemRead, then FetchItem and ReadItem's
// replay), taken here without the tests whose outcome is known. Taken only
// where that reading does exactly this: Kept is an identifier that names a
// parameter of the active macro, or a "," or ")" while an argument is read,
// kept under the current keyword context, and no alias can stand for any
// item or end with a line, so FetchItem's alias steps do nothing (nothing
// read in between can change that: only statements declare aliases). The
// blank skip then ends at Kept's first column (the blanks before it are
// all that lie between), where ReadItem replays it; a context switch after
// the substitution, and a line end inside parentheses, are read on as the
// full reading reads them on. False, with nothing done, anywhere else.
[[gnu::noinline]] bool Lexer::takeParameterTurn(const StreamItem& Kept) {
  const uint8_t flags = Kept.flags;
  const TMacroParam* param = nullptr;
  if (Kept.gate == StreamItem::kGateIdentifier) {
    if (!(flags & StreamItem::kIdentifier) || bSkipping || pActiveMacro < 1 ||
        pActiveMacro > kMacroStackSize)
      return false;
    param = findParameter(stream_.textOf(Kept, lTxt.data()), Kept.textLength);
    if (!param) return false;
  } else if (Kept.gate == StreamItem::kGateTerminator) {
    if (!(flags & StreamItem::kTerminator) || pParserParamStack < 1 ||
        pParserParamStack > kParamStackSize)
      return false;
  } else {
    return false;
  }
  if (SValid || Kept.mask != TokenMask || AliasDepth > 0 ||
      !(bDefiningAlias || asm_.pass.bEndPass || !asm_.symbols.mayHaveAliases()))
    return false;
  const bool inParentheses = ParenDepth > 0;
  // SkipSourceBlanks, in line.
  if (LPos >= 1) {
    const char* text = lTxt.data();
    skippedFrom_ = LPos;
    LPos = skipBlanks(text, LPos, std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size())));
    skippedTo_ = LPos;
    skippedText_ = text;
  }
  if (LPos > LEnd) Item = I_EOL;
  if (LPos == static_cast<int32_t>(Kept.start) && !param &&
      endsArgument(ParamStack.built(static_cast<std::size_t>(pParserParamStack)), Kept.end)) {
    // The argument's own terminator: what its hand over would set but
    // LPos, the cursor and the terminator's place is set again by the
    // return and the read after it (ITxt and the reading fields by that
    // read, Item by the return), so only those are set first.
    stream_.advance();
    LPos = Kept.end;
    LastTermPos = LPos;
    LastTermLine = Line;
    LastTermSrc = cSourceListPos;
    leaveArgument(ParamStack.built(static_cast<std::size_t>(pParserParamStack)));
    if (switchesContext(*this)) FetchItem();
  } else if (LPos == static_cast<int32_t>(Kept.start) && param &&
             pParserParamStack < kParamStackSize) {
    // A use the stack has room for: the move to the argument and the read
    // of its first item set again what the name's hand over would set but
    // LPos, the cursor and Item (which the return brings back), so only
    // those are set first.
    stream_.advance();
    Item = Kept.kind;
    LPos = Kept.end;
    enterParameter(*param);
    if (switchesContext(*this)) FetchItem();
  } else if (LPos == static_cast<int32_t>(Kept.start)) {
    ILine = Line;
    LastLPos = LPos;
    LastLine = Line;
    LastLTxt = lTxt;
    replayRefused_ = false;
    stream_.advance();  // the cursor is on Kept: ReadItem's next() gives it
    Item = Kept.kind;
    setItemText(ITxt, stream_.textOf(Kept, lTxt.data()), Kept.textLength);
    LPos = Kept.end;
    if (param) {
      enterParameter(*param);
    } else {
      runTail(ItemTail::Terminator);
    }
    if (switchesContext(*this)) FetchItem();
  } else if (inParentheses || !lineEndAfterBlanks()) {
    FetchItem();
  }
  SValid = true;
  if (inParentheses && Item == I_EOL && !holdLineEnd_) {
    SValid = false;
    peekItemRead();
  }
  return true;
}

// Entered only inside a macro expansion or an argument (peekItemSlow tests
// the two depths), so a source without macros pays nothing more for this.
void Lexer::replayGated(const StreamItem& Kept) {
  if (takeParameterTurn(Kept)) return;
  replayOrRead(&Kept);
}

int32_t Lexer::streamLineSlow() {
  if (LPos < 1 || static_cast<uint32_t>(LEnd) >= ItemStream::kMaxColumn ||
      static_cast<std::size_t>(LEnd) != lTxt.size())
    return -1;
  if (cSourceListPos < 0 || cSourceListPos >= kSourceViewCount) return -1;
  // A position restored into a line: is it the source's own?
  if (stream_.reenter(cSourceListPos, lTxt.data(), lTxt.size(), Line - 1)) return Line - 1;
  return enterRestoredLine();
}

bool Lexer::replayContextHolds(const StreamItem& Kept) const {
  if ((Kept.flags & StreamItem::kRadix) && bRadixSet) return false;
  return !(Kept.flags & StreamItem::kLiteral) ||
         (*asm_.options.qoSupportStringEscapes != 0) == ((Kept.flags & StreamItem::kEscapes) != 0);
}

[[gnu::always_inline]] inline void Lexer::keepItem(int32_t LineIndex, int32_t BlanksFrom,
                                                   int32_t Start, ItemTail Tail) {
  const std::size_t length = ITxt.size();
  if (length > ItemStream::kMaxText) return;
  uint8_t flags = scanFlags_;
  // The item keeps one value: a number or a token.
  if ((flags & StreamItem::kSetsNumber) && (flags & StreamItem::kSetsToken)) return;
  if (Tail == ItemTail::Identifier) flags |= StreamItem::kIdentifier;
  if (Tail == ItemTail::Terminator) flags |= StreamItem::kTerminator;
  if ((flags & StreamItem::kLiteral) && *asm_.options.qoSupportStringEscapes != 0)
    flags |= StreamItem::kEscapes;
  // A reader that took its text straight from the line has said so; the
  // others' texts are compared (they are short: numbers, mostly).
  if (!(flags & StreamItem::kLineText) && length == static_cast<std::size_t>(LPos - Start)) {
    const char* text = ITxt.data();
    const char* line = lTxt.data() + (Start - 1);
    std::size_t i = 0;
    while (i < length && text[i] == line[i]) ++i;
    if (i == length) flags |= StreamItem::kLineText;
  }
  // ReadItem skipped the blanks from BlanksFrom to Start; the lead goes on
  // back over any blanks before where the reading began.
  const int32_t lead = blankRunStart(lTxt.data(), std::min(BlanksFrom, Start));
  // Built here and written into the stream whole, once.
  StreamItem item;
  item.value = 0;
  item.start = static_cast<uint16_t>(Start);
  item.end = static_cast<uint16_t>(LPos);
  item.lead = static_cast<uint16_t>(lead);
  item.textLength = static_cast<uint8_t>(length);
  item.kind = Item;
  item.flags = flags;
  item.mask = TokenMask;
  item.gate = ItemStream::gateOf(item, ITxt);
  uint32_t value = 0;
  if (flags & StreamItem::kSetsNumber) value = static_cast<uint32_t>(INumVal);
  if (flags & StreamItem::kSetsToken) value = ITokVal;
  stream_.keep(cSourceListPos, LineIndex, item, value, ITxt);
}

// Reading a line ahead of the parser (see ItemStream::freshFrom). ReadItem
// has just read an item of a line first read now, with nothing kept past
// it, and kept it, or the parser asks for an item of such a line where
// nothing is kept (replayOrRead, mostly at the line's first item): the
// items from LPos on are read here at once, to the line's end, kept as
// their ordinary readings would keep them (the blanks before the first are
// skipped as ReadItem skips them, and its lead is where they begin), and
// the cursor pointed at the first, so that the parser's next readings of
// the line are handed over by the cursor (and the encoders' peeks find
// them) instead of each being read and kept on its own.
//
// Only items whose reading depends on nothing but the line's text, the
// keyword context and the state the replay tests are read: identifiers and
// keywords, "," and ")", punctuation marks, decimal numbers of digits only
// and hexadecimal ones with "0x" or "$" (while no RADIX is set), the modulo
// "%", a string with neither a doubled quote nor a backslash, and a ";"
// comment. They report nothing, read no option but the escapes (which the
// replay of a string tests) and set nothing but their own fields, so an
// item kept here is the item the ordinary reading keeps at its place (the
// same start, end, lead, kind, flags, keyword context, gate, value and
// text), and replaying it is correct whatever the parser does before it
// gets there (a RADIX, other escapes or a context set on the way makes the
// replay refuse it, and the reading then takes it from its text); an item
// never read (the rest of a statement skipped after an error, text a
// directive reads raw) is kept as a later pass would keep it. The reading
// stops, keeping nothing more, before any other item (another string, a
// character constant, "#", a binary number, "@", "\", "/", a number of
// another form, a text too long to keep), where
// it could differ from the ordinary reading or report, and after a "[[" or
// "]]", which changes the keyword context of what follows; ReadItem reads
// that item, and reads ahead again after it. Nothing of the reader's
// own state (LPos, Item, ITxt, the values, LastTerm*) is set here: the
// replay and the tails set it, as they would after the ordinary reading.
// Returns the first item kept (where the cursor points), or nullptr.
[[gnu::noinline]] const StreamItem* Lexer::readAhead(int32_t LineIndex) {
  const char* text = lTxt.data();
  // The line is kept, so LEnd is its length (see streamLine).
  const int32_t limit = LEnd;
  if (LPos > limit) return nullptr;
  // After a switch of the keyword context FetchItem changes the context
  // the rest of the line is read under.
  if (Item == I_Char && ITxt.size() == 2 && (ITxt[0] == '[' || ITxt[0] == ']') &&
      ITxt[1] == ITxt[0])
    return nullptr;
  const uint8_t mask = TokenMask;
  const bool radixFree = !bRadixSet;
  // An item takes one column at least.
  uint32_t room = static_cast<uint32_t>(limit - LPos + 1);
  StreamItem* const out = stream_.roomAhead(cSourceListPos, LineIndex, room);
  uint32_t count = 0;
  // An upper-cased hexadecimal text, pooled when it differs from the line.
  std::array<char, ItemStream::kMaxText> upperText;
  // Where the blanks before the next item may begin, and its first column.
  // The blanks before the first item (mostly a line's indentation) are
  // skipped here, those between items at the loop's end: the tests of each
  // then see runs of their own kind.
  int32_t pos = LPos;
  int32_t start = skipBlanks(text, pos, limit);
  while (count < room) {
    if (start > limit) break;
    const char c = text[start - 1];
    const uint8_t cls = classOf(c);
    TItem kind;
    uint8_t flags = StreamItem::kLineText;
    uint8_t gate = 0;
    uint32_t value = 0;
    int32_t end;
    bool last = false;
    std::string_view pooled;  // the text, when it is not the line's own
    if (cls & kIdentStartClass) {
      uint32_t hash;
      end = identifierEnd(text, start, limit, hash);
      const std::string_view word(text + (start - 1), static_cast<std::size_t>(end - start));
      if (word.size() > ItemStream::kMaxText) break;
      const TToken token = asm_.tokens.FindToken(word, hash, mask);
      if (token != tNil) {
        kind = I_TokenN;
        value = token;
        flags |= StreamItem::kSetsToken;
        if (token == tAF && end <= limit && text[end - 1] == '\'') {
          // AF': its text is the word, without the quote.
          ++end;
          value = tAFPRIME;
          flags = StreamItem::kSetsToken;
          pooled = word;
        }
      } else {
        kind = I_Ident;
        flags |= StreamItem::kIdentifier;
        gate = StreamItem::kGateIdentifier;
      }
    } else if (c == ',' || c == ')') {
      kind = I_Char;
      end = start + 1;
      flags |= StreamItem::kTerminator;
      gate = StreamItem::kGateTerminator;
    } else if (cls & kDigitClass) {
      // Under a RADIX no number starting with a digit is kept.
      if (!radixFree) break;
      const char n = start + 1 <= limit ? text[start] : '\0';
      kind = I_Integer;
      if (c == '0' && (n == 'x' || n == 'X')) {
        flags = StreamItem::kRadix | StreamItem::kSetsNumber;
        bool anyDigit = false;
        end = hexDigitsEnd(text, start + 2, limit, value, anyDigit);
        // "0x" without digits is the number 0, and the x is read next.
        if (!anyDigit) {
          end = start + 1;
          flags |= StreamItem::kLineText;
        } else if (!hexText(text, start, end, 2, flags, pooled, upperText)) {
          break;
        }
      } else {
        end = plainDecimalEnd(text, start, limit, value);
        if (end == 0) break;
        flags |= StreamItem::kRadix | StreamItem::kSetsNumber;
      }
      gate = StreamItem::kGateRadix;
    } else if (c == '$') {
      bool anyDigit = false;
      flags = StreamItem::kSetsNumber;
      end = hexDigitsEnd(text, start + 1, limit, value, anyDigit);
      if (anyDigit) {
        kind = I_Integer;
        if (!hexText(text, start, end, 1, flags, pooled, upperText)) break;
      } else {
        // The current address.
        kind = I_Char;
        end = start + 1;
        flags |= StreamItem::kLineText;
      }
    } else if (c == ';') {
      // The comment is the line's end; its text is empty, pooled (from a
      // real address: the pool's copy takes none that is null).
      kind = I_EOL;
      end = limit + 1;
      flags = 0;
      pooled = std::string_view(text + (start - 1), 0);
      gate = StreamItem::kGateLineEnd;
      last = true;
    } else if (c == '"') {
      // A string of plain characters: its text is pooled without the quotes.
      const int32_t close = plainStringClose(text, start, limit);
      if (close == 0) break;
      kind = I_String;
      end = close + 1;
      flags = StreamItem::kLiteral;
      // Kept under the escapes read now; a replay under others refuses it.
      if (*asm_.options.qoSupportStringEscapes != 0) flags |= StreamItem::kEscapes;
      gate = StreamItem::kGateLiteral;
      pooled = std::string_view(text + start, static_cast<std::size_t>(close - start - 1));
    } else if (c == '%') {
      // The modulo operator; a binary number takes the general reader.
      const char n = start + 1 <= limit ? text[start] : '\0';
      if (startsBinaryDigits(n)) break;
      kind = I_Char;
      end = start + 1;
    } else if (c == '\'' || c == '#' || c == '/' || c == '@' || c == '\\') {
      break;
    } else {
      const char n = start + 1 <= limit ? text[start] : '\0';
      const bool pair = punctuationPair(c, n);
      kind = I_Char;
      end = start + (pair ? 2 : 1);
      if (pair && (c == '[' || c == ']')) {
        // A switch of the keyword context: what follows is read under the
        // new one, by the ordinary reading.
        gate = StreamItem::kGateSwitch;
        last = true;
      }
    }
    // Written in place, whole, as keepItem makes it up.
    StreamItem& item = out[count];
    item.start = static_cast<uint16_t>(start);
    item.end = static_cast<uint16_t>(end);
    item.lead = static_cast<uint16_t>(blankRunStart(text, pos));
    item.kind = kind;
    item.flags = flags;
    item.mask = mask;
    item.gate = gate;
    if (flags & StreamItem::kLineText) {
      item.textLength = static_cast<uint8_t>(end - start);
      item.value = value;
    } else {
      item.textLength = static_cast<uint8_t>(pooled.size());
      if (!stream_.poolAhead(item, value, pooled)) break;
    }
    ++count;
    if (last) break;
    pos = end;
    // Items are mostly apart by one blank or none: those are skipped here,
    // a longer run out of line.
    start = pos;
    if (start <= limit && (classOf(text[start - 1]) & kBlankClass)) {
      ++start;
      if (start <= limit && (classOf(text[start - 1]) & kBlankClass))
        start = skipBlankRun(text, start + 1, limit);
    }
  }
  if (count == 0) return nullptr;
  stream_.keepAhead(count);
  return out;
}

[[gnu::always_inline]] inline void Lexer::runTail(ItemTail Tail) {
  switch (Tail) {
    case ItemTail::None:
      return;
    case ItemTail::Identifier:
      if (!bSkipping && pActiveMacro > 0) substituteParameter();
      return;
    case ItemTail::Terminator:
      LastTermPos = LPos;
      LastTermLine = Line;
      LastTermSrc = cSourceListPos;
      checkParamTerminator();
      return;
  }
}

Lexer::ItemTail Lexer::scanItem(char c) {
  ITxt.clear();
  switch (c) {
    case '"':
      readString();
      return ItemTail::None;
    case '\'':
      readCharConstant();
      return ItemTail::None;
    case '#':
      if (LPos + 7 <= LEnd && upper(at(LPos + 1)) == 'D' && upper(at(LPos + 2)) == 'E' &&
          upper(at(LPos + 3)) == 'F' && upper(at(LPos + 4)) == 'I' && upper(at(LPos + 5)) == 'N' &&
          upper(at(LPos + 6)) == 'E' && !isIdentChar(at(LPos + 7))) {
        Item = I_TokenN;
        ITokVal = tHASHDEFINE;
        scanFlags_ |= StreamItem::kSetsToken;
        ITxt.assign("#define");
        LPos += 8;
        return ItemTail::None;
      }
      readHexDigits('#');
      return ItemTail::None;
    case '$':
      readHexDigits('$');
      return ItemTail::None;
    case '%':
      readBinary();
      return ItemTail::None;
    case '/':
      if (at(LPos + 1) == '/') {
        LPos = LEnd + 1;
        Item = I_EOL;
        return ItemTail::None;
      }
      readPunctuation();
      return ItemTail::None;
    case ';':
      LPos = LEnd + 1;
      Item = I_EOL;
      return ItemTail::None;
    case '@':
      if (at(LPos + 1) == '"' || at(LPos + 1) == '\'') {
        readRawString(at(LPos + 1));
        return ItemTail::None;
      }
      Item = I_Char;
      ITxt.push_back('@');
      ++LPos;
      return ItemTail::None;
    case '\\':
      scanKeepable_ = false;
      readMacroTextKeyword();
      scanKeepable_ = false;
      return ItemTail::None;
    default: {
      // No identifier comes here (ReadItem reads them): the keyword look-up
      // is not inlined a second time, into a function whose every call
      // would save the registers it needs.
      if (classOf(c) & kDigitClass) {
        if (bRadixSet) scanKeepable_ = false;
        scanFlags_ |= StreamItem::kRadix;
        readNumber();
        return ItemTail::None;
      }
      readPunctuation();
      return ItemTail::None;
    }
  }
}

[[gnu::always_inline]] inline void Lexer::readPunctuation() {
  const char c = at(LPos);
  const char n = at(LPos + 1);
  Item = I_Char;
  scanFlags_ |= StreamItem::kLineText;
  const bool pair = punctuationPair(c, n);
  ITxt.clear();
  ITxt.push_back(c);
  if (pair) ITxt.push_back(n);
  LPos += pair ? 2 : 1;
}

// A parameter's use reads its argument's text in the invoking line and comes
// back after the name when the argument's terminator is read. Going there and
// back moves only the fields it resumes (see copyResumeFields); the scope texts
// go to the argument's and back by ScopeText::enterFor and leaveFor: in a
// macro called in a loop, the stack entry holds the invoker's texts from the
// last use, and nothing is copied either way.
void Lexer::checkParamTerminator() {
  if (pParserParamStack < 1 || pParserParamStack > kParamStackSize) return;
  TParserParamPtr& top = ParamStack.built(static_cast<std::size_t>(pParserParamStack));
  if (endsArgument(top, LPos)) leaveArgument(top);
}

// Whether a terminator of the current line ending before column End ends
// the argument Top reads.
[[gnu::always_inline]] inline bool Lexer::endsArgument(const TParserParamPtr& Top,
                                                       int32_t End) const {
  return Top.LexTermLine == Line && Top.LexTermPos == End && Top.LexTermSrc == cSourceListPos;
}

// The argument's text has ended: go on after the parameter's name in the
// macro body, whose next item takes the terminator's place.
//
// That item is read by NextItem, that is FetchItem, whose ReadItem finds it
// at the cursor when it starts right after the name (mostly the ")" or ","
// that follows the name) and replays it. Where it is an item whose replay
// sets its own fields and nothing else, it is handed over here instead, as
// that reading hands it over: kept under the current keyword context,
// neither an identifier (a parameter or an alias may stand for it), a line
// end (an alias text may end with it), a number a RADIX changes, a literal
// the escapes change nor a [[ ]] switch, and a terminator only where no
// argument is read any more (no argument can end at it). FetchItem's steps
// after the reading then do nothing, so they are skipped too. Any other
// item, a cursor elsewhere, or blanks before the item (whose skip the
// reading records) take NextItem.
void Lexer::leaveArgument(TParserParamPtr& Top) {
  TLexPos& back = Top.ReturnPos;
  holdLineEnd_ = false;
  copyResumeFields(back, *this);
  if (!Top.bScopeKept) {
    ProcPrefix.leaveFor(back.ProcPrefix, back.ProcPrefixStamp);
    sLastMainLabel.leaveFor(back.sLastMainLabel, back.LastMainLabelStamp);
    sLastRawLabel.leaveFor(back.sLastRawLabel, back.LastRawLabelStamp);
  }
  --pParserParamStack;
  SValid = false;
  resumeReturn(Top);
  const StreamItem* kept = stream_.peekFrom(lTxt.data(), LPos);
  if (kept && kept->start == static_cast<uint32_t>(LPos) && kept->mask == TokenMask &&
      (kept->gate == 0 || (kept->gate == StreamItem::kGateTerminator && pParserParamStack < 1))) {
    replayBodyItem(*kept);
    return;
  }
  NextItem();
}

// ReadItem's replay of Kept, an item leaveArgument hands over (see there),
// and NextItem's consumption of it.
[[gnu::always_inline]] inline void Lexer::replayBodyItem(const StreamItem& Kept) {
  ILine = Line;
  LastLPos = LPos;
  LastLine = Line;
  LastLTxt = lTxt;
  replayRefused_ = false;
  stream_.advance();
  const uint8_t flags = replayFields(Kept);
  if (flags & StreamItem::kTerminator) {
    LastTermPos = LPos;
    LastTermLine = Line;
    LastTermSrc = cSourceListPos;
  }
  SValid = false;
}

// ---------------------------------------------------------------- identifiers

[[gnu::always_inline]] inline bool Lexer::readIdentifier() {
  const int32_t start = LPos;
  // What at() reads, without its three bounds tests per character; the
  // keyword hash is folded on the way.
  const int64_t limit = std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size()));
  const char* text = lTxt.data();
  uint32_t hash;
  const int32_t pos = identifierEnd(text, start, limit, hash);
  LPos = pos;
  const std::string_view word(text + (start - 1), static_cast<std::size_t>(pos - start));
  setShortText(ITxt, word.data(), word.size());
  scanFlags_ |= StreamItem::kLineText;
  const TToken token = asm_.tokens.FindToken(word, hash, TokenMask);
  if (token != tNil) {
    Item = I_TokenN;
    ITokVal = token;
    scanFlags_ |= StreamItem::kSetsToken;
    if (token == tAF && at(LPos) == '\'') {
      ++LPos;
      ITokVal = tAFPRIME;
      scanFlags_ &= static_cast<uint8_t>(~StreamItem::kLineText);  // the quote is not in the text
    }
    return true;
  }
  Item = I_Ident;
  return false;
}

bool Lexer::substituteParameter() {
  const TMacroParam* param = findParameter(ITxt.data(), ITxt.size());
  if (!param) return false;
  return enterParameter(*param);
}

// Whether the argument's text, as the items kept for it give it, is numbers
// and operators only, up to its terminator in the same line ("0+1", "-2",
// "3*4"): nothing read in it looks a name up in the invoker's scope, and
// none of its items is an identifier (no alias, #define or parameter can
// stand for it), a string, a bracket, a keyword, a "\" expression or a
// context switch. The scope texts are then read by nobody until the
// argument's end, and a use leaves them as they are instead of trading
// them for the invoker's and back; a position saved and restored in
// between saves and restores the texts the reading has, which it then has
// again. (A position restored outside the argument sets its own texts.)
// The items are read only within the epoch the cursor to them was taken
// in, when they are still the line's; no other argument is asked about.
//
// The answer is kept with whether the cursor resumes at the argument's
// start (ItemStream::resumable): the item and the epoch name one line, its
// text and its source, and the argument starts after the same terminator
// of it, so the reading the cursor is resumed for is the same each time.
// Null where the argument is not read on items of this epoch that end
// with it in one line (neither answer is kept then).
[[gnu::always_inline]] inline const TMacroParam::NamesNothing* Lexer::askArgument(
    const TMacroParam& Param) const {
  const TKeptCursor& kept = Param.Kept;
  if (!kept.item || kept.epoch != stream_.cursorHere().epoch || kept.src != Param.LexTermSrc ||
      kept.line + 1 != Param.LexTermLine)
    return nullptr;
  TMacroParam::NamesNothing& asked = Param.Asked;
  if (asked.item == kept.item && asked.epoch == kept.epoch && asked.termPos == Param.LexTermPos)
    return &asked;
  asked.item = kept.item;
  asked.epoch = kept.epoch;
  asked.termPos = Param.LexTermPos;
  asked.answer = scanNamesNothing(kept, Param.LexTermPos);
  const TLexPos& arg = Param.Pos;
  asked.resumes = static_cast<std::size_t>(arg.LEnd) == arg.lTxt.size() &&
                  stream_.resumable(kept, arg.cSourceListPos, arg.lTxt.data(), arg.lTxt.size(),
                                    arg.Line - 1, arg.LPos);
  return &asked;
}

[[gnu::noinline]] bool Lexer::scanNamesNothing(const TKeptCursor& Kept, int32_t TermPos) const {
  for (const StreamItem* item = Kept.item; item < Kept.end; ++item) {
    if (static_cast<int32_t>(item->end) == TermPos)
      return item != Kept.item && (item->flags & StreamItem::kTerminator) != 0;
    if (item->kind == I_Integer) continue;
    if (item->kind != I_Char) return false;
    const char* text = stream_.textOf(*item, Kept.text);
    const char c = text[0];
    if (item->textLength == 1) {
      if (c == '+' || c == '-' || c == '*' || c == '/' || c == '&' || c == '|' || c == '^' ||
          c == '~' || c == '<' || c == '>')
        continue;
      return false;
    }
    if (item->textLength != 2) return false;
    const char n = text[1];
    if ((c == '<' && (n == '<' || n == '=' || n == '>')) || (c == '>' && (n == '>' || n == '=')) ||
        (c == '=' && n == '=') || (c == '!' && n == '=') || (c == '&' && n == '&') ||
        (c == '|' && n == '|'))
      continue;
    return false;
  }
  return false;
}

bool Lexer::enterParameter(const TMacroParam& Param) {
  const TMacroParam* param = &Param;
  if (pParserParamStack >= kParamStackSize) {
    asm_.report.ReportFatalError(Out_Of_Resources);
    return false;
  }
  ++pParserParamStack;
  TParserParamPtr& entry = ParamStack[static_cast<std::size_t>(pParserParamStack)];
  TLexPos& back = entry.ReturnPos;
  const TLexPos& arg = param->Pos;
  copyResumeFields(*this, back);
  entry.ReturnKept = stream_.cursorHere();
  entry.LexTermLine = param->LexTermLine;
  entry.LexTermPos = param->LexTermPos;
  entry.LexTermSrc = param->LexTermSrc;
  holdLineEnd_ = false;
  const TMacroParam::NamesNothing* asked = askArgument(*param);
  entry.bScopeKept = asked && asked->answer;
  copyResumeFields(arg, *this);
  if (entry.bScopeKept) {
    // Nothing of the argument reads a scope text: they stay the body's.
  } else if (arg.bScopeDropped) {
    // A dropped position's texts are the empty ones.
    ProcPrefix.saveTo(back.ProcPrefix, back.ProcPrefixStamp);
    sLastMainLabel.saveTo(back.sLastMainLabel, back.LastMainLabelStamp);
    sLastRawLabel.saveTo(back.sLastRawLabel, back.LastRawLabelStamp);
    ProcPrefix.restoreEmpty();
    sLastMainLabel.restoreEmpty();
    sLastRawLabel.restoreEmpty();
  } else {
    ProcPrefix.enterFor(back.ProcPrefix, back.ProcPrefixStamp, arg.ProcPrefix, arg.ProcPrefixStamp);
    sLastMainLabel.enterFor(back.sLastMainLabel, back.LastMainLabelStamp, arg.sLastMainLabel,
                            arg.LastMainLabelStamp);
    sLastRawLabel.enterFor(back.sLastRawLabel, back.LastRawLabelStamp, arg.sLastRawLabel,
                           arg.LastRawLabelStamp);
  }
  back.bScopeDropped = false;
  SValid = false;
  if (!asked)
    resumeCursor(param->Kept);
  else if (asked->resumes)
    resumeAsked(param->Kept);
  PeekItem();
  return true;
}

// A parameter's use and its return restore a position in another line than
// the cursor's, and the reading that follows at once would find the line and
// its item again (keptAfterRestore, streamLineSlow): with the cursor saved
// with the position, it is set directly where that finding would set it.
// Only where the reading would go that way: the position lies within its
// line, which is whole, and the cursor is on another line; resume declines
// anything else, and the reading then finds its way itself. (A saved cursor
// is on a kept line of a source, no longer than a column can be, and it
// takes a position before one of the line's own items, so that the
// position lies within the line.)
[[gnu::always_inline]] inline void Lexer::resumeCursor(const TKeptCursor& Saved) {
  if (static_cast<std::size_t>(LEnd) != lTxt.size() ||
      stream_.enteredLine(cSourceListPos, lTxt.data()) >= 0)
    return;
  stream_.resume(Saved, cSourceListPos, lTxt.data(), lTxt.size(), Line - 1, LPos);
}

// resumeCursor at a parameter's return, asking ItemStream::resumable only
// where the last return from this depth did not ask for the same: within
// the cursor's epoch its item names its line, and the reading's text (with
// its source) names the line the reading goes on in.
[[gnu::always_inline]] inline void Lexer::resumeReturn(TParserParamPtr& Top) {
  const TKeptCursor& saved = Top.ReturnKept;
  TParserParamPtr::ReturnAsked& asked = Top.Asked;
  if (saved.item != asked.item || saved.epoch != asked.epoch || lTxt.data() != asked.text ||
      lTxt.size() != asked.length || cSourceListPos != asked.src || LPos != asked.pos) {
    asked = {saved.item, lTxt.data(), lTxt.size(), cSourceListPos, LPos, saved.epoch,
             stream_.resumable(saved, cSourceListPos, lTxt.data(), lTxt.size(), Line - 1, LPos)};
  }
  // The reading's end is not in the key: it is tested on every return.
  if (asked.resumes && static_cast<std::size_t>(LEnd) == lTxt.size() &&
      saved.epoch == stream_.cursorHere().epoch)
    resumeAsked(saved);
}

// resumeCursor for a Saved that ItemStream::resumable took for the reading
// in this epoch: only whether the cursor is on the line already is left.
[[gnu::always_inline]] inline void Lexer::resumeAsked(const TKeptCursor& Saved) {
  if (stream_.enteredLine(cSourceListPos, lTxt.data()) < 0) stream_.resumeAt(Saved);
}

// ---------------------------------------------------------------- numbers

void Lexer::readNumber() {
  // What at() reads, without its bounds tests: LPos is at a digit of the
  // line, and the character after it is read only within the line.
  const int64_t limit = std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size()));
  const char* text = lTxt.data();
  const char c = text[LPos - 1];
  const char n = LPos + 1 <= limit ? text[LPos] : '\0';
  if (c == '0' && (n == 'x' || n == 'X')) {
    readHexDigits('x');
    return;
  }
  if (c == '0' && (n == 'r' || n == 'R')) {
    readRoman();
    return;
  }
  if (bRadixSet) {
    readRadix();
  } else if (!readPlainDecimal()) {
    readDecimalFamily(false);
  }
}

[[gnu::always_inline]] inline bool Lexer::readPlainDecimal() {
  // What at() reads, without its bounds tests per character; LPos is at a
  // digit of the line.
  const int64_t limit = std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size()));
  const char* text = lTxt.data();
  const int32_t start = LPos;
  uint32_t value = 0;
  const int32_t pos = plainDecimalEnd(text, start, limit, value);
  if (pos == 0) return false;
  Item = I_Integer;
  setShortText(ITxt, text + (start - 1), static_cast<std::size_t>(pos - start));
  LPos = pos;
  INumVal = static_cast<int32_t>(value);
  scanFlags_ |= StreamItem::kSetsNumber | StreamItem::kLineText;
  return true;
}

void Lexer::readHexDigits(char prefix) {
  // LPos is at the prefix ("$", "#", or the "0" of "0x").
  const int32_t start = LPos;
  const int32_t prefixLength = prefix == 'x' ? 2 : 1;
  LPos += prefixLength;
  const int32_t resume = LPos;
  // What at() reads, without its bounds tests per character. Blanks and "_"
  // between the digits belong to the number.
  const int64_t limit = std::min<int64_t>(LEnd, static_cast<int64_t>(lTxt.size()));
  const char* text = lTxt.data();
  uint32_t value = 0;
  bool anyDigit = false;
  LPos = hexDigitsEnd(text, LPos, limit, value, anyDigit);
  scanFlags_ |= StreamItem::kSetsNumber;
  if (anyDigit) {
    Item = I_Integer;
    INumVal = static_cast<int32_t>(value);
    // The prefix as written, the digits in upper case.
    ITxt.assign(text + (start - 1), static_cast<std::size_t>(LPos - start));
    char* digits = ITxt.data();
    for (std::size_t i = static_cast<std::size_t>(prefixLength); i < ITxt.size(); ++i)
      digits[i] = upper(digits[i]);
    return;
  }
  INumVal = 0;
  switch (prefix) {
    case '$':  // the current address
      LPos = resume;
      Item = I_Char;
      ITxt.assign(1, '$');
      break;
    case '#':
      LPos = resume;
      Item = I_Unknown;
      ITxt.assign(1, '#');
      break;
    default:  // "0x" without digits is the number 0, and the x is read next
      LPos = resume - 1;
      Item = I_Integer;
      ITxt.assign(1, '0');
      break;
  }
}

void Lexer::readBinary() {
  const char first = at(LPos + 1);
  if (LPos + 1 > LEnd || first == ' ') {
    Item = I_Char;
    ITxt.assign(1, '%');
    ++LPos;
    return;
  }
  Item = I_Integer;
  ITxt.assign(1, '%');
  ++LPos;
  uint32_t value = 0;
  int bits = 0;
  bool taken = false;
  for (;;) {
    const char c = at(LPos);
    if (c == ' ' || c == '_') {
      // a separator only
    } else if (c == '0' || c == '1' || c == 'X' || c == 'x' || c == 'Z' || c == 'z') {
      value = value * 2u + (c == '1' ? 1u : 0u);
      ++bits;
    } else {
      break;
    }
    taken = true;
    ITxt += c;
    ++LPos;
  }
  if (!taken) {  // the modulo operator
    Item = I_Char;
    return;
  }
  INumVal = static_cast<int32_t>(value);
  scanFlags_ |= StreamItem::kSetsNumber;
  const char suffix = at(LPos);
  int expected = 0;
  const char* kind = nullptr;
  switch (upper(suffix)) {
    case 'B':
      expected = 8;
      kind = "byte";
      break;
    case 'W':
      expected = 16;
      kind = "word";
      break;
    case 'L':
      expected = 32;
      kind = "long";
      break;
    default:
      return;
  }
  ITxt += suffix;
  ++LPos;
  if (bits != expected) {
    asm_.report.ReportWarning(Line, std::string("The binary ") + kind + " value \"" + ITxt +
                                        "\" doesn't contain " + std::to_string(expected) + " bits");
    scanKeepable_ = false;
  }
}

void Lexer::readRoman() {
  LPos += 2;
  scanFlags_ |= StreamItem::kSetsNumber;
  ITxt.clear();
  while (isRomanLetter(at(LPos))) ITxt += at(LPos++);
  if (ITxt.empty()) {
    Item = I_Unknown;
    ITxt.assign(lTxt.substr(static_cast<std::size_t>(LPos - 3), 2));
    INumVal = 0;
    return;
  }
  Item = I_Integer;
  try {
    INumVal = RomanToInt(ITxt);
  } catch (const std::exception&) {
    Item = I_Unknown;
    INumVal = 0;
  }
}

void Lexer::readRadix() {
  if (at(LPos) != '0') {
    readDecimalFamily(true);
    return;
  }
  Item = I_Integer;
  ITxt.clear();
  uint32_t value = 0;
  for (;;) {
    const char c = at(LPos);
    const int d = radixValue(c);
    if (d < 0 || d >= ConstRadix) break;
    value = value * static_cast<uint32_t>(ConstRadix) + static_cast<uint32_t>(d);
    ITxt += c;
    ++LPos;
  }
  INumVal = static_cast<int32_t>(value);
  scanFlags_ |= StreamItem::kSetsNumber;
}

void Lexer::readDecimalFamily(bool radixSet) {
  Item = I_Integer;
  ITxt.assign(1, at(LPos));
  ++LPos;
  for (;;) {
    const char u = upper(at(LPos));
    const bool take =
        isDigit(u) || (u >= 'A' && u <= 'F') || (!radixSet && (u == 'X' || u == 'Z' || u == '_'));
    if (!take) break;
    ITxt += u;
    ++LPos;
  }
  bool ok = true;
  uint32_t value = 0;
  // "_" separates digit groups and X and Z stand for a zero digit, in every radix.
  auto digits = [&](std::size_t count, uint32_t base) {
    for (std::size_t i = 0; i < count; ++i) {
      const char ch = ITxt[i];
      if (ch == '_') continue;
      const int d = (ch == 'X' || ch == 'Z') ? 0 : hexValue(ch);
      if (d < 0 || static_cast<uint32_t>(d) >= base) {
        ok = false;
      } else {
        value = value * base + static_cast<uint32_t>(d);
      }
    }
  };
  const char suffix = at(LPos);
  if (suffix == 'H' || suffix == 'h') {
    ITxt += suffix;
    ++LPos;
    digits(ITxt.size() - 1, 16);
  } else if (suffix == 'Q' || suffix == 'q' || suffix == 'O' || suffix == 'o') {
    ITxt += suffix;
    ++LPos;
    digits(ITxt.size() - 1, 8);
  } else if (ITxt.back() == 'B') {
    digits(ITxt.size() - 1, 2);
  } else if (!radixSet && ITxt.size() >= 2 && ITxt[0] == '0') {
    digits(ITxt.size(), 8);
    if (*asm_.options.qoWarnLeadingZero != 0 && !bSkipping && value >= 8) {
      asm_.report.ReportWarning(
          StatementLine, "The leading-zero in \"" + ITxt + "\" means it's an octal number...");
      asm_.report.ReportWarning(
          0, "To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> " +
                 ITxt.substr(1) + "Q for example");
    }
    // Whether this warns depends on more than the text: never kept.
    if (value >= 8) scanKeepable_ = false;
  } else {
    digits(ITxt.size(), 10);
    if (ok && at(LPos) == '.' && at(LPos + 1) != '.') {
      scanKeepable_ = false;
      INumVal = static_cast<int32_t>(value);
      ITxt += '.';
      ++LPos;
      while (isDigit(at(LPos))) ITxt += at(LPos++);
      if (at(LPos) == 'E' || at(LPos) == 'e') {
        ITxt += 'E';
        ++LPos;
        if (at(LPos) == '-') {
          ITxt += '-';
          ++LPos;
        }
        while (isDigit(at(LPos))) ITxt += at(LPos++);
      }
      scratch_.clear();
      for (const char ch : ITxt) {
        if (ch == '_') continue;
        scratch_ += (ch == 'X' || ch == 'Z') ? '0' : ch;
      }
      long double x = 0;
      const char* end = scratch_.data() + scratch_.size();
      const auto [ptr, ec] = std::from_chars(scratch_.data(), end, x, std::chars_format::general);
      // A text that does not convert (an exponent without digits) is a
      // malformed number, which the parser reports.
      if (ec != std::errc() || ptr != end) {
        Item = I_Unknown;
        return;
      }
      Item = I_Float;
      IFloatVal = x;
      return;
    }
  }
  INumVal = static_cast<int32_t>(value);
  scanFlags_ |= StreamItem::kSetsNumber;
  if (!ok) Item = I_Unknown;
}

// ---------------------------------------------------------------- literals

void Lexer::unterminatedLiteral() {
  LPos = LEnd + 1;
  Item = I_String;
  asm_.report.ReportError(Illegal_String);
  scanKeepable_ = false;
  // When the report skipped the statement it has read on to the line end;
  // that item is current now, so the statement ends at its own line.
}

void Lexer::readString() {
  const bool escapes = *asm_.options.qoSupportStringEscapes != 0;
  scanFlags_ |= StreamItem::kLiteral;
  ++LPos;
  ITxt.clear();
  for (;;) {
    if (LPos > LEnd) {
      unterminatedLiteral();
      return;
    }
    const char c = at(LPos);
    if (c == '"') {
      if (LPos + 1 <= LEnd && at(LPos + 1) == '"') {
        ITxt += '"';
        LPos += 2;
        continue;
      }
      ++LPos;
      break;
    }
    if (escapes && c == '\\' && LPos + 2 <= LEnd) {
      const char n = at(LPos + 1);
      if (n == '\\') {  // kept whole, so the second cannot escape a quote
        ITxt += "\\\\";
        LPos += 2;
        continue;
      }
      if (n == '"') {
        ITxt += '"';
        LPos += 2;
        continue;
      }
    }
    ITxt += c;
    ++LPos;
  }
  if (escapes) processEscapes();
  Item = I_String;
}

void Lexer::readCharConstant() {
  const bool escapes = *asm_.options.qoSupportStringEscapes != 0;
  scanFlags_ |= StreamItem::kLiteral;
  ++LPos;
  ITxt.assign(1, '\'');
  for (;;) {
    if (LPos > LEnd) {
      unterminatedLiteral();
      return;
    }
    const char c = at(LPos);
    if (c == '\'') {
      if (LPos + 1 <= LEnd && at(LPos + 1) == '\'') {
        ITxt += '\'';
        LPos += 2;
        continue;
      }
      ++LPos;
      break;
    }
    if (escapes && c == '\\' && LPos + 2 <= LEnd && at(LPos + 1) == '\'') {
      ITxt += '\'';
      LPos += 2;
      continue;
    }
    ITxt += c;
    ++LPos;
  }
  if (escapes) processEscapes();
  uint32_t value = 0;
  for (std::size_t i = 1; i < ITxt.size(); ++i) {
    value = value * 256u + static_cast<uint8_t>(ITxt[i]);
  }
  Item = I_Integer;
  INumVal = static_cast<int32_t>(value);
  scanFlags_ |= StreamItem::kSetsNumber;
}

void Lexer::readRawString(char quote) {
  LPos += 2;
  ITxt.clear();
  for (;;) {
    if (LPos > LEnd) {
      unterminatedLiteral();
      return;
    }
    const char c = at(LPos);
    if (c == quote) {
      if (LPos + 1 <= LEnd && at(LPos + 1) == quote) {
        ITxt += quote;
        LPos += 2;
        continue;
      }
      ++LPos;
      break;
    }
    ITxt += c;
    ++LPos;
  }
  Item = I_String;
}

void Lexer::processEscapes() {
  // In place: the text only ever shrinks.
  char* s = ITxt.data();
  const std::size_t n = ITxt.size();
  std::size_t w = 0;
  std::size_t r = 0;
  while (r < n) {
    const char c = s[r++];
    if (c != '\\') {
      s[w++] = c;
      continue;
    }
    if (r >= n) break;  // a backslash that ends the text is dropped
    const char e = s[r++];
    uint32_t code = 0;
    switch (lower(e)) {
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
        code = static_cast<uint32_t>(e - '0');
        while (r < n && s[r] >= '0' && s[r] <= '7')
          code = code * 8u + static_cast<uint32_t>(s[r++] - '0');
        break;
      case 'a':
        code = 7;
        break;
      case 'b':
        code = 8;
        break;
      case 'e':
        code = 27;
        break;
      case 'f':
        code = 12;
        break;
      case 'n':
        code = 10;
        break;
      case 'r':
        code = 13;
        break;
      case 't':
        code = 9;
        break;
      case 'v':
        code = 11;
        break;
      case 'x':
        while (r < n && hexValue(s[r]) >= 0)
          code = code * 16u + static_cast<uint32_t>(hexValue(s[r++]));
        break;
      case 'z':
        code = 0;
        break;
      default:
        code = static_cast<uint8_t>(e);
        break;
    }
    s[w++] = static_cast<char>(static_cast<uint8_t>(code & 0xFFu));
  }
  ITxt.resize(w);
}

// ---------------------------------------------------------------- macro text

void Lexer::readMacroTextKeyword() {
  if (bSkipping || pActiveMacro <= 0) {
    Item = I_Char;
    ITxt.assign(1, '\\');
    ++LPos;
    return;
  }
  if (textKeywordDepth_ >= kTextKeywordLimit) {
    asm_.report.ReportFatalError(Out_Of_Resources);
    LPos = LEnd + 1;
    Item = I_Null;
    return;
  }
  // This item begins at the backslash, whatever the expression read: an
  // enclosing expression that peeked at it must find it again there.
  const int32_t itemLPos = LastLPos;
  const int32_t itemLine = LastLine;
  const std::string_view itemLTxt = LastLTxt;
  ++LPos;
  TExpRes r;
  ++textKeywordDepth_;
  asm_.eval.EvalExpression(r);
  --textKeywordDepth_;
  // Read the evaluator's unconsumed last item again after the keyword.
  LPos = LastLPos;
  if (LastLine != Line) {
    Line = LastLine;
    lTxt = LastLTxt;
    LEnd = static_cast<int32_t>(lTxt.size());
  }
  SValid = false;
  LastLPos = itemLPos;
  LastLine = itemLine;
  LastLTxt = itemLTxt;
  if (r.Sort != erString) {
    asm_.report.ReportError(Syntax_Error);
    Item = I_Null;
    return;
  }
  TToken token = tNil;
  if (r.Str.size() == 3 && r.Str[2] == '\'' &&
      asm_.tokens.FindToken(std::string_view(r.Str).substr(0, 2), TokenMask) == tAF) {
    token = tAFPRIME;
  } else {
    token = asm_.tokens.FindToken(r.Str, TokenMask);
  }
  if (token == tNil) {
    asm_.report.ReportError(Syntax_Error);
    Item = I_Null;
    return;
  }
  Item = I_TokenN;
  ITokVal = token;
  ITxt = r.Str;
}

}  // namespace tarn
