#include <cmath>
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

class SymbolTableTest : public AsmFixture {
 protected:
  SymbolTableTest() { setSource({" nop", " nop", " nop"}); }

  SymbolTable& sym() { return assembly->symbols; }
  PassState& pass() { return assembly->pass; }

  // The statement on Line of pass Pass is being assembled.
  void at(int Pass, int Line) {
    if (pass().PassNumber != Pass) pass().startPass(Pass);
    assembly->lexer.ILine = Line;
    assembly->lexer.StatementLine = Line;
  }

  TRec* declare(const std::string& name) {
    sym().DeclareLabel(name);
    return sym().PendingLabel;
  }
};

TEST_F(SymbolTableTest, NamesAreExactAndRecordsNeverMove) {
  TRec* upper = declare("Loop");
  TRec* lower = declare("loop");
  EXPECT_NE(upper, lower);
  EXPECT_EQ(declare("Loop"), upper);
  EXPECT_EQ(upper->CRC(), TokenCRC("Loop"));
  for (int i = 0; i < 20000; ++i) declare("L" + std::to_string(i));
  EXPECT_EQ(sym().FindSymbol("Loop", false), upper);
  EXPECT_EQ(upper->Name, "Loop");
  EXPECT_EQ(sym().FindSymbol("LOOP", false), nullptr);

  upper->RefCount = 0;
  sym().FindSymbol("Loop", false);
  EXPECT_EQ(upper->RefCount, 0);
  sym().FindSymbol("Loop", true);
  EXPECT_EQ(upper->RefCount, 1);

  // Creation order is kept.
  auto all = sym().records().begin();
  EXPECT_EQ(*all, upper);
  EXPECT_EQ(*++all, lower);

  sym().ClearSymbolTable();
  EXPECT_EQ(sym().FindSymbol("Loop", false), nullptr);
  EXPECT_EQ(sym().recordCount(), 0u);
  EXPECT_TRUE(sym().records().begin() == sym().records().end());
}

// The name index grows as names are added; every name must still find its
// own record afterwards, and a record linked later under a name already
// known (a shadowing definition) is the one found, before and after growth.
TEST_F(SymbolTableTest, LookUpsSurviveGrowthAndFindTheNewestRecordOfAName) {
  TRec* first = declare("shadowed");
  TRec* newer = sym().CreateRecord("shadowed");
  sym().LinkIntoBucket(newer);
  EXPECT_EQ(sym().FindSymbol("shadowed", false), newer);

  // Made now, linked only after many blocks of records: the index must
  // still reach it, as it does the one made last.
  TRec* linkedLate = sym().CreateRecord("fn7.mexit");

  std::vector<TRec*> records;
  for (int i = 0; i < 50000; ++i) records.push_back(declare("fn" + std::to_string(i) + ".mexit"));
  for (int i = 0; i < 50000; i += 7)
    ASSERT_EQ(sym().FindSymbol("fn" + std::to_string(i) + ".mexit", false), records[i]) << i;
  EXPECT_EQ(sym().FindSymbol("shadowed", false), newer);
  sym().LinkIntoBucket(linkedLate);
  EXPECT_EQ(sym().FindSymbol("fn7.mexit", false), linkedLate);
  EXPECT_EQ(sym().olderRecord(*linkedLate), records[7]);
  EXPECT_EQ(sym().olderRecord(*newer), first);
  EXPECT_EQ(sym().olderRecord(*first), nullptr);
  EXPECT_EQ(sym().FindSymbol("fn49999.mexit", false), records.back());
  EXPECT_EQ(first->Name, "shadowed");
  EXPECT_EQ(sym().FindSymbol("fn50000.mexit", false), nullptr);

  // Creation order runs through every record, shadowed ones included, and
  // across the record blocks.
  std::vector<const TRec*> all;
  for (const TRec* r : sym().records()) all.push_back(r);
  ASSERT_EQ(all.size(), sym().recordCount());
  ASSERT_EQ(all.size(), records.size() + 3);
  EXPECT_EQ(all[0], first);
  EXPECT_EQ(all[2], linkedLate);
  for (size_t i = 0; i < records.size(); i += 997) ASSERT_EQ(all[i + 3], records[i]) << i;
  EXPECT_EQ(all.back(), records.back());

  // Emptied after growth, and emptied again while empty: no name of before
  // is found, and the table takes names as a fresh one does.
  for (int round = 0; round < 2; ++round) {
    sym().ClearSymbolTable();
    for (const char* name : {"shadowed", "fn0.mexit", "fn7.mexit", "fn49999.mexit"})
      EXPECT_EQ(sym().FindSymbol(name, false), nullptr) << name << " round " << round;
  }
  TRec* fresh = declare("fn7.mexit");
  EXPECT_EQ(sym().FindSymbol("fn7.mexit", false), fresh);
  EXPECT_EQ(sym().olderRecord(*fresh), nullptr);
}

// A record kept by a caller stays the one its name reaches while the
// records stamp holds: new names leave it alone, a newer record of a known
// name and an emptied table change it.
TEST_F(SymbolTableTest, RecordsStampChangesWhenAKeptRecordMayNoLongerBeReached) {
  TRec* kept = declare("kept");
  uint64_t stamp = sym().recordsStamp();
  for (int i = 0; i < 5000; ++i) declare("n" + std::to_string(i));  // growth included
  EXPECT_EQ(sym().recordsStamp(), stamp);
  EXPECT_EQ(sym().FindSymbol("kept", false), kept);

  TRec* newer = sym().CreateRecord("kept");
  sym().LinkIntoBucket(newer);
  EXPECT_NE(sym().recordsStamp(), stamp);
  stamp = sym().recordsStamp();

  sym().ClearSymbolTable();
  EXPECT_NE(sym().recordsStamp(), stamp);
}

// The table remembers the records its latest look-ups found, picked by a
// name's length and first and last bytes. A remembered record must give way
// to the name's own record whenever it may not be the one the name reaches:
// another name of the same length and ends, a newer record of the name, an
// emptied table; and a name that found nothing is not remembered as absent.
TEST_F(SymbolTableTest, RememberedLookUpsGiveWayToTheRecordTheNameReaches) {
  // Names alike but for their middle byte share where they are remembered.
  std::vector<TRec*> alike;
  for (char c = 'a'; c <= 'z'; ++c) alike.push_back(declare(std::string("l") + c + "x"));
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < alike.size(); ++i) {
      const std::string name = std::string("l") + static_cast<char>('a' + i) + "x";
      ASSERT_EQ(sym().FindSymbol(name, false), alike[i]) << name;
      ASSERT_EQ(declare(name), alike[i]) << name;
    }
  }

  // A newer record of a name just found, through either way in.
  TRec* old = declare("shade");
  ASSERT_EQ(sym().FindSymbol("shade", false), old);
  TRec* newer = sym().CreateRecord("shade");
  sym().LinkIntoBucket(newer);
  EXPECT_EQ(sym().FindSymbol("shade", false), newer);
  TRec* newest = sym().CreateRecord("shade");
  sym().LinkIntoBucket(newest);
  EXPECT_EQ(declare("shade"), newest);

  // Not found, then declared: the look-up after finds it.
  EXPECT_EQ(sym().FindSymbol("later", true), nullptr);
  TRec* later = declare("later");
  EXPECT_EQ(sym().FindSymbol("later", true), later);
  EXPECT_EQ(later->RefCount, 1);

  // An emptied table: the name remembered a moment ago is gone, and its
  // new record is a fresh one, wherever it is made.
  sym().DefineLabel(later, 0x1234);
  sym().ClearSymbolTable();
  EXPECT_EQ(sym().FindSymbol("later", false), nullptr);
  TRec* again = declare("later");
  EXPECT_EQ(again->Mode, T_Undef);
  EXPECT_EQ(sym().FindSymbol("later", false), again);
  EXPECT_EQ(sym().FindSymbol("shade", false), nullptr);
}

// Names are hashed and compared a word at a time with the tail read in
// overlapping pieces: a name that differs from another in any single byte,
// at any length around the word sizes, is a name of its own. The compare is
// checked on its own too, as the look-up reaches it only on equal hashes.
// The record's CRC, worked out eight bytes a step, stays TokenCRC's.
TEST_F(SymbolTableTest, NamesDifferingInOneByteAtAnyPositionAreDistinct) {
  for (size_t len = 0; len <= 25; ++len) {
    const std::string base(len, 'a');
    EXPECT_TRUE(SymbolTable::sameText(base.data(), std::string(base).data(), len)) << len;
    TRec* baseRec = declare(base);
    EXPECT_EQ(baseRec->CRC(), TokenCRC(base)) << len;
    std::vector<TRec*> variants;
    for (size_t i = 0; i < len; ++i) {
      std::string v = base;
      v[i] = 'b';
      EXPECT_FALSE(SymbolTable::sameText(base.data(), v.data(), len)) << len << " at " << i;
      variants.push_back(declare(v));
      EXPECT_EQ(variants.back()->CRC(), TokenCRC(v)) << v;
      ASSERT_NE(variants.back(), baseRec) << v;
    }
    EXPECT_EQ(sym().FindSymbol(base, false), baseRec) << len;
    for (size_t i = 0; i < len; ++i) {
      std::string v = base;
      v[i] = 'b';
      EXPECT_EQ(sym().FindSymbol(v, false), variants[i]) << v;
    }
    // A prefix or an extension of a name is not the name.
    EXPECT_NE(sym().FindSymbol(base + "a", false), baseRec) << len;
    if (len > 0) {
      EXPECT_NE(sym().FindSymbol(base.substr(1), false), baseRec) << len;
    }
  }
}

TEST_F(SymbolTableTest, LabelMayMoveBetweenPassesButNotWithinOne) {
  at(1, 2);
  TRec* l = declare("Loop");
  sym().DefineLabel(l, 0x8000);
  EXPECT_EQ(l->Mode, T_Addr);
  sym().DefineLabel(l, 0x8000);  // same value again: fine
  EXPECT_EQ(pass().nErrors, 0);

  at(2, 2);
  sym().DefineLabel(l, 0x8003);  // moved since the previous pass
  EXPECT_EQ(l->Val.Int(), 0x8003);
  EXPECT_EQ(pass().nRedef, 1);
  EXPECT_TRUE(l->BeenRedefined);
  EXPECT_EQ(pass().nErrors, 0);

  at(2, 3);
  sym().DefineLabel(l, 0x9000);  // a second value in the same pass
  EXPECT_EQ(l->Val.Int(), 0x8003);
  EXPECT_EQ(pass().nErrors, 1);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "\"MAIN.ASM\":    3  : Label Redefined");

  at(3, 2);
  sym().DefineLabel(l, 0x8003);  // settled: no longer marked
  EXPECT_FALSE(l->BeenRedefined);
  EXPECT_EQ(pass().nRedef, 0);
}

TEST_F(SymbolTableTest, ListRedefinedSymbolsNamesWhatStillMoved) {
  at(1, 1);
  TRec* a = declare("alpha");
  TRec* b = declare("beta");
  TRec* c = declare("gamma");
  sym().DefineLabel(a, 1);
  sym().DefineLabel(b, 1);
  sym().DefineLabel(c, 1);
  at(2, 2);
  sym().DefineLabel(a, 2);
  sym().DefineLabel(b, 1);
  at(2, 12345);
  sym().DefineLabel(c, 2);
  window.model().mDebugMemo.clear();
  sym().ListRedefinedSymbols();
  EXPECT_EQ(log(), (std::vector<std::string>{"\"MAIN.ASM\":    2 : Symbol redefined: alpha",
                                             "\"MAIN.ASM\":12345 : Symbol redefined: gamma"}));
}

TEST_F(SymbolTableTest, KindConflictsAndConstants) {
  at(2, 1);
  // An integer EQU of a name that is a string constant.
  TRec* s = declare("title");
  sym().DefineStringConstant(s, "HELLO");
  sym().DefineLabel(s, 5);
  EXPECT_EQ(pass().nErrors, 1);

  at(3, 1);
  sym().SetSymbolValue(s, TExpRes::string("HELLO"), true);  // same text later: fine
  EXPECT_EQ(pass().nErrors, 0);
  sym().SetSymbolValue(s, TExpRes::string("hello"), true);
  EXPECT_EQ(pass().nErrors, 1);
  EXPECT_EQ(s->Val.Str(), "HELLO");

  // Variables change freely, also within a pass; an erroneous value is an error.
  at(4, 1);
  TRec* v = declare("v");
  sym().SetSymbolValue(v, TExpRes::integer(1), false);
  sym().SetSymbolValue(v, TExpRes::floating(2.5L), false);
  EXPECT_EQ(v->Mode, T_VarVal);
  EXPECT_EQ(v->Val.Sort(), erFloat);
  EXPECT_EQ(pass().nErrors, 0);
  sym().SetSymbolValue(v, TExpRes{}, false);
  EXPECT_EQ(pass().nErrors, 1);

  // A counted variable behaves like a label within a pass.
  at(5, 1);
  TRec* n = declare("n");
  sym().DefineIntVariable(n, 1);
  sym().DefineIntVariable(n, 1);
  EXPECT_EQ(pass().nErrors, 0);
  sym().DefineIntVariable(n, 2);
  EXPECT_EQ(pass().nErrors, 1);
  EXPECT_EQ(n->Val.Int(), 1);

  // Null records are ignored.
  sym().DefineLabel(nullptr, 1);
  sym().SetSymbolValue(nullptr, TExpRes::integer(1), true);
}

TEST_F(SymbolTableTest, KindNamesAndPredefinedSymbols) {
  struct Case {
    VarType mode;
    TExpRes value;
    const char* text;
  };
  const Case cases[] = {
      {T_Undef, TExpRes{}, "Undef"},
      {T_Addr, TExpRes::integer(1), "Addr"},
      {T_VarVal, TExpRes::floating(1), "var float"},
      {T_VarVal, TExpRes::string("x"), "var str"},
      {T_FixedVal, TExpRes::integer(1), "const int"},
      {T_FixedVal, TExpRes{}, "undef"},
      {T_Macro, TExpRes{}, "Macro"},
      {T_Alias, TExpRes{}, ""},
      {T_Function, TExpRes{}, "Function"},
      {T_Segment, TExpRes{}, "Segment"},
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolTable::SymbolKindName(c.mode, c.value), c.text);

  at(1, 1);
  sym().DefinePredefinedConstant("K", 7);
  sym().DefinePredefinedIntVariable("V", 8);
  sym().DefinePredefinedString("S", "str");
  const TRec* k = sym().FindSymbol("K");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Mode, T_Addr);
  EXPECT_TRUE(k->bInternal);
  EXPECT_EQ(sym().FindSymbol("V")->Mode, T_VarVal);
  EXPECT_EQ(sym().FindSymbol("S")->Mode, T_FixedVal);
  EXPECT_EQ(sym().PendingLabel, sym().FindSymbol("S", false));
}

TEST_F(SymbolTableTest, SymbolGetters) {
  at(1, 1);
  sym().DefineLabel(declare("addr"), 0x4000);
  sym().SetSymbolValue(declare("half"), TExpRes::floating(2.5L), false);
  sym().SetSymbolValue(declare("big"), TExpRes::floating(1e30L), true);
  sym().SetSymbolValue(declare("text"), TExpRes::string("x"), true);
  sym().DeclareLabel("undef");

  EXPECT_EQ(GetSymbolInt(sym(), "addr", -1), 0x4000);
  EXPECT_EQ(GetSymbolInt(sym(), "half", -1), 2);  // ties go to even
  EXPECT_EQ(GetSymbolInt(sym(), "big", -1), -1);  // no integer holds it
  EXPECT_EQ(GetSymbolInt(sym(), "text", -1), -1);
  EXPECT_EQ(GetSymbolInt(sym(), "missing", -1), -1);
  EXPECT_EQ(sym().FindSymbol("addr")->RefCount, 1);

  EXPECT_EQ(GetSymbolValue(sym(), "addr", -1), 0x4000);
  EXPECT_EQ(GetSymbolValue(sym(), "half", -1), 2);
  EXPECT_EQ(GetSymbolValue(sym(), "undef", -1), -1);
  EXPECT_EQ(sym().FindSymbol("addr")->RefCount, 1);
}

// A macro's, a function's and an alias's body is kept apart from the record
// and made on first use: each must still find its own body and parameters
// after every pass has saved them again, with the labels moving between
// passes (the forward DS moves every label after it) and with a macro
// defined a second time; a record with no body reads as one whose body
// nothing wrote.
TEST_F(SymbolTableTest, BodiesStayWithTheirRecordsAcrossPassesAndRedefinitions) {
  ASSERT_TRUE(assemble({" org 0x100", " ds size", "pair macro(pa, qb)", " db pa, qb", " endm", "[[",
                        "FUNCTION twice(n) { RETURN n * 2 }", "]]", "val alias 1+2",
                        "plain: pair(twice(3), val*2)", "one macro(x1)", " db x1", " endm",
                        "one macro(y1, y2)", " db y2, y1", " endm", " one(7, 8)", "size equ 4"}))
      << ::testing::PrintToString(log());
  EXPECT_EQ(bytes(0x104, 4), (std::vector<uint8_t>{6, 5, 8, 7}));
  EXPECT_EQ(sym().FindSymbol("plain")->Val.Int(), 0x104);
  struct BodyCase {
    const char* name;
    VarType mode;
    std::vector<std::string> params;
    int32_t line;  // where the body's text begins
  };
  const BodyCase cases[] = {
      {"pair", T_Macro, {"pa", "qb"}, 3},
      {"twice", T_Function, {"n"}, 7},
      {"val", T_Alias, {}, 9},
      {"one", T_Macro, {"y1", "y2"}, 14},
  };
  for (const BodyCase& c : cases) {
    const TRec* r = sym().FindSymbol(c.name);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->Mode, c.mode) << c.name;
    EXPECT_TRUE(r->hasBody()) << c.name;
    std::vector<std::string> params;
    for (const TMacroParam& p : r->pMacroParams()) params.push_back(p.Name);
    EXPECT_EQ(params, c.params) << c.name;
    EXPECT_EQ(r->StartLex().Line, c.line) << c.name;
  }

  const TRec* plain = sym().FindSymbol("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->hasBody());
  EXPECT_TRUE(plain->pMacroParams().empty());
  EXPECT_EQ(plain->StartLex().Line, 0);
  EXPECT_EQ(plain->StartLex().lTxt.size(), 0u);
}

// A record keeps a plain integer value in its own bytes and any other in
// full beside it. Whatever the writes, the value must read back exactly as
// a TExpRes given the same writes would, and once someone holds a pointer
// into it the pointer must stay the record's value, whatever comes next.
TEST_F(SymbolTableTest, ValuesReadBackInFullWhereverTheyAreKept) {
  struct Write {
    const char* what;
    void (*onRecord)(TRecValue&);
    void (*onFull)(TExpRes&);
  };
  const Write writes[] = {
      {"integer", [](TRecValue& v) { v = TExpRes::integer(-7); },
       [](TExpRes& e) { e = TExpRes::integer(-7); }},
      {"string", [](TRecValue& v) { v = TExpRes::string("AB"); },
       [](TExpRes& e) { e = TExpRes::string("AB"); }},
      {"float", [](TRecValue& v) { v = TExpRes::floating(2.5L); },
       [](TExpRes& e) { e = TExpRes::floating(2.5L); }},
      {"minus zero", [](TRecValue& v) { v = TExpRes::floating(-0.0L); },
       [](TExpRes& e) { e = TExpRes::floating(-0.0L); }},
      {"error", [](TRecValue& v) { v = TExpRes{}; }, [](TExpRes& e) { e = TExpRes{}; }},
      {"sort only", [](TRecValue& v) { v.setSort(erInteger); },
       [](TExpRes& e) { e.Sort = erInteger; }},
      {"int only", [](TRecValue& v) { v.setInt(0x1234); }, [](TExpRes& e) { e.Int = 0x1234; }},
      {"text only", [](TRecValue& v) { v.setStr("xyz"); }, [](TExpRes& e) { e.Str = "xyz"; }},
      {"float only", [](TRecValue& v) { v.setFloat(1.5L); }, [](TExpRes& e) { e.Float = 1.5L; }},
  };
  const auto same = [](const TRecValue& v, const TExpRes& e) {
    const TExpRes copy = v;
    return v.Sort() == e.Sort && v.Int() == e.Int && v.Str() == e.Str &&
           std::signbit(v.Float()) == std::signbit(e.Float) && v.Float() == e.Float &&
           copy.Sort == e.Sort && copy.Int == e.Int && copy.Str == e.Str &&
           std::signbit(copy.Float) == std::signbit(e.Float) && copy.Float == e.Float;
  };
  // Every pair of writes in turn, and each pair again after a pointer into
  // the value was handed out.
  for (const Write& first : writes) {
    for (const Write& second : writes) {
      for (bool pointed : {false, true}) {
        TRec* r = declare("v");
        r->Val = TExpRes{};
        TExpRes full;
        TExpRes* kept = nullptr;
        first.onRecord(r->Val);
        first.onFull(full);
        if (pointed) kept = &r->Val.wide();
        second.onRecord(r->Val);
        second.onFull(full);
        const std::string what =
            std::string(first.what) + ", " + second.what + (pointed ? ", pointed to" : "");
        EXPECT_TRUE(same(r->Val, full)) << what;
        if (!kept) continue;
        EXPECT_EQ(kept, &r->Val.wide()) << what;
        kept->Int = 99;
        kept->Str = "through the pointer";
        EXPECT_EQ(r->Val.Int(), 99) << what;
        EXPECT_EQ(r->Val.Str(), "through the pointer") << what;
      }
    }
  }
}

// What a record keeps beside it (a body, a value in full, the place of a
// redefinition) is one object: making one part must leave the others as
// they were, and none may show where it was never made.
TEST_F(SymbolTableTest, WhatARecordKeepsBesideItStaysApart) {
  at(1, 1);
  TRec* m = declare("m");
  m->pMacroParams().emplace_back().Name = "p";
  m->StartLex().Line = 5;
  sym().DefineLabel(m, 1);
  at(2, 7);
  sym().DefineLabel(m, 2);  // moved: redefined here
  m->Val = TExpRes::string("text");
  EXPECT_TRUE(m->hasBody());
  ASSERT_EQ(m->pMacroParams().size(), 1u);
  EXPECT_EQ(m->pMacroParams()[0].Name, "p");
  EXPECT_EQ(m->StartLex().Line, 5);
  EXPECT_EQ(m->Val.Str(), "text");

  // A label redefined across passes or holding a string gains no body.
  TRec* s = declare("s");
  sym().DefineStringConstant(s, "HELLO");
  at(2, 9);
  TRec* l = declare("l");
  sym().DefineLabel(l, 3);
  at(3, 11);
  sym().DefineLabel(l, 4);
  EXPECT_FALSE(s->hasBody());
  EXPECT_FALSE(l->hasBody());
  EXPECT_EQ(l->Val.Int(), 4);
  EXPECT_EQ(s->Val.Str(), "HELLO");
  window.model().mDebugMemo.clear();
  sym().ListRedefinedSymbols();
  EXPECT_EQ(log(), (std::vector<std::string>{"\"MAIN.ASM\":    7 : Symbol redefined: m",
                                             "\"MAIN.ASM\":   11 : Symbol redefined: l"}));
}

// A macro's exit label is declared with the name and hash the one before it
// guessed: a run of one macro guesses right; another macro (one of the same
// length among them) or a nested expansion, wrongly. Either way each
// expansion's label must be its own record, at its own address, made in
// expansion order, also when a second assembly starts with the guess the
// first one left.
TEST_F(SymbolTableTest, MacroExitLabelsAreTheirOwnWhateverTheNextWasGuessedToBe) {
  const std::vector<std::string> source = {
      "org 0x100", "inner macro()", " nop",           " endm",   "outer macro()", " inner()",
      " jr mexit", " endm",         "put macro(val)", " db val", " endm",         "pat macro(val)",
      " db val",   " endm",         " put(1)",        " put(2)", " put(3)",       " pat(4)",
      " outer()",  " put(5)",       " outer()"};
  const std::vector<std::pair<std::string, int32_t>> exits = {
      {"put[000000].mexit", 0x101},
      {"put[000001].mexit", 0x102},
      {"put[000002].mexit", 0x103},
      {"pat[000003].mexit", 0x104},
      {"outer[000004].inner[000005].mexit", 0x105},
      {"outer[000004].mexit", 0x107},
      {"put[000006].mexit", 0x108},
      {"outer[000007].inner[000008].mexit", 0x109},
      {"outer[000007].mexit", 0x10B}};
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(assemble(source)) << run << ::testing::PrintToString(log());
    std::vector<std::pair<std::string, int32_t>> made;
    for (const TRec* r : sym().records())
      if (r->Name.view().ends_with(".mexit")) {
        EXPECT_TRUE(r->bInternal) << r->Name;
        EXPECT_EQ(r->Mode, T_Addr) << r->Name;
        made.emplace_back(r->Name, r->Val.Int());
      }
    EXPECT_EQ(made, exits) << run;
    EXPECT_EQ(bytes(0x105, 2), (std::vector<uint8_t>{0x18, 0x00})) << run;
  }
}

// The names' texts are packed into chunks of the table's own: every name
// must read back as itself, terminated, whether it is empty, fills the rest
// of a chunk, or is too long for one and gets its own; and it must join and
// convert as the std::string it used to be.
TEST_F(SymbolTableTest, NamesReadBackFromTheirStorage) {
  std::vector<std::string> names = {"", "x", std::string(40000, 'L'), "after.long"};
  for (int i = 0; i < 6000; ++i)
    names.push_back("n" + std::to_string(i) + std::string(i % 50, '_'));
  std::vector<TRec*> records;
  for (const std::string& n : names) records.push_back(sym().CreateRecord(n));
  for (size_t i = 0; i < names.size(); ++i) {
    const TRec& r = *records[i];
    ASSERT_EQ(r.Name.size(), names[i].size()) << i;
    ASSERT_EQ(std::string_view(r.Name), names[i]) << i;
    ASSERT_EQ(r.Name.c_str()[names[i].size()], '\0') << i;
  }
  const TRecName& n = records[3]->Name;
  const std::string copied = n;
  EXPECT_EQ(copied, "after.long");
  EXPECT_EQ("<" + n + ">", "<after.long>");
  EXPECT_EQ(std::string("[") + n, "[after.long");
  EXPECT_EQ(n + std::string_view("!"), "after.long!");
  EXPECT_EQ(n.substr(6), "long");
  EXPECT_TRUE(n == copied);
  EXPECT_FALSE(n == "after.lon");
}

}  // namespace
}  // namespace tarn
