#pragma once
// Every name the assembler knows, in one hash table that lives for the whole
// assembly and survives from pass to pass. Records never move once created:
// the option references, the lexer's alias positions and the window's debug
// overlay hold pointers to them.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/ExpRes.h"
#include "assembler/LexerTypes.h"
#include "memory/LargePages.h"

namespace tarn {

class Assembly;

enum VarType : uint8_t {
  T_Undef = 0,
  T_Addr = 1,
  T_VarVal = 2,
  T_FixedVal = 3,
  T_Macro = 4,
  T_Alias = 5,
  T_Function = 6,
  T_Segment = 7,
};

// What only a macro, a user function or an alias needs: where its body or
// its text begins and its formal parameters. Few records ever have one, and
// it is several times the size of the rest of a record, so it is made the
// first time a record asks for it (see TRec::StartLex) and lives with the
// record from then on, across passes and redefinitions.
struct TRecBody {
  TLexPos StartLex;
  TMacroParamList pMacroParams;
  int32_t cIndex_Defn = 0;
};

// A record's name: its text, kept by the symbol table in storage of its own
// with the length in the four bytes before it and a NUL after it, so a name
// is one pointer in the record and costs no allocation of its own however
// long it is. It reads as the text it holds: a string_view or a std::string
// where one is asked for, and it joins strings as a std::string would.
class TRecName {
 public:
  const char* data() const noexcept { return p_; }
  const char* c_str() const noexcept { return p_; }
  size_t size() const noexcept {
    uint32_t n;
    std::memcpy(&n, p_ - sizeof n, sizeof n);
    return n;
  }
  size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  char operator[](size_t I) const noexcept { return p_[I]; }
  const char* begin() const noexcept { return p_; }
  const char* end() const noexcept { return p_ + size(); }
  std::string_view view() const noexcept { return {p_, size()}; }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string substr(size_t Pos, size_t N = std::string_view::npos) const {
    return std::string(view().substr(Pos, N));
  }

  friend bool operator==(const TRecName& A, std::string_view B) noexcept { return A.view() == B; }
  friend std::string operator+(std::string A, const TRecName& B) {
    A.append(B.view());
    return A;
  }
  friend std::string operator+(const char* A, const TRecName& B) {
    return std::string(A).append(B.view());
  }
  friend std::string operator+(const TRecName& A, std::string_view B) {
    return std::string(A.view()).append(B);
  }
  friend std::string operator+(const TRecName& A, const char* B) {
    return std::string(A.view()).append(B);
  }
  template <typename Stream>
  friend Stream& operator<<(Stream& Out, const TRecName& N) {
    Out << N.view();
    return Out;
  }

 private:
  friend class SymbolTable;
  static constexpr char kEmpty[sizeof(uint32_t) + 1] = {};
  const char* p_ = kEmpty + sizeof(uint32_t);
};

// What only a few records need, made the first time a record asks for it
// and kept with the record from then on, across passes and redefinitions:
// the body of a macro, function or alias; the value in full, once it is one
// a record's own few bytes cannot hold (see TRecValue); the place of the
// last redefinition, which only the list of redefined symbols reads.
struct TRecExtra {
  TRecBody Body;
  bool BodyMade = false;
  TExpRes Wide;
  int32_t RedefinedLine = 0;
  int32_t RedefinedSrcListPos = 0;
  // The record this one shadows (see TRec::olderNumber).
  uint32_t Older = 0;
};

// A record's value. Nearly every record is a label or an integer: a sort
// and an integer, kept in the record itself. That is the value
// {Sort, "", Int, +0.0}; any other (a string, a float, a text left over
// beside an integer) and any value someone may keep a pointer into (a
// function's variable bound to the record, an option reading the record's
// integer) is kept in full in the record's TRecExtra, and stays there for
// the record's life, so such a pointer never goes stale. The reading forms
// give exactly what the value in full would.
class TRecValue {
 public:
  TRecValue() = default;
  TRecValue(const TRecValue&) = delete;
  TRecValue& operator=(const TRecValue&) = delete;

  TExpSort Sort() const { return isWide() ? extra_->Wide.Sort : static_cast<TExpSort>(sort_); }
  int32_t Int() const { return isWide() ? extra_->Wide.Int : int_; }
  const std::string& Str() const { return isWide() ? extra_->Wide.Str : emptyText(); }
  long double Float() const { return isWide() ? extra_->Wide.Float : 0.0L; }
  operator TExpRes() const {
    if (isWide()) return extra_->Wide;
    TExpRes r;
    r.Sort = static_cast<TExpSort>(sort_);
    r.Int = int_;
    return r;
  }

  TRecValue& operator=(const TExpRes& V) {
    if (isWide() || !V.Str.empty() || V.Float != 0 || std::signbit(V.Float)) {
      wide() = V;
    } else {
      sort_ = V.Sort;
      int_ = V.Int;
    }
    return *this;
  }
  // Each changes only its own part of the value, as a field of TExpRes does.
  void setSort(TExpSort S) {
    if (isWide())
      extra_->Wide.Sort = S;
    else
      sort_ = S;
  }
  void setInt(int32_t V) {
    if (isWide())
      extra_->Wide.Int = V;
    else
      int_ = V;
  }
  void setSortAndInt(TExpSort S, int32_t V) {
    if (isWide()) {
      extra_->Wide.Sort = S;
      extra_->Wide.Int = V;
    } else {
      sort_ = S;
      int_ = V;
    }
  }
  void setFloat(long double V) { wide().Float = V; }
  void setStr(const std::string& Text) {
    if (isWide() || !Text.empty()) wide().Str = Text;
  }
  // The value in full, at an address that stays the record's.
  TExpRes& wide() {
    if (!isWide()) {
      TRecExtra& e = extra();
      e.Wide = TExpRes{};
      e.Wide.Sort = static_cast<TExpSort>(sort_);
      e.Wide.Int = int_;
      sort_ = kWide;
    }
    return extra_->Wide;
  }
  // The integer's address, for a reader that keeps it: the value moves to
  // where it stays. The reading form gives where the integer is now.
  int32_t* intRef() { return &wide().Int; }
  const int32_t* intRef() const { return isWide() ? &extra_->Wide.Int : &int_; }
  bool isWide() const { return sort_ == kWide; }

 private:
  friend struct TRec;
  static constexpr uint8_t kWide = 0xFF;
  static const std::string& emptyText() {
    static const std::string kEmpty;
    return kEmpty;
  }
  TRecExtra& extra() {
    if (!extra_) extra_ = std::make_unique<TRecExtra>();
    return *extra_;
  }
  std::unique_ptr<TRecExtra> extra_;
  int32_t int_ = 0;
  uint8_t sort_ = erError;
};

// A record is 40 bytes: everything a look-up, a definition and the
// listings read. What only macros, functions, aliases, wide values,
// redefinitions and shadowing records need is kept apart (TRecExtra,
// reached through the value), and the name's text is elsewhere, so that
// the hundred thousand labels of a macro-heavy source cost a fraction of
// what they did when a record carried them. The name's length is the one
// stored with its text; the creation order is the order of the table's
// record blocks (see SymbolTable::records), which never reorder or drop a
// record; and the older record of the same name, which only a record
// linked under a name already known has, is named by its number in the
// side object, as a name slot names a record. The value's last bytes are
// its own padding, which the three small fields after it fill (the value
// takes no unique address of its own).
struct TRec {
  TRecName Name;
  [[no_unique_address]] TRecValue Val;
  VarType Mode = T_Undef;
  bool bInternal = false;
  bool BeenRedefined = false;
  int32_t RefCount = 0;
  int32_t LastPass = 0;
  int32_t Line = 0;
  int32_t SourceID = 0;

  // The record this one shadows (the name's record linked before it): its
  // place in creation order plus one, 0 for none. SymbolTable::olderRecord
  // reads it.
  uint32_t olderNumber() const { return Val.extra_ ? Val.extra_->Older : 0; }
  void setOlderNumber(uint32_t Number) {
    if (Number != 0 || Val.extra_) Val.extra().Older = Number;
  }

  // The name's CRC (TokenCRC of Name), worked out when asked for: nothing
  // on the way of a look-up or a definition needs it.
  uint32_t CRC() const;

  // The body fields. The changing forms make the body on first use; the
  // reading forms give a record without one the fields' start values, as
  // if it had one that nothing had written.
  TLexPos& StartLex() { return body().StartLex; }
  const TLexPos& StartLex() const {
    return hasBody() ? Val.extra_->Body.StartLex : emptyBody().StartLex;
  }
  TMacroParamList& pMacroParams() { return body().pMacroParams; }
  const TMacroParamList& pMacroParams() const {
    return hasBody() ? Val.extra_->Body.pMacroParams : emptyBody().pMacroParams;
  }
  bool hasBody() const { return Val.extra_ && Val.extra_->BodyMade; }

  // Where the record was last redefined (see BeenRedefined).
  void noteRedefinedAt(int32_t Line, int32_t SourceListPos) {
    TRecExtra& e = Val.extra();
    e.RedefinedLine = Line;
    e.RedefinedSrcListPos = SourceListPos;
  }
  int32_t redefinedLine() const { return Val.extra_ ? Val.extra_->RedefinedLine : 0; }
  int32_t redefinedSrcListPos() const { return Val.extra_ ? Val.extra_->RedefinedSrcListPos : 0; }

 private:
  TRecBody& body() {
    TRecExtra& e = Val.extra();
    e.BodyMade = true;
    return e.Body;
  }
  static const TRecBody& emptyBody() {
    static const TRecBody kEmpty;
    return kEmpty;
  }
};

static_assert(sizeof(TRec) <= 40, "a record is five eighths of a cache line");

class SymbolTable {
 public:
  explicit SymbolTable(Assembly& assembly);
  ~SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  void InitSymbolTable();
  void ClearSymbolTable();
  TRec* FindSymbol(std::string_view Name, bool bCountRef);
  const TRec* FindSymbol(std::string_view Name) const;  // never counts
  // Finds or creates the record; it becomes PendingLabel.
  void DeclareLabel(std::string_view Name);
  // For a caller that can tell a name it will declare soon: the slot of a
  // new name is a read from anywhere in the index, which among a hundred
  // thousand names is mostly a read from memory. NameHash gives the index's
  // hash of the name, prefetchSlot starts bringing in the slot the
  // declaration will read first, and the declaration given the hash
  // (which must be NameHash(Name)) does not work it out again.
  static uint32_t NameHash(std::string_view Name);
  void prefetchSlot(uint32_t Hash) const { __builtin_prefetch(&slots_[Hash & slotMask_], 1); }
  void DeclareLabel(std::string_view Name, uint32_t Hash);
  // A new record, in creation order but in no bucket (the caller links it).
  TRec* CreateRecord(std::string_view Name);
  void LinkIntoBucket(TRec* Rec);

  void DefineLabel(TRec* Rec, int32_t Value);
  void DefineIntVariable(TRec* Rec, int32_t Value);
  void SetSymbolValue(TRec* Rec, const TExpRes& Value, bool bConstant);
  void DefineFloatConstant(TRec* Rec, long double Value);
  void DefineStringConstant(TRec* Rec, const std::string& Text);

  void DefinePredefinedConstant(std::string_view Name, int32_t Value);
  void DefinePredefinedVariable(std::string_view Name, const TExpRes& Value);
  void DefinePredefinedIntVariable(std::string_view Name, int32_t Value);
  void DefinePredefinedStringVariable(std::string_view Name, const std::string& Text);
  void DefinePredefinedString(std::string_view Name, const std::string& Text);

  static std::string SymbolKindName(VarType Mode, const TExpRes& Value);
  void ListRedefinedSymbols();

  static uint32_t SymbolHash(std::string_view Name);
  // Whether the n bytes at a and at b are equal: the name index's compare,
  // whole words, then the last word again, overlapping, for the tail. Inline,
  // since a call to memcmp costs more than the compare of a short name.
  [[gnu::always_inline]] static bool sameText(const char* a, const char* b, size_t n) {
    if (n >= 8) {
      size_t i = 0;
      for (; i + 8 < n; i += 8)
        if (loadWord<uint64_t>(a + i) != loadWord<uint64_t>(b + i)) return false;
      return loadWord<uint64_t>(a + n - 8) == loadWord<uint64_t>(b + n - 8);
    }
    if (n >= 4)
      return loadWord<uint32_t>(a) == loadWord<uint32_t>(b) &&
             loadWord<uint32_t>(a + n - 4) == loadWord<uint32_t>(b + n - 4);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  TRec* PendingLabel = nullptr;

  // Every record in creation order, shadowed ones included:
  // `for (TRec* r : symbols.records())`. A record made during the walk is
  // reached too, as it is made after the ones before it.
  class RecordIterator {
   public:
    TRec* operator*() const { return table_->recordAt(n_); }
    RecordIterator& operator++() {
      ++n_;
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return n_ >= table_->recordCount_; }

   private:
    friend class SymbolTable;
    RecordIterator(const SymbolTable* Table, size_t N) : table_(Table), n_(N) {}
    const SymbolTable* table_;
    size_t n_;
  };
  struct RecordRange {
    const SymbolTable* Table;
    RecordIterator begin() const { return {Table, 0}; }
    std::default_sentinel_t end() const { return {}; }
  };
  RecordRange records() const { return {this}; }
  size_t recordCount() const { return recordCount_; }
  // A record's number (its place in creation order plus one; 0 for a
  // record not of this table), which names it in half a pointer's room, and
  // the record a number names. Quickest for the record made last.
  uint32_t numberOf(const TRec* Rec) const { return slotNumberOf(Rec); }
  // The number of the record the latest DeclareLabel gave (PendingLabel
  // then, unless someone has set that since).
  uint32_t declaredNumber() const { return declaredNumber_; }
  TRec* recordNumbered(uint32_t Number) const { return recordAt(Number - 1); }
  // The record Rec shadows (see TRec::olderNumber); nullptr when none.
  TRec* olderRecord(const TRec& Rec) const {
    const uint32_t older = Rec.olderNumber();
    return older ? recordAt(older - 1) : nullptr;
  }

  // Whether any record has been made an alias since the table was emptied:
  // until then the lexer need not look up every identifier it reads.
  void noteAliasDefined() { aliasDefined_ = true; }
  bool mayHaveAliases() const { return aliasDefined_; }

  // Changes whenever a record a name reached may no longer be the one it
  // reaches: the table was emptied (its records are gone), or a newer record
  // of a name already known was linked. Until it changes, a record found for
  // a name stays the one that name finds, at the same address, so a caller
  // may keep the pointer and skip the look-up while the stamp holds.
  uint64_t recordsStamp() const { return recordsStamp_; }

 private:
  template <typename Word>
  static Word loadWord(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }

  Assembly& asm_;
  // The name index: open addressing over slots that hold a name's hash and
  // its newest linked record (older records of the name hang from that one
  // by their older numbers). A look-up compares hashes in the slots and touches a record
  // and its name's text only when its hash matches, so among the hundred thousand labels of a
  // macro-heavy source it costs one record rather than a chain of them. The
  // slots stay at most three quarters full: at eight bytes a slot a probe
  // of a few more slots mostly stays in its cache line, and the index and
  // the copy it is grown from are half the size they would be at half
  // full. What a look-up finds is what a chain of
  // records of one name, newest first, gives.
  //
  // A slot names its record by number (its place in creation order, plus
  // one; 0 is an empty slot) rather than by pointer: eight bytes a slot
  // rather than sixteen, which halves the index and what a probe reads, for
  // one look-up in the (small, always cached) list of record blocks.
  //
  // The slots are keyed by slotHash, not by the record's CRC: the CRC reads
  // a byte at a time through a table, slotHash eight bytes at a time with a
  // multiply, and every reference to a name pays for it. The CRC is worked
  // out only when something asks a record for it. Names are compared in
  // words rather than through memcmp, whose call costs more than the
  // compare of a short name.
  // Trivial, so that an index in fresh large pages is blank as it comes.
  struct NameSlot {
    uint32_t Hash;
    uint32_t Record;  // record number + 1; 0 when the slot is empty
  };
  // The index starts at 256 slots (2 KB, part of one page), which the
  // predefined names and a short program's labels never outgrow: every
  // slot of a table may be read, so a bigger start would cost a program of
  // a few dozen names a page for each 512 slots. Outgrown, it goes straight
  // to kSecondSlotCount (32 KB), which a source of a few thousand names
  // never outgrows, so that such a source copies the index once, a few
  // hundred names. Past that it grows fourfold up to kFourfoldSlotCount
  // slots (2 MB), then twofold: the hundred thousand labels of a
  // macro-heavy source copy it four times on the way rather than ten. A
  // table may end twice the size doubling would have made it (a quarter
  // rather than half full at worst), which costs pages only to a source
  // with tens of thousands of names.
  static constexpr size_t kFirstSlotCount = 256;
  static constexpr size_t kSecondSlotCount = 4096;
  static constexpr size_t kFourfoldSlotCount = size_t{1} << 18;
  static uint32_t slotHash(std::string_view Name);
  NameSlot* findSlot(std::string_view Name, uint32_t Hash);
  TRec* recordOf(const NameSlot& Slot) const { return recordAt(Slot.Record - 1); }
  // The record made N-th (from 0).
  TRec* recordAt(size_t N) const {
    return recordBlocks_[N / kRecordsPerBlock]->at(N % kRecordsPerBlock);
  }
  // The number by which a slot names Rec (its place in creation order + 1).
  uint32_t slotNumberOf(const TRec* Rec) const;
  // Rec, whose slot number is Number, becomes the newest record of the name
  // whose slot is Slot.
  void linkAt(NameSlot* Slot, uint32_t Hash, TRec* Rec, uint32_t Number);
  // The same for a name the index has no record of yet (Slot is empty).
  void linkNew(NameSlot* Slot, uint32_t Hash, uint32_t Number);
  void growSlots();
  void declareHashed(std::string_view Name, uint32_t Hash);

  // The records the latest look-ups found, a few dozen names' worth, so
  // that a name used again soon after (a loop's label, a constant, the
  // label of the block being assembled) skips the hash and the probe. An
  // entry is picked by the name's length and its first and last bytes,
  // which cost three loads and a multiply rather than a hash, and holds a
  // record with the records stamp of when it was found. It is used only
  // while that stamp still holds, so that the record is still the one its
  // name reaches (no newer record of the name has been linked and the table
  // has not been emptied), and only for a name whose text equals the
  // record's, so names that share an entry never take each other's
  // records. A name that finds nothing is never kept: it may be declared at
  // any time. Only FindSymbol reads the entries; a declaration fills one.
  struct RecentRecord {
    TRec* Rec = nullptr;
    uint64_t Stamp = ~uint64_t{0};  // no stamp the table ever has
  };
  static constexpr int kRecentBits = 6;
  static constexpr size_t kRecentRecords = size_t{1} << kRecentBits;
  [[gnu::always_inline]] static size_t recentIndex(std::string_view Name) {
    const size_t n = Name.size();
    if (n == 0) return 0;
    const auto first = static_cast<uint8_t>(Name[0]);
    const auto last = static_cast<uint8_t>(Name[n - 1]);
    const uint32_t key = static_cast<uint32_t>(first) << 16 | static_cast<uint32_t>(last) << 8 |
                         static_cast<uint32_t>(n & 0xFF);
    return (key * 0x9E3779B1u) >> (32 - kRecentBits);
  }
  // The entry's record when it is still the one Name reaches; nullptr
  // otherwise.
  [[gnu::always_inline]] TRec* recentRecord(const RecentRecord& Entry,
                                            std::string_view Name) const {
    if (Entry.Stamp != recordsStamp_) return nullptr;
    const TRecName& n = Entry.Rec->Name;
    if (n.size() != Name.size() || !sameText(n.data(), Name.data(), Name.size())) return nullptr;
    return Entry.Rec;
  }
  std::array<RecentRecord, kRecentRecords> recent_{};
  // The look-up past the recent records: the record found becomes the
  // recent one of its entry.
  [[gnu::noinline]] TRec* findAndRemember(std::string_view Name, RecentRecord& Recent,
                                          bool bCountRef);

  // Records in blocks that never move, made a block at a time: a deque
  // would allocate a few records at a time. A
  // block is storage for its records, each made where it is handed out, so
  // the pages of the records not yet needed are never touched.
  static constexpr size_t kRecordsPerBlock = 1024;
  class RecordBlock {
   public:
    RecordBlock() {}  // the storage stays untouched until records are made
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;
    ~RecordBlock() {
      for (size_t i = 0; i < made_; ++i) at(i)->~TRec();
    }
    TRec* at(size_t I) {
      return std::launder(reinterpret_cast<TRec*>(storage_ + I * sizeof(TRec)));
    }
    size_t made() const { return made_; }
    TRec* make() { return new (storage_ + made_++ * sizeof(TRec)) TRec(); }

   private:
    // The records first, the block on a cache line boundary: a record's
    // address is the block's plus its offset.
    alignas(64) unsigned char storage_[kRecordsPerBlock * sizeof(TRec)];
    size_t made_ = 0;
  };
  // Every block in creation order; the first ones are the heap's
  // (heapBlocks_ owns them), the later ones of a big table live in the
  // large-page arenas (see carveLarge) and are ended by releaseRecords.
  std::vector<RecordBlock*> recordBlocks_;
  std::vector<std::unique_ptr<RecordBlock>> heapBlocks_;
  size_t recordCount_ = 0;

  // The names' texts, each as TRecName reads it (length, text, NUL), packed
  // in chunks that never move and live as long as the records.
  static constexpr size_t kNameChunkSize = 64 * 1024;
  const char* storeName(std::string_view Name);
  std::vector<std::unique_ptr<char[]>> nameChunks_;
  char* nameFree_ = nullptr;
  size_t nameRoom_ = 0;

  // A big table's records and names: a source with tens of thousands of
  // labels (the exit labels of a macro expanded in loops) fills megabytes
  // of them, whose every small page would cost a kernel fault at its first
  // touch. Once the table holds kLargeRecordCount records, later record
  // blocks and name chunks are carved, front to back, from arenas of a
  // large page each; a small source never reaches it and pays nothing for
  // them. The first arena is of small pages all the same: a table of a few
  // tens of thousands of names (a long flat source's) fills only part of
  // it, and a large page would cost its whole size where a few hundred
  // small ones are touched. Only a table that has filled it takes large
  // pages for the next. The arenas hold only storage: the records in them
  // are ended before the arenas go.
  static constexpr size_t kLargeRecordCount = 16 * kRecordsPerBlock;
  bool isLarge() const { return recordCount_ >= kLargeRecordCount; }
  // Bytes of arena storage on an Align boundary.
  void* carveLarge(size_t Bytes, size_t Align);
  void releaseRecords();
  std::vector<LargePageArray<unsigned char>> arenas_;
  unsigned char* arenaFree_ = nullptr;
  size_t arenaRoom_ = 0;

  // The index's slots: the heap's at first, large pages once the index is a
  // large page or more (a big table's, every slot of which a look-up may
  // read). Either is blank when made.
  static constexpr size_t kLargeSlotCount = kLargePageBytes / sizeof(NameSlot);
  void makeSlots(size_t Count);
  std::unique_ptr<NameSlot[]> heapSlots_;
  LargePageArray<NameSlot> largeSlots_;
  NameSlot* slots_ = nullptr;
  size_t slotCount_ = 0;
  size_t slotMask_ = kFirstSlotCount - 1;  // slotCount_ - 1, kept for the look-ups
  size_t namesLinked_ = 0;
  bool aliasDefined_ = false;
  uint32_t declaredNumber_ = 0;
  uint64_t recordsStamp_ = 0;
};

// Symbol getters for the machines, the writers and the window.
int32_t GetSymbolInt(SymbolTable& Symbols, std::string_view Name, int32_t Default);
int32_t GetSymbolValue(SymbolTable& Symbols, std::string_view Name, int32_t Default);

}  // namespace tarn
