/*
 * Turns the word or bracketed operand under the mouse into a line of text with its current value.
 * Each reader checks the column, cuts its piece out of the line, looks it up in the registers, the
 * memory or the symbols, and fills Out only when it succeeds. A false answer therefore leaves Out
 * as it was, and the caller can try the next reader with the same object. Columns are 1-based
 * while string positions are 0-based, hence the many steps of one.
 */
#include "ide/DebugOverlay.h"

#include <cctype>
#include <cstdio>

#include "assembler/SymbolTable.h"
#include "disasm/ExprEval.h"
#include "ide/RegisterPanel.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

namespace {

// The mask wraps addresses into the 64K that the Z80 sees before paging picks the cell, so $10000
// reads the cell of $0000 and a negative sum still lands in range.
uint8_t byteAt(const OverlayContext& c, uint32_t a) {
  return c.memory.MemCells[c.memory.Z80AddressToCell(a & 0xFFFF)].Value;
}
// Low byte first, as the Z80 stores words. Through the wrap in byteAt, the word at $FFFF takes its
// high byte from $0000.
uint16_t wordAt(const OverlayContext& c, uint32_t a) {
  return static_cast<uint16_t>(byteAt(c, a + 1) * 256 + byteAt(c, a));
}
std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}
// The apostrophe counts as part of a word so that AF' is told apart from AF. Digits and
// underscores end a word here.
bool isRegisterChar(char c) {
  return c == '\'' || std::isalpha(static_cast<unsigned char>(c));
}
bool isSymbolChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

// Builds a fresh evaluator with every symbol on each call, so nothing carries over between
// assemblies. Without symbols plain numbers can still be evaluated. Value is written only on
// success.
bool EvalOverlayExpression(const std::string& Text, const SymbolTable* Symbols, int32_t& Value) {
  TIntEval eval;
  eval.SetDefRadix(10);
  if (Symbols)
    for (const TRec* r : Symbols->records())
      eval.AddSymbol(r->Name, static_cast<int64_t>(r->Val.Int()));
  eval.SetExpr(Text);
  if (!eval.Evaluate()) return false;
  Value = eval.Value;
  return true;
}

bool IndirectOperandText(const std::string& Line, int Col, const OverlayContext& Context,
                         OverlayText& Out) {
  const int len = static_cast<int>(Line.size());
  if (Col < 1 || Col > len) return false;
  // The search starts on the character under the mouse, so pointing at either bracket works too.
  // In "LD A,(HL)" with column 7, the closing bracket is found at position 8 and the opening one
  // at 5, which gives "(HL)" and box column 9.
  const auto close = Line.find(')', static_cast<std::size_t>(Col - 1));
  if (close == std::string::npos) return false;
  const auto open = Line.rfind('(', static_cast<std::size_t>(Col - 1));
  if (open == std::string::npos || open > close) return false;
  const std::string operand = Line.substr(open, close - open + 1);
  const std::string u = upper(operand);
  const Z80Registers& r = Context.regs;
  std::string text;
  if (u == "(HL)") {
    text = "(HL) = $" + HexDigits(byteAt(Context, r.HL), 2);
  } else if (u == "(BC)") {
    text = "(BC) = $" + HexDigits(byteAt(Context, r.BC()), 2);
  } else if (u == "(DE)") {
    text = "(DE) = $" + HexDigits(byteAt(Context, r.DE), 2);
  } else if (u == "(IX)") {
    text = "(IX) = $" + HexDigits(byteAt(Context, r.IX), 2);
  } else if (u == "(IY)") {
    text = "(IY) = $" + HexDigits(byteAt(Context, r.IY), 2);
  } else if (u == "(SP)") {
    text = "(SP)ish = $" + HexDigits(wordAt(Context, r.SP), 4);
  } else {
    int32_t v = 0;
    const bool ix = u.compare(0, 3, "(IX") == 0;
    const bool iy = u.compare(0, 3, "(IY") == 0;
    if ((ix || iy) && EvalOverlayExpression(operand.substr(3), Context.symbols, v)) {
      // The low byte read as signed gives the displacement to show: -3 becomes 253, which prints
      // as "-3". With IX = $8000 the byte shown is then the one at $7FFD.
      const auto d = static_cast<uint8_t>(v);
      const std::string disp =
          d <= 127 ? "+" + std::to_string(d)
                   : "-" + std::to_string(-static_cast<int>(static_cast<int8_t>(d)));
      const uint16_t base = ix ? r.IX : r.IY;
      text = std::string(ix ? "(IX" : "(IY") + disp + ") = $" +
             HexDigits(byteAt(Context, static_cast<uint32_t>(base + v)), 2);
    } else if (EvalOverlayExpression(operand.substr(1), Context.symbols, v)) {
      // The operand alone does not tell whether the instruction moves a byte or a word, so both
      // are shown. If 23552 holds $34 and the next cell $12, the text is "(5C00) = $34 or $1234".
      const auto a = static_cast<uint32_t>(v);
      char address[16];
      std::snprintf(address, sizeof address, "%04X", a);
      text = std::string("(") + address + ") = $" + HexDigits(byteAt(Context, a), 2) + " or $" +
             HexDigits(wordAt(Context, a), 4);
    }
  }
  // An operand that cannot be evaluated ends here, leaving the text under the mouse to the
  // register and symbol readers.
  if (text.empty()) return false;
  Out.Text = text;
  Out.Column = static_cast<int>(close) + 1;
  return true;
}

bool RegisterOverlayText(const std::string& Line, int Col, const OverlayContext& Context,
                         OverlayText& Out) {
  const int len = static_cast<int>(Line.size());
  if (Col < 1 || Col > len) return false;
  // Matching is done on an upper-case copy, so "hl" and "HL" give the same text.
  const std::string u = upper(Line);
  auto at = [&](int i) { return u[static_cast<std::size_t>(i - 1)]; };
  if (!isRegisterChar(at(Col))) return false;
  int first = Col;
  int last = Col;
  while (first > 1 && isRegisterChar(at(first - 1))) --first;
  while (last < len && isRegisterChar(at(last + 1))) ++last;
  // The whole word must match, not a part of it. In "LD HL,5" column 5 grows to columns 4 to 5 and
  // gives HL, while column 1 gives LD, which names no register.
  const std::string word =
      u.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  const Z80Registers& r = Context.regs;
  const auto w = [](const char* name, uint32_t v) {
    return std::string(name) + " = $" + HexDigits(v, 4);
  };
  const auto b = [](const char* name, uint32_t v) {
    return std::string(name) + " = $" + HexDigits(v, 2);
  };
  std::string text;
  if (word == "AF'")
    text = w("AF'", r.AFPrime) + " " + FlagString(static_cast<uint8_t>(r.AFPrime));
  else if (word == "AF")
    text = w("AF", r.AF()) + " " + FlagString(r.F);
  else if (word == "BC")
    text = w("BC", r.BC());
  else if (word == "DE")
    text = w("DE", r.DE);
  else if (word == "HL")
    text = w("HL", r.HL);
  else if (word == "IX")
    text = w("IX", r.IX);
  else if (word == "IY")
    text = w("IY", r.IY);
  else if (word == "SP")
    text = w("SP", r.SP);
  else if (word == "IXH")
    text = w("IXH", r.IX >> 8);
  else if (word == "IXL")
    text = w("IXL", r.IX & 0xFF);
  else if (word == "IYH")
    text = w("IYH", r.IY >> 8);
  else if (word == "IYL")
    text = w("IYL", r.IY & 0xFF);
  else if (word == "A")
    text = b("A", r.A);
  else if (word == "B")
    text = b("B", r.B);
  else if (word == "C")
    text = b("C", r.C);
  else if (word == "R")
    text = b("R", r.R);
  else if (word == "I")
    text = b("I", r.I);
  else if (word == "D")
    text = b("D", r.DE >> 8);
  else if (word == "E")
    text = b("E", r.DE & 0xFF);
  else if (word == "H")
    text = b("H", r.HL >> 8);
  else if (word == "L")
    text = b("L", r.HL & 0xFF);
  if (text.empty()) return false;
  Out.Text = text;
  Out.Column = last;
  return true;
}

bool SymbolOverlayText(const std::string& Line, int Col, const OverlayContext& Context,
                       OverlayText& Out) {
  const int len = static_cast<int>(Line.size());
  if (Col < 1 || Col > len) return false;
  auto at = [&](int i) { return Line[static_cast<std::size_t>(i - 1)]; };
  if (!isSymbolChar(at(Col))) return false;
  int start = Col;
  while (start > 1 && isSymbolChar(at(start - 1))) --start;
  // A name cannot start with a digit: "123abc" names abc.
  while (start <= len && std::isdigit(static_cast<unsigned char>(at(start)))) ++start;
  // A plain number such as "123" has been skipped to its end by now, so it names no symbol.
  if (start > len || !isSymbolChar(at(start))) return false;
  int end = start;
  while (end < len && isSymbolChar(at(end + 1))) ++end;
  if (!Context.symbols) return false;
  const std::string name =
      Line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1));
  const TRec* rec = Context.symbols->FindSymbol(name);
  if (!rec) return false;
  // The cast shows negative values in two's complement: -1 appears as $FFFFFFFF.
  Out.Text = name + " = $" + HexDigits(static_cast<uint32_t>(rec->Val.Int()), 8);
  Out.Column = start;
  Out.SourceID = rec->SourceID;
  Out.SourceLine = rec->Line;
  return true;
}

}  // namespace tarn
