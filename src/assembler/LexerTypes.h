#pragma once
// The lexer's item kinds and its saved positions, shared by the lexer, the
// symbol table (alias, macro and function bodies start at a saved position)
// and every construct that re-reads text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/ShortText.h"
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
// most digits are one character: an inline store; any other text takes the
// short-text copy.
inline void setItemText(std::string& To, const char* From, std::size_t Length) {
  if (Length == 1) {
    To.clear();
    To.push_back(*From);
    return;
  }
  setShortText(To, From, Length);
}

// A scope text of the lexer: the procedure prefix or one of the last labels.
// Every change of the text takes a new stamp, drawn from a count that only
// grows, so two copies with the same stamp hold the same text. Saved
// positions keep the stamp with their copy: saving and restoring compare
// stamps and copy the text only when they differ, which in a macro-heavy
// source is almost never (the prefix changes at a macro call, at its end and
// at a procedure's start and end; positions are saved and restored many times
// in between). Stamp 0 belongs to the empty text of a fresh position, and of
// the lexer after restoring a dropped one; the lexer's own texts start at
// stamp 1.
//
// Reading works as on a string (it converts to one, and to a view); every
// way of changing the text goes through the members below, so none can
// change it without a new stamp.
class ScopeText {
 public:
  // Held outside the string's own short buffer from the start: trading
  // texts (enterFor, leaveFor) is then an exchange of pointers.
  ScopeText() { text_.reserve(kHeldCapacity); }
  ScopeText(const ScopeText&) = delete;

  operator const std::string&() const noexcept { return text_; }
  operator std::string_view() const noexcept { return text_; }
  const std::string& str() const noexcept { return text_; }
  bool empty() const noexcept { return text_.empty(); }
  std::size_t size() const noexcept { return text_.size(); }
  const char* data() const noexcept { return text_.data(); }
  const char* c_str() const noexcept { return text_.c_str(); }
  char back() const { return text_.back(); }
  char operator[](std::size_t I) const { return text_[I]; }
  uint64_t stamp() const noexcept { return stamp_; }

  // Every assignment takes a new stamp, even of the text already held: the
  // labels are assigned at every label, and comparing first would cost
  // more than the copy a later save may make.
  ScopeText& operator=(std::string_view Text) {
    text_.assign(Text.data(), Text.size());
    changed();
    return *this;
  }
  ScopeText& operator=(const std::string& Text) { return *this = std::string_view(Text); }
  ScopeText& operator=(const char* Text) { return *this = std::string_view(Text); }
  ScopeText& operator=(const ScopeText& Other) {
    text_ = Other.text_;
    changed();
    return *this;
  }
  ScopeText& append(std::string_view Text) {
    text_.append(Text.data(), Text.size());
    changed();
    return *this;
  }
  // Two texts appended as one change.
  ScopeText& append(std::string_view First, std::string_view Second) {
    text_.append(First.data(), First.size()).append(Second.data(), Second.size());
    changed();
    return *this;
  }
  void push_back(char C) {
    text_.push_back(C);
    changed();
  }
  void pop_back() {
    text_.pop_back();
    changed();
  }
  void clear() {
    if (text_.empty()) return;
    text_.clear();
    changed();
  }

  // A saved position's copy: taken only when the stamps differ. The copies
  // are calls, so that the compare is all the callers take in.
  void saveTo(std::string& Text, uint64_t& Stamp) const {
    if (Stamp != stamp_) copyTo(Text, Stamp);
  }
  // Back to a saved copy, with the stamp it was saved with.
  void restoreFrom(const std::string& Text, uint64_t Stamp) {
    if (Stamp != stamp_) copyFrom(Text, Stamp);
  }
  // Back to the empty text of a dropped position.
  void restoreEmpty() {
    if (stamp_ == 0) return;
    text_.clear();
    stamp_ = 0;
  }

  // Into the text Text (stamp Stamp) for a while, this one kept in Keep to
  // come back to by leaveFor. A different text trades places with Keep's
  // (which Keep no longer needs) instead of being copied, and then Keep's
  // old text, with its stamp, is replaced by Text only when the stamps
  // differ. The text read again and again in the same scope is, as a rule,
  // Keep's old one: entering and leaving then copy nothing. Every text moves
  // with its own stamp, so no copy anywhere holds a stamp of another text.
  void enterFor(std::string& KeepText, uint64_t& KeepStamp, const std::string& Text,
                uint64_t Stamp) {
    if (Stamp == stamp_) {
      saveTo(KeepText, KeepStamp);
      return;
    }
    // Once for each keeping string: strings both held outside their short
    // buffers trade pointers, which costs a third of trading the buffers.
    if (KeepText.capacity() < kHeldCapacity) KeepText.reserve(kHeldCapacity);
    text_.swap(KeepText);
    std::swap(stamp_, KeepStamp);
    restoreFrom(Text, Stamp);
  }
  // Back to the text enterFor kept; Keep is left with this one, its stamp
  // with it.
  void leaveFor(std::string& KeepText, uint64_t& KeepStamp) noexcept {
    if (KeepStamp == stamp_) return;
    text_.swap(KeepText);
    std::swap(stamp_, KeepStamp);
  }
  // Back to Text (stamp Stamp), of which this text is an extension made
  // under stamp Extended: while this stamp is still Extended the text is
  // Text and what was appended, so cutting it back is all it takes.
  void restoreBefore(const std::string& Text, uint64_t Stamp, uint64_t Extended) {
    if (stamp_ == Extended && Text.size() <= text_.size()) {
      text_.resize(Text.size());
      stamp_ = Stamp;
      return;
    }
    restoreFrom(Text, Stamp);
  }

 private:
  static constexpr std::size_t kHeldCapacity = 32;
  void changed() noexcept { stamp_ = ++issued_; }
  [[gnu::noinline]] void copyTo(std::string& Text, uint64_t& Stamp) const {
    Text = text_;
    Stamp = stamp_;
  }
  [[gnu::noinline]] void copyFrom(const std::string& Text, uint64_t Stamp) {
    text_ = Text;
    stamp_ = Stamp;
  }

  std::string text_;
  uint64_t stamp_ = 1;
  uint64_t issued_ = 1;  // the last stamp taken; restoring never lowers it
};

inline std::string operator+(const ScopeText& Left, std::string_view Right) {
  std::string text;
  text.reserve(Left.size() + Right.size());
  text.append(Left.str()).append(Right);
  return text;
}

// The whole state of the lexer, as saved and restored by loops, macros,
// aliases, includes and user functions. Line texts are views into the source
// view's lines, which stay alive and unchanged for the whole assembly. The
// scope texts carry the stamps of ScopeText.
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
  uint64_t ProcPrefixStamp = 0;
  uint64_t LastMainLabelStamp = 0;
  uint64_t LastRawLabelStamp = 0;
  // Set by FreeLexPos: the position's scope texts are empty, whatever the
  // three strings still hold.
  bool bScopeDropped = false;
};

// The fields of a position that a macro argument's start, a parameter's
// use and its return move: a position restore's without the segment, the
// token mask, the [[ ]] level and the parameter stack (a parameter's use
// leaves those as the reading leaves them), without the item text, and
// without ILine, SValid and the Last* fields. Each way a read follows at
// once, whichever way it takes (a hand over, a line end, the full reading
// or a nested use), with SValid cleared first, and it sets those before
// anything reads them. Only a parameter's use reads an argument's start
// and its return slot, so they keep nothing more. The same fields both
// ways: a position and the lexer name them alike.
template <class From, class To>
inline void copyResumeFields(const From& F, To& T) {
  T.Line = F.Line;
  T.cSourceListPos = F.cSourceListPos;
  T.lTxt = F.lTxt;
  T.LPos = F.LPos;
  T.LEnd = F.LEnd;
  T.Item = F.Item;
  T.INumVal = F.INumVal;
  T.ITokVal = F.ITokVal;
  T.pActiveMacro = F.pActiveMacro;
}

// Dropping a saved position puts every field back to its start value; its
// scope texts read as empty from then on (bScopeDropped). The strings keep
// what they held, with their stamps: the stack entry saving the next
// position (every macro call saves one into the frame the last call
// dropped) then copies no text that is the same as before, and allocates
// nothing.
inline void FreeLexPos(TLexPos& P) {
  P.Line = 0;
  P.ILine = 0;
  P.cSourceListPos = 0;
  P.lTxt = {};
  P.LPos = 1;
  P.LEnd = 0;
  P.Item = I_Null;
  P.ITxt.clear();
  P.INumVal = 0;
  P.ITokVal = tNil;
  P.SValid = false;
  P.pCurrSegment = 0;
  P.pActiveMacro = 0;
  P.LastLPos = 1;
  P.LastLine = 0;
  P.LastLTxt = {};
  P.pParserParamStack = 0;
  P.TokenMask = 1;
  P.FunctionBlockLevel = 0;
  P.bScopeDropped = true;
}

// FreeLexPos for the clears of whole stacks at a pass start. Only FreeLexPos
// sets bScopeDropped and every save into a position clears it, so a
// position that reads as dropped is as FreeLexPos left it and dropping it
// again would change nothing: it is not written, and a clear costs a write
// only for the entries the last pass used.
inline void DropLexPos(TLexPos& P) {
  if (!P.bScopeDropped) FreeLexPos(P);
}

struct StreamItem;

// Where the item stream's cursor stood in a line that a reading comes back
// to (a macro argument's start, the body after a parameter's name), saved
// with the position: going there sets the cursor from it instead of finding
// the line and the item again. ItemStream::resume takes it only when it
// still holds (same stream epoch, same line, the line's items as they were,
// the item the one the position reaches); otherwise the reading finds its
// way as it would without it. The stream keeps the lines its cursor left
// as the cursor alone (TLineCursor): they need no epoch, since forgetting
// the lines drops them too.
struct TLineCursor {
  const StreamItem* item = nullptr;
  const StreamItem* end = nullptr;
  const char* text = nullptr;
  int32_t src = -1;
  int32_t line = -1;
};
struct TKeptCursor : TLineCursor {
  uint32_t epoch = 0;
};

// One formal parameter of a macro or user function, with the argument text of
// the current invocation.
struct TMacroParam {
  std::string Name;
  // Where the argument's text begins in the invoking line: its reading
  // fields (copyResumeFields) and scope texts, nothing else.
  TLexPos Pos;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;  // just after the "," or ")" that ends the argument
  int32_t LexTermSrc = 0;
  // The argument's first item, when the invocation was read on kept items.
  TKeptCursor Kept;
  // What Lexer::askArgument last found, for the first item and the
  // terminator it found it for, in that item's epoch: within an epoch the
  // items at an address stay as they are, so a call in a loop, whose
  // argument is the same kept items each time, asks once.
  struct NamesNothing {
    const StreamItem* item = nullptr;
    uint32_t epoch = 0;
    int32_t termPos = 0;
    bool answer = false;   // the argument is numbers and operators only
    bool resumes = false;  // ItemStream::resume takes Kept at the argument's start
  };
  mutable NamesNothing Asked;
  bool bIsVar = false;  // by-reference parameter of a user function
};

// The parameters of a definition, or the arguments of a macro frame. A frame
// is filled again at every call, so clearing keeps the elements built: the
// next fill at the same depth finds its strings' room, and the stamps of its
// saved positions (an argument saved where the last call's argument was
// saved copies no scope text). Only the first size() elements are the list;
// those behind are kept room, never read as elements.
class TMacroParamList {
 public:
  TMacroParam* begin() noexcept { return items_.data(); }
  TMacroParam* end() noexcept { return items_.data() + size_; }
  const TMacroParam* begin() const noexcept { return items_.data(); }
  const TMacroParam* end() const noexcept { return items_.data() + size_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  TMacroParam& operator[](std::size_t I) noexcept { return items_[I]; }
  const TMacroParam& operator[](std::size_t I) const noexcept { return items_[I]; }
  void clear() noexcept { size_ = 0; }
  void reserve(std::size_t N) { items_.reserve(N); }
  // A fresh element, as on a vector.
  TMacroParam& emplace_back() {
    TMacroParam& p = slot();
    p = TMacroParam{};
    ++size_;
    return p;
  }
  void push_back(const TMacroParam& P) {
    TMacroParam copy(P);  // P may be an element that a growing list moves
    slot() = std::move(copy);
    ++size_;
  }
  void push_back(TMacroParam&& P) {
    slot() = std::move(P);
    ++size_;
  }
  // The element behind the last, as an earlier fill left it (or fresh), to be
  // set in full by the caller and then made part of the list by keepNext.
  // Until then the list is unchanged for its readers.
  TMacroParam& next() { return slot(); }
  void keepNext() noexcept { ++size_; }

 private:
  TMacroParam& slot() {
    if (size_ == items_.size()) items_.emplace_back();
    return items_[size_];
  }

  std::vector<TMacroParam> items_;
  std::size_t size_ = 0;
};

struct TSourceRef {
  int32_t RefListIndex = 0;
  TLexPos ReturnLexPos;
};

struct TMacroStackEntry {
  TLexPos ReturnPos;
  TMacroParamList LocalParameterList;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
  // The stamp the lexer's ProcPrefix took when the expansion appended its
  // scope to ReturnPos's: the expansion's end cuts the prefix back while the
  // stamp still holds (ScopeText::restoreBefore).
  uint64_t BodyPrefixStamp = 0;
};

struct TAliasStackEntry {
  TLexPos ReturnPos;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
};

struct TParserParamPtr {
  // Where a parameter's use goes on: the fields it resumes (copyResumeFields;
  // the others are left as they were) and the scope texts traded with the
  // lexer's (ScopeText::enterFor).
  TLexPos ReturnPos;
  // The cursor in the body line as the use left it.
  TKeptCursor ReturnKept;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
  // The use left the scope texts as they were: its argument is numbers and
  // operators only (Lexer::askArgument), so ReturnPos holds none
  // of them and the return trades none back.
  bool bScopeKept = false;
  // Whether the cursor resumed at ReturnKept on the last return from this
  // depth, for the cursor's item and epoch and the line and column the
  // reading went on at (Lexer::resumeReturn): a use in a loop returns there
  // each time, and within the epoch the answer stays the same.
  struct ReturnAsked {
    const StreamItem* item = nullptr;
    const char* text = nullptr;
    std::size_t length = 0;
    int32_t src = -1;
    int32_t pos = 0;
    uint32_t epoch = 0;
    bool resumes = false;
  };
  ReturnAsked Asked;
};

inline constexpr int kIncludeStackSize = 256;  // entries 0..255, 0 is the main source
inline constexpr int kMacroStackSize = 255;    // entries 1..255
inline constexpr int kMacroExpansionLimit = 250;
inline constexpr int kAliasStackSize = 250;  // entries 1..250
inline constexpr int kParamStackSize = 255;  // entries 1..255

}  // namespace tarn
