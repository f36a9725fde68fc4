#include "emulation/core/DataBPCompiler.h"

#include <cmath>

#include "assembler/SymbolTable.h"
#include "platform/TextFormat.h"
#include "window/Memo.h"

namespace tarn {

namespace {

// Deeper nesting than this cannot come from a condition anyone writes; it is
// refused before it can exhaust the compiler's own stack.
constexpr int kMaxNesting = 500;

int32_t roundFloat(long double v) {
  const long double r = std::nearbyint(v);  // ties to even
  if (!(std::fabs(r) < 9.2e18L)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(r)));
}

bool is(const std::string& text, const char* upperName, const char* lowerName) {
  return text == upperName || text == lowerName;
}

bool equalsIgnoringCase(const std::string& text, const char* upperName) {
  std::size_t i = 0;
  for (; upperName[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperName[i]) return false;
  }
  return i == text.size();
}

}  // namespace

void DataBPCompiler::compile(DataBPProgram& Program, const Memo& Source, Memo& Report,
                             SymbolTable* Symbols, const DataBPLexOptions& Options) {
  program_ = &Program;
  report_ = &Report;
  symbols_ = Symbols;
  depth_ = 0;
  errorLines_ = 0;
  lex_.LexStart(Source, Options);
  Report.clear();
  Program.Count = 0;
  Program.Valid = true;

  expression();
  for (peek(); lex_.isChar(","); peek()) {
    next();
    emit(kOpRestart);
    expression();
  }
  emit(kOpEnd, 0);

  if (Program.Valid) {
    listing();
  } else {
    // The dump shows what the lexer made of the text; the leading-zero
    // warnings were given once already.
    DataBPLexOptions quiet = Options;
    quiet.Warnings = nullptr;
    lex_.LexStart(Source, quiet);
    for (;;) {
      peek();
      lex_.LexDumpItem(Report);
      if (lex_.Item == I_Null) break;
      next();
    }
  }
  program_ = nullptr;
  report_ = nullptr;
  symbols_ = nullptr;
}

void DataBPCompiler::emit(uint8_t op, int32_t operand) {
  DataBPProgram& p = *program_;
  if (!p.Valid) return;
  if (p.Count >= kDataBPMaxOperations) {
    p.Valid = false;
    return;
  }
  p.Ops[static_cast<std::size_t>(p.Count++)] = {op, operand};
}

void DataBPCompiler::error(const char* text) {
  program_->Valid = false;
  report_->add(text);
  ++errorLines_;
}

void DataBPCompiler::listing() {
  const DataBPProgram& p = *program_;
  for (int i = 0; i + 1 < p.Count; ++i) {
    const DataBPOperation& o = p.Ops[static_cast<std::size_t>(i)];
    report_->add(std::string(DataBPListingName(o.Op)) + " [" +
                 hex8(static_cast<uint32_t>(o.Operand)) + "]");
  }
}

void DataBPCompiler::expression() {
  if (++depth_ > kMaxNesting) {
    if (program_->Valid) error(kDataBPSyntaxError);
    --depth_;
    return;
  }
  ternary();
  --depth_;
}

void DataBPCompiler::ternary() {
  logic();
  peek();
  if (!lex_.isChar("?")) return;
  next();
  ternary();
  peek();
  if (!lex_.isChar(":")) error(kDataBPSyntaxError);
  next();  // the ":" or whatever stands in its place
  ternary();
  emit(kOpTernary);
}

void DataBPCompiler::logic() {
  compare();
  for (;;) {
    peek();
    uint8_t op;
    if (lex_.isChar("&&"))
      op = kOpLAnd;
    else if (lex_.isChar("||"))
      op = kOpLOr;
    else if (lex_.isChar("^^"))
      op = kOpLXor;
    else
      return;
    next();
    compare();
    emit(op);
  }
}

void DataBPCompiler::compare() {
  additive();
  for (;;) {
    peek();
    uint8_t op;
    if (lex_.isChar("="))
      op = kOpEqual;
    else if (lex_.isChar("!=") || lex_.isChar("<>"))
      op = kOpNotEqual;
    else if (lex_.isChar(">"))
      op = kOpGreater;
    else if (lex_.isChar(">="))
      op = kOpGreaterEqual;
    else if (lex_.isChar("<"))
      op = kOpLess;
    else if (lex_.isChar("<="))
      op = kOpLessEqual;
    else
      return;
    next();
    additive();
    emit(op);
  }
}

void DataBPCompiler::additive() {
  multiplicative();
  for (;;) {
    peek();
    uint8_t op;
    if (lex_.isChar("-"))
      op = kOpSub;
    else if (lex_.isChar("+"))
      op = kOpAdd;
    else
      return;
    next();
    multiplicative();
    emit(op);
  }
}

void DataBPCompiler::multiplicative() {
  bitwise();
  for (;;) {
    peek();
    uint8_t op;
    if (lex_.isChar("*"))
      op = kOpMul;
    else if (lex_.isChar("/"))
      op = kOpDiv;
    else if (lex_.isChar("%"))
      op = kOpMod;
    else
      return;
    next();
    bitwise();
    emit(op);
  }
}

void DataBPCompiler::bitwise() {
  unary();
  for (;;) {
    peek();
    uint8_t op;
    if (lex_.isChar("&") || lex_.isToken(tAND))
      op = kOpAnd;
    else if (lex_.isChar("|") || lex_.isToken(tOR))
      op = kOpOr;
    else if (lex_.isChar("^") || lex_.isToken(tXOR))
      op = kOpXor;
    else
      return;
    next();
    unary();
    emit(op);
  }
}

void DataBPCompiler::unary() {
  if (++depth_ > kMaxNesting) {
    if (program_->Valid) error(kDataBPSyntaxError);
    --depth_;
    return;
  }
  peek();
  if (lex_.isChar("-")) {
    next();
    unary();
    emit(kOpNeg);
  } else if (lex_.isChar("+")) {
    next();
    unary();
  } else if (lex_.isChar("!") || lex_.isToken(tNOT)) {
    next();
    unary();
    emit(kOpNot);
  } else {
    const int before = program_->Count;
    primary();
    peek();
    if (lex_.isChar(":=")) {
      next();
      const DataBPProgram& p = *program_;
      const uint32_t last = p.Count > before ? p.Ops[static_cast<std::size_t>(p.Count - 1)].Op : 0;
      if (p.Valid && (last == kOpPeek || last == kOpPeekWord || last == kOpPeekLong)) {
        --program_->Count;
        expression();
        emit(static_cast<uint8_t>(last - kOpPeek + kOpPoke));
      } else {
        error(kDataBPAssignment);
      }
    }
  }
  --depth_;
}

void DataBPCompiler::registerOperand(uint8_t op, uint8_t alternate) {
  next();
  peek();
  if (alternate != op && lex_.isChar("'")) {
    next();
    op = alternate;
  }
  emit(op);
}

void DataBPCompiler::functionCall(uint8_t op, bool commaErrorKeepsValid, bool needsTwo) {
  next();
  peek();
  if (!lex_.isChar("(")) {
    error(kDataBPSyntaxError);
    return;
  }
  next();
  expression();  // the condition
  peek();
  if (!lex_.isChar(",")) {
    if (commaErrorKeepsValid)
      report_->add(kDataBPSyntaxError);
    else
      error(kDataBPSyntaxError);
  }
  next();  // the "," or whatever stands in its place
  expression();
  int count = 1;
  for (peek(); lex_.isChar(","); peek()) {
    next();
    expression();
    ++count;
  }
  if (lex_.isChar(")"))
    next();
  else
    error(kDataBPSyntaxError);
  if (needsTwo && count < 2) error(kDataBPNotEnoughParameters);
  emit(op, count);
}

void DataBPCompiler::symbol() {
  std::string name = lex_.ITxt;
  next();
  peek();
  if (lex_.isChar(".")) {
    next();
    peek();
    if (lex_.Item != I_Ident) {
      error(kDataBPSyntaxError);
      return;
    }
    name += '.';
    name += lex_.ITxt;
    next();
  }
  // A name that is no symbol would leave its operation short of a value, so
  // it is refused like any other error rather than compiled to nothing.
  const TRec* rec = symbols_ ? symbols_->FindSymbol(name, true) : nullptr;
  if (!rec || (rec->Mode != T_Addr && rec->Mode != T_VarVal && rec->Mode != T_FixedVal) ||
      rec->Val.Sort() != erInteger) {
    error(kDataBPSyntaxError);
    return;
  }
  emit(kOpPushInt, rec->Val.Int());
}

void DataBPCompiler::primary() {
  peek();
  switch (lex_.Item) {
    case I_Integer:
      next();
      emit(kOpPushInt, lex_.INumVal);
      return;
    case I_Float:
      next();
      emit(kOpPushInt, roundFloat(lex_.IFloatVal));
      return;
    case I_Char:
      if (lex_.isChar("(")) {
        next();
        expression();
        peek();
        if (lex_.isChar(")"))
          next();
        else
          error(kDataBPSyntaxError);
      } else if (lex_.isChar("[")) {
        next();
        expression();
        peek();
        if (!lex_.isChar("]")) {
          error(kDataBPSyntaxError);
          return;
        }
        next();
        peek();
        if (lex_.Item == I_Ident && is(lex_.ITxt, "W", "w")) {
          next();
          emit(kOpPeekWord);
        } else if (lex_.isToken(tL)) {
          next();
          emit(kOpPeekLong);
        } else {
          emit(kOpPeek);
        }
      } else {
        error(kDataBPSyntaxError);
      }
      return;
    case I_TokenN:
      switch (lex_.ITokVal) {
        case tA:
          return registerOperand(kOpPushA, kOpPushAPrime);
        case tF:
          return registerOperand(kOpPushF, kOpPushFPrime);
        case tB:
          return registerOperand(kOpPushB, kOpPushBPrime);
        case tC:
          return registerOperand(kOpPushC, kOpPushCPrime);
        case tD:
          return registerOperand(kOpPushD, kOpPushDPrime);
        case tE:
          return registerOperand(kOpPushE, kOpPushEPrime);
        case tH:
          return registerOperand(kOpPushH, kOpPushHPrime);
        case tL:
          return registerOperand(kOpPushL, kOpPushLPrime);
        case tAF:
          return registerOperand(kOpPushAF, kOpPushAFPrime);
        case tBC:
          return registerOperand(kOpPushBC, kOpPushBCPrime);
        case tDE:
          return registerOperand(kOpPushDE, kOpPushDEPrime);
        case tHL:
          return registerOperand(kOpPushHL, kOpPushHLPrime);
        case tIX:
          return registerOperand(kOpPushIX, kOpPushIX);
        case tIY:
          return registerOperand(kOpPushIY, kOpPushIY);
        case tSP:
          return registerOperand(kOpPushSP, kOpPushSP);
        case tIXL:
          return registerOperand(kOpPushIXL, kOpPushIXL);
        case tIXH:
          return registerOperand(kOpPushIXH, kOpPushIXH);
        case tIYL:
          return registerOperand(kOpPushIYL, kOpPushIYL);
        case tIYH:
          return registerOperand(kOpPushIYH, kOpPushIYH);
        case tR:
          return registerOperand(kOpPushR, kOpPushR);
        case tI:
          return registerOperand(kOpPushI, kOpPushI);
        case tZ:
          return registerOperand(kOpFlagZ, kOpFlagZ);
        case tNZ:
          return registerOperand(kOpFlagNZ, kOpFlagNZ);
        case tNC:
          return registerOperand(kOpFlagNC, kOpFlagNC);
        case tM:
          return registerOperand(kOpFlagM, kOpFlagM);
        case tP:
          return registerOperand(kOpFlagP, kOpFlagP);
        case tTARNPRINT:
          return functionCall(kOpPrint, true, false);
        case tTARNPRINTHEX:
          return functionCall(kOpPrintHex, false, false);
        case tTARNDISPLAYADDR:
          return functionCall(kOpDisplayAddr, false, false);
        case tOUTPUT_HEX:
          return functionCall(kOpOutputHex, true, true);
        case tOUTPUT_BIN:
          return functionCall(kOpOutputBin, true, true);
        default:
          error(kDataBPSyntaxError);
          return;
      }
    case I_Ident: {
      const std::string& t = lex_.ITxt;
      uint8_t op = kDataBPOpCodeCount;
      if (is(t, "PC", "pc"))
        op = kOpPushPC;
      else if (is(t, "CYCLE", "cycle"))
        op = kOpPushCycle;
      else if (is(t, "TSTATE", "tstate"))
        op = kOpPushTState;
      else if (is(t, "PAGEREG1", "pagereg1"))
        op = kOpPushPageReg1;
      else if (is(t, "PAGEREG2", "pagereg2"))
        op = kOpPushPageReg2;
      else if (is(t, "ADDR", "addr"))
        op = kOpPushAddr;
      else if (is(t, "DATA", "data"))
        op = kOpPushData;
      else if (is(t, "DATAWORD", "dataword"))
        op = kOpPushDataWord;
      else if (equalsIgnoringCase(t, "BIS16BIT"))
        op = kOpPushIs16Bit;
      if (op == kDataBPOpCodeCount) return symbol();
      next();
      emit(op);
      return;
    }
    default:
      error(kDataBPSyntaxError);
      return;
  }
}

}  // namespace tarn
