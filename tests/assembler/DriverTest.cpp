// The pass loop end to end: how many passes a source costs, how a source
// that never settles ends, what a fatal error does, and what the final pass
// leaves for the machine (start address, register presets, interrupts).
#include "AsmFixture.h"
#include "assembler/LinkServices.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

class DriverTest : public AsmFixture {
 protected:
  DriverTest() { assembly->driver.registers = &regs; }
  int passes() const { return assembly->pass.PassNumber; }
  Z80Registers regs;
};

TEST_F(DriverTest, PassCountsFollowTheSettlingRule) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    bool ok;
    int passes;
  };
  const Case cases[] = {
      // Pass 1, pass 2 (clean), then the output pass.
      {"no forward reference", {" org 0x8000", " nop", " ld a,1"}, true, 3},
      // The forward reference is undefined in pass 1 only.
      {"forward reference", {" jp later", "later: nop"}, true, 3},
      // Pass 2 is progress against the zero count before pass 1; pass 3
      // makes none and has errors, so the final pass is the fourth.
      {"syntax error", {" nop", "foo bar baz"}, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->driver.output = &importers;
    assembly->symbols.InitSymbolTable();
    EXPECT_EQ(assemble(c.source), c.ok);
    EXPECT_EQ(passes(), c.passes);
  }
}

// The lexer looks identifiers up for aliases only once one exists: an alias
// or #define must still replace its name in every pass of its assembly, and
// the next assembly, which has none, reads the same name plainly.
TEST_F(DriverTest, AliasesWorkInEveryPassAndEndWithTheirAssembly) {
  ASSERT_TRUE(assemble({" org 0x8000", " jr later", "LOADA alias ld a,", " LOADA 7",
                        "#define TWICE 2*", " db TWICE 3", "later: LOADA later & 0xFF"}));
  EXPECT_EQ(bytes(0x8000, 8),
            (std::vector<uint8_t>{0x18, 0x03, 0x3E, 0x07, 0x06, 0x3E, 0x05, 0x00}));
  ASSERT_TRUE(assemble({" org 0x8000", "LOADA equ 9", " db LOADA"}));
  EXPECT_EQ(bytes(0x8000, 1), (std::vector<uint8_t>{0x09}));
}

TEST_F(DriverTest, OutputPassPlantsTheBytes) {
  ASSERT_TRUE(assemble({" org 0x8000", "start: ld a,1", " jp start"}));
  EXPECT_EQ(bytes(0x8000, 5), (std::vector<uint8_t>{0x3E, 0x01, 0xC3, 0x00, 0x80}));
  EXPECT_TRUE(logHas("nErrors = 0 nRedef = 0 nUndef = 0"));
}

TEST_F(DriverTest, NeverSettlingLabelStopsAfterTwentyOneStalledPasses) {
  // x flips between 1 and 0 every pass: pass 2 is progress (the undefined
  // reference of pass 1 is gone), passes 3..23 stall, then the final pass.
  EXPECT_FALSE(assemble({"x equ 1 - x"}));
  EXPECT_EQ(passes(), 24);
  EXPECT_FALSE(assembly->driver.bProgress);
  EXPECT_GT(assembly->pass.nRedef, 0);
}

TEST_F(DriverTest, EndInTheMainSourceEndsThePassAndSetsPC) {
  ASSERT_TRUE(assemble({" org 0x8000", " nop", " end 0x8000", " db 0x55"}));
  EXPECT_EQ(bytes(0x8000, 2), (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(regs.PC, 0x8000);
  // A start address enables interrupts unless the source says otherwise.
  EXPECT_TRUE(regs.IFF1);
  EXPECT_TRUE(regs.IFF2);
}

TEST_F(DriverTest, EndInAnIncludedFileEndsOnlyThatFile) {
  window.provideFile("part.asm", {" db 1", " end", " db 2"});
  ASSERT_TRUE(assemble({" org 0x8000", " include \"part.asm\"", " db 3"}));
  EXPECT_EQ(bytes(0x8000, 3), (std::vector<uint8_t>{1, 3, 0}));
}

// A window that edits its records at the start of pass 2, as a window whose
// editor is typed in during a long assembly may.
class EditingWindow : public RecordingWindow {
 public:
  void ProcessMessages() override {
    if (++pumps != 2) return;
    SourceTable& t = sources();
    t.SourceFiles[0].Lines[1] = " db 0x77";
    t.SourceFiles[static_cast<std::size_t>(t.FindSourceTab("part.asm"))].Lines = {" db 0x88"};
  }
  int pumps = 0;
};

// Every pass assembles the text the assembly started with (the main source)
// or first included (an included file); the window's edits stay in its
// records for the next assembly.
TEST_F(DriverTest, EditsDuringAnAssemblyWaitForTheNextOne) {
  EditingWindow w;
  w.provideFile("part.asm", {" db 2"});
  Assembly a(w, sharedImage(), sharedTokens(), slots);
  a.symbols.InitSymbolTable();
  w.setMainSource("MAIN.ASM", {" org 0x8000", " db 1", " include \"part.asm\"", " db 3"});
  sharedImage().ResetMemoryMap(w.model(), &w);
  ASSERT_TRUE(a.driver.AssembleSource(0));
  EXPECT_GT(w.pumps, 2);
  EXPECT_EQ(bytes(0x8000, 3), (std::vector<uint8_t>{1, 2, 3}));
  const SourceTable& t = w.sources();
  EXPECT_EQ(t.SourceFiles[0].Lines[1], " db 0x77");
  EXPECT_EQ(t.SourceFiles[static_cast<std::size_t>(t.FindSourceTab("part.asm"))].Lines,
            std::vector<std::string>{" db 0x88"});
  w.pumps = 100;
  ASSERT_TRUE(a.driver.AssembleSource(0));
  EXPECT_EQ(bytes(0x8000, 3), (std::vector<uint8_t>{0x77, 0x88, 3}));
}

TEST_F(DriverTest, ErrorsOnTheSameLineNumberOfTwoFilesCountTwice) {
  window.provideFile("part.asm", {"bad one two"});
  EXPECT_FALSE(assemble({"bad one two", " include \"part.asm\""}));
  EXPECT_EQ(assembly->pass.nErrors, 2);
}

TEST_F(DriverTest, RegisterPresetsFromSpecialSymbols) {
  ASSERT_TRUE(assemble({"Tarn_PC equ 0x1234", "TarnPC equ 0x4321", "Tarn_AF equ 0x1234",
                        "Tarn_F equ 0x55", "tarn_hl equ 0xBEEF", "Tarn_IE equ 0",
                        // Each further spelling on its own.
                        "TarnBC equ 0x1111", "TARN_DE equ 0x2222", "TARNIX equ 0x3333",
                        "tarniy equ 0x4444", "TarnEmulate_SP equ 0x7000",
                        "TarnEmulateMEMPTR equ 0x5555", "tarnemulate_i equ 0x12"}));
  EXPECT_EQ(regs.PC, 0x1234);  // the first spelling wins
  EXPECT_EQ(regs.A, 0x12);
  EXPECT_EQ(regs.F, 0x55);  // the byte preset overwrites the half of AF
  EXPECT_EQ(regs.HL, 0xBEEF);
  EXPECT_EQ(regs.BC(), 0x1111);
  EXPECT_EQ(regs.DE, 0x2222);
  EXPECT_EQ(regs.IX, 0x3333);
  EXPECT_EQ(regs.IY, 0x4444);
  EXPECT_EQ(regs.SP, 0x7000);
  EXPECT_EQ(regs.MEMPTR, 0x5555);
  EXPECT_EQ(regs.I, 0);     // only the two tarn spellings are lower case
  EXPECT_FALSE(regs.IFF1);  // IE 0 overrides the non-zero start address
  EXPECT_FALSE(regs.IFF2);
}

TEST_F(DriverTest, NoStartAddressLeavesInterruptsOff) {
  regs.IFF1 = regs.IFF2 = true;
  ASSERT_TRUE(assemble({" nop"}));
  EXPECT_FALSE(regs.IFF1);
}

TEST_F(DriverTest, FatalErrorInPassOnePrintsAtOnceAndAborts) {
  ASSERT_FALSE(window.model().cbReportEveryPass);
  EXPECT_FALSE(assemble({" nop", " segment nowhere", " nop"}));
  ASSERT_GE(log().size(), 2u);
  EXPECT_NE(log()[log().size() - 2].find("\"MAIN.ASM\":    2"), std::string::npos);
  EXPECT_EQ(log().back(), "ABORTED!");
  EXPECT_EQ(window.model().L_Errors, "?");
}

TEST_F(DriverTest, ReportsEveryPassWhenAsked) {
  window.model().cbReportEveryPass = true;
  ASSERT_TRUE(assemble({" nop"}));
  int counts = 0;
  for (const auto& l : log())
    if (l == "nErrors = 0 nRedef = 0 nUndef = 0") ++counts;
  // After pass 1 (the loop reports at the start of each round) and after
  // the final pass; pass 2 ends the loop before its round reports.
  EXPECT_EQ(counts, 2);
}

TEST_F(DriverTest, SourceOptionsComeFromTheWindowEveryPass) {
  window.model().cbStrictMode = true;
  ASSERT_TRUE(
      assemble({"s = qoStrict", "qoStrict = 0", "t = qoStrict", "hp = qoLogicOperatorsHighPri"}));
  SymbolTable& sym = assembly->symbols;
  EXPECT_EQ(sym.FindSymbol("s")->Val.Int(), 1);
  EXPECT_EQ(sym.FindSymbol("t")->Val.Int(), 0);
  EXPECT_EQ(sym.FindSymbol("hp")->Val.Int(), 178956975);
}

class RecordingLink : public LinkHost {
 public:
  void Torvex_ClearSymbols() override { names.clear(); }
  void Torvex_AddSymbol(const std::string& Name, int64_t Value) override {
    names.push_back(Name + "=" + std::to_string(Value));
  }
  void Torvex_ClearBlocks() override {}
  void Torvex_AddBlock(uint32_t, uint32_t, uint32_t) override {}
  void Torvex_WriteEmptyLine() override {}
  std::vector<std::string> names;
};

TEST_F(DriverTest, SymbolsGoToTheLinkEvaluatorSignExtended) {
  RecordingLink link;
  assembly->driver.link = &link;
  ASSERT_TRUE(assemble({"minus equ -2", "here: nop"}));
  auto has = [&](const std::string& s) {
    return std::find(link.names.begin(), link.names.end(), s) != link.names.end();
  };
  EXPECT_TRUE(has("minus=-2"));
  EXPECT_TRUE(has("here=0"));
}

}  // namespace
}  // namespace tarn
