// The first reading of a line reads the rest of it ahead of the parser and
// keeps its items: that must not show. Each source here is read (or
// assembled) with the reading ahead and without it, and the two must keep
// the same items and give the same bytes, symbols and messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "assembler/ItemStream.h"

namespace tarn {
namespace {

class LexerReadAheadTest : public AsmFixture {
 protected:
  // Every item of Source read one by one as the parser reads them, then
  // every item kept for each of its lines, field by field.
  // Radix16 reads it under a RADIX of 16.
  std::string readAndKept(const std::vector<std::string>& Source, bool ReadAhead,
                          bool Radix16 = false) {
    setSource(Source);
    Lexer& lexer = assembly->lexer;
    lexer.SetReadAhead(ReadAhead);
    lexer.bRadixSet = Radix16;
    lexer.ConstRadix = Radix16 ? 16 : 8;
    // What the reading leaves in the values it does not set shows too.
    lexer.INumVal = 0;
    lexer.ITokVal = tNil;
    lexer.ResetLexer();
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
      lexer.PeekItem();
      out += lexer.ItemText() + "=" + std::to_string(lexer.INumVal) + "/" +
             std::to_string(lexer.ITokVal) + " " + std::to_string(lexer.LPos) + " ";
      if (lexer.Item == I_Null) break;
      lexer.NextItem();
    }
    out += "\n";
    const ItemStream& stream = lexer.KeptItems();
    for (int line = 0; line < static_cast<int>(Source.size()); ++line) {
      // The text of a line's own characters is found by its column.
      const char* lineText = (*lexer.Sources[0].SourceLines)[static_cast<std::size_t>(line)].data();
      for (const StreamItem& item : stream.lineItems(0, line)) {
        out += std::to_string(line) + ": " + std::to_string(item.start) + "-" +
               std::to_string(item.end) + " lead " + std::to_string(item.lead) + " kind " +
               std::to_string(item.kind) + " flags " + std::to_string(item.flags) + " mask " +
               std::to_string(item.mask) + " gate " + std::to_string(item.gate) + " value " +
               std::to_string(stream.valueOf(item)) + " {" +
               std::string(stream.textOf(item, lineText), item.textLength) + "}\n";
      }
    }
    return out;
  }

  // What an assembly of Source gives: its result, the planted bytes with
  // the lines they came from, the symbols and the log, and the editor marks.
  std::string assembled(const std::vector<std::string>& Source, bool ReadAhead) {
    sharedImage().ResetMemoryCells(true, nullptr);
    window.model().mDebugMemo.clear();
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.output = &importers;
    assembly->lexer.SetReadAhead(ReadAhead);
    std::string out = assemble(Source) ? "ok\n" : "failed\n";
    for (uint32_t addr = 0x100; addr < 0x180; ++addr) {
      const TMemCell& cell = sharedImage().MemCells[sharedImage().MapAddressToCell(addr)];
      if (!cell.Used) continue;
      out += std::to_string(addr) + ":" + std::to_string(cell.Value) + "@" +
             std::to_string(cell.SourceLine) + " ";
    }
    out += "\n";
    for (const TRec* r : assembly->symbols.records()) {
      if (r->bInternal) continue;
      out += r->Name + " " + std::to_string(r->Mode) + " " + std::to_string(r->Val.Int()) + " " +
             r->Val.Str() + " line " + std::to_string(r->Line) + " refs " +
             std::to_string(r->RefCount) + "\n";
    }
    for (const auto& l : log()) out += l + "\n";
    for (const auto& m : window.marks())
      out += "mark " + std::to_string(m.Line) + " " + std::to_string(m.Kind) + " " + m.Msg + "\n";
    return out;
  }
};

// Lines of every item the reading ahead takes, each followed by items it
// stops at and what comes after those.
TEST_F(LexerReadAheadTest, KeepsTheItemsTheOrdinaryReadingKeeps) {
  const std::vector<std::vector<std::string>> sources = {
      {" ld a,(ix+5) ; comment", "lab: ld hl , 0x4000 & ( COUNT * 3 + 0 )", "\tex af,af' ; swap",
       " EX AF , AF' , x", "  cp 0x1f, 0X2A, 0x, 0xFf_e 0 ; trailing", " dw $12 34, $ , $abc",
       " x <= y <> z << 1 >= 2 >> 3 && a || b ^^ c != d .. e == f := g :: h", " ; only this",
       "label_with_$%chars:nop"},
      // Items it stops at: strings, characters, "#", "%", "@", "\", "/",
      // numbers of other forms, and what follows each.
      {" db \"txt\", 1, 'a', 2", " db %101, 3 % 4, 5 #FF, 6", " db @\"raw\", 7 @ 8",
       " db 012, 9, 0FFh, 10, 1.5, 11, 0rXIV, 12, 1_000, 13", " ld a, b / c // note, 14",
       " ld a, b /* c */ , 15", " \\ 16, 17"},
      // Strings it takes and strings it leaves (a doubled quote, a
      // backslash, no closing quote), and the modulo "%" beside binary
      // numbers, at the line's end too.
      {" db \"\", \"a b;c\", 1, \"x\"\"y\", 2, \"p\\q\", 3", " db \"open, 4",
       " db 7 % 5, 7 %5, 7 %\t5, 7 %x, 7%_1, 7 %b, 7 %", " db 9 %1, 6"},
      // The keyword context switches, as first item and amid a line.
      {" [[ return ld ]] return ld", "[[ if x ]] ld", " ]] nop, 1"},
      // Texts too long to keep, among short ones.
      {" db " + std::string(300, 'q') + ", 1, " + std::string(300, 'r'),
       " dw 0x" + std::string(260, 'f') + ", 2"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.front());
    const std::string without = readAndKept(source, false);
    EXPECT_EQ(readAndKept(source, true), without);
  }
}

TEST_F(LexerReadAheadTest, StringsAreKeptUnderTheEscapesOfTheirReading) {
  for (const int escapes : {0, 1}) {
    SCOPED_TRACE(escapes);
    const std::vector<std::string> source = {" db \"ab\", 1, \"c\\n\", 2, \"d\""};
    *assembly->options.qoSupportStringEscapes = escapes;
    const std::string without = readAndKept(source, false);
    *assembly->options.qoSupportStringEscapes = escapes;
    EXPECT_EQ(readAndKept(source, true), without);
  }
  *assembly->options.qoSupportStringEscapes = 1;
}

TEST_F(LexerReadAheadTest, NumbersUnderARadixAreReadEachTime) {
  // A RADIX set later in the line reads the numbers kept under none again;
  // one set before the line keeps no number of it.
  for (const bool radix : {false, true}) {
    SCOPED_TRACE(radix);
    const std::vector<std::string> source = {" db 10, 0x10, 010 : setradix 16 : db 010, 0B, 1"};
    const std::string without = readAndKept(source, false, radix);
    EXPECT_EQ(readAndKept(source, true, radix), without);
  }
  assembly->lexer.bRadixSet = false;
}

TEST_F(LexerReadAheadTest, AssembliesAreTheSameWithAndWithoutIt) {
  const struct {
    const char* what;
    std::vector<std::string> source;
  } cases[] = {
      {"plain instructions and data",
       {" org 0x100", "COUNT equ 17", "blk: ld a, 0xFF & (COUNT * 3 + 1)", " ld hl, blk + 4",
        " ld (ix + 5), a", " jr nz, blk", " db 1, 2, 3, \"txt\", COUNT", " dw blk, fwd - blk",
        "fwd: sub COUNT % 5", " ex af, af'", " xor a ; comment", " ret z"}},
      {"a statement that errors mid-line, and the lines after it",
       {" org 0x100", " ld a, 1, 2, 3", " ld q, (1", " db 1 2, 3", " jp (hl), 4", " nop"}},
      {"an INCLUDE and an ALIAS line",
       {" org 0x100", " include \"nowhere.asm\" , 1", "four alias 4 , 5", " db four, four + 1",
        " db 6"}},
      {"a macro invoked with arguments read ahead",
       {" org 0x100", "duo macro(pp, qq)", " db pp, qq, pp + qq", " endm", " duo(1 + 2, 3)",
        " duo( 4 , (5 , 6) )", " rept 2, k", " duo(k, k * 2) : db k", " lend"}},
      // The invoking line is left for the body before its string is read:
      // it can keep nothing more once the body's lines have kept theirs.
      {"a line left for a macro body in the middle of its reading",
       {" org 0x100", "show macro(ss, nn)", " db ss, nn", " endm",
        " show(\"ab\", 1) : db 2, \"c\", 3 : show(\"d\", 4)", " db 5"}},
      {"a radix set mid-line by a statement after a colon",
       {" org 0x100", " db 10, 0x10 : setradix 16 : db 10, 0B", " db 10, 11", " setradix 10",
        " db 10"}},
      {"function blocks on a line",
       {"[[ FUNCTION twice(n) { RETURN n * 2 } ]] counter = 5", " org 0x100",
        " db twice(3), counter"}},
      {"string escapes toggled",
       {" org 0x100", " db \"\\n\", 1, \"ok\"", "qoSupportStringEscapes = 1",
        " db \"\\n\", '\\t', 2, \"ok\"", "qoSupportStringEscapes = 0 : db \"ok\", 3",
        " db \"\\n\", 3, \"ok\""}},
      // A line's first item is read ahead with the rest of its line, after
      // the statement before it has set what it sets.
      {"what a statement sets, read at the next line's first item",
       {" org 0x100",
        "three alias db 3",
        "three",
        "three : three",
        "#define four db 4",
        "four",
        " setradix 16",
        "ten: db 10",
        "10",
        " setradix 10",
        "put macro(op)",
        "op",
        " op",
        " endm",
        " put(nop)",
        "[[ counter = 1 ]]",
        "]] nop",
        "[[",
        "inner = 2",
        "]]",
        " db counter, inner"}},
      {"comment lines, comment blocks and skipped lines",
       {" org 0x100", "; a comment line", " /* a block", " db 99 */ db 1", " if 0", " db 2, 3",
        " else", " db 4, 5", " endif", "#define twice 2 *", " db twice 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string without = assembled(c.source, false);
    EXPECT_EQ(assembled(c.source, true), without);
  }
}

}  // namespace
}  // namespace tarn
