// Source options, the predefined symbols, and the option controls that a
// source declares on the window: what each check box gives the options at a
// pass start, what a source assignment changes, and how a control is found
// again, kept and freed from one assembly to the next.
#include "AsmFixture.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class OptionsTest : public AsmFixture {
 protected:
  WindowModel& model() { return window.model(); }
  std::list<OptionControl>& controls() { return model().OptionControls.controls; }
  const TRec* rec(const char* name) { return assembly->symbols.FindSymbol(name); }
  int32_t value(const char* name) {
    const TRec* r = rec(name);
    return r ? r->Val.Int() : -12345;
  }
  OptionControl* control(const std::string& caption) {
    for (OptionControl& c : controls())
      if (c.Caption == caption) return &c;
    return nullptr;
  }
  std::string joinedLog() {
    std::string s;
    for (const auto& l : log()) s += l + "\n";
    return s;
  }
};

struct OptionRef {
  const char* name;
  int32_t* SourceOptions::*ref;
};
const OptionRef kOptionRefs[] = {
    {"qoStrict", &SourceOptions::qoStrict},
    {"qoStrictSyntax", &SourceOptions::qoStrictSyntax},
    {"qoCheckORG", &SourceOptions::qoCheckORG},
    {"qoAllowFloatingLabels", &SourceOptions::qoAllowFloatingLabels},
    {"qoWarnLeadingZero", &SourceOptions::qoWarnLeadingZero},
    {"qoWarnFlow", &SourceOptions::qoWarnFlow},
    {"qoStringIndexFromZero", &SourceOptions::qoStringIndexFromZero},
    {"qoLogicOperatorsHighPri", &SourceOptions::qoLogicOperatorsHighPri},
    {"qoSupportStringEscapes", &SourceOptions::qoSupportStringEscapes},
    {"qoSupportNext", &SourceOptions::qoSupportNext},
    {"qoTorvexNotEmulate", &SourceOptions::qoTorvexNotEmulate},
    {"qoSimpleDisplacementCalc", &SourceOptions::qoSimpleDisplacementCalc},
    {"qoConstData", &SourceOptions::qoConstData},
    {"qoDebug", &SourceOptions::qoDebug},
    {"qoSpectrumFloats", &SourceOptions::qoSpectrumFloats},
    {"qoSpinnish", &SourceOptions::qoSpinnish},
};

TEST_F(OptionsTest, WindowAsDesignedGivesEveryOptionItsValueThroughItsRecord) {
  ASSERT_TRUE(assemble({" nop"}));
  // In the order above: the window as designed ticks only the box of
  // high-priority logical operators, which gives its marker value.
  const int32_t expected[] = {0, 0, 0, 0, 1, 1, 0, 178956975, 0, 0, 0, 0, 1, 0, 1, 0};
  for (std::size_t i = 0; i < std::size(kOptionRefs); ++i) {
    SCOPED_TRACE(kOptionRefs[i].name);
    const TRec* r = rec(kOptionRefs[i].name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Mode, T_VarVal);
    EXPECT_TRUE(r->bInternal);
    // The reader's reference is the record's integer, so an assignment in
    // the source is what every reader sees.
    EXPECT_EQ(assembly->options.*(kOptionRefs[i].ref), r->Val.intRef());
    EXPECT_EQ(r->Val.Int(), expected[i]);
  }
}

TEST_F(OptionsTest, EachCheckBoxSetsItsOptions) {
  struct Case {
    bool WindowModel::*box;
    bool ticked;
    std::vector<std::pair<const char*, int32_t>> options;
  };
  const Case cases[] = {
      {&WindowModel::cbStrictMode, true, {{"qoStrict", 1}, {"qoStrictSyntax", 1}}},
      {&WindowModel::cbORG_Change, true, {{"qoCheckORG", 1}}},
      {&WindowModel::cbAllowFloatingLabels, true, {{"qoAllowFloatingLabels", 1}}},
      {&WindowModel::cbSilentLeadingZero, true, {{"qoWarnLeadingZero", 0}}},
      {&WindowModel::cbExecutingChecks, true, {{"qoWarnFlow", 0}}},
      {&WindowModel::cbStringIndexFromZero, true, {{"qoStringIndexFromZero", 1}}},
      {&WindowModel::cbLogicOperatorHighPriority, false, {{"qoLogicOperatorsHighPri", 0}}},
      {&WindowModel::cbSupportStringEscapes, true, {{"qoSupportStringEscapes", 1}}},
      {&WindowModel::cbSimpleDisplacementCalc, true, {{"qoSimpleDisplacementCalc", 1}}},
      {&WindowModel::cbThenEmulateNotTorvex, true, {{"qoTorvexNotEmulate", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front().first);
    model().*(c.box) = c.ticked;
    // Read in the source, so the value is the one of the pass start.
    std::vector<std::string> source;
    for (const auto& [name, v] : c.options)
      source.push_back(std::string("v_") + name + " = " + name);
    ASSERT_TRUE(assemble(source));
    for (const auto& [name, v] : c.options)
      EXPECT_EQ(value(("v_" + std::string(name)).c_str()), v) << name;
    model().*(c.box) = !c.ticked;
  }
}

TEST_F(OptionsTest, SourceAssignmentHoldsFromItsStatementToTheEndOfThePass) {
  ASSERT_TRUE(assemble({"before = qoWarnFlow", "qoWarnFlow = 0", "after = qoWarnFlow"}));
  // Every pass starts again from the window.
  EXPECT_EQ(value("before"), 1);
  EXPECT_EQ(value("after"), 0);
  // Readers outside the assembler see what the last pass left.
  EXPECT_EQ(*assembly->options.qoWarnFlow, 0);
}

TEST_F(OptionsTest, StrictRefusesExtendedFormsFromThatStatementOn) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    bool ok;
    int32_t strictSyntax;  // value of s, -1 when not read
  };
  const Case cases[] = {
      {"Z80N allowed", {"qoSupportNext = 1", " nextreg 1,2"}, true, -1},
      {"Z80N refused", {"qoSupportNext = 1", "qoStrict = 1", " nextreg 1,2"}, false, -1},
      {"undocumented before", {" ld a,ixh", "qoStrict = 1"}, true, -1},
      {"undocumented after", {"qoStrict = 1", " ld a,ixh"}, false, -1},
      // Assigning qoStrict leaves the syntax option as the window set it...
      {"assignment", {"qoStrict = 1", "s = qoStrictSyntax"}, true, 0},
      // ... while STRICT sets both.
      {"STRICT", {" strict", "s = qoStrictSyntax"}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->driver.output = &importers;
    assembly->symbols.InitSymbolTable();
    EXPECT_EQ(assemble(c.source), c.ok) << joinedLog();
    if (c.strictSyntax >= 0) {
      EXPECT_EQ(value("s"), c.strictSyntax);
    }
  }
}

TEST_F(OptionsTest, PredefinedSymbols) {
  model().jceKeloBaud = 57600;
  model().eCPM_Path = "drives.bin";
  model().bHeavenOrHell = true;
  ASSERT_TRUE(assemble({"tarn_cpm_drives = \"other.bin\"", "Tarn_cpm_disk_cnt = 4"}));
  struct Case {
    const char* name;
    VarType mode;
    int32_t value;
  };
  const Case ints[] = {
      {"true", T_Addr, 1},
      {"TRUE", T_Addr, 1},
      {"false", T_Addr, 0},
      {"FALSE", T_Addr, 0},
      {"tarnz80", T_Addr, 1},
      {"TARNZ80", T_Addr, 1},
      {"tarnver", T_Addr, 87},
      {"TARNVER", T_Addr, 87},
      {"tarnmaxdatabreakpoint", T_Addr, 14},
      {"TARNMAXDATABREAKPOINT", T_Addr, 14},
      {"tarnide", T_Addr, 1},
      {"Tarn_cpm_sec_per_track", T_VarVal, 128},
      {"Tarn_cpm_sec_per_block", T_VarVal, 32},
      {"Tarn_cpm_blocks_per_disk", T_VarVal, 2048},
      {"Tarn_cpm_dir_cnt", T_VarVal, 512},
      {"Tarn_cpm_res_tracks_0", T_VarVal, 1},
      {"Tarn_cpm_res_tracks_x", T_VarVal, 0},
      {"Tarn_cpm_disk_cnt", T_VarVal, 4},  // as the source assigned it
      {"Tarn_cpm_user", T_VarVal, 0},
      {"Tarn_torvex_baud", T_VarVal, 57600},
      {"bTarnRunningInHeaven", T_Addr, 1},
      {"bTarnRunningInHell", T_Addr, 1},
  };
  for (const Case& c : ints) {
    SCOPED_TRACE(c.name);
    const TRec* r = rec(c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Mode, c.mode);
    EXPECT_EQ(r->Val.Int(), c.value);
    EXPECT_TRUE(r->bInternal);
  }
  const std::pair<const char*, std::string> strings[] = {
      {"timestr", assembly->driver.TimeString},
      {"TIMESTR", assembly->driver.TimeString},
      {"TARNEXECDIR", ExeFolder()},
      {"tarnexecdir", ExeFolder()},
      {"TARN_EXEC_DIR", ExeFolder()},
      {"Tarn_exec_dir", ExeFolder()},
      {"TARNSRCDIR", ""},
      {"Tarn_src_dir", ""},
  };
  for (const auto& [name, text] : strings) {
    SCOPED_TRACE(name);
    const TRec* r = rec(name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Mode, T_FixedVal);
    EXPECT_EQ(r->Val.Sort(), erString);
    EXPECT_EQ(r->Val.Str(), text);
  }
  EXPECT_FALSE(assembly->driver.TimeString.empty());
  // The lower-case drive variable is the source's own; the window keeps its
  // drive file.
  ASSERT_NE(rec("tarn_cpm_drives"), nullptr);
  EXPECT_EQ(rec("tarn_cpm_drives")->Mode, T_VarVal);
  EXPECT_EQ(rec("tarn_cpm_drives")->Val.Str(), "other.bin");
  EXPECT_EQ(model().eCPM_Path, "drives.bin");
  EXPECT_EQ(assembly->driver.CpmGeometry.DiskCount, 4);
}

TEST_F(OptionsTest, BoolControlKeepsTheUsersSettingAcrossAssemblies) {
  const std::vector<std::string> source = {"Fast optionbool 10, 20, \"Fast\", 1"};
  ASSERT_TRUE(assemble(source)) << joinedLog();
  ASSERT_EQ(controls().size(), 1u);
  OptionControl& c = controls().front();
  EXPECT_EQ(c.kind, OptionControl::Kind::Bool);
  EXPECT_EQ(c.Name,
            "Fast"
            "00000033"
            "0000000A"
            "00000014"
            "Fast"
            "BOOLEAN");
  EXPECT_TRUE(c.Checked);
  EXPECT_EQ(c.Caption, "Fast");
  EXPECT_EQ(c.Left, 10);
  EXPECT_EQ(c.Top, 20);
  EXPECT_EQ(c.Width, 4 * 8 + 20);  // the caption at the stand-in pitch + 20
  EXPECT_FALSE(c.bOnAssemblePanel);
  EXPECT_TRUE(model().tsOptionsVisible);
  EXPECT_EQ(value("Fast"), 1);

  c.Checked = false;  // the user clears the box
  ASSERT_TRUE(assemble(source));
  ASSERT_EQ(controls().size(), 1u);
  EXPECT_EQ(&controls().front(), &c);  // the same control, nothing created
  EXPECT_EQ(value("Fast"), 0);
}

TEST_F(OptionsTest, UndeclaredControlsGoOnlyAfterASuccessfulAssembly) {
  ASSERT_TRUE(assemble({"OptA optionbool 1, 2, \"a\", 1"}));
  // A failing assembly keeps the control its source no longer declares.
  EXPECT_FALSE(assemble({"OptB optionbool 1, 2, \"b\", 1", "not an instruction"}));
  ASSERT_EQ(controls().size(), 2u);
  EXPECT_EQ(controls().front().Caption, "b");  // newest first
  control("b")->Checked = false;
  ASSERT_TRUE(assemble({"OptB optionbool 1, 2, \"b\", 1"}));
  ASSERT_EQ(controls().size(), 1u);
  EXPECT_EQ(controls().front().Caption, "b");
  EXPECT_EQ(value("OptB"), 0);  // the setting made after the failed assembly
}

TEST_F(OptionsTest, TheKeyDecidesWhichStatementsShareAControl) {
  ASSERT_TRUE(assemble({"Fast optionbool 1, 2, \"X\", 1", "Fast optionbool 1, 2, \"X\", 1",
                        "G optionint 1, 2, \"X\", 7", "G2 optionint 1, 3, \"X\", 7",
                        "Hflag optionbool 1, 2, \"x\", 1"}))
      << joinedLog();
  // The repeated statement shares; a new label, position or caption (case
  // counts) gives another control.
  EXPECT_EQ(controls().size(), 4u);
}

TEST_F(OptionsTest, OptionSizeMovesTheControlsOntoTheAssemblePanel) {
  model().pcTarnHeight = 500;
  model().Splitter1Top = 505;
  const std::vector<std::string> source = {" optionsize 40", "OptA optionbool 0, 0, \"a\", 1",
                                           "OptB optionbool 10, 5, \"b\", 0",
                                           "Mode optionlist 0, 0, \"l\", \"x\", \"yy\""};
  ASSERT_TRUE(assemble(source)) << joinedLog();
  EXPECT_EQ(model().gbAssembleHeight, 91);
  EXPECT_EQ(model().pcTarnHeight, 460);
  EXPECT_EQ(model().Splitter1Top, 465);
  EXPECT_FALSE(model().tsOptionsVisible);
  ASSERT_EQ(controls().size(), 3u);
  struct Place {
    const char* caption;
    const char* label;
    int left, top;
  };
  for (const Place& p :
       {Place{"a", "OptA", 1080, 16}, Place{"b", "OptB", 10, 56}, Place{"l", "Mode", 1080, 14}}) {
    SCOPED_TRACE(p.caption);
    const OptionControl* c = control(p.caption);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->bOnAssemblePanel);
    EXPECT_EQ(c->Left, p.left);
    EXPECT_EQ(c->Top, p.top);
    // The panel flag and its height (91) are part of the key.
    EXPECT_EQ(c->Name.rfind(std::string("[UAP]") + p.label + "0000005B", 0), 0u) << c->Name;
  }
  // The flag goes after a successful assembly, the height stays; the same
  // source finds its controls again.
  EXPECT_FALSE(model().OptionControls.bOptionsOnAssemblePanel);
  const OptionControl* a = control("a");
  ASSERT_TRUE(assemble(source));
  EXPECT_EQ(controls().size(), 3u);
  EXPECT_EQ(control("a"), a);
  EXPECT_EQ(model().pcTarnHeight, 460);

  // Saving the settings frees everything and restores the panels.
  assembly->optionsMgr.FreeOptionComponents();
  EXPECT_TRUE(controls().empty());
  EXPECT_EQ(model().gbAssembleHeight, 51);
  EXPECT_EQ(model().pcTarnHeight, 500);
  EXPECT_EQ(model().Splitter1Top, 505);
  EXPECT_FALSE(model().tsOptionsVisible);
  EXPECT_FALSE(model().OptionControls.bOptionsOnAssemblePanel);
}

TEST_F(OptionsTest, ListStartsOnItsFirstItemAndGivesTheUsersChoice) {
  const std::vector<std::string> source = {"Mode optionlist 5, 6, \"Mode\", \"one\", \"three\""};
  ASSERT_TRUE(assemble(source)) << joinedLog();
  ASSERT_EQ(controls().size(), 1u);
  OptionControl& c = controls().front();
  EXPECT_EQ(c.kind, OptionControl::Kind::List);
  EXPECT_EQ(c.Items, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(c.ItemIndex, 0);
  EXPECT_EQ(value("Mode"), 0);
  EXPECT_EQ(c.Width, 5 * 8 * 105 / 100 + 25);  // the widest item
  EXPECT_EQ(c.LabelLeft, 5 + c.Width + 14);
  EXPECT_EQ(c.LabelTop, 8);

  for (const auto& [index, expected] : {std::pair{1, 1}, {-1, -1}, {7, -1}}) {
    SCOPED_TRACE(index);
    c.ItemIndex = index;
    ASSERT_TRUE(assemble(source));
    EXPECT_EQ(value("Mode"), expected);
    EXPECT_EQ(c.Items.size(), 2u);  // the items are not added again
  }
}

TEST_F(OptionsTest, NumberControlsKeepTheirFormatsAndValues) {
  const std::vector<std::string> source = {"N optionint 1, 2, \"Count\", 1000",
                                           "Ratio optionfloat 1, 30, \"Ratio\", 0.5"};
  ASSERT_TRUE(assemble(source)) << joinedLog();
  OptionControl* n = control("Count");
  OptionControl* r = control("Ratio");
  ASSERT_TRUE(n && r);
  EXPECT_EQ(n->kind, OptionControl::Kind::Num);
  EXPECT_EQ(n->DisplayFormat, ",0");
  EXPECT_EQ(n->Width, 100);
  EXPECT_EQ(n->LabelLeft, 115);
  EXPECT_EQ(n->LabelTop, 4);
  EXPECT_EQ(r->kind, OptionControl::Kind::Float);
  EXPECT_EQ(r->DisplayFormat, ",0.##########");
  EXPECT_EQ(r->DecimalPlaces, 10);
  EXPECT_EQ(value("N"), 1000);
  ASSERT_NE(rec("Ratio"), nullptr);
  EXPECT_EQ(rec("Ratio")->Mode, T_FixedVal);
  EXPECT_EQ(rec("Ratio")->Val.Float(), 0.5L);

  n->Value = 2.6L;
  r->Value = 1.25L;
  ASSERT_TRUE(assemble(source));
  EXPECT_EQ(value("N"), 3);  // rounded
  EXPECT_EQ(rec("Ratio")->Val.Float(), 1.25L);
}

TEST_F(OptionsTest, MalformedOptionStatementsAreSyntaxErrorsThatChangeNothing) {
  struct Case {
    const char* what;
    std::string line;
  };
  const Case cases[] = {
      {"no label", " optionbool 1, 2, \"x\", 1"},
      {"missing comma", "Fast optionbool 1 2, \"x\", 1"},
      {"missing default", "Fast optionint 1, 2, \"x\" 3"},
      {"list without items", "Fast optionlist 1, 2, \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->driver.output = &importers;
    assembly->symbols.InitSymbolTable();
    model().mDebugMemo.clear();
    EXPECT_FALSE(assemble({c.line, " nop"}));
    EXPECT_TRUE(logHas(ErrorCodeText(Syntax_Error))) << joinedLog();
    EXPECT_TRUE(controls().empty());
    // The label stays undefined, and is not handed on to the next line.
    const TRec* f = rec("Fast");
    if (f) {
      EXPECT_EQ(f->Mode, T_Undef);
    }
  }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Places at the far end of 32 bits once overflowed the sums that place a
// control's label and the assemble panel; they are out of any panel's reach
// and refused, while the farthest place a panel can show still works.
TEST_F(OptionsTest, PlacesNoPanelCanShowAreRangeErrors) {
  const char* refused[] = {
      "N optionint 2147483647, 2, \"Count\", 1000",
      "N optionbool 1, 2147483647, \"Count\", 1",
      "N optionfloat -2147483648, 2, \"Count\", 1.5",
      "N optionlist 2147483647, 2, \"Count\", \"a\", \"b\"",
      " optionsize 2147483647",
  };
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->driver.output = &importers;
    assembly->symbols.InitSymbolTable();
    model().mDebugMemo.clear();
    EXPECT_FALSE(assemble({line, " nop"}));
    EXPECT_TRUE(logHas(ErrorCodeText(Range_Error))) << joinedLog();
    EXPECT_TRUE(controls().empty());
  }
  std::vector<std::string> many;
  for (int i = 0; i < 2000; ++i)
    many.push_back("N" + std::to_string(i) + " optionint 32767, " + std::to_string(i * 16) +
                   ", \"Count\", " + std::to_string(i));
  ASSERT_TRUE(assemble(many)) << joinedLog();
  const OptionControl* last = control("Count");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->LabelLeft, 32767 + 114);
  EXPECT_EQ(value("N1999"), 1999);
}

}  // namespace
}  // namespace tarn
