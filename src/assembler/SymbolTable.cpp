#include "assembler/SymbolTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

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

SymbolTable::SymbolTable(Assembly& assembly) : asm_(assembly) {
  makeSlots(kFirstSlotCount);
}

SymbolTable::~SymbolTable() {
  releaseRecords();
}

void SymbolTable::makeSlots(size_t Count) {
  if (Count >= kLargeSlotCount) {
    largeSlots_ = makeLargePageArray<NameSlot>(Count, true);
    slots_ = largeSlots_.get();
    heapSlots_.reset();
  } else {
    heapSlots_.reset(new NameSlot[Count]());
    slots_ = heapSlots_.get();
    largeSlots_.reset();
  }
  slotCount_ = Count;
  slotMask_ = Count - 1;
}

// The arena blocks (those after the heap's) have their records ended here,
// as a heap block's destructor ends its own; then the storage goes.
void SymbolTable::releaseRecords() {
  const size_t heapCount = heapBlocks_.size();
  for (size_t i = heapCount; i < recordBlocks_.size(); ++i) recordBlocks_[i]->~RecordBlock();
  recordBlocks_.clear();
  heapBlocks_.clear();
  arenas_.clear();
  arenaFree_ = nullptr;
  arenaRoom_ = 0;
}

void* SymbolTable::carveLarge(size_t Bytes, size_t Align) {
  size_t skip = (Align - reinterpret_cast<std::uintptr_t>(arenaFree_) % Align) % Align;
  if (!arenaFree_ || skip + Bytes > arenaRoom_) {
    arenas_.push_back(makeLargePageArray<unsigned char>(kLargePageBytes, !arenas_.empty()));
    arenaFree_ = arenas_.back().get();
    arenaRoom_ = kLargePageBytes;
    skip = 0;  // a large page's start is on every boundary asked for
  }
  unsigned char* at = arenaFree_ + skip;
  arenaFree_ = at + Bytes;
  arenaRoom_ -= skip + Bytes;
  return at;
}

uint32_t SymbolTable::SymbolHash(std::string_view Name) {
  return TokenCRC(Name);
}

void SymbolTable::InitSymbolTable() {
  releaseRecords();
  recordCount_ = 0;
  nameChunks_.clear();
  nameFree_ = nullptr;
  nameRoom_ = 0;
  // A table no name was linked into since it was made or last blanked is
  // still blank at its first size (only a link writes slots, and growth
  // follows a link): the assembly's clear right after construction writes
  // no slot again.
  if (namesLinked_ != 0 || slotCount_ != kFirstSlotCount) makeSlots(kFirstSlotCount);
  namesLinked_ = 0;
  PendingLabel = nullptr;
  declaredNumber_ = 0;
  aliasDefined_ = false;
  ++recordsStamp_;
}

void SymbolTable::ClearSymbolTable() {
  InitSymbolTable();
  // No alias or macro body refers into the previous assembly's lines now.
  asm_.lexer.ReleaseRetiredSources();
}

namespace {

uint64_t load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

uint32_t load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

constexpr uint64_t kHashMul = 0x9E3779B97F4A7C15ull;

uint64_t mixWord(uint64_t h, uint64_t w) {
  h = (h ^ w) * kHashMul;
  return h ^ (h >> 29);
}

// The record's CRC (TokenCRC) eight bytes a step: the table extended to
// eight tables, so that a step is eight look-ups with no dependency between
// them rather than a chain of eight. The result is exactly TokenCRC's.
constexpr std::array<std::array<uint32_t, 256>, 8> makeCrcSlices() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  t[0] = token_detail::kCrcTable;
  for (size_t k = 1; k < 8; ++k)
    for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kCrcSlices = makeCrcSlices();

uint32_t recordCrc(std::string_view Name) {
  uint32_t crc = ~static_cast<uint32_t>(Name.size());
  const char* p = Name.data();
  size_t n = Name.size();
  if constexpr (std::endian::native == std::endian::little) {
    const auto& t = kCrcSlices;
    for (; n >= 8; p += 8, n -= 8) {
      const uint32_t lo = load32(p) ^ crc;
      const uint32_t hi = load32(p + 4);
      crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
  }
  for (; n > 0; ++p, --n)
    crc = token_detail::kCrcTable[(static_cast<uint8_t>(*p) ^ crc) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

uint32_t TRec::CRC() const {
  return recordCrc(Name);
}

// Eight bytes a step; the tail of fewer than eight is read as two
// overlapping halves (or three single bytes), and the length is part of the
// seed, so texts that differ only in trailing bytes still differ. The last
// step folds the high half into the low bits the slot index is taken from.
[[gnu::always_inline]] inline uint32_t SymbolTable::slotHash(std::string_view Name) {
  const char* p = Name.data();
  size_t n = Name.size();
  uint64_t h = (n + 1) * kHashMul;
  for (; n >= 8; p += 8, n -= 8) h = mixWord(h, load64(p));
  if (n >= 4) {
    h = mixWord(h, load32(p) | static_cast<uint64_t>(load32(p + n - 4)) << 32);
  } else if (n > 0) {
    const auto b = [p](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(p[i])); };
    h = mixWord(h, b(0) | b(n / 2) << 8 | b(n - 1) << 16);
  }
  h *= kHashMul;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// The slot of Name: the one holding its records, or the empty slot where
// it would go.
[[gnu::always_inline]] inline SymbolTable::NameSlot* SymbolTable::findSlot(std::string_view Name,
                                                                           uint32_t Hash) {
  const size_t mask = slotMask_;
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    NameSlot& slot = slots_[i];
    if (!slot.Record) return &slot;
    if (slot.Hash != Hash) continue;
    const TRecName& n = recordOf(slot)->Name;
    if (n.size() == Name.size() && sameText(n.data(), Name.data(), Name.size())) return &slot;
  }
}

// A recent record needs no registers saved; the hash and the probe, which
// do, are out of line, reached by a jump rather than a call. The count
// is raised without a branch.
TRec* SymbolTable::FindSymbol(std::string_view Name, bool bCountRef) {
  RecentRecord& recent = recent_[recentIndex(Name)];
  if (TRec* r = recentRecord(recent, Name)) {
    r->RefCount += bCountRef;
    return r;
  }
  return findAndRemember(Name, recent, bCountRef);
}

TRec* SymbolTable::findAndRemember(std::string_view Name, RecentRecord& Recent, bool bCountRef) {
  const NameSlot* slot = findSlot(Name, slotHash(Name));
  if (!slot->Record) return nullptr;
  TRec* r = recordOf(*slot);
  Recent = {r, recordsStamp_};
  r->RefCount += bCountRef;
  return r;
}

const TRec* SymbolTable::FindSymbol(std::string_view Name) const {
  return const_cast<SymbolTable*>(this)->FindSymbol(Name, false);
}

TRec* SymbolTable::CreateRecord(std::string_view Name) {
  if (recordCount_ % kRecordsPerBlock == 0) {
    if (isLarge()) {
      recordBlocks_.push_back(new (carveLarge(sizeof(RecordBlock), alignof(RecordBlock)))
                                  RecordBlock());
    } else {
      heapBlocks_.push_back(std::make_unique<RecordBlock>());
      recordBlocks_.push_back(heapBlocks_.back().get());
    }
  }
  TRec& r = *recordBlocks_.back()->make();
  ++recordCount_;
  r.Name.p_ = storeName(Name);
  r.Line = asm_.lexer.ILine;
  r.SourceID = asm_.lexer.cSourceListPos;
  return &r;
}

const char* SymbolTable::storeName(std::string_view Name) {
  const uint32_t n = static_cast<uint32_t>(Name.size());
  const size_t need = sizeof n + Name.size() + 1;
  char* at;
  if (need > kNameChunkSize / 4) {
    // A name this long gets a chunk of its own; the open chunk stays open.
    nameChunks_.push_back(std::unique_ptr<char[]>(new char[need]));
    at = nameChunks_.back().get();
  } else {
    if (need > nameRoom_) {
      if (isLarge()) {
        nameFree_ = static_cast<char*>(carveLarge(kNameChunkSize, 1));
      } else {
        nameChunks_.push_back(
            std::unique_ptr<char[]>(new char[kNameChunkSize]));  // untouched until written
        nameFree_ = nameChunks_.back().get();
      }
      nameRoom_ = kNameChunkSize;
    }
    at = nameFree_;
    nameFree_ += need;
    nameRoom_ -= need;
  }
  std::memcpy(at, &n, sizeof n);
  if (n != 0) std::memcpy(at + sizeof n, Name.data(), Name.size());
  at[sizeof n + Name.size()] = '\0';
  return at + sizeof n;
}

// The record made last is the one a caller links nearly always; any other
// is found among the blocks.
uint32_t SymbolTable::slotNumberOf(const TRec* Rec) const {
  if (recordBlocks_.empty()) return 0;
  const size_t lastBlock = recordBlocks_.size() - 1;
  const size_t lastMade = recordBlocks_[lastBlock]->made() - 1;
  if (Rec == recordBlocks_[lastBlock]->at(lastMade))
    return static_cast<uint32_t>(lastBlock * kRecordsPerBlock + lastMade + 1);
  const auto address = reinterpret_cast<std::uintptr_t>(Rec);
  for (size_t b = 0; b <= lastBlock; ++b) {
    const auto first = reinterpret_cast<std::uintptr_t>(recordBlocks_[b]->at(0));
    if (address >= first && address < first + kRecordsPerBlock * sizeof(TRec))
      return static_cast<uint32_t>(b * kRecordsPerBlock + (address - first) / sizeof(TRec) + 1);
  }
  return 0;  // not a record of this table
}

void SymbolTable::LinkIntoBucket(TRec* Rec) {
  if (!Rec) return;
  const uint32_t number = slotNumberOf(Rec);
  if (number == 0) return;
  const uint32_t hash = slotHash(Rec->Name);
  linkAt(findSlot(Rec->Name, hash), hash, Rec, number);
}

[[gnu::always_inline]] inline void SymbolTable::linkNew(NameSlot* Slot, uint32_t Hash,
                                                        uint32_t Number) {
  Slot->Hash = Hash;
  Slot->Record = Number;
  if (++namesLinked_ * 4 > slotCount_ * 3) growSlots();
}

void SymbolTable::linkAt(NameSlot* Slot, uint32_t Hash, TRec* Rec, uint32_t Number) {
  if (Slot->Record) {
    Rec->setOlderNumber(Slot->Record);
    ++recordsStamp_;  // the name now reaches Rec
    Slot->Record = Number;
    return;
  }
  Rec->setOlderNumber(0);
  linkNew(Slot, Hash, Number);
}

void SymbolTable::growSlots() {
  const size_t factor = slotCount_ < kSecondSlotCount     ? kSecondSlotCount / slotCount_
                        : slotCount_ < kFourfoldSlotCount ? 4
                                                          : 2;
  std::unique_ptr<NameSlot[]> oldHeap = std::move(heapSlots_);
  LargePageArray<NameSlot> oldLarge = std::move(largeSlots_);
  const NameSlot* const old = slots_;
  const size_t oldCount = slotCount_;
  makeSlots(oldCount * factor);
  const size_t mask = slotMask_;
  for (size_t k = 0; k < oldCount; ++k) {
    const NameSlot& s = old[k];
    if (!s.Record) continue;
    size_t i = s.Hash & mask;
    while (slots_[i].Record) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// One hash and one probe: a new record goes into the empty slot the look-up
// ended on (nothing is linked in between, so the slot is still the one).
// The recent records are not tried first: most labels are declared once a
// pass, a while after the name was last used, so the try would mostly cost
// more than it saves. The label's record becomes the recent one of its
// entry, since the block after a label mostly refers to it.
// Both forms of the declaration have the body inline: the one that works
// out the hash itself is the one nearly every label takes.
[[gnu::always_inline]] inline void SymbolTable::declareHashed(std::string_view Name,
                                                              uint32_t Hash) {
  NameSlot* slot = findSlot(Name, Hash);
  TRec* r;
  if (slot->Record) {
    r = recordOf(*slot);
    declaredNumber_ = slot->Record;
  } else {
    // A new record shadows nothing and has nothing beside it yet.
    r = CreateRecord(Name);
    r->LastPass = asm_.pass.PassNumber;
    declaredNumber_ = static_cast<uint32_t>(recordCount_);
    linkNew(slot, Hash, declaredNumber_);
  }
  PendingLabel = r;
  recent_[recentIndex(Name)] = {r, recordsStamp_};
}

void SymbolTable::DeclareLabel(std::string_view Name) {
  declareHashed(Name, slotHash(Name));
}

void SymbolTable::DeclareLabel(std::string_view Name, uint32_t Hash) {
  declareHashed(Name, Hash);
}

uint32_t SymbolTable::NameHash(std::string_view Name) {
  return slotHash(Name);
}

namespace {

// Out of line: the place it notes may need the record's side object made,
// which would otherwise cost every definition a frame of saved registers.
[[gnu::noinline]] void markRedefined(Assembly& a, TRec& r, int32_t Value) {
  r.Val.setInt(Value);
  r.LastPass = a.pass.PassNumber;
  ++a.pass.nRedef;
  r.BeenRedefined = true;
  r.noteRedefinedAt(a.lexer.ILine, a.lexer.cSourceListPos);
}

}  // namespace

void SymbolTable::DefineLabel(TRec* Rec, int32_t Value) {
  if (!Rec) return;
  TRec& r = *Rec;
  r.BeenRedefined = false;
  switch (r.Mode) {
    case T_Undef:
      r.Mode = T_Addr;
      r.Val.setSortAndInt(erInteger, Value);
      r.LastPass = asm_.pass.PassNumber;
      break;
    case T_Addr:
      if (Value == r.Val.Int()) break;
      if (r.LastPass == asm_.pass.PassNumber) {
        asm_.report.ReportError(Label_Redefined);
      } else {
        markRedefined(asm_, r, Value);
      }
      break;
    case T_VarVal:
      r.Val.setSortAndInt(erInteger, Value);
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
      r.Val.setSortAndInt(erInteger, Value);
      r.LastPass = asm_.pass.PassNumber;
      break;
    case T_VarVal:
      if (r.Val.Sort() == erInteger && r.Val.Int() == Value) {
        r.LastPass = asm_.pass.PassNumber;
        break;
      }
      r.Val.setSort(erInteger);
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
          same = r.Val.Sort() == erInteger && r.Val.Int() == Value.Int;
          break;
        case erString:
          same = r.Val.Sort() == erString && r.Val.Str() == Value.Str;
          break;
        case erFloat:
          same = r.Val.Sort() == erFloat && r.Val.Float() == Value.Float;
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
    Rec->Val.setSort(erFloat);
    Rec->Val.setFloat(Value);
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
  Rec->Val.setSort(erString);
  Rec->Val.setStr(Text);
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
  for (const TRec* r : records()) {
    if (!r->BeenRedefined) continue;
    asm_.report.ReportLine(
        Reporter::formatPosition(asm_.lexer.ShortNameOf(r->redefinedSrcListPos()),
                                 r->redefinedLine()) +
        ": Symbol redefined: " + r->Name);
  }
}

int32_t GetSymbolInt(SymbolTable& Symbols, std::string_view Name, int32_t Default) {
  const TRec* r = Symbols.FindSymbol(Name, true);
  if (!r) return Default;
  if (r->Val.Sort() == erInteger) return r->Val.Int();
  int32_t v = Default;
  if (r->Val.Sort() == erFloat && roundToInt32(r->Val.Float(), v)) return v;
  return Default;
}

int32_t GetSymbolValue(SymbolTable& Symbols, std::string_view Name, int32_t Default) {
  const TRec* r = Symbols.FindSymbol(Name, false);
  if (!r) return Default;
  if (r->Mode == T_Addr) return r->Val.Int();
  if (r->Mode == T_VarVal || r->Mode == T_FixedVal) {
    if (r->Val.Sort() == erInteger) return r->Val.Int();
    int32_t v = Default;
    if (r->Val.Sort() == erFloat && roundToInt32(r->Val.Float(), v)) return v;
  }
  return Default;
}

}  // namespace tarn
