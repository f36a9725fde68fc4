// The breakpoint-condition engine: the lexer's items, the compiled listings,
// the decisions on events fed to the engine, messages, output-file lines and
// the stack's bounds.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "common/TempFolder.h"
#include "emulation/core/Core.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/core/DataBPLexer.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

// The image and token table are built once per suite and shared by its tests, while the registers,
// window and engine are new for each test. Whatever a test leaves in the image outside the range
// the constructor blanks is therefore seen by the next one.
class DataBP : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = new MemoryImage();
    tokens_ = new TokenTable();
    tokens_->InitTokens();
  }
  static void TearDownTestSuite() {
    delete image_;
    delete tokens_;
    image_ = nullptr;
    tokens_ = nullptr;
  }

  // Only the first $20000 cells are blanked here, so a test that writes above them has to put the
  // old value back. DataBP_Ready must be set because DataBP_CompileAll does nothing without it.
  // The engine keeps pointers to the three counters, which lets a test change them later without
  // telling the engine.
  DataBP() : engine(regs, *image_, window, *tokens_) {
    for (uint32_t i = 0; i < 0x20000; ++i) image_->MemCells[i] = kBlankMemCell;
    image_->MachineKind = kMachineCPM;  // assembler addresses are cells
    regs.Z80_ResetRegisters();
    engine.DataBP_InitOutputFiles();
    engine.DataBP_Ready = true;
    engine.sources().FrameTStates = &frameTStates;
    engine.sources().Last7FFD = &last7FFD;
    engine.sources().Last1FFD = &last1FFD;
  }

  WindowModel& model() { return window.model(); }
  const Lines& report() { return model().mDataBP_Report.lines(); }

  // Goes through the program's edit in the model, so the text is still there for a later
  // DataBP_CompileAll. The report then holds either the listing or the errors and items of this
  // compile.
  bool compile(int n, const std::string& text) {
    model().mDBPn(n).setText(text);
    engine.DataBP_Compile(n, model().mDBPn(n));
    return engine.program(n).Valid;
  }
  // A failed compile is recorded as a test failure but does not end the test; the evaluation of
  // the invalid program then gives false. The result is the engine's decision: true means stop.
  bool run(int n, const std::string& text) {
    EXPECT_TRUE(compile(n, text)) << text << "\n" << ::testing::PrintToString(report());
    return engine.DataBP_Evaluate(n);
  }
  // The prefix tested for is 13 characters long, so substr(13) leaves just the message text, in
  // the order the messages were sent.
  Lines messages() const {
    Lines m;
    for (const auto& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }

  static MemoryImage* image_;
  static TokenTable* tokens_;
  Z80Registers regs;
  RecordingWindow window;
  DataBPEngine engine;
  uint32_t frameTStates = 0;
  uint8_t last7FFD = 0;
  uint8_t last1FFD = 0;
};
MemoryImage* DataBP::image_ = nullptr;
TokenTable* DataBP::tokens_ = nullptr;

// Lexer --------------------------------------------------------------------

// Every item of a text as the dump shows it, with integer values in hex.
Lines lexItems(const TokenTable& tokens, const std::string& text, Memo* warnings = nullptr) {
  Memo source, out;
  source.setText(text);
  DataBPLexer lex(tokens);
  DataBPLexOptions options;
  options.Escapes = true;
  options.WarnLeadingZero = true;
  options.Warnings = warnings;
  lex.LexStart(source, options);
  // The bound ends the loop even if the lexer never reaches I_Null; the list then lacks its final
  // "Null" and the comparison fails instead of hanging.
  for (int guard = 0; guard < 50; ++guard) {
    // Peeking fills Item without consuming it, so the item can be dumped and tested first;
    // LexNextItem below moves past it.
    lex.LexPeekItem();
    lex.LexDumpItem(out);
    if (lex.Item == I_Integer) {
      char v[16];
      std::snprintf(v, sizeof v, "=%X", static_cast<uint32_t>(lex.INumVal));
      // The value is glued to the line just dumped: "Integer {1B}" becomes "Integer {1B}=1". The
      // cast above makes a negative value print as eight hex digits, which still fits v.
      out.setLines([&] {
        Lines l = out.lines();
        l.back() += v;
        return l;
      }());
    }
    // Tested after the dump, so each complete list ends in "Null", even for an empty text.
    if (lex.Item == I_Null) break;
    lex.LexNextItem();
  }
  return out.lines();
}

// Suffixes and prefixes choose the base: 1B is binary 1, 1BH is hex 1B, 017Q is octal 15. 019 is
// no number because 9 is not an octal digit. Blanks inside a prefixed number are skipped, and an x
// in a binary number counts as 0, so "%10 1x1" is 10101, hex 15. Names match in all upper or all
// lower case, which leaves Hl an identifier. A slash and star do not open a comment, and a line
// end gives no item.
TEST_F(DataBP, LexerItems) {
  struct Case {
    const char* text;
    Lines items;
  } cases[] = {
      {"", {"Null"}},
      {"// only a comment\n\n  ; and another", {"Null"}},
      {"1B 1BH 12 0B",
       {"Integer {1B}=1", "Integer {1BH}=1B", "Integer {12}=C", "Integer {0B}=0", "Null"}},
      {"017Q 019", {"Integer {017Q}=F", "Unknown {019}", "Null"}},
      {"1..5", {"Integer {1}=1", "Char {..}", "Integer {5}=5", "Null"}},
      {"A' Hl hl", {"Token {A}", "Char {'}", "Ident {Hl}", "Token {hl}", "Null"}},
      {"a == b", {"Token {a}", "Char {==}", "Token {b}", "Null"}},
      {"$12 34=", {"Integer {$12 34}=1234", "Char {=}", "Null"}},
      {"$= #= 0x",
       {"Char {$}", "Char {=}", "Unknown {#}", "Char {=}", "Integer {0}=0", "Ident {x}", "Null"}},
      {"%10 1x1 % 3", {"Integer {%101x1}=15", "Char {%}", "Integer {3}=3", "Null"}},
      {"7o 2.5 1E", {"Integer {7O}=7", "Float {2.5}", "Unknown {1E}", "Null"}},
      {"a ^^ b && c", {"Token {a}", "Char {^^}", "Token {b}", "Char {&&}", "Token {c}", "Null"}},
      {"\"x\"\"y\" \"a\\\"b\"", {"String \"x\"y\"", "String \"a\"b\"", "Null"}},
      {"1 /* 2\n3", {"Integer {1}=1", "Char {/*}", "Integer {2}=2", "Integer {3}=3", "Null"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lexItems(*tokens_, c.text), c.items) << c.text;
}

// 017 reads as 15 rather than 17, so it warns. 07 is 7 in either base and 017Q states its base, so
// neither adds a line to the log.
TEST_F(DataBP, LexerLeadingZeroWarnsOnlyForAnOctalNumberOfEightOrMore) {
  Memo log;
  EXPECT_EQ(lexItems(*tokens_, "017 07 017Q", &log),
            (Lines{"Integer {017}=F", "Integer {07}=7", "Integer {017Q}=F", "Null"}));
  const std::string pad(13, ' ');
  EXPECT_EQ(log.lines(),
            (Lines{pad + "The leading-zero in \"017\" means it's an octal number...",
                   pad + "To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate "
                         "-> 17Q for example"}));
}

// Compiler -----------------------------------------------------------------

TEST_F(DataBP, CompilesToTheListedBytecode) {
  // The listing is in stack order, operands before their operator. The bracketed number is the
  // constant for "push int" and, for a call, the number of arguments after the condition:
  // tarnprint(1, a, b) gives 2. A comma between expressions becomes "restart", and ix and iy are
  // listed as "unk". Fractions round to the nearest integer with halves going to the even one, so
  // 2.5 becomes 2 and 3.5 becomes 4. The ternary pushes its condition and both branches before
  // "?", with no jump, so calls in both branches run whichever value is chosen.
  struct Case {
    const char* text;
    Lines listing;
  } cases[] = {
      {"pc = $8000", {"push pc [00000000]", "push int [00008000]", "= [00000000]"}},
      {"[HL] := 0", {"push hl [00000000]", "push int [00000000]", "poke [00000000]"}},
      {"[ix]w := de, [iy]L",
       {"unk [00000000]", "push de [00000000]", "pokeword [00000000]", "restart [00000000]",
        "unk [00000000]", "peeklong [00000000]"}},
      {"a' + b' + hl'",
       {"push a' [00000000]", "push b' [00000000]", "add [00000000]", "push hl' [00000000]",
        "add [00000000]"}},
      {"tarnprint(1, a, b)",
       {"push int [00000001]", "push a [00000000]", "push b [00000000]", "tarnprint [00000002]"}},
      {"output_hex(1, 2, a)",
       {"push int [00000001]", "push int [00000002]", "push a [00000000]",
        "output_hex [00000002]"}},
      // Bitwise operators bind tighter than multiplication.
      {"a*b&c",
       {"push a [00000000]", "push b [00000000]", "push c [00000000]", "and [00000000]",
        "mul [00000000]"}},
      {"z ? -1 : !nc",
       {"z [00000000]", "push int [00000001]", "neg [00000000]", "nc [00000000]", "not [00000000]",
        "? [00000000]"}},
      {"a ^^ b || m and p",
       {"push a [00000000]", "push b [00000000]", "lxor [00000000]", "m [00000000]", "p [00000000]",
        "and [00000000]", "lor [00000000]"}},
      {"2.5 <> 3.5 % -1",
       {"push int [00000002]", "push int [00000004]", "push int [00000001]", "neg [00000000]",
        "mod [00000000]", "<> [00000000]"}},
      {"7. + 0.51", {"push int [00000007]", "push int [00000001]", "add [00000000]"}},
      {"cycle - tstate + pagereg1 + PAGEREG2",
       {"push cycle [00000000]", "push T_State [00000000]", "sub [00000000]",
        "push pagereg1[7FFD] [00000000]", "add [00000000]", "push pagereg2[1FFD] [00000000]",
        "add [00000000]"}},
      {"addr + DATA + dataword + Bis16Bit",
       {"push addr [00000000]", "push data [00000000]", "add [00000000]",
        "push dataword [00000000]", "add [00000000]", "push bIs16Bit [00000000]",
        "add [00000000]"}},
      {"tarndisplayaddr(1, 0, sp), output_bin(1, 2, r, i)",
       {"push int [00000001]", "push int [00000000]", "push sp [00000000]",
        "tarndisplayaddr [00000002]", "restart [00000000]", "push int [00000001]",
        "push int [00000002]", "push r [00000000]", "push i [00000000]", "output_bin [00000003]"}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(compile(1, c.text)) << c.text << "\n" << ::testing::PrintToString(report());
    EXPECT_EQ(report(), c.listing) << c.text;
    const DataBPProgram& p = engine.program(1);
    // Count includes the end mark, which the listing leaves out, so the last counted slot must
    // hold it.
    EXPECT_EQ(p.Ops[static_cast<std::size_t>(p.Count - 1)].Op, uint32_t{kOpEnd}) << c.text;
  }
}

TEST_F(DataBP, SymbolsCompileToTheirValues) {
  ValueSlots slots;
  Assembly assembly(window, *image_, *tokens_, slots);
  assembly.symbols.InitSymbolTable();
  assembly.symbols.DefinePredefinedConstant("limit", 0x1234);
  assembly.symbols.DefinePredefinedConstant("table.top", 0x8000);
  assembly.symbols.DefinePredefinedString("title", "x");
  // Both pointers refer to a local that is destroyed before the fixture's engine, so compiles that
  // look up symbols have to stay inside this test.
  engine.attachAssembler(&assembly.symbols, &assembly.options);

  EXPECT_TRUE(compile(1, "limit + table.top"));
  EXPECT_EQ(report(), (Lines{"push int [00001234]", "push int [00008000]", "add [00000000]"}));
  EXPECT_EQ(assembly.symbols.FindSymbol("limit")->RefCount, 1);

  // A string constant, or a name the assembler does not know, is an error.
  for (const char* text : {"title", "nosuch = 1", "table.", "Pc"}) {
    // "table." fails although table.top exists, and "Pc" fails because a register name in mixed
    // case is looked up as a symbol.
    EXPECT_FALSE(compile(1, text)) << text;
    ASSERT_FALSE(report().empty());
    EXPECT_EQ(report()[0], "Syntax_Error") << text;
  }
}

// The report starts with the error lines and goes on with the items of the whole text, including
// those after the place of the error. "1 ? 2 3" shows that one compile can report more than one
// error. output_hex needs at least one value after its condition and file number, and := needs a
// memory operand on its left, so "a := 1" is refused.
TEST_F(DataBP, CompileErrorsListTheErrorsAndTheItems) {
  struct Case {
    const char* text;
    Lines report;
  } cases[] = {
      {"", {"Syntax_Error", "Null"}},
      {"; nothing", {"Syntax_Error", "Null"}},
      {"nosuch = 1", {"Syntax_Error", "Ident {nosuch}", "Char {=}", "Integer {1}", "Null"}},
      {"tarnprint 1", {"Syntax_Error", "Token {tarnprint}", "Integer {1}", "Null"}},
      {"output_hex(1, 2)",
       {"Not enough parameters", "Token {output_hex}", "Char {(}", "Integer {1}", "Char {,}",
        "Integer {2}", "Char {)}", "Null"}},
      {"a := 1", {"Assignment", "Token {a}", "Char {:=}", "Integer {1}", "Null"}},
      {"\"text\"", {"Syntax_Error", "String \"text\"", "Null"}},
      {"1 ? 2 3",
       {"Syntax_Error", "Syntax_Error", "Integer {1}", "Char {?}", "Integer {2}", "Integer {3}",
        "Null"}},
      {"(1", {"Syntax_Error", "Char {(}", "Integer {1}", "Null"}},
      {"tarnprinthex(1 2 3)",
       {"Syntax_Error", "Token {tarnprinthex}", "Char {(}", "Integer {1}", "Integer {2}",
        "Integer {3}", "Char {)}", "Null"}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(compile(1, c.text)) << c.text;
    EXPECT_EQ(report(), c.report) << c.text;
    // An invalid program must decide not to stop, so a condition that does not compile cannot halt
    // the machine.
    EXPECT_FALSE(engine.DataBP_Evaluate(1)) << c.text;
  }
  // For tarnprint a missing comma is reported but the program still runs.
  EXPECT_TRUE(compile(1, "tarnprint(1 2 3)"));
  EXPECT_EQ(report()[0], "Syntax_Error");
}

TEST_F(DataBP, AProgramOfMoreThan998OperationsIsInvalidWithoutAnErrorLine) {
  // n arguments: the condition, the n values and the call.
  auto printOf = [](int n) {
    std::string t = "tarnprint(0";
    for (int i = 0; i < n; ++i) t += ",1";
    return t + ")";
  };
  EXPECT_TRUE(compile(1, printOf(996)));
  // 996 values, the condition, the call and the end mark make 999. One more value would make 1000,
  // which is refused.
  EXPECT_EQ(engine.program(1).Count, 999);
  EXPECT_FALSE(compile(1, printOf(997)));
  // The first line is already an item, so here the report has no error text and Valid is what
  // tells the failure.
  EXPECT_EQ(report()[0], "Token {tarnprint}");

  // Nesting far beyond any real condition is refused, not a crash.
  EXPECT_FALSE(compile(1, std::string(20000, '(') + "1"));
  EXPECT_EQ(report()[0], "Syntax_Error");
}

TEST_F(DataBP, UntickedEnableDisablesAndCompileAllRecompiles) {
  for (int n = 1; n <= kDataBPProgramCount; ++n) model().mDBPn(n).setText("1");
  // The texts stay in their edits while the box is unticked; that is why ticking it and compiling
  // again brings all the programs back.
  model().cbEnableDataBreakpoints = false;
  engine.DataBP_CompileAll();
  for (int n = 1; n <= kDataBPProgramCount; ++n) EXPECT_FALSE(engine.program(n).Valid) << n;
  EXPECT_FALSE(engine.DataBP_ReadActive());
  model().cbEnableDataBreakpoints = true;
  engine.DataBP_CompileAll();
  for (int n = 1; n <= kDataBPProgramCount; ++n) EXPECT_TRUE(engine.program(n).Valid) << n;
  EXPECT_TRUE(engine.DataBP_ReadActive());
  EXPECT_TRUE(engine.DataBP_WriteActive());
  EXPECT_TRUE(engine.DataBP_PageActive());

  // Nothing compiles before the window allows it.
  engine.DataBP_Ready = false;
  model().mDBPn(10).setText("");
  engine.DataBP_CompileAll();
  // The empty text would not compile, so a program that is still valid shows that
  // DataBP_CompileAll returned without touching it.
  EXPECT_TRUE(engine.program(10).Valid);
}

// Virtual machine ------------------------------------------------------------

TEST_F(DataBP, Decisions) {
  regs.PC = 0x8000;
  regs.A = 0x12;
  // These two flags make F $C0, so z and m are true, nz and p are false, and nc holds because
  // carry is clear.
  regs.F = kFlagZ | kFlagS;
  regs.setBC(0x0102);
  regs.DE = 0x0304;
  regs.HL = 0x4000;
  regs.AFPrime = 0xA1F1;
  regs.BCPrime = 0xB2C2;
  regs.DEPrime = 0xD3E3;
  regs.HLPrime = 0x4464;
  regs.IX = 0x1122;
  regs.IY = 0x3344;
  regs.SP = 0xFFF0;
  regs.I = 0x3F;
  regs.R = 0x7E;
  // Wider than 32 bits on purpose: cycle gives only the low 32 bits, $23456789.
  regs.TotalTStates = 0x123456789ull;
  frameTStates = 70000;
  last7FFD = 0x17;
  last1FFD = 0x04;
  // The bytes lie low first, so from $4000 a byte reads $78, a word $5678 and a long $12345678.
  image_->MemCells[0x4000].Value = 0x78;
  image_->MemCells[0x4001].Value = 0x56;
  image_->MemCells[0x4002].Value = 0x34;
  image_->MemCells[0x4003].Value = 0x12;
  // The event is filled in by hand; addr, data, dataword and bis16bit read these fields and do not
  // look at memory.
  engine.Context.ADDR = 0x4001;
  engine.Context.DATA = 0x56;
  engine.Context.DATAWORD = 0x5678;
  engine.Context.BIS16BIT = 1;

  // Values are signed 32-bit and wrap: $10000 * $10000 leaves 0, and $FFFFFFFF is -1 and so less
  // than 1. Dividing by zero, or taking a remainder by it, gives the largest or smallest value by
  // the sign of the left side. Division cuts toward zero and the remainder takes the sign of the
  // left side, so -7 / 2 is -3 and -7 % 2 is -1. $80000000 / -1 needs a case of its own, since
  // that division overflows in C++. Reads outside the cells, even partly, give 0.
  struct Case {
    const char* text;
    bool stop;
  } cases[] = {
      {"pc = $8000", true},
      {"pc = $8001", false},
      {"a = $12 && f = $C0 && af = $12C0", true},
      {"bc = $0102 && b = 1 && c = 2 && de = $0304 && d = 3 && e = 4", true},
      {"hl = $4000 && h = $40 && l = 0", true},
      {"a' = $A1 && f' = $F1 && af' = $A1F1 && b' = $B2 && c' = $C2 && bc' = $B2C2", true},
      {"d' = $D3 && e' = $E3 && de' = $D3E3 && h' = $44 && l' = $64 && hl' = $4464", true},
      {"ix = $1122 && ixh = $11 && ixl = $22 && iy = $3344 && iyh = $33 && iyl = $44", true},
      {"sp = $FFF0 && i = $3F && r = $7E", true},
      {"z && nz = 0 && m && p = 0 && nc", true},
      {"cycle = $23456789 && tstate = 70000", true},
      {"pagereg1 = $17 && pagereg2 = 4", true},
      {"addr = $4001 && data = $56 && dataword = $5678 && bis16bit", true},
      {"[hl] = $78 && [hl]w = $5678 && [hl]l = $12345678", true},
      {"[-1] = 0 && [$23D000] = 0 && [$23CFFF]w = 0 && [$23CFFD]l = 0", true},
      // The last expression decides.
      {"1, 1, 0", false},
      {"0, 1", true},
      {"7/0 = $7FFFFFFF && -7/0 = $80000000 && 7 % 0 = $7FFFFFFF && -7 % 0 = $80000000", true},
      {"$80000000 / -1 = $80000000 && $80000000 % -1 = 0", true},
      {"-7 / 2 = -3 && -7 % 2 = -1 && 7 % -2 = 1", true},
      {"-1 < 0 && $FFFFFFFF < 1 && 2 >= 2 && 2 <= 1 = 0 && 3 > 2", true},
      {"$7FFFFFFF + 1 = $80000000 && $10000 * $10000 = 0", true},
      {"(5 ^ 3) = 6 && (5 | 2) = 7 && (6 & 3) = 2 && (2 ^^ 3) = 0 && (0 ^^ 3) = 1", true},
      {"1 ? 0 : 1", false},
      {"0 ? 0 : 2", true},
      {"tarnprint(0, 1)", false},  // a function call's value is 0
  };
  for (const Case& c : cases) EXPECT_EQ(run(1, c.text), c.stop) << c.text;
  // Covers the last case too: tarnprint with a condition of 0 sends nothing.
  EXPECT_TRUE(messages().empty());
}

// An assignment's value is the whole right side, not what was stored: [$4000] := $1FF writes $FF
// but still equals $1FF. Word and long stores put the low byte first.
TEST_F(DataBP, AssignmentsWriteMemoryAndGiveTheValue) {
  EXPECT_TRUE(run(11, "([$4000] := $1FF) = $1FF, [$4002]w := $BBAA, [$4004]l := $44332211"));
  // The zeros at $4001 and $4008 check that the byte store and the long store do not spill into
  // the next cell.
  const uint8_t expected[] = {0xFF, 0, 0xAA, 0xBB, 0x11, 0x22, 0x33, 0x44, 0};
  for (uint32_t i = 0; i < sizeof expected; ++i)
    EXPECT_EQ(image_->MemCells[0x4000 + i].Value, expected[i]) << i;
  // Out of range: nothing is written.
  EXPECT_TRUE(run(11, "[$23CFFF]w := 5, 1"));
  // The word would start in range and end outside it; the store is dropped as a whole, not cut to
  // its first byte.
  EXPECT_EQ(image_->MemCells[kMemCellCount - 1].Value, 0);

  // On a 48K machine an address reaches the cell the machine maps it to.
  model().combMachineType = kMachine48K;
  image_->ResetMemoryMap(model(), &window);
  const uint32_t cell = image_->MapAddressToCell(0x10000);
  // The mapped cell may lie above the range the constructor blanks, and the image is shared, so
  // its old value is kept and put back below.
  const uint8_t before = image_->MemCells[cell].Value;
  EXPECT_TRUE(run(1, "[$10000] := 5"));
  EXPECT_EQ(image_->MemCells[cell].Value, 5);
  image_->MemCells[cell].Value = before;
  image_->MachineKind = kMachineCPM;
}

// tarnprint writes signed decimals; tarnprinthex writes at least four digits and more where
// needed, so 10 gives 000A and $12345 stays five digits. All output of one evaluation is joined by
// blanks into a single message, and a call whose condition is 0 adds nothing to it.
TEST_F(DataBP, MessagesAndHexPanels) {
  struct Case {
    const char* text;
    Lines messages;
  } cases[] = {
      {"tarnprint(1, 10, -1)", {"10 -1"}},
      {"tarnprinthex(1, 10, -1)", {"000A FFFFFFFF"}},
      {"tarnprint(0, 10)", {}},
      {"tarnprint(1, 1), tarnprinthex(1, $12345), tarnprint(0, 3), 0", {"1 12345"}},
  };
  for (const Case& c : cases) {
    // The window only ever appends, so events of the previous case would otherwise be counted
    // again.
    window.events.clear();
    EXPECT_FALSE(run(1, c.text)) << c.text;
    EXPECT_EQ(messages(), c.messages) << c.text;
  }
  window.events.clear();
  run(1, "tarndisplayaddr(1, 1, $8000), tarndisplayaddr(0, 0, 1), tarndisplayaddr(1, 0)");
  // Comparing the whole event list shows that the call with condition 0 did nothing, and that the
  // call without an address compiles but has no effect.
  EXPECT_EQ(window.events, (Lines{"HexPanelSetBaseAddr 1 32768"}));
}

// Output files -------------------------------------------------------------

class DataBPFiles : public DataBP, public TempFolder {
 protected:
  DataBPFiles() : TempFolder("tarn-dbp") {}
  // The files close before their folder goes.
  ~DataBPFiles() override { engine.DataBP_CloseOutputFiles(); }
  // Binary mode keeps the CR LF pairs for comparison. A file that does not exist reads as an empty
  // string.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Plays the part of the core for one memory read: fill the context, then evaluate the read
  // program.
  bool read(uint16_t address, uint8_t data) {
    engine.Context.ADDR = address;
    engine.Context.DATA = data;
    return engine.DataBP_Evaluate(kDataBPRead);
  }
};

TEST_F(DataBPFiles, OutputHexWritesOneLinePerEvaluation) {
  model().eBP_Output_FN[1] = path("one.txt");
  model().eBP_Output_FN[2] = path("two.txt");
  model().mDBPn(kDataBPRead).setText("output_hex(1, 1, addr, data)");
  engine.DataBP_CompileAll();
  EXPECT_FALSE(read(0x4000, 0x12));
  EXPECT_FALSE(read(0x4001, 0x34));
  // The engine still has the file open here, so each line has to reach the file by the end of its
  // evaluation. Values are joined by commas, each with $ and at least four digits.
  EXPECT_EQ(contents(path("one.txt")), "$4000,$0012\r\n$4001,$0034\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("two.txt")));  // created by its first line only

  // A stop re-arms the files: the first line after it empties the file again.
  engine.DataBP_ResetOutputFiles();
  EXPECT_FALSE(read(0x8000, 0xFF));
  EXPECT_EQ(contents(path("one.txt")), "$8000,$00FF\r\n");

  // Only the last output_hex executed in an evaluation counts; negative
  // values give eight digits.
  ASSERT_TRUE(compile(kDataBPRead, "output_hex(1, 2, -1, $12345), output_hex(0, 2, 7), 1"));
  EXPECT_TRUE(read(0, 0));
  EXPECT_FALSE(std::filesystem::exists(path("two.txt")));
  ASSERT_TRUE(compile(kDataBPRead, "output_hex(1, 2, -1, $12345)"));
  EXPECT_FALSE(read(0, 0));
  engine.DataBP_CloseOutputFiles();
  EXPECT_EQ(contents(path("two.txt")), "$FFFFFFFF,$12345\r\n");
}

TEST_F(DataBPFiles, FilesThatCannotBeWrittenAreGivenUpSilently) {
  // The folder does not exist, so opening fails at the first line. Clearing bCanBeOpened is how
  // the engine remembers to stop trying.
  model().eBP_Output_FN[3] = (dir() / "missing-folder" / "x.txt").string();
  engine.DataBP_ResetOutputFiles();
  ASSERT_TRUE(compile(kDataBPRead, "output_hex(1, 3, 1), 0"));
  read(0, 0);
  EXPECT_FALSE(engine.outputFile(3).bCanBeOpened);
  EXPECT_FALSE(engine.outputFile(3).bIsOpen);
  // The file number is not checked by the compiler, as it may be any expression; a number without
  // a file is ignored when the program runs.
  ASSERT_TRUE(compile(kDataBPRead, "output_hex(1, 6, 2), 0"));  // no file 6
  read(0, 0);
  ASSERT_TRUE(compile(kDataBPRead, "output_hex(1, 4, 3), 0"));  // file 4 has no name
  read(0, 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir()));

  // An open file keeps its name until the reset; a closed one keeps it when
  // its edit is emptied.
  model().eBP_Output_FN[1] = path("a.txt");
  engine.DataBP_ResetOutputFiles();
  model().eBP_Output_FN[1].clear();
  engine.DataBP_ResetOutputFiles();
  EXPECT_EQ(engine.outputFile(1).FN, path("a.txt"));
  EXPECT_TRUE(engine.outputFile(1).bCanBeOpened);
  ASSERT_TRUE(compile(kDataBPRead, "output_hex(1, 1, 9), 0"));
  read(0, 0);
  EXPECT_TRUE(engine.outputFile(1).bIsOpen);
  // This time the file is open: the reset closes it, takes over the empty edit and leaves nothing
  // to open. The line already written stays in the file.
  engine.DataBP_ResetOutputFiles();
  EXPECT_FALSE(engine.outputFile(1).bCanBeOpened);
  EXPECT_EQ(contents(path("a.txt")), "$0009\r\n");
}

// The ternary runs output_hex whichever way its condition goes, so each evaluation writes a line
// as well as a memory cell.
TEST_F(DataBPFiles, EvaluationsAllocateNothing) {
  model().eBP_Output_FN[1] = path("hot.txt");
  model()
      .mDBPn(kDataBPRead)
      .setText("[addr]w + a' * 3 > 2 ? output_hex(1, 1, addr, data, cycle) : 0, [addr] := data, 0");
  engine.DataBP_CompileAll();
  read(0x4000, 1);  // opens the file
  // Taken after the first read, so what opening the file allocates is not counted. uordblks is
  // glibc's count of heap bytes in use, and it has to be the same after the loop.
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 1000; ++i) read(static_cast<uint16_t>(0x4000 + i), static_cast<uint8_t>(i));
  EXPECT_EQ(mallinfo2().uordblks, before);
  engine.DataBP_CloseOutputFiles();
  // One line from the opening read and 1000 from the loop. Addresses end at $43E7, data wraps at
  // 256 and cycle stays 0, so no value needs more than four digits and each line is 19 bytes.
  EXPECT_EQ(contents(path("hot.txt")).size(), 1001u * 19);  // "$4000,$0001,$0000" CR LF
}

// Stack bounds ---------------------------------------------------------------

TEST_F(DataBP, StackBounds) {
  DataBPProgram& p = engine.program(2);
  // Writes operations straight into program 2, past the compiler, to build sequences it would not
  // produce. Starting from a fresh DataBPProgram removes what the previous load left in the later
  // slots.
  auto load = [&](std::vector<DataBPOperation> ops) {
    p = DataBPProgram{};
    p.Valid = true;
    for (std::size_t i = 0; i < ops.size(); ++i) p.Ops[i] = ops[i];
    p.Count = static_cast<int>(ops.size());
  };
  // 997 pushes fill the stack to position 998; one more reaches 999.
  for (int pushes : {997, 998}) {
    std::vector<DataBPOperation> ops(static_cast<std::size_t>(pushes), {kOpPushInt, 1});
    ops.push_back({kOpEnd, 0});
    load(ops);
    const bool fits = pushes == 997;
    EXPECT_EQ(engine.DataBP_Evaluate(2), fits) << pushes;
    // Overflow is not just a false result: it clears Valid, which keeps the program from running
    // again.
    EXPECT_EQ(p.Valid, fits) << pushes;
    if (!fits) {
      EXPECT_FALSE(engine.DataBP_Evaluate(2));  // stays invalid
    }
  }
  // Operations that take more than the stack holds give the program up.
  const std::vector<std::vector<DataBPOperation>> short_of_values = {
      {{kOpPushInt, 1}, {kOpAdd, 0}, {kOpAdd, 0}, {kOpEnd, 0}},
      {{kOpTernary, 0}, {kOpEnd, 0}},
      {{kOpPushInt, 1}, {kOpPrint, 2}, {kOpEnd, 0}},
      {{kOpOutputHex, -1}, {kOpEnd, 0}},
      {{kOpPushInt, 1}, {kOpPoke, 0}, {kOpPoke, 0}, {kOpEnd, 0}},
      {{200, 0}, {kOpEnd, 0}},
  };
  // The lists fail in different ways: a second add or poke after the first used up the values, a
  // ternary on an empty stack, a print of two values with one pushed, a negative argument count,
  // and an operation code that does not exist.
  for (const auto& ops : short_of_values) {
    load(ops);
    window.events.clear();
    EXPECT_FALSE(engine.DataBP_Evaluate(2));
    EXPECT_FALSE(p.Valid);
    // Giving up is silent, so no partial message or panel call may have been sent.
    EXPECT_TRUE(window.events.empty());
  }
  // The 0 below the first value may be taken, nothing below it.
  load({{kOpPushInt, 5}, {kOpAdd, 0}, {kOpEnd, 0}});
  EXPECT_TRUE(engine.DataBP_Evaluate(2));
  // The add took the 5 and the 0 below it and left their sum in position 1, where evaluation
  // starts.
  EXPECT_EQ(engine.vm().StackTop(), 1);
  EXPECT_EQ(engine.vm().StackValue(1), 5);
  // A program without an end mark stops at its last slot.
  load({});
  // Restart keeps the stack from growing, so only the limit on slots can end this run.
  p.Ops.fill({kOpRestart, 0});
  EXPECT_FALSE(engine.DataBP_Evaluate(2));
  EXPECT_FALSE(p.Valid);
}

// The engine in a core ---------------------------------------------------------

class EngineMachine : public Core<EngineMachine> {
 public:
  struct Traits : ReferenceCoreTraits {};
  EngineMachine(Z80Registers& r, MemoryImage& m, RecordingWindow& w, EmulatorCounters& c,
                DataBPEngine& e)
      : Core(r, m, w, c), engine_(e) {}
  // The core reaches the engine through this accessor when it has an event to test.
  DataBPEngine& dataBreakpoints() { return engine_; }
  // A fixed value, so the port-in program below has a known byte to print.
  uint8_t portIn(uint16_t) { return 0x5A; }
  void portOut(uint16_t, uint8_t) {}

 private:
  DataBPEngine& engine_;
};

TEST_F(DataBP, CoreStopsOnAWriteProgram) {
  EmulatorCounters counters;
  EngineMachine machine(regs, *image_, window, counters, engine);
  // A stop request only reaches the window; this handler turns it into a cleared running state,
  // which ends Core_Execute.
  window.setStopHandler([this] { regs.Z80_ClearRunning(); });
  // With these entries the CPU's addresses land on the cells of the same number, which the checks
  // of $9000 and $9001 rely on.
  image_->PageTable = {0, 0, 0, 0, 0, 0, 0, 0};
  engine.sources().FrameTStates = &counters.FrameTStates;
  // LD A,$77 / LD ($9000),A / LD ($9001),A / IN A,($FE) / HALT
  const uint8_t code[] = {0x3E, 0x77, 0x32, 0x01, 0x90, 0x32, 0x00, 0x90, 0xDB, 0xFE, 0x76};
  for (uint32_t i = 0; i < sizeof code; ++i) image_->MemCells[i].Value = code[i];
  regs.PC = 0;
  ASSERT_TRUE(compile(kDataBPWrite, "addr = $9000 && data = $77"));
  ASSERT_TRUE(compile(kDataBPPortIn, "tarnprinthex(1, addr, data), 0"));
  regs.Z80_SetRunning();
  machine.Core_Execute(1000, 0, false);
  EXPECT_EQ(image_->MemCells[0x9001].Value, 0x77);
  EXPECT_EQ(image_->MemCells[0x9000].Value, 0x77);
  // LD A takes two bytes and each store three, so 8 is the address of IN: the store is completed
  // before the stop.
  EXPECT_EQ(regs.PC, 8);  // stopped after the second store
  const Lines m = messages();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().find(" write breakpoint!"), std::string::npos) << m.back();

  window.events.clear();
  // Resumes at IN A,($FE). The Z80 puts A on the upper half of the port address, hence 77FE, and
  // 5A is what portIn returns.
  machine.Core_Execute(4, 0, false);
  EXPECT_EQ(messages(), (Lines{"77FE 005A"}));
}

}  // namespace
}  // namespace tarn
