// Macro definition, invocation and the end of an expansion.
#include "assembler/Macros.h"

#include <array>
#include <cstring>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

namespace {

constexpr int kErrorNotImplemented = 211;
constexpr int kErrorResources = 212;
constexpr int kErrorNesting = 219;
constexpr int kErrorParamDuplicated = 223;
constexpr int kErrorTooManyParams = 224;
constexpr int kErrorNotEnoughParams = 225;
constexpr int kErrorMissingMacro = 227;
constexpr int kErrorOpenBlock = 255;

// The two upper-case hexadecimal digits of every byte, in order.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = digits[i >> 4];
    pairs[2 * i + 1] = digits[i & 15];
  }
  return pairs;
}();

// The nesting an argument's text is read under: the argument ends at a
// "," outside parentheses and braces, or at the ")" outside parentheses
// that closes the call.
struct ArgumentNesting {
  int paren = 0;
  int brace = 0;
  // Takes the next one-character item; true when it ends the argument.
  bool endsAt(char c) {
    switch (c) {
      case '(':
        ++paren;
        return false;
      case ')':
        if (paren == 0) return true;
        --paren;
        return false;
      case '{':
        ++brace;
        return false;
      case '}':
        if (brace > 0) --brace;
        return false;
      case ',':
        return paren == 0 && brace == 0;
      default:
        return false;
    }
  }
};

bool atLineEnd(const Lexer& lx) {
  return lx.Item == I_EOL || lx.Item == I_Null;
}

}  // namespace

void MacroProcessor::StartPass() {
  ScopeCounter = 0;
  macroExits_.Next = 0;
  procExits_.Next = 0;
}

// ---------------------------------------------------------------------------
// Definition

void MacroProcessor::Directive_MACRO() {
  Lexer& lx = asm_.lexer;
  SymbolTable& sym = asm_.symbols;
  TRec* label = sym.PendingLabel;
  sym.PendingLabel = nullptr;
  if (!lx.ProcPrefix.empty()) {
    asm_.report.ReportError(kErrorNesting);
    return;
  }
  lx.PeekItem();
  if (!label || !lx.AtChar("(")) {
    asm_.report.ReportError(Syntax_Error);
    // The body is still a body: assembling it as code would only bury the
    // error under others.
    skipMacroBody();
    return;
  }
  sym.DefineLabel(label, static_cast<int32_t>(asm_.currentSegment().PC));
  label->Mode = T_Macro;
  label->pMacroParams().clear();
  lx.NextItem();  // "("
  readFormalParameters(*label);
  lx.SaveLexPos(label->StartLex());
  if (!skipMacroBody()) {
    lx.RestoreLexPosNoScope(label->StartLex());
    lx.StatementLine =
        label->StartLex().ILine > 0 ? label->StartLex().ILine : label->StartLex().Line;
    asm_.report.ReportFatalError(kErrorOpenBlock);
  }
}

void MacroProcessor::readFormalParameters(TRec& Macro) {
  Lexer& lx = asm_.lexer;
  Reporter& rep = asm_.report;
  lx.PeekItem();
  if (!lx.AtChar(")")) {
    for (;;) {
      lx.PeekItem();
      if (lx.Item != I_Ident) {
        rep.ReportError(kErrorNotImplemented);
        break;
      }
      lx.NextItem();
      bool duplicate = false;
      for (const TMacroParam& p : Macro.pMacroParams()) duplicate = duplicate || p.Name == lx.ITxt;
      TMacroParam param;
      param.Name = lx.ITxt;
      Macro.pMacroParams().push_back(std::move(param));
      if (duplicate) rep.ReportError(kErrorParamDuplicated);
      // Whatever follows a name up to its separator is of no interest.
      for (;;) {
        lx.PeekItem();
        if (atLineEnd(lx) || lx.AtChar(",") || lx.AtChar(")")) break;
        lx.NextItem();
      }
      if (!lx.AtChar(",")) break;
      lx.NextItem();
    }
  }
  lx.PeekItem();
  if (lx.AtChar(")"))
    lx.NextItem();
  else
    rep.ReportError(Syntax_Error);
}

bool MacroProcessor::skipMacroBody() {
  Lexer& lx = asm_.lexer;
  // The body is read as text only: no parameter substitution, no warnings.
  const bool wasSkipping = lx.bSkipping;
  lx.bSkipping = true;
  int depth = 1;
  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_Null) break;
    if (lx.AtToken(tMACRO))
      ++depth;
    else if (lx.AtToken(tMEND))
      --depth;
    lx.NextItem();
    if (depth == 0) break;
  }
  lx.bSkipping = wasSkipping;
  return depth == 0;
}

// ---------------------------------------------------------------------------
// Invocation

// Invocations come in runs of one name (a macro called in a loop, or line
// after line), so the record the last one found is tried before the name is
// looked up: while the symbol table's recordsStamp holds it is still the
// record that name reaches. The reference is counted either way, as the
// look-up counts it. A name not found is not kept: it may be declared later
// without a change of the stamp.
TRec* MacroProcessor::findInvoked(const std::string& Name) {
  SymbolTable& sym = asm_.symbols;
  TRec* rec = lastInvoked_;
  if (rec && lastInvokedStamp_ == sym.recordsStamp() && rec->Name.size() == Name.size() &&
      SymbolTable::sameText(rec->Name.data(), Name.data(), Name.size())) {
    ++rec->RefCount;
    return rec;
  }
  rec = sym.FindSymbol(Name, true);
  if (rec) {
    lastInvoked_ = rec;
    lastInvokedStamp_ = sym.recordsStamp();
  }
  return rec;
}

void MacroProcessor::InvokeMacroOrFunction(const std::string& Name) {
  Lexer& lx = asm_.lexer;
  TRec* rec = findInvoked(Name);
  if (!rec || rec->Mode == T_Undef) {
    skipUnknownInvocation();
    return;
  }
  switch (rec->Mode) {
    case T_Function: {
      if (!asm_.functions) {
        asm_.report.ReportError(kErrorNotImplemented);
        return;
      }
      lx.PeekItem();
      TExpRes dropped;
      asm_.functions->CallUserFunction(*rec, dropped);
      return;
    }
    case T_Macro:
      expandMacro(*rec, Name);
      return;
    default:
      asm_.report.ReportError(Syntax_Error);
      return;
  }
}

void MacroProcessor::skipUnknownInvocation() {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // "("
  int paren = 0;
  for (;;) {
    lx.PeekItem();
    if (atLineEnd(lx)) {
      asm_.report.ReportError(Syntax_Error);
      return;
    }
    if (lx.AtChar("(")) {
      ++paren;
    } else if (lx.AtChar(")")) {
      if (paren == 0) break;
      --paren;
    }
    lx.NextItem();
  }
  lx.NextItem();  // ")"
  // Earlier passes accept it: the definition may come later in the source.
  if (asm_.pass.bOutputPass) asm_.report.ReportError(kErrorMissingMacro);
}

void MacroProcessor::expandMacro(TRec& Macro, const std::string& Name) {
  Lexer& lx = asm_.lexer;
  const int32_t depth = lx.MacroStackDepth + 1;
  if (depth > kMacroExpansionLimit) {
    asm_.report.ReportFatalError(kErrorResources);
    return;
  }
  lx.MacroStackDepth = depth;
  TMacroStackEntry& frame = lx.MacroStack[static_cast<std::size_t>(depth)];
  frame.InvocationLine = lx.StatementLine;
  frame.InvocationSrc = lx.cSourceListPos;
  frame.LocalParameterList.clear();
  // Most calls are read again and take the kept way; the reading in full
  // is a call of its own, entered only when that way declines.
  const bool kept =
      !Macro.pMacroParams().empty() && readKeptArguments(Macro, frame.LocalParameterList, depth);
  if (!kept && !readArguments(Macro, frame.LocalParameterList)) {
    asm_.report.ReportError(Syntax_Error);
    lx.FreeMacroFrame(depth);
    lx.MacroStackDepth = depth - 1;
    return;
  }
  lx.EnterMacroBody(frame.ReturnPos, Macro.StartLex());
  lx.pActiveMacro = depth;
  // The expansion's scope: Name "[" at least six upper-case hexadecimal
  // digits of the counter "]." after the invoker's prefix, appended as one
  // change.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char suffix[64];
  char* const end = suffix + sizeof suffix;
  char* p = end;
  *--p = '.';
  *--p = ']';
  uint64_t value = ScopeCounter;
  // Six digits, the common case, two at a time; more as the counter needs.
  for (int pair = 0; pair < 3; ++pair, value >>= 8) {
    p -= 2;
    std::memcpy(p, &kHexPairs[2 * (value & 0xFF)], 2);
  }
  for (; value != 0; value >>= 4) *--p = kDigits[value & 15];
  *--p = '[';
  const std::size_t suffixLength = static_cast<std::size_t>(end - p);
  // A short name goes in front of the suffix here, so that the prefix
  // takes one append (one copy) instead of two; names are a few
  // characters, copied one by one.
  const std::size_t nameLength = Name.size();
  if (nameLength <= static_cast<std::size_t>(p - suffix)) {
    p -= nameLength;
    const char* from = Name.data();
    for (std::size_t i = 0; i < nameLength; ++i) p[i] = from[i];
    lx.ProcPrefix.append(std::string_view(p, nameLength + suffixLength));
  } else {
    lx.ProcPrefix.append(Name, std::string_view(p, suffixLength));
  }
  frame.BodyPrefixStamp = lx.ProcPrefix.stamp();
  ++ScopeCounter;
}

// An argument runs from after "(" or "," to the next "," outside parentheses
// and braces, or to the ")" outside parentheses. Only where it begins and
// ends is kept: the lexer re-reads its text wherever the body names it.
bool MacroProcessor::readArguments(const TRec& Macro, TMacroParamList& Args) {
  Lexer& lx = asm_.lexer;
  Reporter& rep = asm_.report;
  const TMacroParamList& formals = Macro.pMacroParams();
  lx.NextItem();  // "("
  if (formals.empty()) {
    lx.PeekItem();
    if (lx.AtChar(")"))
      lx.NextItem();
    else
      rep.ReportError(kErrorTooManyParams);  // expanded all the same
    return true;
  }
  for (std::size_t i = 0; i < formals.size(); ++i) {
    TMacroParam& arg = startArgument(Args, formals[i].Name);
    ArgumentNesting nesting;
    int items = 0;
    for (;;) {
      lx.PeekItem();
      if (atLineEnd(lx)) return false;
      if (lx.Item == I_Char && lx.ITxt.size() == 1 && nesting.endsAt(lx.ITxt[0])) break;
      lx.NextItem();
      ++items;
    }
    const bool comma = lx.AtChar(",");
    lx.NextItem();
    arg.LexTermLine = lx.LastTermLine;
    arg.LexTermPos = lx.LastTermPos;
    arg.LexTermSrc = lx.LastTermSrc;
    if (items == 0) return false;
    const bool last = i + 1 == formals.size();
    if (comma && last) {
      rep.ReportError(kErrorTooManyParams);
      return false;
    }
    if (!comma && !last) {
      rep.ReportError(kErrorNotEnoughParams);
      return false;
    }
    Args.keepNext();
  }
  return true;
}

TMacroParam& MacroProcessor::startArgument(TMacroParamList& Args, const std::string& Formal) {
  Lexer& lx = asm_.lexer;
  // Filled in the element behind the list, which joins it once complete; a
  // call at this depth left it with this name and a position saved where
  // this one is, most likely, so little is copied.
  TMacroParam& arg = Args.next();
  if (arg.Name.size() != Formal.size() ||
      !SymbolTable::sameText(arg.Name.data(), Formal.data(), Formal.size()))
    arg.Name = Formal;
  arg.bIsVar = false;
  arg.Kept.item = nullptr;  // set by readKeptArguments only
  // Only a parameter's use reads it: the reading fields and the scope texts
  // are all it needs.
  copyResumeFields(lx, arg.Pos);
  lx.ProcPrefix.saveTo(arg.Pos.ProcPrefix, arg.Pos.ProcPrefixStamp);
  lx.sLastMainLabel.saveTo(arg.Pos.sLastMainLabel, arg.Pos.LastMainLabelStamp);
  lx.sLastRawLabel.saveTo(arg.Pos.sLastRawLabel, arg.Pos.LastRawLabelStamp);
  arg.Pos.bScopeDropped = false;
  return arg;
}

// An invocation read before (a call in a loop or a macro body, or any call
// after the first pass) finds its line's items kept. The arguments' bounds
// are then found on the kept items without moving the lexer (Lexer::PeekKept
// gives each item exactly when the reading would hand it over as kept, and
// nothing else), and only when every item up to the closing ")" is such an
// item and the arguments are well formed are they taken, an argument at a
// time (Lexer::TakeKeptThrough): each argument's start is saved in the state
// the reading above saves it in, and the lexer ends where it ends. Anything
// else (an item to be read in full, as a parameter's name or an alias, the
// line's end, an empty argument, a wrong count) is left to that reading,
// which reports what is wrong; nothing has moved by then.
//
// The bounds found are kept for the expansion depth (a call in a loop comes
// back to the same items) and taken again without the search when the same
// search would find them: the first item is the same one of the same line
// in the same epoch of the item stream (a line that can no longer grow, so
// its items stay where and as they are), the count of formals is the same,
// and every item was handed over for reasons that still hold: kept under
// the keyword context now current and depending on no live state, or a ","
// or ")" while no macro argument is being read, or a number while no RADIX
// is set. Any item that took a test of other live state keeps nothing.
bool MacroProcessor::readKeptArguments(const TRec& Macro, TMacroParamList& Args, int32_t Depth) {
  Lexer& lx = asm_.lexer;
  const TMacroParamList& formals = Macro.pMacroParams();
  const std::size_t count = formals.size();
  const StreamItem* item = lx.PeekKept();
  if (!item) return false;
  const auto depth = static_cast<std::size_t>(Depth);
  if (keptScans_.size() <= depth) keptScans_.resize(depth + 1);
  KeptScan& scan = keptScans_[depth];
  const TKeptCursor here = lx.KeptCursor(item);
  const bool argumentRead = lx.pParserParamStack >= 1 && lx.pParserParamStack <= kParamStackSize;
  // Within an epoch an item's address names one item of one line, so the
  // address and the epoch stand for the line, its text and its source.
  const bool held = here.item != nullptr && here.item == scan.first.item &&
                    here.epoch == scan.first.epoch && scan.count == count &&
                    scan.mask == lx.TokenMask && !(scan.terminators && argumentRead) &&
                    !(scan.numbers && lx.bRadixSet);
  if (!held && !scanKeptArguments(scan, item, count)) return false;
  if (!held) scan.first = here.item ? here : TKeptCursor{};
  lx.NextItem();  // "("
  for (std::size_t i = 0; i < count; ++i) {
    TMacroParam& arg = startArgument(Args, formals[i].Name);
    arg.Kept = lx.KeptCursor(scan.firsts[i]);
    lx.TakeKeptThrough(*scan.ends[i]);
    arg.LexTermLine = lx.LastTermLine;
    arg.LexTermPos = lx.LastTermPos;
    arg.LexTermSrc = lx.LastTermSrc;
    Args.keepNext();
  }
  return true;
}

// The search of readKeptArguments from Item, the first kept item after the
// "(": true when it finds Count well formed arguments, their bounds then in
// Scan, with what they were found under when that can be kept (Scan.first
// is set by the caller; it is emptied here, so a failed search keeps
// nothing).
bool MacroProcessor::scanKeptArguments(KeptScan& Scan, const StreamItem* Item, std::size_t Count) {
  const Lexer& lx = asm_.lexer;
  Scan.first = TKeptCursor{};
  if (Scan.ends.size() < Count) {
    Scan.ends.resize(Count);
    Scan.firsts.resize(Count);
  }
  const uint8_t mask = lx.TokenMask;
  bool plain = true;
  bool terminators = false;
  bool numbers = false;
  const StreamItem* item = Item;
  for (std::size_t i = 0; i < Count; ++i) {
    Scan.firsts[i] = item;
    ArgumentNesting nesting;
    bool empty = true;
    char c = 0;
    for (;; item = lx.PeekKept(item), empty = false) {
      if (!item || item->kind == I_EOL || item->kind == I_Null) return false;
      if (!ItemStream::handedOverPlain(*item, mask)) {
        if (item->mask == mask && item->gate == StreamItem::kGateTerminator)
          terminators = true;
        else if (item->mask == mask && item->gate == StreamItem::kGateRadix && !lx.bRadixSet)
          numbers = true;
        else
          plain = false;
      }
      if (item->kind != I_Char || item->textLength != 1) continue;
      c = lx.KeptText(*item)[0];
      if (nesting.endsAt(c)) break;
    }
    const bool last = i + 1 == Count;
    if (empty || (c == ',') == last) return false;
    Scan.ends[i] = item;
    if (!last) item = lx.PeekKept(item);
  }
  // Nothing to find it under but the live state itself: searched again.
  Scan.count = plain ? Count : 0;
  Scan.mask = mask;
  Scan.terminators = terminators;
  Scan.numbers = numbers;
  return true;
}

void MacroProcessor::Directive_ENDM() {
  Lexer& lx = asm_.lexer;
  TRec* mexit =
      defineScopeLabel("mexit", static_cast<int32_t>(asm_.currentSegment().PC), macroExits_);
  if (mexit) mexit->bInternal = true;
  const int32_t depth = lx.MacroStackDepth;
  if (depth < 1 || depth > kMacroStackSize) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // The saved position brings back the invoker's scope strings; a segment
  // chosen inside the body stays chosen. The invoker's prefix is where the
  // expansion's began: while the prefix is still the one the expansion made
  // (its stamp), it is cut back to it instead of copied.
  TMacroStackEntry& frame = lx.MacroStack.built(static_cast<std::size_t>(depth));
  const TLexPos& back = frame.ReturnPos;
  lx.RestoreLexPosNoScope(back);
  if (back.bScopeDropped) {
    lx.ProcPrefix.restoreEmpty();
    lx.sLastMainLabel.restoreEmpty();
    lx.sLastRawLabel.restoreEmpty();
  } else {
    lx.ProcPrefix.restoreBefore(back.ProcPrefix, back.ProcPrefixStamp, frame.BodyPrefixStamp);
    lx.sLastMainLabel.restoreFrom(back.sLastMainLabel, back.LastMainLabelStamp);
    lx.sLastRawLabel.restoreFrom(back.sLastRawLabel, back.LastRawLabelStamp);
  }
  // The frame's parameters go (a position saved inside the expansion may
  // name it active again), but not its return position: only the open
  // frames' are read, the next call at this depth saves it whole, and the
  // pass start drops it with the rest of the stack.
  if (!frame.LocalParameterList.empty()) frame.LocalParameterList.clear();
  lx.MacroStackDepth = depth - 1;
}

// ---------------------------------------------------------------------------
// Shared helpers

namespace {

// Declares Name (with its hash, when the caller has it) and gives its
// record, leaving the pending label as it was.
template <typename... Hash>
TRec* declareKeepingPending(SymbolTable& Symbols, std::string_view Name, Hash... Key) {
  TRec* saved = Symbols.PendingLabel;
  Symbols.DeclareLabel(Name, Key...);
  TRec* rec = Symbols.PendingLabel;
  Symbols.PendingLabel = saved;
  return rec;
}

}  // namespace

TRec* MacroProcessor::declareNamed(std::string_view Name) {
  return declareKeepingPending(asm_.symbols, Name);
}

TRec* MacroProcessor::declareNamed(std::string_view Name, uint32_t Hash) {
  return declareKeepingPending(asm_.symbols, Name, Hash);
}

// The name is put together where it costs no allocation: every macro
// expansion ends with one.
TRec* MacroProcessor::declareScopeLabel(std::string_view Suffix) {
  const std::string& prefix = asm_.lexer.ProcPrefix;
  char name[256];
  if (prefix.size() + Suffix.size() <= sizeof name) {
    prefix.copy(name, prefix.size());
    Suffix.copy(name + prefix.size(), Suffix.size());
    return declareNamed(std::string_view(name, prefix.size() + Suffix.size()));
  }
  scopedName_.assign(prefix).append(Suffix);
  return declareNamed(scopedName_);
}

// A new expansion's exit label is a new name, whose slot in the name index
// is a read from anywhere in it: among a hundred thousand names, mostly a
// read from memory. Expansions come in runs of one macro from one place (a
// macro called in a loop, or line after line), so the next expansion's
// label is most likely this one's with the counter the next expansion will
// take in its six digits. That name is kept with its hash, and its slot is
// brought in while the next expansion is assembled; when the next label is
// the one guessed, its name is already put together and hashed. The hash
// kept is always the hash of the text kept, so a wrong guess costs only the
// guess.
TRec* MacroProcessor::declareMacroExit(std::string_view Suffix) {
  const std::string_view prefix = asm_.lexer.ProcPrefix;
  const std::size_t n = prefix.size();
  const std::size_t size = n + Suffix.size();
  char* const name = exitGuess_.data();
  if (size > exitGuess_.size()) {
    exitGuessSize_ = 0;
    return declareScopeLabel(Suffix);
  }
  TRec* rec;
  if (size == exitGuessSize_ && SymbolTable::sameText(name, prefix.data(), n) &&
      SymbolTable::sameText(name + n, Suffix.data(), Suffix.size())) {
    rec = declareNamed(std::string_view(name, size), exitGuessHash_);
  } else {
    std::memcpy(name, prefix.data(), n);
    std::memcpy(name + n, Suffix.data(), Suffix.size());
    rec = declareNamed(std::string_view(name, size));
  }
  exitGuessSize_ = 0;
  if (n >= 9 && name[n - 9] == '[' && name[n - 2] == ']' && name[n - 1] == '.' &&
      ScopeCounter < (uint32_t{1} << 24)) {
    uint32_t value = ScopeCounter;
    for (std::size_t pair = 0; pair < 3; ++pair, value >>= 8)
      std::memcpy(name + n - 4 - 2 * pair, &kHexPairs[2 * (value & 0xFF)], 2);
    exitGuessSize_ = size;
    exitGuessHash_ = SymbolTable::NameHash(std::string_view(name, size));
    asm_.symbols.prefetchSlot(exitGuessHash_);
  }
  return rec;
}

// Every macro expansion and procedure ends by defining its exit label, and
// the expansions' names come again in every pass: the look-up of the name
// is most of what an ENDM costs. The record found for the statement of the
// same ordinal in the last pass (or earlier in this one) is tried first: it
// is the record the name reaches when its name is the current scope's name
// with Suffix and the symbol table has neither been emptied nor given the
// name a newer record since (its recordsStamp, which also guards the
// numbers against records that are gone). Anything else takes the look-up
// as before, which also declares a name not yet known, and its record
// replaces the one kept. The pending label is left alone either way. The
// records are kept by number, in half a pointer's room, as there is one
// for every expansion.
TRec* MacroProcessor::defineScopeLabel(std::string_view Suffix, int32_t Value,
                                       ExitLabelCache& Cache) {
  SymbolTable& sym = asm_.symbols;
  if (exitCacheStamp_ != sym.recordsStamp()) {
    macroExits_.Records.clear();
    procExits_.Records.clear();
    exitCacheStamp_ = sym.recordsStamp();
  }
  const std::size_t ordinal = Cache.Next++;
  if (ordinal == Cache.Records.size())
    Cache.Records.push_back(0);
  else if (ordinal > Cache.Records.size())
    Cache.Records.resize(ordinal + 1, 0);  // emptied during the pass
  uint32_t& kept = Cache.Records[ordinal];
  const std::string& prefix = asm_.lexer.ProcPrefix;
  TRec* rec = kept ? sym.recordNumbered(kept) : nullptr;
  // A cache serves one suffix: every record it keeps was declared with
  // Suffix, so the name ends in it and only the prefix need be compared.
  if (!rec || rec->Name.size() != prefix.size() + Suffix.size() ||
      !SymbolTable::sameText(rec->Name.data(), prefix.data(), prefix.size())) {
    rec = &Cache == &macroExits_ ? declareMacroExit(Suffix) : declareScopeLabel(Suffix);
    kept = sym.declaredNumber();
  }
  sym.DefineLabel(rec, Value);
  return rec;
}

void MacroProcessor::reportOpenAt(const TLexPos& Pos) {
  Lexer& lx = asm_.lexer;
  lx.RestoreLexPos(Pos, false);
  lx.StatementLine = Pos.ILine > 0 ? Pos.ILine : Pos.Line;
  asm_.report.ReportError(kErrorOpenBlock);
}

}  // namespace tarn
