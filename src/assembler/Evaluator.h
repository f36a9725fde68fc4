#pragma once
// The expression evaluator: operator levels in two priority layouts, the
// type rules, indexing, the data-label prefix, and the primaries with the
// built-in functions. It reads items from the lexer and leaves the first item
// after the expression current and unconsumed.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "assembler/ExpRes.h"
#include "assembler/LazyArray.h"
#include "assembler/MT19937.h"

namespace tarn {

class Assembly;
struct StreamItem;
struct TRec;

// The output-file queue as the evaluator asks it (OUTPUT_NEX_DATA). The
// writers sit above the assembler, so they register themselves here.
class OutputFileQuery {
 public:
  virtual ~OutputFileQuery() = default;
  // Index of the queued file of that (resolved) name; below 1 when none.
  virtual int FindOutputFile(const std::string& Name) = 0;
  virtual int32_t OutputFileExtraCount(int Index) = 0;
};

// Spectrum screen addresses of pixel (x, y) and of its attribute; 0 outside
// the 256 x 192 screen.
int32_t ZXPixelAddr(int32_t x, int32_t y);
int32_t ZXAttrAddr(int32_t x, int32_t y);

// A symbol name being read: kept in place while it is short, so that a
// reference to a symbol allocates nothing in the common case.
class SymbolName {
 public:
  [[gnu::always_inline]] void append(std::string_view s) {
    if (!long_ && len_ + s.size() <= short_.size()) [[likely]] {
      copyShort(short_.data() + len_, s.data(), s.size());
      len_ += s.size();
      return;
    }
    appendLong(s);
  }
  std::string_view view() const {
    return long_ ? std::string_view(*long_) : std::string_view(short_.data(), len_);
  }

 private:
  // Most names are a few characters long: they are copied in at most two
  // fixed-size moves that overlap as needed (each within both texts),
  // rather than through a call of the library's copy.
  static void copyShort(char* to, const char* from, size_t n) {
    if (n >= 8) {
      if (n > 16) {
        std::memcpy(to, from, n);
        return;
      }
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  // A name outgrowing the room moves to the heap; the room is then unused.
  // Held through a pointer, so that the common name builds and drops no
  // string.
  [[gnu::noinline]] void appendLong(std::string_view s) {
    if (!long_) long_ = std::make_unique<std::string>(short_.data(), len_);
    long_->append(s);
  }

  std::array<char, 96> short_;
  size_t len_ = 0;
  std::unique_ptr<std::string> long_;
};

class Lexer;

class Evaluator {
 public:
  explicit Evaluator(Assembly& assembly);

  void EvalExpression(TExpRes& R);
  int32_t EvalInteger();
  std::string EvalString();
  long double EvalFloat();
  int32_t EvalByte();
  int32_t EvalSignedByte();
  int32_t EvalUnsignedByte();
  int32_t EvalWord();
  int32_t EvalBitNumber();
  int32_t EvalSignedByteFlag(bool& bad);
  int32_t EvalSignedBytePlusOneFlag(bool& bad);
  int32_t EvalWordFlag(bool& bad);
  bool EvalBoolean();
  void EvalWithDataLabel(TExpRes& R);
  // A list element that is one number or one address name with a kept ","
  // after it: its value, read as EvalWithDataLabel would read it, and the
  // comma consumed. False, with nothing read, for any other element.
  bool EvalLoneIntegerThenComma(int32_t& V);
  // The same for one string with a kept "," after it, its value set in R.
  bool EvalLoneStringThenComma(TExpRes& R);
  void EvalPrimary(TExpRes& R);

  // Set when the last EvalWithDataLabel carried a data-label prefix.
  std::string DataLabelName;

  // The ZPUSH value stack.
  static constexpr int kValueStackSize = 256;
  bool PushValue(const TExpRes& V);
  bool PopValue(TExpRes& V);
  void ClearValueStack() { valueCount_ = 0; }

  // The assembler's random numbers (TARNRAND).
  MT19937 Random;

  // Set by the output-file queue when it exists; null answers "not queued".
  OutputFileQuery* outputFiles = nullptr;

  // Deeper nesting of sub-expressions than this is refused (error 212), so a
  // hostile line cannot exhaust the stack. Each level costs about six calls
  // (up to a dozen when operators of every level wait for it); 256 levels
  // stay well inside an 8 MB stack even in a sanitizer build, where frames
  // are several times larger.
  static constexpr int kMaxNesting = 256;

  // Whether expressions of plain integers take the integer way (see
  // Evaluator.cpp); cleared only by tests, to hold that way against the
  // general one.
  bool integerWay = true;

 private:
  // Operator levels (precedence climbing; see Evaluator.cpp). evalLevels
  // applies the operators of MinLevel and above that follow the operand L,
  // in the layout High; Next is the operator the item after L was found to
  // be, if it was looked at. It returns what the item it stopped at is, so
  // that the callers do not look at it again.
  int evalLevels(TExpRes& L, int MinLevel, bool High, int Next);
  enum class Applied : uint8_t { kDone, kReported, kMismatch };
  Applied applyBinary(int Op, TExpRes& L, const TExpRes& R);
  Applied applyMultiplicative(int Op, TExpRes& L, const TExpRes& R);
  void evalConditionalTail(TExpRes& R);
  bool readDataLabelPrefix();
  void evalUnary(TExpRes& R);
  void evalOperand(TExpRes& R);
  void evalIndexing(TExpRes& R);
  void primaryAtItem(TExpRes& R);
  void indexTail(TExpRes& R);
  void indexLoop(TExpRes& R);
  bool logicHighPriority() const;
  // EvalInteger's ways beyond a lone number or address name.
  int32_t evalIntegerGeneral();
  int32_t integerAfterName(SymbolName& name, TRec* rec, bool dotted);
  int32_t integerAfterOperand(TExpRes& R);
  int32_t integerAfterInteger(int32_t v);
  void expressionAfterOperand(TExpRes& R);
  void conditionalAfter(TExpRes& R, int next);
  // The integer way: the same reading as EvalExpression, evalLevels and
  // evalOperand with the values held as plain integers. Each gives true with
  // the value in V, or false once a value is no integer, the rest read the
  // general way into G.
  bool intExpression(int32_t& V, TExpRes& G);
  bool intFromPrimary(int32_t& V, TExpRes& G);
  bool intAfterOperand(int32_t& V, TExpRes& G);
  bool intOperand(int32_t& V, TExpRes& G);
  bool intName(int32_t& V, TExpRes& G);
  bool intParenthesised(int32_t& V, TExpRes& G);
  bool intLevelsThenConditional(int32_t& V, TExpRes& G, bool High);
  bool intOperandTail(int32_t& V, TExpRes& G);
  bool intConditionalAfter(int32_t& V, TExpRes& G, int next);
  int intLevels(int32_t& L, TExpRes& G, int MinLevel, bool High, int Next, int Ceiling);
  int intStep(int32_t& L, int32_t R, TExpRes& G, int Op, int Level, int MinLevel, int& Ceiling,
              bool High, bool high);
  int levelsAfterStep(int32_t& V, TExpRes& G, bool high, int next, int ceiling);
  int32_t integerAfterOperator(int32_t V, int Op, int Level, bool high, bool Read, int32_t R);
  int spillLevels(int32_t L, TExpRes& G, int Op, int MinLevel, int Ceiling, bool High, bool high,
                  int Next, bool Above);
  int levelsFrom(TExpRes& L, int MinLevel, int Ceiling, bool High, int Next);
  int levelsAbove(TExpRes& R, int Level, bool High);
  int applyStep(int Op, int Level, TExpRes& L, const TExpRes& R, int& Ceiling, int Next);
  // An integer operand that leaves DataLabelName alone (indices, arguments).
  int32_t evalIntegerPlain();
  int32_t integerOf(const TExpRes& V);
  const StreamItem* loneElementComma(bool KindFits) const;
  void takeLoneElement(const StreamItem& Comma);

  // Primaries.
  void evalParenthesised(TExpRes& R);
  void evalSymbol(TExpRes& R);
  void evalSymbolRead(TExpRes& R);
  void dottedSymbol(SymbolName& Name, TExpRes& R);
  TRec* findInScope(std::string_view Name);
  bool frameVariablesOpen() const;
  void evalScopedSymbol(TExpRes& R);
  bool readDottedName(SymbolName& Name);
  TRec* findWithPrefix(std::string_view Prefix, std::string_view Name);
  void valueOfSymbol(TRec* Rec, std::string_view Name, bool bHint, TExpRes& R);
  void undefinedSymbol(std::string_view Name, bool bHint);
  void evalSymbolTest(TExpRes& R, bool bEnabled);
  void evalNamedValue(TExpRes& R, bool bNoPrefix);
  bool evalBuiltin(TExpRes& R);
  void evalFloatFunction(int Token, TExpRes& R);
  void evalAnyValueFunction(int Token, TExpRes& R);
  void evalByteFunction(int Token, TExpRes& R);
  void evalCallFunction(int Token, TExpRes& R);
  void evalKeyFunction(int Token, const TExpRes& Arg, TExpRes& R);
  bool acceptArgOpen();
  bool expectArgComma();
  bool expectArgClose();

  Assembly& asm_;
  int nesting_ = 0;
  static bool endsOperand(const Lexer& lx);
  // The PUSH/POP value stack, built as values are pushed (see LazyArray):
  // few sources use it, and its sixteen kilobytes would otherwise be
  // written at start-up.
  LazyArray<TExpRes, kValueStackSize> valueStack_;
  int valueCount_ = 0;
};

}  // namespace tarn
