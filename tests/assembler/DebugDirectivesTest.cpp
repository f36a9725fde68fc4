// The statements that configure the debugger and the window, through whole
// assemblies and the recording window.
#include <algorithm>

#include "AsmFixture.h"
#include "assembler/MT19937.h"

namespace tarn {
namespace {

class DebugDirectivesTest : public AsmFixture {
 protected:
  // Goes through the address mapping, since these tests run whole assemblies and name addresses as
  // the program sees them.
  TMemCell& cell(uint32_t addr) {
    return sharedImage().MemCells[sharedImage().MapAddressToCell(addr)];
  }
  // A missing symbol fails the test and yields -1, so the test can go on without a null access.
  int32_t value(const std::string& name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    EXPECT_NE(r, nullptr) << name;
    return r ? r->Val.Int() : -1;
  }
  // Keeps the events in the order they arrived, so comparing the result checks order and number as
  // well as content.
  std::vector<std::string> eventsStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : window.events)
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }
};

TEST(MT19937Test, KnownSequenceAndReproducibleSeeds) {
  MT19937 mt;
  mt.MT_Seed(4357);
  EXPECT_EQ(mt.MT_Next(), 2867219139u);
  EXPECT_EQ(mt.MT_Next(), 1585203162u);
  EXPECT_EQ(mt.MT_Next(), 3113124129u);

  // Never seeded: the generator seeds itself with 4357.
  MT19937 unseeded;
  EXPECT_EQ(unseeded.MT_Next(), 2867219139u);

  // Past the first block of 624 words the same seed still gives the same
  // numbers, and reseeding starts the sequence again.
  MT19937 a, b;
  a.MT_Seed(12345);
  b.MT_Seed(12345);
  uint32_t first = 0;
  // 1500 numbers cross the 624-word block boundary twice, at 624 and 1248, so refilling the state
  // is covered too.
  for (int i = 0; i < 1500; ++i) {
    const uint32_t x = a.MT_Next();
    if (i == 0) first = x;
    ASSERT_EQ(x, b.MT_Next()) << i;
  }
  a.MT_Seed(12345);
  EXPECT_EQ(a.MT_Next(), first);
}

// An assertion fails when its expression is 0, and 1 = 2 is a comparison that gives 0. The log is
// cleared before each case so that a message cannot be credited to the wrong line.
TEST_F(DebugDirectivesTest, AssertionsFailTheAssemblyWithTheirMessage) {
  struct Case {
    const char* line;
    bool ok;
    const char* text;
  } cases[] = {
      {" tarnassert 0", false, ": Assertion failed!"},
      {" tarnassert 1 = 2, \"sizes differ\"", false, ": sizes differ"},
      {" tarnassert 2 > 1, \"never shown\"", true, nullptr},
      {" tarnassert 1, 5", false, ": Syntax Error"},  // the message must be a string
  };
  for (const auto& c : cases) {
    window.model().mDebugMemo.clear();
    EXPECT_EQ(assemble({c.line, " nop"}), c.ok) << c.line;
    if (c.text) {
      EXPECT_TRUE(logHas(c.text)) << c.line;
    }
    EXPECT_FALSE(logHas("never shown"));
  }
}

// The first nop lies at 0x8000 with the flag off, the next two at 0x8001 and 0x8002 with it on,
// and the last at 0x8003 after it is cleared. The form with an address and a length marks 0x9000
// to 0x9002 without planting anything there.
TEST_F(DebugDirectivesTest, ProfileFlagMarksExactlyTheBytesPlantedWhileOn) {
  ASSERT_TRUE(assemble({" org 0x8000", " nop", " profile = 1", " nop", " nop", " profile := 0",
                        " nop", " profile 0x9000, 3"}));
  EXPECT_EQ(cell(0x8000).Profile, 0);
  EXPECT_EQ(cell(0x8001).Profile, 1);
  EXPECT_EQ(cell(0x8002).Profile, 1);
  EXPECT_EQ(cell(0x8003).Profile, 0);
  EXPECT_EQ(cell(0x8fff).Profile, 0);
  EXPECT_EQ(cell(0x9000).Profile, 1);
  EXPECT_EQ(cell(0x9002).Profile, 1);
  EXPECT_EQ(cell(0x9003).Profile, 0);
  // The flag starts every pass cleared: a source that leaves it on does not
  // mark the first bytes of the next pass.
  ASSERT_TRUE(assemble({" org 0x8000", " nop", " profile = 1"}));
  EXPECT_EQ(cell(0x8000).Profile, 0);
}

// Timer 1 uses bits 0x10 and 0x20 for start and stop, timer 2 uses 0x40 and 0x80. Other numbers
// set no bit but are not errors, so the assembly still succeeds.
TEST_F(DebugDirectivesTest, TimerMarksSetTheStopwatchBitsAtThePC) {
  struct Case {
    const char* line;
    uint8_t bits;
  } cases[] = {
      {" tarntimerstart 1", 0x10}, {" tarntimerstop 1", 0x20},  {" tarntimerstart 2", 0x40},
      {" tarntimerstop 2", 0x80},  {" tarntimerstart 3", 0x00}, {" tarntimerstop 0", 0x00},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(assemble({" org 0x8000", " nop", c.line, " nop"})) << c.line;
    // The mark follows a one-byte nop, so it belongs to 0x8001, the address of the next
    // instruction, and not to the one just planted.
    EXPECT_EQ(cell(0x8001).BreakpointByte, c.bits) << c.line;
    EXPECT_EQ(cell(0x8000).BreakpointByte, 0) << c.line;
  }
}

TEST_F(DebugDirectivesTest, DataBreakpointsReachTheWindowAfterASuccessfulAssembly) {
  // A length of 4 becomes one call for each address, 32768 to 32771. Without a length there is a
  // single address: 0x9000 is 36864.
  ASSERT_TRUE(assemble({" org 0x8000", " tarndatabreakpoint 3, \"A = 5\", 0x8000, 4",
                        " tarndatabreakpoint 14, 0x9000", " nop"}));
  EXPECT_EQ(eventsStarting("SetADataBreakpointText"),
            (std::vector<std::string>{"SetADataBreakpointText 3 A = 5"}));
  EXPECT_EQ(eventsStarting("AddADataBreakpoint"),
            (std::vector<std::string>{"AddADataBreakpoint 3 32768", "AddADataBreakpoint 3 32769",
                                      "AddADataBreakpoint 3 32770", "AddADataBreakpoint 3 32771",
                                      "AddADataBreakpoint 14 36864"}));
  EXPECT_EQ(window.model().mDBPn(3).lines(), (std::vector<std::string>{"A = 5"}));
  // Compiled once, after the texts are in place.
  EXPECT_EQ(window.events.back(), "DataBP_CompileAll");
  EXPECT_EQ(eventsStarting("DataBP_CompileAll").size(), 1u);

  // A failed assembly still sets the text, but no breakpoints.
  window.events.clear();
  // The unfinished ld makes the assembly fail after the breakpoint line itself was accepted.
  EXPECT_FALSE(assemble({" tarndatabreakpoint 3, \"B = 1\", 0x8000, 4", " ld a,"}));
  EXPECT_TRUE(window.saw("SetADataBreakpointText 3 B = 1"));
  EXPECT_FALSE(window.saw("AddADataBreakpoint"));
  EXPECT_TRUE(window.saw("DataBP_CompileAll"));
}

// A bad line must fail the assembly and also leave nothing in the list, hence the count of 0 as
// well as the absence of window events.
TEST_F(DebugDirectivesTest, BadDataBreakpointsAreErrorsAndDropped) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {" tarndatabreakpoint 15, 0x8000", "Range Error"},
      {" tarndatabreakpoint -1, 0x8000", "Range Error"},
      {" tarndatabreakpoint 0, \"A = 1\"", "Range Error"},  // program 0 has no text
      {" tarndatabreakpoint 2, 0x8000, 0", "Range Error"},  // not a loop of 2^32 steps
      {" tarndatabreakpoint 2, 0x8000, -5", "Range Error"},
      {" tarndatabreakpoint 2, 1.5", "Syntax Error"},
      {" tarndatabreakpoint 2", "Syntax Error"},
  };
  for (const auto& c : cases) {
    window.events.clear();
    window.model().mDebugMemo.clear();
    EXPECT_FALSE(assemble({c.line, " nop"})) << c.line;
    EXPECT_TRUE(logHas(c.text)) << c.line;
    EXPECT_EQ(assembly->debugDirectives.breakpointCount(), 0) << c.line;
    EXPECT_FALSE(window.saw("AddADataBreakpoint")) << c.line;
  }
  // Program 0 takes an address: it is the unconditional breakpoint.
  EXPECT_TRUE(assemble({" tarndatabreakpoint 0, 0x8000"}));
  EXPECT_TRUE(window.saw("AddADataBreakpoint 0 32768"));
}

TEST_F(DebugDirectivesTest, MoreThan256DataBreakpointsInAPassAreError212) {
  std::vector<std::string> src = {" rept 257", " tarndatabreakpoint 1, 0x8000", " endm"};
  EXPECT_FALSE(assemble(src));
  EXPECT_TRUE(logHas("Ran out of resources"));
  // The 257th entry is refused and the first 256 are kept.
  EXPECT_EQ(assembly->debugDirectives.breakpointCount(), 256);
  // The limit applies to each pass: an assembly runs several passes, so exactly 256 lines fit only
  // if the list starts again in each one.
  EXPECT_TRUE(assemble({" rept 256", " tarndatabreakpoint 1, 0x8000", " endm"}));
}

TEST_F(DebugDirectivesTest, MemoryWindowsAreListedWithTheirDefaults) {
  ASSERT_TRUE(assemble({" tarnmem 0x8000", " tarnmem 0x9000, \"vars\", 8, 0, 0, 1",
                        " tarnmem 0x9100, \"vars\"", " tarnmem 0xA000, \"\", 32"}));
  const auto& e = window.model().ExtraForms.entries();
  // Four lines give three entries, because the second "vars" line reuses the entry of the first.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Address, 0x8000u);
  EXPECT_EQ(e[0].Width, 16);
  EXPECT_TRUE(e[0].bShowAddress);
  EXPECT_TRUE(e[0].bShowText);
  EXPECT_FALSE(e[0].bHideOnEdit);
  EXPECT_EQ(e[0].Name, "Anon:1");
  // A known name is updated in place.
  EXPECT_EQ(e[1].Name, "vars");
  EXPECT_EQ(e[1].Address, 0x9100u);
  // The update does not keep the earlier width of 8; an argument left out goes back to its
  // default.
  EXPECT_EQ(e[1].Width, 16);
  EXPECT_EQ(e[2].Width, 32);
  // An empty name counts as no name. The number is the entry's position in the list, so the third
  // entry is 3 even though it is only the second unnamed one.
  EXPECT_EQ(e[2].Name, "Anon:3");
  // The window builds the windows after the assembly.
  EXPECT_TRUE(window.saw("UpdateExtraFormsList"));
}

TEST_F(DebugDirectivesTest, ColoursSpritesAndPalettesGoToTheWindow) {
  ASSERT_TRUE(
      assemble({" tarnsyntaxhighlight 3, 0x112, 0x34, 0x56, 1", " tarnsyntaxhighlight 4, 255",
                " tarnsprites \"a.spr\"", " tarnsprites \"b.spr\", \"ships\", 4, 8, 24, 64",
                " tarnpalette \"p.pal\"", " tarnpalette \"q.pal\", \"sky\", 2, \"RGB\""}));
  // In every pass; the window keeps an asset once.
  EXPECT_TRUE(window.saw("SetEditorColours 3 " + std::to_string(0x563412) + " 1"));
  EXPECT_TRUE(window.saw("SetEditorColours 4 255 0"));
  EXPECT_TRUE(window.saw("bAddSprites a.spr Default 1 16 16 256"));
  EXPECT_TRUE(window.saw("bAddSprites b.spr ships 4 8 24 64"));
  EXPECT_TRUE(window.saw("bAddPalette p.pal Default RRRGGGBB 1"));
  EXPECT_TRUE(window.saw("bAddPalette q.pal sky RGB 2"));
}

TEST_F(DebugDirectivesTest, FontIsNotYetImplemented) {
  EXPECT_FALSE(assemble({" tarnfont"}));
  EXPECT_TRUE(logHas("Not Yet Implemented"));
}

TEST_F(DebugDirectivesTest, RandomNumbersRepeatWithinAnAssemblyAndWithASeed) {
  // The same numbers in every pass (no redefinition), fresh ones per assembly.
  ASSERT_TRUE(assemble({"r1 equ tarnrand", "r2 equ tarnrand"}));
  const int32_t a1 = value("r1"), a2 = value("r2");
  EXPECT_NE(a1, a2);
  ASSERT_TRUE(assemble({"r1 equ tarnrand", "r2 equ tarnrand"}));
  // Compares the pair, not each number, because one of them could repeat by chance.
  EXPECT_FALSE(value("r1") == a1 && value("r2") == a2);

  // A separate generator with the same seed predicts the values. They are cast to signed because
  // symbols hold 32-bit signed integers.
  MT19937 expected;
  expected.MT_Seed(99);
  const int32_t e1 = static_cast<int32_t>(expected.MT_Next());
  const int32_t e2 = static_cast<int32_t>(expected.MT_Next());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(assemble({" tarnrand 99", "r1 equ tarnrand", "r2 equ tarnrand"}));
    EXPECT_EQ(value("r1"), e1);
    EXPECT_EQ(value("r2"), e2);
  }
}

TEST_F(DebugDirectivesTest, SleepIsCappedAtTenSecondsInEveryPass) {
  std::vector<int32_t> pauses;
  // The real pause is replaced by a recorder, so the test neither waits nor depends on timing.
  assembly->debugDirectives.Sleep = [&](int32_t ms) { pauses.push_back(ms); };
  ASSERT_TRUE(assemble({" tarnsleep 20000", " tarnsleep 0", " tarnsleep -5", " tarnsleep 7"}));
  // Only 20000 and 7 cause a pause; zero and negative times are skipped. Two pauses in three
  // passes make 6, alternating between the capped 10000 and 7.
  ASSERT_EQ(pauses.size(), 6u);  // three passes
  for (std::size_t i = 0; i < pauses.size(); ++i) EXPECT_EQ(pauses[i], i % 2 ? 7 : 10000);
}

TEST_F(DebugDirectivesTest, EmulatorOptionsFillValueSlots) {
  // 3 and 15 are valid slots, 15 being the highest; 16 and -1 below are range errors.
  ASSERT_TRUE(assemble({" tarnemuopt 3, 42", " tarnemuopt 15, \"text\""}));
  EXPECT_EQ(slots.GetValueSlotInt(3, -1), 42);
  // The -1 is the fallback passed in, returned because the slot holds no integer.
  EXPECT_EQ(slots.GetValueSlotInt(15, -1), -1);  // a string, not an integer
  for (const char* line : {" tarnemuopt 16, 1", " tarnemuopt -1, 1"}) {
    window.model().mDebugMemo.clear();
    EXPECT_FALSE(assemble({line})) << line;
    EXPECT_TRUE(logHas("Range Error")) << line;
  }
}

TEST_F(DebugDirectivesTest, EmulatorCommandJumpsOverItsDataOrGivesWayToCode) {
  // With debugging: DD JP over the data, then the code after it.
  ASSERT_TRUE(assemble({"qoDebug = 1", " org 0x8000", "cmd: tarnemucmd 1, \"AB\"", "after: halt"}));
  EXPECT_EQ(value("cmd"), 0x8000);
  // The jump takes four bytes, DD C3 and the address low byte first, and the data three: 1, 'A'
  // and 'B'. The target is therefore 0x8000 + 7 = 0x8007, where halt, 0x76, follows.
  EXPECT_EQ(bytes(0x8000, 8), (std::vector<uint8_t>{0xDD, 0xC3, 0x07, 0x80, 0x01, 'A', 'B', 0x76}));
  EXPECT_EQ(value("after"), 0x8007);
  EXPECT_EQ(cell(0x8000).Executable, 0);
  EXPECT_EQ(cell(0x8004).Writable, 0);  // qoConstData is on by default

  // Without: the code after the command takes its place.
  ASSERT_TRUE(assemble({" org 0x8000", " tarnemucmd 1, 2", "after: ld a, 5"}));
  // With the command planted, this label would lie further on; at 0x8000 it shows that the command
  // takes no room once real code follows.
  EXPECT_EQ(value("after"), 0x8000);
  EXPECT_EQ(bytes(0x8000, 2), (std::vector<uint8_t>{0x3E, 0x05}));
}

// The override replaces the true outcome in both directions: 1 fails a good source and 0 passes a
// broken one. In the last case the third argument, 1, makes the assembly fail although the first
// is 0.
TEST_F(DebugDirectivesTest, OverrideDecidesWhatTheDriverSees) {
  EXPECT_FALSE(assemble({" nop", " tarnoverride 1"}));
  EXPECT_TRUE(assemble({" ld a,", " tarnoverride 0"}));
  EXPECT_FALSE(assemble({" nop", " tarnoverride 0, 0, 1"}));
}

}  // namespace
}  // namespace tarn
