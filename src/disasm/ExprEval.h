#pragma once
// The integer expression evaluator of the link console and the debug overlay:
// signed 64-bit arithmetic over a line of text, with its own small symbol
// table. It scans one item ahead and leaves the scan at the first item that
// does not continue the expression, so a caller can evaluate the arguments of
// a line one after the other and then take the rest of the line as text.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

enum TEvalItem : uint8_t {
  eiNull = 0,
  eiEOL = 1,
  eiIdent = 2,
  eiChar = 3,
  eiInteger = 4,
  eiString = 5,
  eiUnknown = 6,
  eiSpace = 7,
};

class TIntEval {
 public:
  static constexpr int kMaxSymbols = 5000;
  // The quotient of a division by zero, as users of the console know it.
  static constexpr int64_t kDivideByZero = 223372036854775807LL;

  TIntEval();

  void ClearSymbols() { FnSymbols = 0; }
  void AddSymbol(const std::string& Name, int64_t i64Value);
  int SymbolCount() const { return FnSymbols; }

  bool Evaluate();
  int64_t Get_IntExpr();

  void NextItem();
  void SkipSpace();
  void LookItem();
  void GetItem();
  void SkipComma();
  void SkipColon();
  void SkipHash();
  void SkipCommaIfPresent();
  std::string ShowItem() const;

  // Properties.
  int32_t Error() const { return FError; }
  const std::string& Expr() const { return FExpr; }
  void SetExpr(const std::string& Text);
  int32_t Index() const { return FPreviousIndex; }
  void SetIndex(int32_t Position);
  int32_t DefRadix() const { return FDefRadix; }
  void SetDefRadix(int32_t Radix);
  TEvalItem Item() const { return FItem; }
  const std::string& ITxt() const { return FITxt; }
  std::string RemainingStr() const { return GetRemainingStr(); }
  bool ReportSpacesF() const { return FReportSpacesF; }
  void SetReportSpacesF(bool On) { FReportSpacesF = On; }

  int64_t Val64 = 0;
  int32_t Value = 0;

 private:
  std::string GetRemainingStr() const;
  char at(int32_t i) const { return FExpr[static_cast<std::size_t>(i) - 1]; }
  void scanHex();
  void scanDecimal();
  void scanLiteral(char Quote, TEvalItem Kind);
  int64_t ItemToInt64() const;
  bool LookupSymbol(const std::string& Name, int64_t& Result) const;
  bool isChar(const char* Text) const { return FItem == eiChar && FITxt == Text; }

  int64_t Get_IntSum();
  int64_t Get_IntTerm();
  int64_t Get_IntLogic();
  int64_t Get_IntUnary();
  int64_t Get_IntFactor();

  std::string FExpr;
  int32_t FIndex = 1;
  int32_t FPreviousIndex = 1;
  int32_t FLength = 0;
  int32_t FDefRadix = 10;
  bool FReportSpacesF = false;
  TEvalItem FItem = eiEOL;
  std::string FITxt;
  bool FSValid = false;
  int32_t FError = 0;
  std::vector<std::string> FSymbolNames;
  std::vector<int64_t> FSymbolValues;
  int32_t FnSymbols = 0;
};

}  // namespace tarn
