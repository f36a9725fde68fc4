#include "assembler/SymbolTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

namespace {

constexpr int Label_Redefined = 204;

// A float value as the integer getters give it: rounded to the nearest
// integer (ties to even), wrapped to 32 bits; a value no 64-bit integer can
// hold has no integer and gives the fallback.
bool roundToInt32(long double x, int32_t& out) {
  if (!std::isfinite(x)) return false;
  const long double r = std::nearbyint(x);
  if (r < -9223372036854775807.0L || r > 9223372036854775807.0L) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r))));
  return true;
}

}  // namespace

SymbolTable::SymbolTable(Assembly& assembly) : asm_(assembly), slots_(kFirstSlotCount) {}

uint32_t SymbolTable::SymbolHash(std::string_view Name) {
  return TokenCRC(Name);
}

void SymbolTable::InitSymbolTable() {
  recordBlocks_.clear();
  recordsInLastBlock_ = kRecordsPerBlock;
  slots_.assign(kFirstSlotCount, NameSlot{});
  namesLinked_ = 0;
  head_ = tail_ = nullptr;
  PendingLabel = nullptr;
  aliasDefined_ = false;
}

void SymbolTable::ClearSymbolTable() {
  InitSymbolTable();
  // No alias or macro body refers into the previous assembly's lines now.
  asm_.lexer.ReleaseRetiredSources();
}

// The slot of Name: the one holding its records, or the empty slot where
// it would go.
SymbolTable::NameSlot* SymbolTable::findSlot(std::string_view Name, uint32_t Hash) {
  const size_t mask = slots_.size() - 1;
  const auto len = static_cast<int32_t>(Name.size());
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    NameSlot& slot = slots_[i];
    if (!slot.Newest) return &slot;
    if (slot.Hash == Hash && slot.Newest->Len == len && slot.Newest->Name == Name) return &slot;
  }
}

TRec* SymbolTable::FindSymbol(std::string_view Name, bool bCountRef) {
  TRec* r = findSlot(Name, SymbolHash(Name))->Newest;
  if (r && bCountRef) ++r->RefCount;
  return r;
}

const TRec* SymbolTable::FindSymbol(std::string_view Name) const {
  return const_cast<SymbolTable*>(this)->FindSymbol(Name, false);
}

TRec* SymbolTable::CreateRecord(std::string_view Name) {
  if (recordsInLastBlock_ == kRecordsPerBlock) {
    recordBlocks_.push_back(std::make_unique<TRec[]>(kRecordsPerBlock));
    recordsInLastBlock_ = 0;
  }
  TRec& r = recordBlocks_.back()[recordsInLastBlock_++];
  r.Name.assign(Name);
  r.Len = static_cast<int32_t>(Name.size());
  r.CRC = SymbolHash(Name);
  r.Line = asm_.lexer.ILine;
  r.SourceID = asm_.lexer.cSourceListPos;
  r.RedefinedLine = asm_.lexer.ILine;
  r.RedefinedSrcListPos = asm_.lexer.cSourceListPos;
  if (tail_) {
    tail_->AllSymbolsNext = &r;
  } else {
    head_ = &r;
  }
  tail_ = &r;
  return &r;
}

void SymbolTable::LinkIntoBucket(TRec* Rec) {
  if (!Rec) return;
  NameSlot* slot = findSlot(Rec->Name, Rec->CRC);
  Rec->ListNext = slot->Newest;
  if (!slot->Newest) {
    slot->Hash = Rec->CRC;
    if (++namesLinked_ * 2 > slots_.size()) {
      slot->Newest = Rec;
      growSlots();
      return;
    }
  }
  slot->Newest = Rec;
}

void SymbolTable::growSlots() {
  std::vector<NameSlot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const NameSlot& s : old) {
    if (!s.Newest) continue;
    size_t i = s.Hash & mask;
    while (slots_[i].Newest) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void SymbolTable::DeclareLabel(std::string_view Name) {
  PendingLabel = FindSymbol(Name, false);
  if (PendingLabel) return;
  TRec* r = CreateRecord(Name);
  r->LastPass = asm_.pass.PassNumber;
  LinkIntoBucket(r);
  PendingLabel = r;
}

namespace {

void markRedefined(Assembly& a, TRec& r, int32_t Value) {
  r.Val.Int = Value;
  r.LastPass = a.pass.PassNumber;
  ++a.pass.nRedef;
  r.BeenRedefined = true;
  r.RedefinedLine = a.lexer.ILine;
  r.RedefinedSrcListPos = a.lexer.cSourceListPos;
}

}  // namespace

void SymbolTable::DefineLabel(TRec* Rec, int32_t Value) {
  if (!Rec) return;
  TRec& r = *Rec;
  r.BeenRedefined = false;
  switch (r.Mode) {
    case T_Undef:
      r.Mode = T_Addr;
      r.Val.Sort = erInteger;
      r.Val.Int = Value;
      r.LastPass = asm_.pass.PassNumber;
      break;
    case T_Addr:
      if (Value == r.Val.Int) break;
      if (r.LastPass == asm_.pass.PassNumber) {
        asm_.report.ReportError(Label_Redefined);
      } else {
        markRedefined(asm_, r, Value);
      }
      break;
    case T_VarVal:
      r.Val.Sort = erInteger;
      r.Val.Int = Value;
      r.LastPass = asm_.pass.PassNumber;
      break;
    case T_Macro:
    case T_Alias:
    case T_Function:
      break;
    case T_FixedVal:
    case T_Segment:
      asm_.report.ReportError(Syntax_Error);
      break;
  }
}

void SymbolTable::DefineIntVariable(TRec* Rec, int32_t Value) {
  if (!Rec) return;
  TRec& r = *Rec;
  r.BeenRedefined = false;
  switch (r.Mode) {
    case T_Undef:
      r.Mode = T_VarVal;
      r.Val.Sort = erInteger;
      r.Val.Int = Value;
      r.LastPass = asm_.pass.PassNumber;
      break;
    case T_VarVal:
      if (r.Val.Sort == erInteger && r.Val.Int == Value) {
        r.LastPass = asm_.pass.PassNumber;
        break;
      }
      r.Val.Sort = erInteger;
      if (r.LastPass == asm_.pass.PassNumber) {
        asm_.report.ReportError(Label_Redefined);
      } else {
        markRedefined(asm_, r, Value);
      }
      break;
    default:
      asm_.report.ReportError(Syntax_Error);
      break;
  }
}

void SymbolTable::SetSymbolValue(TRec* Rec, const TExpRes& Value, bool bConstant) {
  if (!Rec) return;
  TRec& r = *Rec;
  switch (r.Mode) {
    case T_Undef:
      r.LastPass = asm_.pass.PassNumber;
      r.Mode = bConstant ? T_FixedVal : T_VarVal;
      r.Val = Value;
      break;
    case T_VarVal:
      r.Val = Value;
      if (Value.Sort == erError) asm_.report.ReportError(Syntax_Error);
      break;
    case T_FixedVal: {
      r.LastPass = asm_.pass.PassNumber;
      bool same = false;
      switch (Value.Sort) {
        case erInteger:
          same = r.Val.Sort == erInteger && r.Val.Int == Value.Int;
          break;
        case erString:
          same = r.Val.Sort == erString && r.Val.Str == Value.Str;
          break;
        case erFloat:
          same = r.Val.Sort == erFloat && r.Val.Float == Value.Float;
          break;
        case erError:
          break;
      }
      if (!same) asm_.report.ReportError(Syntax_Error);
      break;
    }
    default:
      asm_.report.ReportError(Syntax_Error);
      break;
  }
}

void SymbolTable::DefineFloatConstant(TRec* Rec, long double Value) {
  if (!Rec) return;
  if (Rec->Mode == T_Undef || Rec->Mode == T_FixedVal) {
    Rec->Mode = T_FixedVal;
    Rec->Val.Sort = erFloat;
    Rec->Val.Float = Value;
    Rec->LastPass = asm_.pass.PassNumber;
  } else {
    asm_.report.ReportError(Syntax_Error);
  }
}

void SymbolTable::DefineStringConstant(TRec* Rec, const std::string& Text) {
  if (!Rec) return;
  if (Rec->Mode == T_Undef) {
    Rec->Mode = T_FixedVal;
    Rec->LastPass = asm_.pass.PassNumber;
  } else if (Rec->Mode != T_FixedVal) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  Rec->Val.Sort = erString;
  Rec->Val.Str = Text;
}

void SymbolTable::DefinePredefinedConstant(std::string_view Name, int32_t Value) {
  DeclareLabel(Name);
  DefineLabel(PendingLabel, Value);
  PendingLabel->bInternal = true;
}

void SymbolTable::DefinePredefinedVariable(std::string_view Name, const TExpRes& Value) {
  DeclareLabel(Name);
  SetSymbolValue(PendingLabel, Value, false);
  PendingLabel->bInternal = true;
}

void SymbolTable::DefinePredefinedIntVariable(std::string_view Name, int32_t Value) {
  DefinePredefinedVariable(Name, TExpRes::integer(Value));
}

void SymbolTable::DefinePredefinedStringVariable(std::string_view Name, const std::string& Text) {
  DefinePredefinedVariable(Name, TExpRes::string(Text));
}

void SymbolTable::DefinePredefinedString(std::string_view Name, const std::string& Text) {
  DeclareLabel(Name);
  DefineStringConstant(PendingLabel, Text);
  PendingLabel->bInternal = true;
}

std::string SymbolTable::SymbolKindName(VarType Mode, const TExpRes& Value) {
  auto typed = [&Value](const char* prefix) -> std::string {
    switch (Value.Sort) {
      case erInteger:
        return std::string(prefix) + "int";
      case erString:
        return std::string(prefix) + "str";
      case erFloat:
        return std::string(prefix) + "float";
      case erError:
        break;
    }
    return "undef";
  };
  switch (Mode) {
    case T_Undef:
      return "Undef";
    case T_Addr:
      return "Addr";
    case T_VarVal:
      return typed("var ");
    case T_FixedVal:
      return typed("const ");
    case T_Macro:
      return "Macro";
    case T_Alias:
      return "";
    case T_Function:
      return "Function";
    case T_Segment:
      return "Segment";
  }
  return "";
}

void SymbolTable::ListRedefinedSymbols() {
  for (const TRec* r = head_; r; r = r->AllSymbolsNext) {
    if (!r->BeenRedefined) continue;
    asm_.report.ReportLine(
        Reporter::formatPosition(asm_.lexer.ShortNameOf(r->RedefinedSrcListPos), r->RedefinedLine) +
        ": Symbol redefined: " + r->Name);
  }
}

int32_t GetSymbolInt(SymbolTable& Symbols, std::string_view Name, int32_t Default) {
  const TRec* r = Symbols.FindSymbol(Name, true);
  if (!r) return Default;
  if (r->Val.Sort == erInteger) return r->Val.Int;
  int32_t v = Default;
  if (r->Val.Sort == erFloat && roundToInt32(r->Val.Float, v)) return v;
  return Default;
}

int32_t GetSymbolValue(SymbolTable& Symbols, std::string_view Name, int32_t Default) {
  const TRec* r = Symbols.FindSymbol(Name, false);
  if (!r) return Default;
  if (r->Mode == T_Addr) return r->Val.Int;
  if (r->Mode == T_VarVal || r->Mode == T_FixedVal) {
    if (r->Val.Sort == erInteger) return r->Val.Int;
    int32_t v = Default;
    if (r->Val.Sort == erFloat && roundToInt32(r->Val.Float, v)) return v;
  }
  return Default;
}

}  // namespace tarn
