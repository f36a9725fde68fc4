// Saved positions copy the scope texts (procedure prefix, last labels) only
// when their stamps differ, and keep the texts of a dropped position behind
// a flag; macro frames refill their argument lists in place. Each of these
// is a cache that must never hand back a text or an argument that is not
// the current one.
#include <functional>
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

class SavedPositionTest : public AsmFixture {
 protected:
  Lexer& lex() { return assembly->lexer; }
  void setTexts(const std::string& prefix, const std::string& mainLabel,
                const std::string& rawLabel) {
    lex().ProcPrefix = prefix;
    lex().sLastMainLabel = mainLabel;
    lex().sLastRawLabel = rawLabel;
  }
  std::vector<std::string> texts() {
    return {lex().ProcPrefix.str(), lex().sLastMainLabel.str(), lex().sLastRawLabel.str()};
  }
};

// Every way of changing a text, after a save into a position that already
// held the same texts from an earlier save: restoring must bring back what
// the save saw, and a second save into the same position what it sees then.
TEST_F(SavedPositionTest, RestoreBringsBackTheTextsOfTheLastSave) {
  struct Change {
    const char* what;
    std::function<void(Lexer&)> apply;
    std::vector<std::string> after;  // prefix, main label, raw label
  };
  const std::vector<Change> changes = {
      {"nothing", [](Lexer&) {}, {"p.", "main", "p.raw"}},
      {"the same text again",
       [](Lexer& l) { l.ProcPrefix = std::string("p."); },
       {"p.", "main", "p.raw"}},
      {"an append",
       [](Lexer& l) { l.ProcPrefix.append("m[000000]."); },
       {"p.m[000000].", "main", "p.raw"}},
      {"a text of the same length",
       [](Lexer& l) {
         l.ProcPrefix.pop_back();
         l.ProcPrefix.push_back('!');
       },
       {"p!", "main", "p.raw"}},
      {"a clear", [](Lexer& l) { l.ProcPrefix.clear(); }, {"", "main", "p.raw"}},
      {"one label from the other",
       [](Lexer& l) {
         l.sLastRawLabel = "p.next";
         l.sLastMainLabel = l.sLastRawLabel;
       },
       {"p.", "p.next", "p.next"}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    setSource({" nop"});
    setTexts("p.", "main", "p.raw");
    TLexPos saved;
    lex().SaveLexPos(saved);
    lex().SaveLexPos(saved);  // the stamps already match: nothing copied
    c.apply(lex());
    EXPECT_EQ(texts(), c.after);
    lex().RestoreLexPosPartial(saved);
    EXPECT_EQ(texts(), (std::vector<std::string>{"p.", "main", "p.raw"}));
    c.apply(lex());
    lex().SaveLexPos(saved);
    setTexts("other.", "o", "other.o");
    lex().RestoreLexPos(saved, false);
    EXPECT_EQ(texts(), c.after);
  }
}

// A dropped position reads as empty texts though its strings keep theirs;
// the empty texts it restores must not pass for the kept ones, nor for any
// other position's, at the next save.
TEST_F(SavedPositionTest, DroppedPositionRestoresEmptyTexts) {
  setSource({" nop"});
  setTexts("p.", "main", "p.raw");
  TLexPos dropped, twin;
  lex().SaveLexPos(dropped);
  lex().SaveLexPos(twin);  // the same texts, with the same stamps
  FreeLexPos(dropped);
  lex().RestoreLexPos(dropped, false);
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "", ""}));
  lex().SaveLexPos(twin);
  setTexts("p.", "main", "p.raw");
  lex().RestoreLexPosPartial(twin);
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "", ""}));

  TLexPos fresh;  // saved from the empty texts the drop restored
  lex().SaveLexPos(fresh);
  setTexts("p.", "main", "p.raw");
  lex().RestoreLexPosPartial(fresh);
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "", ""}));

  // Saved again, the dropped position holds texts once more; unchanged
  // texts of its last save are taken as they are.
  setTexts("p.", "main", "p.raw");
  lex().SaveLexPos(dropped);
  lex().ProcPrefix = "q.";
  lex().RestoreLexPosPartial(dropped);
  EXPECT_EQ(texts(), (std::vector<std::string>{"p.", "main", "p.raw"}));
}

TEST_F(SavedPositionTest, ClearedParameterListHidesItsKeptElements) {
  TMacroParamList list;
  TMacroParam first;
  first.Name = "pa";
  first.bIsVar = true;
  list.push_back(first);
  list.push_back(list[0]);  // an element of the list itself, as the list grows
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Name, "pa");
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  // A fill in place leaves the list as it was until the element is kept.
  TMacroParam& next = list.next();
  next.Name = "qb";
  EXPECT_TRUE(list.empty());
  list.keepNext();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "qb");
  // emplace_back gives a fresh element, as a vector's does.
  TMacroParam& fresh = list.emplace_back();
  EXPECT_EQ(fresh.Name, "");
  EXPECT_FALSE(fresh.bIsVar);
  EXPECT_EQ(list.size(), 2u);
}

// A call at the same depth as an earlier one, of a macro with fewer or
// other parameters: the earlier call's arguments are gone, and a saved
// position kept from it brings back no scope text of that call.
TEST_F(SavedPositionTest, EarlierCallsAtTheSameDepthLeaveNothingBehind) {
  ASSERT_TRUE(assemble({"two macro(pa, qb)", " db pa, qb", "here: db 0", " endm", "one macro(pc)",
                        " db pc", "here: db 1", " endm", " two(1, 2)", " one(3)", "pr proc",
                        " two(4, 5)", " one(6)", " pend"}));
  EXPECT_EQ(bytes(0, 10), (std::vector<uint8_t>{1, 2, 0, 3, 1, 4, 5, 0, 6, 1}));
  auto value = [&](const char* name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    return r && r->Mode != T_Undef ? r->Val.Int() : -1;
  };
  EXPECT_EQ(value("two[000000].here"), 2);
  EXPECT_EQ(value("one[000001].here"), 4);
  EXPECT_EQ(value("pr.two[000003].here"), 7);
  EXPECT_EQ(value("pr.one[000004].here"), 9);

  EXPECT_FALSE(assemble({"two macro(pa, qb)", " db pa, qb", " endm", "one macro(pc)", " db qb",
                         " endm", " two(1, 2)", " one(3)"}));
  EXPECT_TRUE(logHas("Label Not Found : \"qb\""));
}

// Trading texts with a keeping slot instead of copying them: whatever
// happens in between, each side ends with a text and that text's stamp, so
// a later restore by stamp from either side gives the right text.
TEST(ScopeTextTest, TradedAndCutTextsKeepTheirStamps) {
  ScopeText text;
  text = "inv.";
  std::string argText, keepText;
  uint64_t argStamp = 0, keepStamp = 0;
  text.saveTo(argText, argStamp);
  text.append("m[000000].");
  const std::string body = text.str();
  for (int use = 0; use < 2; ++use) {  // the second finds the slot filled
    text.enterFor(keepText, keepStamp, argText, argStamp);
    EXPECT_EQ(text.str(), "inv.");
    text.leaveFor(keepText, keepStamp);
    EXPECT_EQ(text.str(), body);
  }
  // Changed while in the argument: the slot is left with the changed text.
  text.enterFor(keepText, keepStamp, argText, argStamp);
  text = "changed.";
  text.leaveFor(keepText, keepStamp);
  EXPECT_EQ(text.str(), body);
  text.restoreFrom(keepText, keepStamp);
  EXPECT_EQ(text.str(), "changed.");
  text.restoreFrom(argText, argStamp);
  EXPECT_EQ(text.str(), "inv.");

  // Cut back while the extension's stamp holds, copied once it does not
  // (the same text made again has a stamp of its own).
  const std::vector<std::function<void(ScopeText&)>> betweens = {
      [](ScopeText&) {},
      [](ScopeText& t) { t = "other."; },
      [](ScopeText& t) {
        t.pop_back();
        t.push_back('.');
      },
  };
  for (const auto& between : betweens) {
    text.restoreFrom(argText, argStamp);
    text.append("m[000001].");
    const uint64_t extended = text.stamp();
    between(text);
    text.restoreBefore(argText, argStamp, extended);
    EXPECT_EQ(text.str(), "inv.");
    EXPECT_EQ(text.stamp(), argStamp);
  }
}

// A parameter's use reads its argument in the invoker's scope texts and
// comes back to the body's, which the return slot keeps by trading texts
// with the lexer; an expansion's end cuts the prefix back to the invoker's.
// The argument's names resolve in the invoker's scope (x + 0 is looked up
// before the terminator is read), labels after a use take the expansion's
// prefix, and every level of nesting and of REPT gets its own texts back.
TEST_F(SavedPositionTest, ParameterUsesReadInTheInvokersScopeAndComeBack) {
  ASSERT_TRUE(assemble({
      " org 0",
      "mac macro(val)",
      "first: db val, (val",  // used twice, once in parentheses over a line end
      " + 1), val",
      "here: db here & 0xFF",
      " endm",
      "p1 proc",
      "x: db 0x10",
      " mac(x+0)",
      " pend",
      "p2 proc",  // the same depth from another scope, twice from a REPT
      "x: db 0x20",
      " rept 2",
      " mac(x+0)",
      " lend",
      " pend",
      "main: nop",
      "@loc: db 0x33",
      "locm macro(val)",
      "lab: db val",  // the body's last label is not the argument's
      " db val",
      " endm",
      " locm(@loc)",
      " db @loc",  // the invoker's last label is back
      "inner macro(wal)",
      " db wal",
      " endm",
      "outer macro(val)",
      " inner(val + 1)",  // a parameter inside a nested call's argument
      " db val",
      " endm",
      "p3 proc",
      "y: db 7",
      " outer(y+0)",
      " pend",
      "call1 macro(stmt)",
      " stmt",
      " db 0x44",
      " endm",
      " call1(inner(5))",  // a call as the argument, ending at the line's end
      "rm macro(val)",
      " rept 2",
      " db val",
      " lend",
      " endm",
      " rept 2",
      " rm(9)",
      " endm",  // ends the REPT, after the expansion's own ENDM
      "spx macro(val)",
      " setprefix \"zz\"",  // the prefix is no longer the expansion's
      "inl: db val",
      " endm",
      "p4 proc",
      " spx(0x55)",
      "outl: db outl & 0xFF",
      " pend",
      " db zz.inl & 0xFF, p4.outl & 0xFF",
  })) << ::testing::PrintToString(log());
  EXPECT_EQ(bytes(0, 32),
            (std::vector<uint8_t>{0x10, 0x00, 0x01, 0x00, 0x04, 0x20, 0x05, 0x06, 0x05, 0x09, 0x05,
                                  0x06, 0x05, 0x0d, 0x00, 0x33, 0x0f, 0x0f, 0x0f, 0x07, 0x14, 0x13,
                                  0x05, 0x44, 0x09, 0x09, 0x09, 0x09, 0x55, 0x1d, 0x1c, 0x1d}));
  const TRec* here = assembly->symbols.FindSymbol("p2.mac[000004].here");
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->Val.Int(), 13);
  EXPECT_NE(assembly->symbols.FindSymbol("locm[000005].lab"), nullptr);
}

// Errors inside an argument are reported where they were before the texts
// were traded: the first use in the body's line, the second (looked up after
// the terminator) in the invoking one.
TEST_F(SavedPositionTest, ErrorsInsideAnArgumentKeepTheirLines) {
  EXPECT_FALSE(assemble(
      {"mac macro(val)", " db 1", " db (val", " + 1), val", " endm", " mac(nowhere)", " mac(2 +"}));
  const std::vector<std::string> expected = {
      "\"MAIN.ASM\":    3  : Label Not Found : \"nowhere\"",
      "\"MAIN.ASM\":    6  : Label Not Found : \"nowhere\"",
      "\"MAIN.ASM\":    7  : Syntax Error",
      "\"MAIN.ASM\":    7  : Syntax Error",
  };
  std::vector<std::string> errors;
  for (const std::string& line : log())
    if (line.find(" : ") != std::string::npos) errors.push_back(line);
  EXPECT_EQ(errors, expected);
}

// Opening a scope numbers the anonymous scopes inside it afresh, however
// deep the earlier ones went.
TEST_F(SavedPositionTest, AnonymousScopesAreNumberedAfreshInEachScope) {
  ASSERT_TRUE(assemble(
      {"main proc", " {", " {", "a1: nop", " }",      " {", " {", "a2: nop", " }",    " }",
       " }",        " {", " {", " {",      "a3: nop", " }", " }", " }",      " pend", "inner proc",
       " {",        " {", " {", "a4: nop", " }",      " }", " }", " ret",    " pend"}));
  auto value = [&](const char* name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    return r && r->Mode != T_Undef ? r->Val.Int() : -1;
  };
  EXPECT_EQ(value("main_0_0.a1"), 0);
  EXPECT_EQ(value("main_0_1_0.a2"), 1);
  EXPECT_EQ(value("main_1_0_0.a3"), 2);
  EXPECT_EQ(value("inner_0_0_0.a4"), 3);
}

}  // namespace
}  // namespace tarn
