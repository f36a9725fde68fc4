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
    return r && r->Mode != T_Undef ? r->Val.Int : -1;
  };
  EXPECT_EQ(value("two[000000].here"), 2);
  EXPECT_EQ(value("one[000001].here"), 4);
  EXPECT_EQ(value("pr.two[000003].here"), 7);
  EXPECT_EQ(value("pr.one[000004].here"), 9);

  EXPECT_FALSE(assemble({"two macro(pa, qb)", " db pa, qb", " endm", "one macro(pc)", " db qb",
                         " endm", " two(1, 2)", " one(3)"}));
  EXPECT_TRUE(logHas("Label Not Found : \"qb\""));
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
    return r && r->Mode != T_Undef ? r->Val.Int : -1;
  };
  EXPECT_EQ(value("main_0_0.a1"), 0);
  EXPECT_EQ(value("main_0_1_0.a2"), 1);
  EXPECT_EQ(value("main_1_0_0.a3"), 2);
  EXPECT_EQ(value("inner_0_0_0.a4"), 3);
}

}  // namespace
}  // namespace tarn
