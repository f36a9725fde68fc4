/*
 * Checks how option changes travel from the window's model and the setters out to the editors,
 * panels and memos, and also covers the battle page and the jump to a symbol's line. The fixture
 * joins one WindowModel and one EditorOptions to two editors, with callbacks taking the place of
 * the rest of the window. A test sets model fields or passes values, calls the handler, then reads
 * the editors or what a callback recorded.
 */
#include "ide/EditorOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "assembler/CommonServices.h"
#include "editor/qt/QelEditor.h"
#include "ide/BattlePage.h"
#include "ide/GotoDefinition.h"
#include "ide/TestApp.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class EditorOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestApp();
    // Qt widgets need an application object, so the editors are made here after EnsureTestApp
    // rather than as plain members, which would be built before SetUp runs.
    for (auto& e : editors) e = std::make_unique<TQelEditor>();
    options.Editors = [this] {
      std::vector<TQelEditor*> v;
      for (auto& e : editors) v.push_back(e.get());
      return v;
    };
    // Only the index is recorded, so panels tells which numbers were passed on to the memory
    // panels and in what order.
    options.SetMemoryPanelColours = [this](int i, uint32_t, bool) { panels.push_back(i); };
  }
  WindowModel model;
  EditorOptions options{model};
  std::unique_ptr<TQelEditor> editors[2];
  std::vector<int> panels;
};

TEST_F(EditorOptionsTest, ColourNumberSixMakesErrorsRedAndBoldInEveryEditorAndItsZoom) {
  options.SetEditorColours(6, 0x0000FF, true);
  for (auto& e : editors) {
    for (const TFixedFontColours* f : {&e->View.TextFont, &e->View.ZoomFont}) {
      EXPECT_EQ(f->OvError.Color, 0x0000FFu);
      EXPECT_TRUE(f->OvError.Bold);
      EXPECT_FALSE(f->OvError.ParentColor);
    }
  }
  EXPECT_TRUE(panels.empty());
}

TEST_F(EditorOptionsTest, NumbersOutsideTheTableChangeNothingAndPanelNumbersOnlyThePanels) {
  // A copy, because SetEditorColours writes to the live font; the later reference named after
  // shows that same live font once the calls are done.
  const TFixedFontColours before = editors[0]->View.TextFont;
  const uint32_t background = editors[0]->View.FColor;
  // 12 and 104 reach neither the editors nor the panels; 17 is passed to the panel callback alone,
  // which is why panels ends as {17}.
  for (int index : {12, 104, 17}) options.SetEditorColours(index, 0x123456, true);
  const TFixedFontColours& after = editors[0]->View.TextFont;
  EXPECT_EQ(after.OvToken.Color, before.OvToken.Color);
  EXPECT_EQ(after.OvOverlay.Color, before.OvOverlay.Color);
  EXPECT_EQ(editors[0]->View.FColor, background);
  EXPECT_EQ(panels, (std::vector<int>{17}));

  const struct {
    int index;
    uint32_t TQelEditor::*field;
  } frame[] = {{250, &TQelEditor::MarginLineColor},
               {251, &TQelEditor::MarginLine2Color},
               {254, &TQelEditor::MarginColor}};
  for (const auto& f : frame) {
    options.SetEditorColours(f.index, 0x00ABCDEF, false);
    EXPECT_EQ((*editors[1]).*(f.field), 0x00ABCDEFu) << f.index;
  }
  // 252 and 255 end up in the editor's View, not in the editor object, so the table of TQelEditor
  // fields above can't hold them.
  options.SetEditorColours(252, 0x111111, false);
  options.SetEditorColours(255, 0x222222, false);
  EXPECT_EQ(editors[1]->View.FRunColor, 0x111111u);
  EXPECT_EQ(editors[1]->View.FColor, 0x222222u);
}

TEST_F(EditorOptionsTest, TwoGamblesGiveDifferentColoursWithTheSameBoldFlags) {
  options.mnuGambleClick();
  // Copied before the second gamble, which overwrites the same TextFont; with a reference both
  // sides of the comparison would be the same object.
  const TFixedFontColours first = editors[0]->View.TextFont;
  options.mnuGambleClick();
  const TFixedFontColours& second = editors[0]->View.TextFont;
  EXPECT_NE(first.OvToken.Color, second.OvToken.Color);
  const struct {
    const TColorOverride TFixedFontColours::*o;
    bool bold;
  } flags[] = {{&TFixedFontColours::OvToken, true},    {&TFixedFontColours::OvIdent, false},
               {&TFixedFontColours::OvComment, false}, {&TFixedFontColours::OvError, true},
               {&TFixedFontColours::OvUser2, true},    {&TFixedFontColours::OvOverlay, false}};
  for (const auto& f : flags) {
    EXPECT_EQ((first.*(f.o)).Bold, f.bold);
    EXPECT_EQ((second.*(f.o)).Bold, f.bold);
  }
  EXPECT_LE(second.OvIdent.Color, 0xFFFFFFu);
}

TEST_F(EditorOptionsTest, TheEditorFontReachesEveryEditorAndTheMemos) {
  std::string memoFont;
  options.SetMemoFonts = [&](const std::string& n, int s) {
    memoFont = n + ":" + std::to_string(s);
  };
  options.SetEditorFont("DejaVu Sans Mono", 14);
  for (auto& e : editors) {
    EXPECT_EQ(e->FTextFont.Name, "DejaVu Sans Mono");
    EXPECT_EQ(e->FTextFont.Size, 14);
  }
  EXPECT_EQ(memoFont, "DejaVu Sans Mono:14");
  EXPECT_EQ(model.EditorFontSize, 14);
}

TEST_F(EditorOptionsTest, PaddingPanelsAndTidyColumnsFollowTheirEdits) {
  // SafeTrunc cuts towards zero, -1.5 to -1, but takes a value a hair below a whole number as that
  // number, so 2.9999999999 gives 3 and not 2.
  EXPECT_EQ(SafeTrunc(2.9999999999), 3);
  EXPECT_EQ(SafeTrunc(-1.5), -1);
  EXPECT_EQ(SafeTrunc(0.3), 0);
  model.jcePaddingWidth = 1.9999999999;
  options.jcePaddingWidthChange();
  EXPECT_EQ(editors[0]->PaddingXPerChar, 2);

  std::vector<std::string> panelsSet;
  options.SetHexPanel = [&](bool right, int bpl, bool addr, bool text) {
    panelsSet.push_back(std::string(right ? "R" : "L") + std::to_string(bpl) + (addr ? "a" : "") +
                        (text ? "t" : ""));
  };
  // Only the left panel's handler is called, yet both panels are set, left first. R8a reads as
  // right, 8 per line, addresses on and text off; L16at comes from model values this test leaves
  // alone.
  model.jceHexPanelRHS_BPL = 8;
  model.cbHexPanelRHS_Text = false;
  options.jceHexPanelLHS_BPLChange();
  EXPECT_EQ(panelsSet, (std::vector<std::string>{"L16at", "R8a"}));

  EXPECT_EQ(options.TTR_InstructionColumn, 56);
  model.jceTTR_Label = 20.5;
  model.jceTTR_Instruction = 30.6;
  options.jceTTR_LabelChange();
  // The parts add up: label 20 plus instruction 31 is column 51, although the edits hold 20.5 and
  // 30.6.
  EXPECT_EQ(options.TTR_LabelWidth, 20);
  EXPECT_EQ(options.TTR_InstructionColumn, 51);
  EXPECT_EQ(options.TTR_InstructionWidth, 31);
}

TEST_F(EditorOptionsTest, StringEscapesAndTheAssembleThenCaptionFollowTheirBoxes) {
  model.cbSupportStringEscapes = false;
  options.cbSupportStringEscapesClick();
  EXPECT_FALSE(editors[1]->View.FbFormattedStrings);
  EXPECT_FALSE(editors[1]->Doc.Tokenizer.FbFormattedStrings);
  model.cbSupportStringEscapes = true;
  options.cbSupportStringEscapesClick();
  EXPECT_TRUE(editors[0]->Doc.Tokenizer.FbFormattedStrings);
  EXPECT_EQ(options.btnAssembleEmuCaption(), "Assemble then Emulate");
  model.cbThenEmulateNotTorvex = true;
  EXPECT_EQ(options.btnAssembleEmuCaption(), "Assemble then Torvex");
}

TEST(BattlePageTest, EnteringListsTheBotBinariesEveryTime) {
  namespace fs = std::filesystem;
  WindowModel model;
  BattlePage page(model);
  const std::string folder = ExeFolder() + "battle_test_bots";
  fs::remove_all(folder);
  fs::create_directories(folder + "/team2");
  model.eBattleFolder = "/battle_test_bots";
  page.tsBattleEnter();
  EXPECT_EQ(page.mEvents.lines(), (std::vector<std::string>{"Events... ", "Enter"}));
  std::ofstream(folder + "/a.tz8") << "x";
  std::ofstream(folder + "/team2/b.tz8") << "x";
  std::ofstream(folder + "/notes.txt") << "x";
  page.tsBattleEnter();
  // The log grows instead of being replaced: two lines from the first visit, then Enter and the
  // two bots, with notes.txt left out. Stopping here on a wrong count also guards the reads by
  // index that follow.
  ASSERT_EQ(page.mEvents.count(), 5u);
  EXPECT_EQ(page.mEvents.line(2), "Enter");
  EXPECT_NE(page.mEvents.line(3).find("a.tz8"), std::string::npos);
  EXPECT_NE(page.mEvents.line(4).find("team2/b.tz8"), std::string::npos);
  fs::remove_all(folder);
}

TEST(BattlePageTest, RandomizeMakesEightDigitCodesAndPlayOnlyWhenTicked) {
  WindowModel model;
  BattlePage page(model);
  page.btnBattleRandomizeClick();
  const std::string first = model.eGameCode;
  page.btnBattleRandomizeClick();
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(model.eGameCode, first);
  model.cbBattleRandCode = false;
  const std::string kept = model.eGameCode;
  // Unlike the randomize button, Button1Click leaves the code alone while the box is unticked.
  page.Button1Click();
  EXPECT_EQ(model.eGameCode, kept);
  model.cbBattleRandCode = true;
  page.Button1Click();
  EXPECT_NE(model.eGameCode, kept);
}

TEST(GotoDefinitionTest, OpensTheDefiningLineOnlyWhileTheOverlayShowsASymbol) {
  EnsureTestApp();
  TQelEditor editor;
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line" + std::to_string(i) + "\n";
  editor.LoadText(text);
  GotoDefinition go;
  int tab = -1, pumps = 0, focused = -1;
  go.ShowSourceTab = [&](int s) { tab = s; };
  go.SourcePageShowing = [] { return true; };
  go.ProcessMessages = [&] { ++pumps; };
  // Focus becomes possible after the third pump, so the click has to keep processing messages
  // until then; the later check for exactly 3 shows that it stops waiting at once.
  go.CanFocus = [&](int) { return pumps >= 3; };
  go.Focus = [&](int s) { focused = s; };
  go.View = [&](int) { return &editor.View; };
  EXPECT_FALSE(go.Offered());
  // With no overlay symbol set yet, the click must leave even the tab alone.
  go.mnuGotoSymbolClick();
  EXPECT_EQ(tab, -1);
  go.cOverlaySrcID = 2;
  go.cOverlaySrcLine = 150;
  go.mnuGotoSymbolClick();
  EXPECT_EQ(tab, 2);
  EXPECT_EQ(focused, 2);
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(editor.View.FCurr(), 150);
  // With another page on top only the tab changes.
  go.SourcePageShowing = [] { return false; };
  go.cOverlaySrcLine = 10;
  go.mnuGotoSymbolClick();
  EXPECT_EQ(editor.View.FCurr(), 150);
}

}  // namespace
}  // namespace tarn
