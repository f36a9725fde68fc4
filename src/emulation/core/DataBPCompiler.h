#pragma once
// The compiler of the breakpoint-condition language: the text of one memo,
// read through the condition lexer, becomes a program of the stack bytecode
// that DataBPVM runs. The report memo receives the listing of a program that
// compiled, or the error lines and the item dump of one that did not.
#include <cstdint>
#include <string>

#include "emulation/core/DataBPLexer.h"
#include "emulation/core/DataBPVM.h"

namespace tarn {

class Memo;
class SymbolTable;
class TokenTable;

// Error lines of the report.
inline constexpr const char* kDataBPSyntaxError = "Syntax_Error";
inline constexpr const char* kDataBPAssignment = "Assignment";
inline constexpr const char* kDataBPNotEnoughParameters = "Not enough parameters";

class DataBPCompiler {
 public:
  explicit DataBPCompiler(const TokenTable& tokens) : lex_(tokens) {}

  // Compiles Source into Program; Report is cleared first. Symbols (may be
  // null) resolves identifiers that name assembler labels and constants.
  void compile(DataBPProgram& Program, const Memo& Source, Memo& Report, SymbolTable* Symbols,
               const DataBPLexOptions& Options);
  // How many of the report's first lines are error lines, after a compile
  // that failed; the item dump follows them.
  int errorLineCount() const { return errorLines_; }

 private:
  void emit(uint8_t op, int32_t operand = 0);
  void error(const char* text);
  void peek() { lex_.LexPeekItem(); }
  void next() { lex_.LexNextItem(); }

  void expression();
  void ternary();
  void logic();
  void compare();
  void additive();
  void multiplicative();
  void bitwise();
  void unary();
  void primary();
  void registerOperand(uint8_t op, uint8_t alternate);
  void functionCall(uint8_t op, bool commaErrorKeepsValid, bool needsTwo);
  void symbol();
  void listing();

  DataBPLexer lex_;
  DataBPProgram* program_ = nullptr;
  Memo* report_ = nullptr;
  SymbolTable* symbols_ = nullptr;
  int depth_ = 0;
  int errorLines_ = 0;
};

}  // namespace tarn
