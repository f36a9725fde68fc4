/*
 * Feeds short assembler sources to the statement loop and compares the planted bytes, the program
 * counter and the logged errors with expected values. Most tests prepare the current segment by
 * hand and run a single pass, because a full assembly would hide which pass reported or planted
 * something; two tests at the end go through whole assemblies instead. The memory image is shared
 * and outlives an Assembly, so tests that loop over cases clear it and build a new Assembly before
 * each one. The segment must be set up before the loop runs, since its Base, Size, PC and Disp
 * decide where bytes land.
 */
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "assembler/ErrorCodes.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

constexpr uint32_t kOrigin = 0x8000;

// Runs a few statements in an output pass on a flat machine, with the
// default segment starting at kOrigin.
class DataDirectivesTest : public AsmFixture {
 protected:
  // The image is shared between tests, so the machine kind is saved here and put back by the
  // destructor; without that, later tests would inherit this one.
  DataDirectivesTest() {
    savedKind_ = sharedImage().MachineKind;
    sharedImage().MachineKind = kMachineCPM;
  }
  ~DataDirectivesTest() override { sharedImage().MachineKind = savedKind_; }

  // Runs one pass only. The segment is replaced by a default one, so a second call in the same
  // test starts again at kOrigin with no displacement or flow flag left over. Symbols, options,
  // the emitter's state and the memory cells are not reset here.
  void run(const std::vector<std::string>& lines, bool outputPass = true) {
    setSource(lines);
    Assembly& a = *assembly;
    a.pass.bOutputPass = outputPass;
    TSegment& s = a.currentSegment();
    s = TSegment{};
    s.Size = 0x10000;
    s.PC = kOrigin;
    a.statements.RunStatementLoop();
  }

  TSegment& segment() { return assembly->currentSegment(); }
  // Uses the address directly as the cell index, which relies on the flat machine chosen in the
  // constructor.
  const TMemCell& cell(uint32_t a) { return sharedImage().MemCells[a]; }
  // Collects values from kOrigin up to the first unused cell. A reserved but unused byte therefore
  // ends the list, and bytes left by an earlier run would be taken as part of it.
  std::vector<int> planted() {
    std::vector<int> b;
    for (uint32_t a = kOrigin; cell(a).Used; ++a) b.push_back(cell(a).Value);
    return b;
  }
  bool logHas(const std::string& text) {
    for (const auto& l : log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  uint8_t savedKind_ = 0;
};

// An error of 0 means the source must assemble without errors; otherwise it is the code whose text
// must be in the log. The bytes are compared in both cases, so a failing source also states what
// it plants before it fails.
struct Case {
  const char* what;
  std::vector<std::string> source;
  std::vector<int> bytes;
  int error = 0;
  int spectrumFloats = 1;
};

TEST_F(DataDirectivesTest, EdgeCases) {
  // Some values worked out: the last character c is 0x63, and 0x63 | 0x80 is 0xE3. 300 is 0x12C,
  // of which DB keeps 0x2C. 70000 is 0x11170, 17 bits long, so the exponent byte is 0x80 + 17 =
  // 0x91; shifted up to 32 bits it is 0x88B80000, and the sign bit 0 replaces the leading 1,
  // giving 08 B8 00 00. DBX 1 turns 2 and 3 into 2 ^ 1 = 3 and 3 ^ 1 = 2; after DBXO 1 the key
  // runs 1, 2, 3. In DG, X is a set bit, so ___XXX__ is 0x1C.
  const Case cases[] = {
      {"kind stays word after DW", {" DB 1, DW $1234, 2"}, {0x01, 0x34, 0x12, 0x02, 0x00}},
      {"DBTB sets bit 7 of the last character", {" DBTB \"abc\""}, {0x61, 0x62, 0xE3}},
      {"empty string with the top bit plants nothing", {" DBTB \"\", \"a\""}, {0xE1}},
      {"DEFM is a byte list", {" DEFM \"hi\""}, {0x68, 0x69}},
      {"DBL prefix", {" DBL \"abc\""}, {0x03, 0x61, 0x62, 0x63}},
      {"DBLW prefix", {" DBLW 1,2"}, {0x02, 0x00, 0x01, 0x02}},
      {"DBLL prefix", {" DBLL 7"}, {0x01, 0x00, 0x00, 0x00, 0x07}},
      {"DEFWBE", {" DEFWBE $1234"}, {0x12, 0x34}},
      {"DEFLBE", {" DEFLBE $12345678"}, {0x12, 0x34, 0x56, 0x78}},
      {"DL", {" DL $12345678"}, {0x78, 0x56, 0x34, 0x12}},
      {"no range check per kind; floats round ties to even",
       {" DB 300, -1, 2.5, 3.5"},
       {0x2C, 0xFF, 0x02, 0x04}},
      {"space inside a list with a fill", {" DB 1, DS 2:$AA"}, {0x01, 0xAA, 0xAA}},
      {"DEFF small integer", {" DEFF 1"}, {0x00, 0x00, 0x01, 0x00, 0x00}},
      {"DEFF small negative integer", {" DEFF -1"}, {0x00, 0xFF, 0xFF, 0xFF, 0x00}},
      {"DEFF 1.0", {" DEFF 1.0"}, {0x81, 0x00, 0x00, 0x00, 0x00}},
      {"DEFF 0.5", {" DEFF 0.5"}, {0x80, 0x00, 0x00, 0x00, 0x00}},
      {"DEFF 0.0", {" DEFF 0.0"}, {0x00, 0x00, 0x00, 0x00, 0x00}},
      {"DEFF large integer takes the float form", {" DEFF 70000"}, {0x91, 0x08, 0xB8, 0x00, 0x00}},
      {"DEFF exponent out of range", {" DEFF 1.0E39"}, {0, 0, 0, 0, 0}, Range_Error},
      {"IEEE single", {" DEFF 1.0"}, {0x00, 0x00, 0x80, 0x3F}, 0, 0},
      {"IEEE single of an integer", {" DF 1"}, {0x00, 0x00, 0x80, 0x3F}, 0, 0},
      {"DH pairs, translation byte and zero",
       {" DH \"12 34\", \"..xx\""},
       {0x12, 0x34, 0xE3, 0x00}},
      {"DH single character", {" DH \"1\""}, {}, Syntax_Error},
      {"DH mixed-case zero pair", {" DH \"xX\""}, {}, Syntax_Error},
      {"DBX without increment", {" DBX 1, 2, 3"}, {0x03, 0x02}},
      {"DBX with increment", {" DBXO 1", " DBX 1, 0, 0, 0"}, {0x01, 0x02, 0x03}},
      {"DBX scrambles words", {" DBX 1, DW $0302"}, {0x03, 0x02}},
      {"DBX needs a comma", {" DBX 1"}, {}, Syntax_Error},
      {"DS with fill", {" DS 3, $FF"}, {0xFF, 0xFF, 0xFF}},
      {"DS 0 plants nothing", {" DS 0", " DB 7"}, {0x07}},
      {"DS fill out of range", {" DS 2, 256"}, {0x00, 0x00}, Range_Error},
      {"DG", {" DG XXXX...."}, {0xF0}},
      {"DG two groups", {" DG X-X-X-X- ___XXX__"}, {0xAA, 0x1C}},
      {"DG incomplete group", {" DG XXXX"}, {}, Syntax_Error},
      {"list ending in a comma", {" DB 1,"}, {0x01}, Syntax_Error},
      {"list without an element", {" DB"}, {}, Syntax_Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, planted() could read on into the bytes of a longer earlier case.
    sharedImage().ResetMemoryCells(true, nullptr);
    // A new Assembly also drops the scramble step that a DBXO line leaves behind, as well as
    // symbols and error counts. Options belong to it, so the float format has to be set after this
    // line.
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->driver.output = &importers;
    assembly->symbols.InitSymbolTable();
    window.model().mDebugMemo.clear();
    *assembly->options.qoSpectrumFloats = c.spectrumFloats;
    run(c.source);
    // Elements before the fault stay planted: " DB 1," leaves the 1, and the fill of 256 leaves
    // two zeros.
    EXPECT_EQ(planted(), c.bytes);
    if (c.error) {
      EXPECT_TRUE(logHas(ErrorCodeText(c.error))) << ErrorCodeText(c.error);
    } else {
      EXPECT_EQ(assembly->pass.nErrors, 0);
      EXPECT_EQ(segment().PC, kOrigin + c.bytes.size());
    }
  }
}

// The segment holds 0x8000 and 0x8001, so the third byte falls outside it. The early pass must
// report this too, although it plants nothing.
TEST_F(DataDirectivesTest, SegmentEndIsAnAddressErrorInEveryPass) {
  for (bool output : {false, true}) {
    SCOPED_TRACE(output ? "output pass" : "early pass");
    setSource({" DB 1, 2, 3"});
    assembly->pass.bOutputPass = output;
    TSegment& s = segment();
    s = TSegment{};
    s.Base = kOrigin;
    s.Size = 2;
    s.PC = kOrigin;
    assembly->statements.RunStatementLoop();
    // The same Assembly runs twice and the count is 1 both times, so errors are counted per run
    // and do not add up.
    EXPECT_EQ(assembly->pass.nErrors, 1);
  }
  EXPECT_EQ(planted(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(logHas(ErrorCodeText(Address_Error)));
}

// A string element is planted as a run of bytes: a run that reaches past the
// segment's end plants what fits and reports the rest, and a long one, taken
// in pieces, scrambles and sets the top bit as one character at a time.
TEST_F(DataDirectivesTest, StringRunsPlantAsOneByteAtATime) {
  // 300 characters are enough to make the scramble key wrap around, and the repeating alphabet
  // makes a shifted or repeated piece show up in the comparison.
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
  std::vector<int> plain, words, scrambled, topBit;
  for (int i = 0; i < 300; ++i) {
    plain.push_back(text[static_cast<std::size_t>(i)]);
    // DW widens each character to a word, low byte first, so 'A' becomes 0x41, 0x00.
    words.insert(words.end(), {text[static_cast<std::size_t>(i)], 0});
    topBit.push_back(text[static_cast<std::size_t>(i)] | (i == 299 ? 0x80 : 0));
  }
  // The start key and the step of 3 match the DBX 7 and DBXO 3 of the last case. The key moves on
  // after each byte, not each word: 'A' gives 0x41 ^ 7 = 0x46 and its zero high byte gives 0 ^ 10
  // = 0x0A. The cast wraps the key at 256, which the 600 bytes reach several times.
  uint8_t key = 7;
  for (int w : words) {
    scrambled.push_back(w ^ key);
    key = static_cast<uint8_t>(key + 3);
  }
  const struct {
    const char* what;
    std::vector<std::string> lines;
    uint32_t size;
    std::vector<int> bytes;
    // This can exceed the number of planted bytes. In the first case, size 5 cuts off the high
    // byte of the last word, yet the counter still moves by 6, so later labels keep their places.
    std::size_t counted;  // bytes the counter moves over
    bool addressError;
  } cases[] = {
      {"words past the end", {" DW \"abc\""}, 5, {0x61, 0, 0x62, 0, 0x63}, 6, true},
      {"long bytes", {" DB \"" + text + "\""}, 0x10000, plain, 300, false},
      {"long bytes past the end",
       {" DB \"" + text + "\""},
       260,
       std::vector<int>(plain.begin(), plain.begin() + 260),
       300,
       true},
      {"long top-bit bytes", {" DBTB \"" + text + "\""}, 0x10000, topBit, 300, false},
      {"long scrambled words",
       {" DBXO 3", " DBX 7, DW \"" + text + "\""},
       0x10000,
       scrambled,
       600,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both passes must move the counter and count errors alike, or labels would differ between
    // them; only the output pass may plant.
    for (bool output : {false, true}) {
      sharedImage().ResetMemoryCells(true, nullptr);
      assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
      assembly->driver.output = &importers;
      assembly->symbols.InitSymbolTable();
      setSource(c.lines);
      assembly->pass.bOutputPass = output;
      TSegment& s = segment();
      s = TSegment{};
      // Size is measured from Base, so with Base at kOrigin a size of 260 ends the segment 260
      // bytes after the first planted one.
      s.Base = kOrigin;
      s.Size = c.size;
      s.PC = kOrigin;
      assembly->statements.RunStatementLoop();
      EXPECT_EQ(s.PC, kOrigin + c.counted);
      // A run that overshoots gives one error however many bytes are lost: 40 bytes past the end
      // still count as one.
      EXPECT_EQ(assembly->pass.nErrors, c.addressError ? 1 : 0);
      EXPECT_EQ(planted(), output ? c.bytes : std::vector<int>{});
      if (output) {
        const uint32_t last = kOrigin + static_cast<uint32_t>(c.bytes.size()) - 1;
        EXPECT_EQ(cell(last).SourceLine, static_cast<uint32_t>(c.lines.size()));
      }
    }
  }
}

// Space must fit where it is planted, PC + Disp, not where the labels say
// it is.
TEST_F(DataDirectivesTest, SpaceChecksThePlantingAddress) {
  setSource({" DS 2, 9"});
  assembly->pass.bOutputPass = true;
  TSegment& s = segment();
  s = TSegment{};
  s.Base = kOrigin;
  s.Size = 2;
  s.PC = 0xC000;
  // Disp is 0x8000 - 0xC000 = -0x4000, so PC + Disp is 0x8000, inside the two-byte segment, while
  // PC alone is far outside. The cast keeps the subtraction signed.
  s.Disp = static_cast<int32_t>(kOrigin) - 0xC000;
  assembly->statements.RunStatementLoop();
  EXPECT_EQ(assembly->pass.nErrors, 0);
  EXPECT_EQ(planted(), (std::vector<int>{9, 9}));

  setSource({" DS 3"});
  // The first run moved PC on by 2, so it is put back. Three bytes do not fit in two, and space
  // that does not fit leaves the counter where it was, unlike a string run.
  s.PC = 0xC000;
  assembly->statements.RunStatementLoop();
  EXPECT_TRUE(logHas(ErrorCodeText(Address_Error)));
  EXPECT_EQ(s.PC, 0xC000u);
}

TEST_F(DataDirectivesTest, InsideAStructureSpaceOnlyMovesTheCounter) {
  // run() does not touch this flag, so it also holds for the second call below.
  assembly->emit.bInStruct = true;
  run({" DS 4", " DEFV 2", " DB DS 3"});
  // 4 from DS, 2 from DEFV and 3 from the DS inside the DB list make 9.
  EXPECT_EQ(segment().PC, kOrigin + 9);
  EXPECT_EQ(assembly->pass.nErrors, 0);
  EXPECT_TRUE(planted().empty());

  run({" DB 1"});
  // A real data byte is refused inside a structure and must not move the counter, or the offsets
  // of later fields would shift.
  EXPECT_EQ(segment().PC, kOrigin);
  EXPECT_TRUE(logHas(ErrorCodeText(210)));
}

TEST_F(DataDirectivesTest, LengthPrefixThatDoesNotFit) {
  run({" DBL DS 256"});
  EXPECT_TRUE(logHas(ErrorCodeText(Range_Error)));
  // One prefix byte can hold at most 255. The length 256 is an error, but the counter still moves
  // over the prefix and the space: 1 + 256.
  EXPECT_EQ(segment().PC, kOrigin + 257);
  run({" DBLW DS 256"});
  EXPECT_EQ(assembly->pass.nErrors, 0);
  // A word prefix can hold 256, stored low byte first as 00 01.
  EXPECT_EQ(cell(kOrigin).Value, 0x00);
  EXPECT_EQ(cell(kOrigin + 1).Value, 0x01);
}

// Constant data may not be written by the program; a data label marks the
// byte as a variable.
TEST_F(DataDirectivesTest, WritableMarksAndDataLabels) {
  *assembly->options.qoConstData = 1;
  // The five bytes lie in order from kOrigin: the plain 1, the labelled 2, the DS byte, the DEFV
  // byte and the 0x33 from DH. The label frees only its own byte.
  run({" DB 1, [var] 2", " DS 1", " DEFV 1", " DH \"33\""});
  EXPECT_EQ(cell(kOrigin).Writable, 0);
  EXPECT_EQ(cell(kOrigin + 1).Writable, 1);
  EXPECT_EQ(cell(kOrigin + 2).Writable, 1);  // DS: always writable
  const TMemCell& v = cell(kOrigin + 3);     // DEFV: never, and traps on read
  EXPECT_EQ(v.Writable, 0);
  EXPECT_EQ(v.Readable, 0);
  // DEFV reserves the address without using the cell, so planted() would stop here; the cells are
  // checked one by one instead.
  EXPECT_EQ(v.Used, 0);
  EXPECT_EQ(cell(kOrigin + 4).Writable, 0);
  for (uint32_t a = kOrigin; a < kOrigin + 5; ++a) EXPECT_EQ(cell(a).Executable, 0);

  const TRec* var = assembly->symbols.FindSymbol("var");
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->Val.Int(), static_cast<int32_t>(kOrigin + 1));

  *assembly->options.qoConstData = 0;
  run({" DB 1"});
  EXPECT_EQ(cell(kOrigin).Writable, 1);
}

TEST_F(DataDirectivesTest, DataLabelInADblNamesTheFirstByteAfterThePrefix) {
  run({" DBLW [text] \"ab\""});
  const TRec* text = assembly->symbols.FindSymbol("text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Val.Int(), static_cast<int32_t>(kOrigin + 2));
}

TEST_F(DataDirectivesTest, DataAfterFallingThroughCodeWarnsOnce) {
  setSource({" DB 1", " DB 2"});
  assembly->pass.bOutputPass = true;
  TSegment& s = segment();
  s = TSegment{};
  s.Size = 0x10000;
  s.PC = kOrigin;
  // Set by hand to act as code running into the data, which is why run() is not used: it would
  // clear the flag. The first DB warns and clears it, so the second stays quiet.
  s.bFlow = 1;
  assembly->statements.RunStatementLoop();
  int warnings = 0;
  for (const auto& l : log())
    if (l.find("this creates data or space that could be executed") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(s.bFlow, 0);
}

TEST_F(DataDirectivesTest, DhTranslationByteComesFromTheSymbol) {
  run({"TarnSetDHTrans = $55", " DH \"..\""});
  EXPECT_EQ(planted(), (std::vector<int>{0x55}));
}

// The list in force is the one collected in the previous pass, so a CALL
// before the directive already sees it in the output pass.
TEST_F(DataDirectivesTest, DataAfterACallToAListedRoutineDoesNotWarn) {
  const char* kWarning = "this creates data or space that could be executed";
  const std::vector<std::string> source = {" ORG $8000", " CALL print", " DB \"hi\", 0",
                                           "print: RET"};
  // The warning does not fail the assembly, so the result is true both with and without the
  // directive.
  EXPECT_TRUE(assemble(source));
  EXPECT_TRUE(logHas(kWarning));

  // The first assembly's warning would otherwise still be found by the check for its absence.
  window.model().mDebugMemo.clear();
  std::vector<std::string> listed = source;
  listed.push_back(" TARNDATAFOLLOWS print");
  EXPECT_TRUE(assemble(listed));
  EXPECT_FALSE(logHas(kWarning));
  // CALL takes three bytes from 0x8000, so the data starts at 0x8003.
  EXPECT_EQ(bytes(0x8003, 3), (std::vector<uint8_t>{'h', 'i', 0}));
}

// A list's lone numbers, labels and strings before a comma are read on a way of their
// own once the line's items are kept; with the evaluator's integer way off
// every element takes the general reading. Both must plant, report and count
// references alike, over all passes.
TEST_F(DataDirectivesTest, LoneElementsReadAsTheGeneralWayReadsThem) {
  const std::vector<std::vector<std::string>> sources = {
      {"start: db 1, 2, start, fwd, \"ab\", 3", " dw start, fwd - start, 7", " dl fwd, 1",
       "fwd: db $, ($ + 1), 4"},
      {"var = 5", " db var, var, 1", "var = 6", " dw var, var"},
      {" db missing, 2, missing", " dw 1, missing"},
      {"pr proc", "inner: db inner, outer, 1", " dw inner, 2", " pend", "outer: db 9, 8"},
      {" setradix 16", " db 10, 20, 30", " setradix 10", " db 10, 20"},
      {" db [here] 1, 2, [there] 3", " dw here, there"},
      {"pair macro(pp, qq)", " db pp, qq, pp", " endm", " pair(1, 2)", " pair((3, 4), 5)"},
      {" deff 1, 2", " dbx 1, 2, 3, 4", " db 300, 1, -1"},
      {" dbtb \"ab\", \"c\", 1", " deff \"a\", 2", " dw \"xy\", 3", " dbx 7, \"pq\", 1",
       "qoSupportStringEscapes = 1", " db \"\\n\", '\\t', 2", " db \"ab\"[1], 3"},
      {" org $fffe", " db 1, 2, 3, 4", " db 5"},
      {" disp -0x200", " db 1, 2, 3", " db 4"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.front());
    std::string outcome[2];
    // Way 0 turns the integer way off and gives the reference result; way 1 turns it on. Each
    // starts from an empty image, log and Assembly, so a difference can come only from that
    // switch.
    for (int way = 0; way < 2; ++way) {
      sharedImage().ResetMemoryCells(true, nullptr);
      window.model().mDebugMemo.clear();
      assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
      assembly->symbols.InitSymbolTable();
      assembly->driver.output = &importers;
      assembly->eval.integerWay = way == 1;
      std::vector<std::string> lines = {" org 0x100"};
      lines.insert(lines.end(), source.begin(), source.end());
      // The result is ignored because some sources fail on purpose, such as the one with an
      // undefined label. What matters is that both ways fail with the same log.
      assemble(lines);
      std::string& out = outcome[way];
      for (uint32_t addr = 0; addr < 0x10000; ++addr) {
        const TMemCell& cell = sharedImage().MemCells[sharedImage().MapAddressToCell(addr)];
        if (cell.Used) out += std::to_string(cell.Value) + "@" + std::to_string(addr) + " ";
      }
      // Names a source does not define are skipped. The counts catch a reading that gets the right
      // value but forgets to record the reference.
      for (const char* name : {"start", "fwd", "var", "missing", "PR.INNER", "outer", "here"})
        if (const TRec* rec = assembly->symbols.FindSymbol(name))
          out += std::string("\n") + name + " refs " + std::to_string(rec->RefCount);
      for (const auto& l : log()) out += "\n" + l;
    }
    EXPECT_EQ(outcome[1], outcome[0]);
  }
}

}  // namespace
}  // namespace tarn
