#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

// Where a symbol table keeps its records and names: a record's small
// fields share bytes with its value, and a big table moves from the heap
// to large pages part way. Neither may show in what a record reads.
class SymbolStorageTest : public AsmFixture {
 protected:
  SymbolStorageTest() { setSource({" nop"}); }

  SymbolTable& sym() { return assembly->symbols; }

  TRec* declare(const std::string& name) {
    sym().DeclareLabel(name);
    return sym().PendingLabel;
  }
};

// The kind and the two flags lie in the value's last bytes: no write of the
// value, in its own bytes or in full beside the record, and no link of a
// newer record may change them, nor they the value.
TEST_F(SymbolStorageTest, FlagsBesideTheValueSurviveEveryWrite) {
  struct Write {
    const char* what;
    void (*apply)(SymbolTable&, TRec&);
  };
  const Write writes[] = {
      {"integer", [](SymbolTable&, TRec& r) { r.Val = TExpRes::integer(-1); }},
      {"sort and int", [](SymbolTable&, TRec& r) { r.Val.setSortAndInt(erString, -1); }},
      {"string", [](SymbolTable&, TRec& r) { r.Val = TExpRes::string("text"); }},
      {"float", [](SymbolTable&, TRec& r) { r.Val.setFloat(-0.0L); }},
      {"pointer kept", [](SymbolTable&, TRec& r) { *r.Val.intRef() = -1; }},
      {"redefined at", [](SymbolTable&, TRec& r) { r.noteRedefinedAt(-1, -1); }},
      {"body", [](SymbolTable&, TRec& r) { r.StartLex().Line = -1; }},
      {"shadowed",
       [](SymbolTable& s, TRec& r) { s.LinkIntoBucket(s.CreateRecord(std::string(r.Name))); }},
  };
  int n = 0;
  for (const Write& w : writes) {
    for (const VarType mode : {T_Undef, T_Function, T_Segment}) {
      for (const bool flag : {false, true}) {
        TRec* r = declare("r" + std::to_string(n++));
        r->Mode = mode;
        r->bInternal = flag;
        r->BeenRedefined = !flag;
        w.apply(sym(), *r);
        const TExpRes before = r->Val;
        EXPECT_EQ(r->Mode, mode) << w.what;
        EXPECT_EQ(r->bInternal, flag) << w.what;
        EXPECT_EQ(r->BeenRedefined, !flag) << w.what;
        r->Mode = T_Alias;
        r->bInternal = !flag;
        r->BeenRedefined = flag;
        const TExpRes after = r->Val;
        EXPECT_TRUE(after.Sort == before.Sort && after.Int == before.Int &&
                    after.Str == before.Str && after.Float == before.Float)
            << w.what;
      }
    }
  }
}

// A table big enough to take its later records and names from large pages,
// emptied and filled again: every record keeps its name, value and number
// on both sides of the change, a name longer than a chunk is kept whole,
// and nothing of a previous filling is found.
TEST_F(SymbolStorageTest, BigTablesKeepEveryRecordAcrossStorageAndClears) {
  const std::string longName = std::string(40000, 'q') + "end";
  for (int round = 0; round < 3; ++round) {
    const std::string stem = "round" + std::to_string(round) + ".label";
    std::vector<TRec*> records;
    TRec* longRec = nullptr;
    for (int i = 0; i < 40000; ++i) {
      records.push_back(declare(stem + std::to_string(i)));
      records.back()->Val = TExpRes::integer(i * 3 + round);
      if (i == 30000) longRec = declare(longName + std::to_string(round));
    }
    for (size_t i = 0; i < records.size(); i += 1111) {
      const std::string name = stem + std::to_string(i);
      TRec* r = records[i];
      ASSERT_EQ(sym().FindSymbol(name, false), r) << round << " " << i;
      EXPECT_EQ(r->Name, name);
      EXPECT_EQ(r->Val.Int(), static_cast<int32_t>(i * 3 + round));
      const uint32_t number = sym().numberOf(r);
      EXPECT_EQ(sym().recordNumbered(number), r) << i;
    }
    EXPECT_EQ(sym().numberOf(records.front()), 1u);
    EXPECT_EQ(longRec->Name, longName + std::to_string(round));
    EXPECT_EQ(sym().FindSymbol(longName + std::to_string(round), false), longRec);
    if (round > 0) {
      EXPECT_EQ(sym().FindSymbol("round0.label5", false), nullptr);
    }
    sym().ClearSymbolTable();
    EXPECT_EQ(sym().FindSymbol(stem + "5", false), nullptr);
  }
}

}  // namespace
}  // namespace tarn
